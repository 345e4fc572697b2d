// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// dalmiro-admin as the distributor runs it, a process on the database of a
// real server: the example files of every kind, each bad input refused with
// its line and nothing stored, the variants a Turkish ERP writes (Windows-1254,
// XLSX, quoted line breaks), an import while a dealer searches and orders,
// orders out and their progress back into the dealer's windows, registration
// requests from the web form approved and rejected, workstations turned off
// and on (the server sees it), and the same imports on PostgreSQL when
// DALMIRO_TEST_PG names a scratch database.
#include "platform/dataset/dataset.h"
#include "platform/rpc/connection.h"
#include "platform/rpc/error.h"
#include "remote/proxim.h"
#include "remote/signinidentity.h"
#include "server/store/passwords.h"
#include "support/direct.h"
#include "support/serverfixture.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <xlsxwriter.h>

#include <atomic>
#include <thread>

using testsupport::Direct;
using namespace Qt::StringLiterals;

namespace {

// Runs the admin executable as a child process and checks what it did by reading the database
// directly with Qt SQL, or through a live server's RPC and web endpoints. initTestCase builds an
// initialised empty SQLite database and a copy with every example imported. Most tests then work
// on a fresh numbered copy, while the server tests run the tool on their own ServerFixture's
// database. Run holds one call's exit code and both output streams. The exit codes the tests
// expect: 0 done, 1 database unusable, 2 bad command line, 3 input refused, 4 bad rows skipped, 5
// target not found.
struct Run
{
    int code = -1;
    QString out, err;
};

QString examples()
{
    // The result ends in "/", so a kind name and ".csv" can be appended to it directly.
    return qEnvironmentVariable("DALMIRO_SOURCE_DIR") + u"/docs/examples/"_s;
}

// Runs dalmiro-admin on a database ("--database FILE" or "--pg CONN").
Run admin(const QStringList &database, const QStringList &args)
{
    QProcess p;
    // The database arguments come before the command. A program that cannot be started never
    // finishes, so its Run keeps code -1.
    p.start(qEnvironmentVariable("DALMIRO_ADMIN_BIN"), database + args);
    Run r;
    // Each call gets two minutes. A timeout or abnormal exit returns code -1 with empty output,
    // and describe() then shows that in the failure message.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.code = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QString describe(const Run &r)
{
    // Failure text for QVERIFY2: the exit code and both output streams.
    return u"exit %1\nstdout: %2\nstderr: %3"_s.arg(r.code).arg(r.out, r.err);
}

// A value read straight from the database file.
QVariant value(const QString &file, const QString &sql)
{
    // A counter gives every probe its own connection name, so probes never share a handle.
    static int n = 0;
    const QString name = u"probe%1"_s.arg(++n);
    QVariant v;
    {
        // The database handle and query live in this inner scope, so both are destroyed before
        // removeDatabase runs, which Qt needs in order to drop the connection without complaint.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            // A failing statement only logs a warning. It, an unopenable file and an empty result
            // all return an invalid QVariant, and requestsAndWorkstations tests isValid() to mean
            // "no row".
            if (!q.exec(sql))
                qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
            else if (q.next())
                v = q.value(0);
        }
    }
    QSqlDatabase::removeDatabase(name);
    return v;
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // QVERIFY inside a helper returns only from this helper. The caller carries on and fails
    // later, when the file is missing or empty.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

double num(const ds::DataSet &set, int row, const char *field)
{
    // Looks the column up by name and reads the given row directly, without moving the set's
    // cursor.
    return set.field(set.fieldIndex(QLatin1StringView(field)))->asFloat(row);
}

int integer(const ds::DataSet &set, int row, const char *field)
{
    return set.field(set.fieldIndex(QLatin1StringView(field)))->asInteger(row);
}

QString text(const ds::DataSet &set, int row, const char *field)
{
    return set.field(set.fieldIndex(QLatin1StringView(field)))->asString(row);
}

// What an import must leave untouched when it fails.
QString fingerprint(const QString &db)
{
    // Joins with "/" the counts and sums that an import can touch: items, price and quantity
    // totals, customers, pictures, search rows, movements and satici rows. One string comparison
    // then shows whether a refused import changed any of them.
    return value(db, u"SELECT (SELECT COUNT(*) FROM stok) || '/' || (SELECT SUM(fiyat) FROM stok) || '/' ||"
                     " (SELECT SUM(kalan) FROM stok) || '/' || (SELECT COUNT(*) FROM musteri) || '/' ||"
                     " (SELECT COUNT(*) FROM stok_resim) || '/' || (SELECT COUNT(*) FROM stok_ara) || '/' ||"
                     " (SELECT COUNT(*) FROM cari_hareket) || '/' || (SELECT COUNT(*) FROM satici)"_s)
        .toString();
}

// Order matters: temsilci comes before cari because a cari row naming an unknown SATICINO is
// refused (see badInput), and fiyat comes after stok so that the price file's prices are the ones
// that stand.
const QStringList AllExamples = {u"temsilci"_s, u"cari"_s, u"portfoy"_s, u"kullanici"_s, u"stok"_s,
                                 u"fiyat"_s,    u"hareket"_s, u"fatura"_s, u"tahsilat"_s};

QStringList exampleArgs()
{
    // Builds one yukle call with nine kind/path pairs, e.g. "yukle temsilci …/temsilci.csv cari
    // …/cari.csv …".
    QStringList args{u"yukle"_s};
    for (const QString &kind : AllExamples)
        args << kind << examples() + kind + u".csv"_s;
    return args;
}

} // namespace

class TestAdmin : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_empty; // a production database, initialised, no data
    QString m_base;  // the same with every example imported

    // Copies a template to dbN.sqlite, with N taken from a counter shared by all calls, so each
    // call gets a new file. Returns an empty string if the copy fails.
    QString copyOf(const QString &templ)
    {
        static int n = 0;
        const QString path = m_dir.filePath(u"db%1.sqlite"_s.arg(++n));
        if (!QFile::copy(templ, path))
            return QString();
        return path;
    }
    QString file(const QString &name) { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Without the admin binary every call would end with code -1, so the run stops here
        // instead.
        QVERIFY(!qEnvironmentVariable("DALMIRO_ADMIN_BIN").isEmpty());
        m_empty = m_dir.filePath(u"empty.sqlite"_s);
        QProcess init;
        // The server binary's --init creates the schema. The tool then fills the base copy from
        // all the examples in a single call.
        init.start(qEnvironmentVariable("DALMIRO_SERVER_BIN"), {u"--database"_s, m_empty, u"--init"_s});
        QVERIFY(init.waitForFinished(60000) && init.exitCode() == 0);
        m_base = copyOf(m_empty);
        const Run r = admin({u"--database"_s, m_base}, exampleArgs());
        QVERIFY2(r.code == 0, qPrintable(describe(r)));
    }

    void examplesImportAndStayPut();
    void badInput_data();
    void badInput();
    void turkishFiles();
    void fullCatalogueAndPictures();
    void skipBadRowsAndDryRun();
    void bulkAndItemByItemIndexAlike();
    void whatDealersSee();
    void requestsAndWorkstations();
    void importWhileDealersWork();
    void ordersOutAndProgressBack();
    void postgres();
};

void TestAdmin::examplesImportAndStayPut()
{
    // Works on m_base itself, not on a copy, so the re-import below must leave the fingerprint as
    // it found it for the tests that copy m_base later.
    const QString &db = m_base;
    // The six example items all carry the ZLV- prefix.
    QCOMPARE(value(db, u"SELECT COUNT(*) FROM stok WHERE kod LIKE 'ZLV-%'"_s).toInt(), 6);
    // The price file came after the catalogue: its price stands.
    QCOMPARE(value(db, u"SELECT fiyat FROM stok WHERE kod = 'ZLV-20001'"_s).toDouble(), 1289.90);
    QCOMPARE(value(db, u"SELECT kalan FROM stok WHERE kod = 'ZLV-20001'"_s).toDouble(), 31.0);
    // Separators and a line break inside quotes.
    QCOMPARE(value(db, u"SELECT digeradi FROM stok WHERE kod = 'ZLV-20001'"_s).toString(), u"FREN BALATASI ÖN; SERAMİK"_s);
    // A line break inside a quoted field is kept in the stored name.
    QCOMPARE(value(db, u"SELECT adi FROM stok WHERE kod = 'ZLV-20004'"_s).toString(), u"HAVA FİLTRESİ\n(PANEL)"_s);
    QCOMPARE(value(db, u"SELECT kampfiyat FROM stok WHERE kod = 'ZLV-20002'"_s).toDouble(), 1964.0);
    // Indexed in the same transaction: the search finds them at once.
    QCOMPARE(value(db, u"SELECT COUNT(*) FROM stok_ara a JOIN stok s ON s.stokno = a.stokno WHERE s.kod LIKE 'ZLV-%'"_s).toInt(), 6);
    QCOMPARE(value(db, u"SELECT COUNT(*) FROM stok_degisen"_s).toInt(), 0);
    // Customers, their representative, the portfolio, users with workstations.
    QCOMPARE(value(db, u"SELECT cariadi FROM musteri WHERE carino = 5002"_s).toString(), u"ÇAMLICA OTO YEDEK PARÇA"_s);
    QCOMPARE(value(db, u"SELECT isk1 FROM musteri WHERE carino = 5002"_s).toDouble(), 35.0);
    // ara holds a folded copy of the name, with Ç written as C, so CAMLICA matches ÇAMLICA.
    QVERIFY(value(db, u"SELECT ara FROM musteri WHERE carino = 5002"_s).toString().contains(u"CAMLICA"_s));
    QCOMPARE(value(db, u"SELECT COUNT(*) FROM portfoy WHERE saticino = 12"_s).toInt(), 2);
    QCOMPARE(value(db, u"SELECT k.adi FROM istasyon i JOIN kullanici k ON k.sirano = i.kullanici WHERE i.bilgisayarid = 'CMLC-0002'"_s)
                 .toString(),
             u"CAMLICA"_s);
    // The imported password is stored only as a hash.
    QVERIFY(server::passwords::isHash(value(db, u"SELECT sifre FROM kullanici WHERE adi = 'CAMLICA'"_s).toString()));
    // The statement, its balance, an invoice with computed lines, a collection.
    QCOMPARE(value(db, u"SELECT COUNT(*) FROM cari_hareket WHERE carino = 5002"_s).toInt(), 3);
    // The debit and credit totals on the customer row follow from its three movements.
    QCOMPARE(value(db, u"SELECT tlborc FROM musteri WHERE carino = 5002"_s).toDouble(), 15721.02);
    QCOMPARE(value(db, u"SELECT tlalacak FROM musteri WHERE carino = 5002"_s).toDouble(), 5000.0);
    QCOMPARE(value(db, u"SELECT COUNT(*) FROM fatura_satir l JOIN cari_hareket h ON h.idno = l.idno WHERE h.erpno = 'H-2026-0102'"_s)
                 .toInt(),
             2);
    // The stored tax-inclusive total and matrah plus kdvtutar both come to 3221.02, so the
    // computed lines agree with the invoice total.
    QCOMPARE(value(db, u"SELECT f.kdvdahil FROM fatura f JOIN cari_hareket h ON h.idno = f.idno WHERE h.erpno = 'H-2026-0102'"_s)
                 .toDouble(),
             3221.02);
    QCOMPARE(value(db, u"SELECT f.matrah + f.kdvtutar FROM fatura f JOIN cari_hareket h ON h.idno = f.idno WHERE h.erpno = 'H-2026-0102'"_s)
                 .toDouble(),
             3221.02);
    QCOMPARE(value(db, u"SELECT SUM(tutar) FROM tahsilat_kalem k JOIN cari_hareket h ON h.idno = k.idno WHERE h.erpno = 'H-2026-0150'"_s)
                 .toDouble(),
             5000.0);

    // Again: nothing new, nothing changed, no new password.
    const QString hashBefore = value(db, u"SELECT sifre FROM kullanici WHERE adi = 'CAMLICA'"_s).toString();
    const QString before = fingerprint(db);
    // A second identical import must report 0 new and 0 changed for every kind except stok and
    // fiyat, must leave the fingerprint equal, and must keep the same password hash, so existing
    // passwords are not hashed again.
    const Run again = admin({u"--database"_s, db}, exampleArgs());
    QVERIFY2(again.code == 0, qPrintable(describe(again)));
    // (The price file changes what the catalogue file sets, every time.)
    for (const QString &line : again.out.split(u'\n', Qt::SkipEmptyParts)) {
        if (!line.contains(u"(stok)"_s) && !line.contains(u"(fiyat)"_s))
            QVERIFY2(line.contains(u" 0 yeni, 0 değişti"_s), qPrintable(again.out));
    }
    QCOMPARE(fingerprint(db), before);
    QCOMPARE(value(db, u"SELECT sifre FROM kullanici WHERE adi = 'CAMLICA'"_s).toString(), hashBefore);
}

void TestAdmin::badInput_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("message"); // on standard error

    // Builds UTF-16LE by hand: the byte-order mark, then each ASCII byte followed by a zero byte.
    // A QByteArray made from a literal stops before the terminator, so no trailing zero pair is
    // added.
    QByteArray utf16 = "\xFF\xFE";
    for (char c : QByteArray("KOD;FIYAT\r\nZLV-20001;5\r\n"))
        utf16 += QByteArray(1, c) + QByteArray(1, '\0');
    QTest::newRow("UTF-16") << u"fiyat"_s << utf16 << QStringList() << u"UTF-16"_s;
    QTest::newRow("Windows-1254 read as UTF-8")
        << u"stok"_s << QByteArray("KOD;ADI;FIYAT;KDV\nZLV-30001;YA\xD0 F\xDDLTRES\xDD;10;20\n") << QStringList{u"--kodlama"_s, u"utf8"_s}
        << u":2: UTF-8 olmayan bayt"_s;
    QTest::newRow("unknown column") << u"fiyat"_s << QByteArray("KOD;FIYATT\nZLV-20001;5\n") << QStringList()
                                    << u"bilinmeyen sütun \"FIYATT\""_s;
    QTest::newRow("no key column") << u"stok"_s << QByteArray("ADI;FIYAT;KDV\nX;1;20\n") << QStringList() << u"anahtar sütun KOD yok"_s;
    QTest::newRow("duplicate key") << u"fiyat"_s << QByteArray("KOD;FIYAT\nZLV-20001;5\nzlv-20001;6\n") << QStringList()
                                   << u":3: KOD: zlv-20001 kodu dosyada 2. satırda da var"_s;
    // With the point decimal setting, 1.234,56 does not parse as a number.
    QTest::newRow("decimal comma under a point setting")
        << u"fiyat"_s << QByteArray("KOD;FIYAT\nZLV-20001;1.234,56\n") << QStringList{u"--ondalik"_s, u"nokta"_s}
        << u":2: FIYAT: \"1.234,56\" sayı değil (ondalık ayırıcı nokta olmalı"_s;
    // A row's field count must match the header exactly, neither more nor less.
    QTest::newRow("too many fields") << u"fiyat"_s << QByteArray("KOD;FIYAT\nZLV-20001;5;7;9\n") << QStringList()
                                     << u":2: 4 alan var, başlıkta 2 sütun var"_s;
    QTest::newRow("too few fields") << u"fiyat"_s << QByteArray("KOD;FIYAT;KALAN\nZLV-20001;5\n") << QStringList()
                                    << u":2: 2 alan var, başlıkta 3 sütun var"_s;
    QTest::newRow("empty file") << u"stok"_s << QByteArray() << QStringList() << u"dosya boş"_s;
    QTest::newRow("header only") << u"stok"_s << QByteArray("KOD;ADI\n") << QStringList() << u"satır yok"_s;
    // A new code may not equal an existing item's barcode, and a new barcode may not equal an
    // existing item's code.
    QTest::newRow("code is another item's barcode")
        << u"stok"_s << QByteArray("KOD;ADI;FIYAT;KDV\n8690000200028;YENI PARCA;10;20\n") << QStringList()
        << u":2: KOD: 8690000200028 kodu başka bir stokun"_s;
    QTest::newRow("barcode is another item's code")
        << u"stok"_s << QByteArray("KOD;BARKOD;ADI;FIYAT;KDV\nZLV-30002;ZLV-20003;YENI PARCA;10;20\n") << QStringList()
        << u":2: BARKOD: ZLV-20003 barkodu başka bir stokun"_s;
    QTest::newRow("VAT rate not a number") << u"stok"_s << QByteArray("KOD;ADI;FIYAT;KDV\nZLV-30003;X;10;yirmi\n")
                                           << QStringList() << u":2: KDV: \"yirmi\" sayı değil"_s;
    QTest::newRow("empty code") << u"stok"_s << QByteArray("KOD;ADI;FIYAT;KDV\n;X;10;20\n") << QStringList()
                                << u":2: KOD: boş olamaz"_s;
    QTest::newRow("unknown representative") << u"cari"_s << QByteArray("CARINO;CARIADI;SATICINO\n5009;YENI BAYI;99\n")
                                            << QStringList() << u":2: SATICINO: 99 numaralı temsilci yok"_s;
    QTest::newRow("unknown item in the price file") << u"fiyat"_s << QByteArray("KOD;FIYAT\nZLV-20001;5\nYOK-1;6\n")
                                                    << QStringList() << u":3: KOD: YOK-1 kodlu stok yok"_s;
    QTest::newRow("a quote never closed")
        << u"fiyat"_s << (QByteArray("KOD;FIYAT\n\"ZLV-20001;5\n") + QByteArray(1100000, 'x') + "\n") << QStringList()
        << u"2. satırdan başlayan kayıt 1 MiB'tan uzun"_s;
    QTest::newRow("movement of an unknown account")
        << u"hareket"_s << QByteArray("HAREKETNO;CARINO;TARIH;TURADI;BORC\nH-9;777;01.02.2026;Fatura;5\n") << QStringList()
        << u":2: CARINO: 777 numaralı cari yok"_s;
    // The 31st of February does not exist, so the field is not a date.
    QTest::newRow("date that is no date")
        << u"hareket"_s << QByteArray("HAREKETNO;CARINO;TARIH;TURADI;BORC\nH-9;5002;31.02.2026;Fatura;5\n") << QStringList()
        << u":2: TARIH: \"31.02.2026\" tarih değil"_s;
    // For resim, the content becomes ZLV-20001.jpg inside a folder (see badInput), and those bytes
    // are not an image.
    QTest::newRow("picture that is not an image") << u"resim"_s << QByteArray("not a picture") << QStringList()
                                                  << u"ZLV-20001.jpg: RESIM: JPEG ya da PNG resmi değil"_s;
}

void TestAdmin::badInput()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, options);
    QFETCH(QString, message);
    const QString db = copyOf(m_base);
    // The file name comes from the data tag with spaces turned into dashes, so every row writes
    // its own file.
    QString input = file(u"bad-%1.csv"_s.arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-')));
    // Pictures are imported from a folder, so this kind gets a directory holding one file.
    if (kind == u"resim") {
        input = file(u"bad-pictures"_s);
        QDir().mkpath(input);
        write(input + u"/ZLV-20001.jpg"_s, content);
    } else {
        write(input, content);
    }
    const QString before = fingerprint(db);
    // Options go between yukle and the kind, e.g. "yukle --kodlama utf8 stok FILE".
    const Run r = admin({u"--database"_s, db}, QStringList{u"yukle"_s} + options + QStringList{kind, input});
    // Every row must exit 3 with its message, leave the fingerprint unchanged and write no
    // .hatali.csv file of rejected rows.
    QVERIFY2(r.code == 3, qPrintable(describe(r)));
    QVERIFY2(r.err.contains(message), qPrintable(describe(r)));
    QCOMPARE(fingerprint(db), before);
    QVERIFY(!QFile::exists(input + u".hatali.csv"_s));
}

void TestAdmin::turkishFiles()
{
    const QString db = copyOf(m_base);
    // Windows-1254, "," and decimal points, as an older ERP writes them.
    QStringEncoder to1254("windows-1254");
    QVERIFY(to1254.isValid());
    // Encoding with Windows-1254 produces the bytes such an export holds. No options are passed,
    // so the tool must work out the encoding, the "," separator and the point decimal in the
    // quoted "1234.50" by itself.
    const QByteArray legacy = to1254(u"KOD,ADI,MARKA,FIYAT,KDV\r\nZLV-40001,ŞANZIMAN YAĞI 75W90,ÇAĞLAR,\"1234.50\",20\r\n"_s);
    write(file(u"legacy.csv"_s), legacy);
    // XLSX: strings from the shared table, numbers as the workbook keeps them.
    const QByteArray xlsx = QFile::encodeName(file(u"katalog.xlsx"_s));
    // Converts the path with encodeName so libxlsxwriter gets it as a local 8-bit file name.
    lxw_workbook *book = workbook_new(xlsx.constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    // The header is in mixed case and uses Turkish letters (Kod, Adı, …), and the import must
    // still match it to the KOD, ADI, … columns.
    const char *const header[] = {"Kod", "Adı", "Fiyat", "KDV", "Kalan"};
    for (int c = 0; c < 5; ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), header[c], nullptr);
    worksheet_write_string(sheet, 1, 0, "ZLV-40002", nullptr);
    worksheet_write_string(sheet, 1, 1, "DEBRİYAJ SETİ", nullptr);
    // Numbers are written as numeric cells, not as text, so the reader must take the workbook's
    // own number values.
    worksheet_write_number(sheet, 1, 2, 4321.25, nullptr);
    worksheet_write_number(sheet, 1, 3, 20, nullptr);
    worksheet_write_number(sheet, 1, 4, 7, nullptr);
    // A row left empty in the middle, then a third item.
    worksheet_write_string(sheet, 3, 0, "ZLV-40003", nullptr);
    // This item follows the empty row at index 2 and has no Kalan cell, and it must still be
    // imported.
    worksheet_write_string(sheet, 3, 1, "RADYATÖR", nullptr);
    worksheet_write_number(sheet, 3, 2, 999.9, nullptr);
    worksheet_write_number(sheet, 3, 3, 20, nullptr);
    // workbook_close is what writes the file to disk, so any error here means there is no usable
    // workbook.
    QCOMPARE(workbook_close(book), LXW_NO_ERROR);

    // Both files go in one call, one stok pair each. The final check expects the index to hold
    // ŞANZIMAN folded to SANZIMAN.
    const Run r = admin({u"--database"_s, db}, {u"yukle"_s, u"stok"_s, file(u"legacy.csv"_s), u"stok"_s, file(u"katalog.xlsx"_s)});
    QVERIFY2(r.code == 0, qPrintable(describe(r)));
    QCOMPARE(value(db, u"SELECT adi FROM stok WHERE kod = 'ZLV-40001'"_s).toString(), u"ŞANZIMAN YAĞI 75W90"_s);
    QCOMPARE(value(db, u"SELECT marka FROM stok WHERE kod = 'ZLV-40001'"_s).toString(), u"ÇAĞLAR"_s);
    QCOMPARE(value(db, u"SELECT fiyat FROM stok WHERE kod = 'ZLV-40001'"_s).toDouble(), 1234.5);
    QCOMPARE(value(db, u"SELECT adi FROM stok WHERE kod = 'ZLV-40002'"_s).toString(), u"DEBRİYAJ SETİ"_s);
    QCOMPARE(value(db, u"SELECT fiyat FROM stok WHERE kod = 'ZLV-40002'"_s).toDouble(), 4321.25);
    QCOMPARE(value(db, u"SELECT kalan FROM stok WHERE kod = 'ZLV-40002'"_s).toDouble(), 7.0);
    QCOMPARE(value(db, u"SELECT fiyat FROM stok WHERE kod = 'ZLV-40003'"_s).toDouble(), 999.9);
    // The index has their words, folded as the search folds.
    QVERIFY(value(db, u"SELECT COUNT(*) FROM stok_kelime WHERE kelime = 'SANZIMAN'"_s).toInt() == 1);
}

void TestAdmin::fullCatalogueAndPictures()
{
    const QString db = copyOf(m_base);
    // A two-item catalogue whose prices use comma decimals.
    write(file(u"short.csv"_s), "KOD;ADI;FIYAT;KDV\nZLV-20001;FREN BALATASI ÖN;1289,90;20\nZLV-20002;FREN DİSKİ ÖN;2310;20\n");
    const qint64 total = value(db, u"SELECT COUNT(*) FROM stok"_s).toLongLong();
    // --tam treats the file as the whole catalogue and deactivates every other item: with 40 items
    // in the database, for example, the output reports "38 pasif oldu".
    Run r = admin({u"--database"_s, db}, {u"yukle"_s, u"--tam"_s, u"stok"_s, file(u"short.csv"_s)});
    QVERIFY2(r.code == 0, qPrintable(describe(r)));
    QVERIFY2(r.out.contains(u"%1 pasif oldu"_s.arg(total - 2)), qPrintable(r.out));
    // Never deleted; out of the search and off the new and campaign lists.
    QCOMPARE(value(db, u"SELECT COUNT(*) FROM stok"_s).toLongLong(), total);
    QCOMPARE(value(db, u"SELECT COUNT(*) FROM stok WHERE aktif = 1"_s).toInt(), 2);
    QCOMPARE(value(db, u"SELECT COUNT(*) FROM stok_ara"_s).toInt(), 2);
    QCOMPARE(value(db, u"SELECT COUNT(*) FROM stok WHERE aktif = 0 AND (yeni = 1 OR kampanyali = 1)"_s).toInt(), 0);
    // Deactivated items also leave the word table, so AMORTISOR is no longer listed.
    QCOMPARE(value(db, u"SELECT COUNT(*) FROM kelime WHERE kelime = 'AMORTISOR'"_s).toInt(), 0);
    // Listed again: sold and found again.
    r = admin({u"--database"_s, db}, {u"yukle"_s, u"stok"_s, examples() + u"stok.csv"_s});
    // Re-importing the example catalogue reactivates its six items, puts them back in search and
    // brings the word back with count 1.
    QVERIFY2(r.code == 0, qPrintable(describe(r)));
    QCOMPARE(value(db, u"SELECT COUNT(*) FROM stok WHERE aktif = 1 AND kod LIKE 'ZLV-%'"_s).toInt(), 6);
    QCOMPARE(value(db, u"SELECT COUNT(*) FROM stok_ara"_s).toInt(), 6);
    QCOMPARE(value(db, u"SELECT adet FROM kelime WHERE kelime = 'AMORTISOR'"_s).toInt(), 1);

    // Pictures by code: a PNG is kept as JPEG, an unknown code is refused.
    const QString folder = file(u"resimler"_s);
    QDir().mkpath(folder);
    // A semi-transparent PNG. Once stored as JPEG, it must begin with the JPEG start marker FF D8.
    QImage picture(64, 48, QImage::Format_ARGB32);
    picture.fill(QColor(200, 40, 40, 128));
    QVERIFY(picture.save(folder + u"/ZLV-20003.png"_s));
    // The file name is lower case and must still be matched to ZLV-20005.
    QVERIFY(picture.save(folder + u"/zlv-20005.jpg"_s, "JPEG"));
    r = admin({u"--database"_s, db}, {u"yukle"_s, u"resim"_s, folder});
    QVERIFY2(r.code == 0, qPrintable(describe(r)));
    QVERIFY(value(db, u"SELECT resim FROM stok_resim r JOIN stok s ON s.stokno = r.stokno WHERE s.kod = 'ZLV-20003'"_s)
                .toByteArray()
                .startsWith("\xFF\xD8"));
    QCOMPARE(value(db, u"SELECT COUNT(*) FROM stok WHERE resimvar = 1 AND kod IN ('ZLV-20003', 'ZLV-20005')"_s).toInt(), 2);
    // An unknown code in the folder fails the whole picture import with exit 3, naming the file.
    QVERIFY(picture.save(folder + u"/YOK-1.png"_s));
    r = admin({u"--database"_s, db}, {u"yukle"_s, u"resim"_s, folder});
    QVERIFY2(r.code == 3 && r.err.contains(u"YOK-1.png: DOSYA: YOK-1 kodlu stok yok"_s), qPrintable(describe(r)));
}

void TestAdmin::skipBadRowsAndDryRun()
{
    const QString db = copyOf(m_base);
    const QString input = file(u"mixed.csv"_s);
    write(input, "KOD;FIYAT;KALAN\nZLV-20001;1500;3\nZLV-20002;iki;4\nZLV-20003;190,25;\nYOK-2;5;5\n");
    const QString before = fingerprint(db);
    // A dry run checks everything and stores nothing.
    Run r = admin({u"--database"_s, db}, {u"yukle"_s, u"--dry-run"_s, u"--skip-bad-rows"_s, u"fiyat"_s, input});
    // Even with skipping on, a dry run over bad rows exits 3 and prints Deneme. It writes neither
    // the database nor the rejects file.
    QVERIFY2(r.code == 3 && r.out.contains(u"Deneme"_s), qPrintable(describe(r)));
    QCOMPARE(fingerprint(db), before);
    QVERIFY(!QFile::exists(input + u".hatali.csv"_s));

    // Exit 4 means the good rows were stored and the bad ones went to FILE.hatali.csv.
    r = admin({u"--database"_s, db}, {u"yukle"_s, u"--skip-bad-rows"_s, u"fiyat"_s, input});
    QVERIFY2(r.code == 4, qPrintable(describe(r)));
    QCOMPARE(value(db, u"SELECT fiyat FROM stok WHERE kod = 'ZLV-20001'"_s).toDouble(), 1500.0);
    QCOMPARE(value(db, u"SELECT kalan FROM stok WHERE kod = 'ZLV-20001'"_s).toDouble(), 3.0);
    // An empty number cell keeps the value; the bad row changed nothing.
    QCOMPARE(value(db, u"SELECT fiyat FROM stok WHERE kod = 'ZLV-20003'"_s).toDouble(), 190.25);
    QCOMPARE(value(db, u"SELECT kalan FROM stok WHERE kod = 'ZLV-20003'"_s).toDouble(), 24.0);
    QCOMPARE(value(db, u"SELECT fiyat FROM stok WHERE kod = 'ZLV-20002'"_s).toDouble(), 2310.0);
    QFile bad(input + u".hatali.csv"_s);
    QVERIFY(bad.open(QIODevice::ReadOnly));
    const QString rejected = QString::fromUtf8(bad.readAll());
    // Each rejected row holds its line number, the column, the message and then the original
    // fields, CSV-quoted, so the message's own quotes are doubled. The header plus two rows give
    // three newlines.
    QVERIFY2(rejected.contains(u"3;FIYAT;\"\"\"iki\"\" sayı değil\";ZLV-20002;iki;4"_s), qPrintable(rejected));
    QVERIFY2(rejected.contains(u"5;KOD;YOK-2 kodlu stok yok"_s), qPrintable(rejected));
    QCOMPARE(rejected.count(u'\n'), 3);
}

// The index made anew in bulk (a catalogue into an empty database) and the
// one kept item by item (the same catalogue in two smaller imports, then an
// item renamed and one dropped, both ways) hold the same keys and counts.
void TestAdmin::bulkAndItemByItemIndexAlike()
{
    // Generates 6000 items. The first 3000 also go to one file and the rest to another.
    QByteArray all("KOD;BARKOD;OEM1;ADI;MARKA;MODEL;ANAGRUP;FIYAT;KDV\n");
    QByteArray firstHalf = all, secondHalf = all;
    const char *const names[] = {"FREN BALATASI ÖN", "YAĞ FİLTRESİ", "DEBRİYAJ SETİ", "ŞARJ DİNAMOSU", "BUJİ"};
    const char *const brands[] = {"KORVEX", "NORSIL", "ÇAĞLAR"};
    for (int i = 0; i < 6000; ++i) {
        // Item i gets code IX-i, barcode 869 followed by 5000000+i, three OEM numbers, one of five
        // names (with EK<i> added when i is a multiple of 13), one of three brands, model i%7 and
        // group i%4.
        const QByteArray line = QStringLiteral("IX-%1;869%2;%3 %4 %5;%6 %7;%8;MODEL %9;GRUP %10;10;20\n")
                                    .arg(i)
                                    .arg(5000000 + i)
                                    .arg(100 + i % 900)
                                    .arg(200 + i % 700)
                                    .arg(i % 97)
                                    .arg(QString::fromUtf8(names[i % 5]))
                                    .arg(i % 13 ? QString() : QStringLiteral("EK%1").arg(i))
                                    .arg(QString::fromUtf8(brands[i % 3]))
                                    .arg(i % 7)
                                    .arg(i % 4)
                                    .toUtf8();
        all += line;
        (i < 3000 ? firstHalf : secondHalf) += line;
    }
    write(file(u"ix-all.csv"_s), all);
    write(file(u"ix-1.csv"_s), firstHalf);
    write(file(u"ix-2.csv"_s), secondHalf);
    // Renames IX-10 and deactivates IX-11, which carries the YAĞ name (11 % 5 == 1).
    write(file(u"ix-change.csv"_s), "KOD;ADI;AKTIF\nIX-10;YENİ AD KAPAK;1\nIX-11;YAĞ FİLTRESİ;0\n");
    // Both start from the empty template: bulk gets every item in one import, single gets them in
    // two halves, and both then get the change file.
    const QString bulk = copyOf(m_empty), single = copyOf(m_empty);
    for (const auto &[db, files] : {std::pair{bulk, QStringList{u"ix-all.csv"_s, u"ix-change.csv"_s}},
                                    std::pair{single, QStringList{u"ix-1.csv"_s, u"ix-2.csv"_s, u"ix-change.csv"_s}}}) {
        for (const QString &f : files) {
            const Run r = admin({u"--database"_s, db}, {u"yukle"_s, u"stok"_s, file(f)});
            QVERIFY2(r.code == 0, qPrintable(describe(r)));
        }
    }
    // Each query flattens one index table into a single ordered string, so equal strings mean the
    // same rows in the same order. The last two probe stok_kodara once with GLOB and once with
    // MATCH.
    const char *const dumps[] = {
        "SELECT group_concat(x, '|') FROM (SELECT stokno || sira || adlar || kodlar AS x FROM stok_ara ORDER BY stokno)",
        "SELECT group_concat(x, '|') FROM (SELECT kelime || sira || stokno AS x FROM stok_kelime ORDER BY 1)",
        "SELECT group_concat(x, '|') FROM (SELECT kelime || ':' || adet AS x FROM kelime ORDER BY 1)",
        "SELECT group_concat(x, '|') FROM (SELECT ek || ':' || kelime AS x FROM kelime_ek ORDER BY 1)",
        "SELECT group_concat(x, '|') FROM (SELECT kod || sira || stokno AS x FROM stok_kodlari ORDER BY 1)",
        "SELECT group_concat(rowid, '|') FROM (SELECT rowid FROM stok_kodara WHERE kodlar GLOB '*3456*' ORDER BY rowid)",
        "SELECT group_concat(rowid, '|') FROM (SELECT rowid FROM stok_kodara WHERE stok_kodara MATCH '\"IX1\"' ORDER BY rowid)",
    };
    for (const char *sql : dumps) {
        const QString a = value(bulk, QLatin1StringView(sql)).toString();
        // An empty dump would make the equality trivially true, so each one must have content.
        QVERIFY2(!a.isEmpty(), sql);
        QVERIFY2(a == value(single, QLatin1StringView(sql)).toString(), sql);
    }
    QCOMPARE(value(bulk, u"SELECT adet FROM kelime WHERE kelime = 'KAPAK'"_s).toInt(), 1);
    // 1200 items carry the YAĞ name (i%5 == 1). IX-11 is one of them and is now inactive, which
    // leaves 1199. Likewise 6000 items minus IX-11 leave 5999 search rows, and KAPAK comes only
    // from the renamed IX-10.
    QCOMPARE(value(bulk, u"SELECT adet FROM kelime WHERE kelime = 'YAG'"_s).toInt(), 1199);
    QCOMPARE(value(bulk, u"SELECT COUNT(*) FROM stok_ara"_s).toInt(), 5999);
}

void TestAdmin::whatDealersSee()
{
    const QString db = copyOf(m_base);
    const QStringList on{u"--database"_s, db};
    QImage poster(120, 80, QImage::Format_RGB32);
    poster.fill(QColor(20, 90, 160));
    QVERIFY(poster.save(file(u"afis1.png"_s)));
    // Bytes that are not an image, used below to show that a bad announcement picture is refused.
    write(file(u"afis2.jpg"_s), "no picture at all");
    // Announcements: shown in order, a picture stored as JPEG, no gaps.
    for (const auto &[title, marker] : {std::pair{u"Kampanya"_s, u"#KAMPANYA#"_s}, {u"Yeniler"_s, u"#YENİ#"_s}, {u"Filtre"_s, u"FİLTRE"_s}}) {
        // The three announcements get sequence numbers 1, 2 and 3.
        const Run r = admin(on, {u"duyuru"_s, u"ekle"_s, u"--baslik"_s, title, u"--isaret"_s, marker, u"--resim"_s, file(u"afis1.png"_s)});
        QVERIFY2(r.code == 0, qPrintable(describe(r)));
    }
    Run r = admin(on, {u"duyuru"_s, u"ekle"_s, u"--baslik"_s, u"Bozuk"_s, u"--resim"_s, file(u"afis2.jpg"_s)});
    QVERIFY2(r.code == 3 && r.err.contains(u"JPEG ya da PNG resmi değil"_s), qPrintable(describe(r)));
    // Inserting at 1 moves the others to 2, 3 and 4. Deleting 3 (Yeniler) then closes the gap,
    // leaving Öne, Kampanya and Filtre as 1, 2 and 3.
    r = admin(on, {u"duyuru"_s, u"ekle"_s, u"--baslik"_s, u"Öne"_s, u"--sira"_s, u"1"_s, u"--resim"_s, file(u"afis1.png"_s)});
    QVERIFY2(r.code == 0, qPrintable(describe(r)));
    r = admin(on, {u"duyuru"_s, u"sil"_s, u"3"_s});
    QVERIFY2(r.code == 0, qPrintable(describe(r)));
    QCOMPARE(value(db, u"SELECT group_concat(sirano || baslik || arama, '|') FROM (SELECT * FROM duyuru ORDER BY sirano)"_s).toString(),
             u"1Öne|2Kampanya#KAMPANYA#|3FiltreFİLTRE"_s);
    // The PNG poster was converted, so the stored picture starts with the JPEG marker.
    QVERIFY(value(db, u"SELECT resim FROM duyuru WHERE sirano = 2"_s).toByteArray().startsWith("\xFF\xD8"));
    // Deleting a number that does not exist exits 5.
    QCOMPARE(admin(on, {u"duyuru"_s, u"sil"_s, u"9"_s}).code, 5);

    // Documents keep their name (the kind is its extension) and bytes.
    write(file(u"Fiyat Listesi.xlsx"_s), "PK\x03\x04 a workbook");
    // The document keeps its file name as both dosyayol and adi, along with its 15 bytes: PK, two
    // more bytes, then " a workbook".
    r = admin(on, {u"belge"_s, u"ekle"_s, file(u"Fiyat Listesi.xlsx"_s), u"--aciklama"_s, u"2026 Fiyat Listesi"_s});
    QVERIFY2(r.code == 0, qPrintable(describe(r)));
    QCOMPARE(value(db, u"SELECT aciklama || '|' || dosyayol || '|' || adi || '|' || LENGTH(veri) FROM belge"_s).toString(),
             u"2026 Fiyat Listesi|Fiyat Listesi.xlsx|Fiyat Listesi.xlsx|15"_s);

    // The banner must be a GIF; the scrolling text; the version with its setup program.
    write(file(u"banner.gif"_s), "GIF89a\x01\x00\x01\x00\x00\x00\x00;");
    // The banner literal is passed as a C string, so only the bytes before its first zero byte
    // reach the file; the check needs only the GIF89a signature. A PNG is refused as a banner with
    // exit 3.
    QCOMPARE(admin(on, {u"afis"_s, u"ayarla"_s, file(u"afis1.png"_s)}).code, 3);
    QCOMPARE(admin(on, {u"afis"_s, u"ayarla"_s, file(u"banner.gif"_s)}).code, 0);
    QVERIFY(value(db, u"SELECT veri FROM dosya WHERE ad = 'banner'"_s).toByteArray().startsWith("GIF89a"));
    // The scrolling text is stored as given, markup included, and shown back word for word.
    QCOMPARE(admin(on, {u"kayanyazi"_s, u"ayarla"_s, u"<b>Hoş geldiniz</b>"_s}).code, 0);
    r = admin(on, {u"kayanyazi"_s, u"goster"_s});
    QCOMPARE(r.out.trimmed(), u"<b>Hoş geldiniz</b>"_s);
    const QString files = file(u"files"_s);
    write(file(u"kurulum.exe"_s), "MZ a setup program");
    write(file(u"sahte.exe"_s), "not a program");
    // A setup file without the MZ header is refused, and the version stays at 14.
    r = admin(on, {u"surum"_s, u"ayarla"_s, u"15"_s, u"--kurulum"_s, file(u"sahte.exe"_s), u"--dosyalar"_s, files});
    QVERIFY2(r.code == 3, qPrintable(describe(r)));
    QCOMPARE(value(db, u"SELECT deger FROM ayar WHERE anahtar = 'version'"_s).toString(), u"14"_s);
    r = admin(on, {u"surum"_s, u"ayarla"_s, u"15"_s, u"--kurulum"_s, file(u"kurulum.exe"_s), u"--dosyalar"_s, files});
    QVERIFY2(r.code == 0, qPrintable(describe(r)));
    QCOMPARE(value(db, u"SELECT deger FROM ayar WHERE anahtar = 'version'"_s).toString(), u"15"_s);
    // On success, the setup program is copied into the exe folder under --dosyalar with its fixed
    // file name, byte for byte.
    QFile setup(files + u"/exe/ZelvarOtoSetup.exe"_s);
    QVERIFY(setup.open(QIODevice::ReadOnly));
    QCOMPARE(setup.readAll(), QByteArray("MZ a setup program"));
    // A dry run of a write stores nothing.
    r = admin(on, {u"surum"_s, u"ayarla"_s, u"16"_s, u"--dry-run"_s});
    // --dry-run on a write command exits 0 and prints Deneme, and the version stays at 15.
    QVERIFY2(r.code == 0 && r.out.contains(u"Deneme"_s), qPrintable(describe(r)));
    QCOMPARE(value(db, u"SELECT deger FROM ayar WHERE anahtar = 'version'"_s).toString(), u"15"_s);
    // The command line itself.
    r = admin(on, {u"--help"_s});
    QVERIFY(r.code == 0 && r.out.contains(u"Çıkış kodları"_s));
    // An unknown kind or option exits 2, and a database file that does not exist exits 1.
    QCOMPARE(admin(on, {u"yukle"_s, u"bilinmeyen"_s, u"x.csv"_s}).code, 2);
    QCOMPARE(admin(on, {u"--hicbiri"_s}).code, 2);
    QCOMPARE(admin({u"--database"_s, file(u"yok.sqlite"_s)}, {u"istek"_s, u"liste"_s}).code, 1);
}

void TestAdmin::requestsAndWorkstations()
{
    // A running server is used so that the web form reaches its database and the tool's changes
    // can be checked by signing in.
    ServerFixture server;
    QVERIFY2(server.start(), qPrintable(server.log()));
    const QStringList db{u"--database"_s, server.databasePath()};
    // Two requests through the web form, as an unknown workstation sends them.
    QNetworkAccessManager net;
    // Two registration requests are posted as a form from workstations the server does not know,
    // with account 0 and a blank user.
    for (const auto &[ident, firm, mail] : {std::tuple{u"YENI-PC-1"_s, u"KUZEY OTO"_s, u"kuzey@bayi.example"_s},
                                           std::tuple{u"YENI-PC-2"_s, u"GÜNEY OTO"_s, u"guney@bayi.example"_s}}) {
        QUrlQuery form;
        form.addQueryItem(u"carino"_s, u"0"_s);
        form.addQueryItem(u"kullanici"_s, u" "_s);
        form.addQueryItem(u"id"_s, ident);
        for (const auto &[k, v] : {std::pair{u"firmaadi"_s, firm}, {u"yetkili"_s, u"Deniz Kuzey"_s}, {u"telefon"_s, u"0212 1"_s},
                                   {u"mail"_s, mail}, {u"adres"_s, u"Sanayi 1"_s}, {u"sehir"_s, u"İSTANBUL"_s}})
            form.addQueryItem(k, v);
        QNetworkRequest request(QUrl(u"http://127.0.0.1:%1/formmailgonder.aspx"_s.arg(server.webPort())));
        request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/x-www-form-urlencoded"_s);
        QNetworkReply *reply = net.post(request, form.toString(QUrl::FullyEncoded).toUtf8());
        // Runs the event loop until the reply has finished, for up to 10 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
        QVERIFY(QString::fromUtf8(reply->readAll()).contains(u"İsteğiniz alınmıştır"_s));
        reply->deleteLater();
    }
    Run r = admin(db, {u"istek"_s, u"liste"_s, u"--json"_s});
    QVERIFY2(r.code == 0, qPrintable(describe(r)));
    // The JSON list keeps the order in which requests arrived, so the first entry is YENI-PC-1's
    // request.
    const QJsonArray waiting = QJsonDocument::fromJson(r.out.toUtf8()).array();
    QCOMPARE(waiting.size(), 2);
    const QString first = waiting[0].toObject().value(u"no").toString();
    const QString second = waiting[1].toObject().value(u"no").toString();
    QCOMPARE(waiting[0].toObject().value(u"istasyon").toString(), u"YENI-PC-1"_s);

    // The request names no account: the operator must.
    r = admin(db, {u"istek"_s, u"onayla"_s, first});
    QVERIFY2(r.code == 3 && r.err.contains(u"--cari"_s), qPrintable(describe(r)));
    // A dry run of the full approval must create no workstation row, so value() returns an invalid
    // QVariant.
    r = admin(db, {u"istek"_s, u"onayla"_s, first, u"--cari"_s, u"1005"_s, u"--kullanici"_s, u"kuzey"_s, u"--dry-run"_s});
    QVERIFY2(r.code == 0, qPrintable(describe(r)));
    QVERIFY(!value(server.databasePath(), u"SELECT 1 FROM istasyon WHERE bilgisayarid = 'YENI-PC-1'"_s).isValid());
    r = admin(db, {u"istek"_s, u"onayla"_s, first, u"--cari"_s, u"1005"_s, u"--kullanici"_s, u"kuzey"_s});
    QVERIFY2(r.code == 0, qPrintable(describe(r)));
    // The new password is printed once: twelve characters drawn from A–Z and 2–9, followed by a
    // space.
    const QRegularExpressionMatch m = QRegularExpression(u"Şifre: ([A-Z2-9]{12}) "_s).match(r.out);
    QVERIFY2(m.hasMatch(), qPrintable(r.out));
    const QString password = m.captured(1);
    // Stored as a hash only; the notice has the user name, not the password.
    const QString stored = value(server.databasePath(), u"SELECT sifre FROM kullanici WHERE adi = 'KUZEY' AND carino = 1005"_s).toString();
    QVERIFY(server::passwords::verify(stored, password));
    // The plain password must appear in no stored password and in no mail subject. The approval
    // notice names the user but not the password.
    QCOMPARE(value(server.databasePath(), u"SELECT COUNT(*) FROM kullanici WHERE sifre LIKE '%"_s + password + u"%'"_s).toInt(), 0);
    QCOMPARE(value(server.databasePath(),
                   u"SELECT k.adi FROM istasyon i JOIN kullanici k ON k.sirano = i.kullanici WHERE i.bilgisayarid = 'YENI-PC-1'"_s)
                 .toString(),
             u"KUZEY"_s);
    const QString notice = value(server.databasePath(), u"SELECT konu FROM giden_posta WHERE tur = 'onay' AND alici = 'kuzey@bayi.example'"_s).toString();
    QVERIFY2(notice.contains(u"KUZEY"_s) && !notice.contains(password), qPrintable(notice));
    QCOMPARE(value(server.databasePath(), u"SELECT COUNT(*) FROM giden_posta WHERE konu LIKE '%"_s + password + u"%'"_s).toInt(), 0);
    // The dealer signs in from that workstation with the password it was given.
    {
        auto c = server.connection();
        // Signs in with the workstation, the user and the printed password. BuyukGetir then
        // reports that user, that password and account 1005.
        PresentCredentials(*c, u"YENI-PC-1"_s, u"KUZEY"_s, password);
        c->open();
        TServerMethods1Client p(c.get());
        const TSonucBilgisi *b = p.BuyukGetir(u"YENI-PC-1"_s);
        QVERIFY(b && b->Varmi());
        QCOMPARE(b->ADI(), u"KUZEY"_s);
        QCOMPARE(b->SIFRE(), password);
        QCOMPARE(b->CARINO(), 1005);
    }
    // Decided once.
    r = admin(db, {u"istek"_s, u"onayla"_s, first, u"--cari"_s, u"1005"_s});
    // A second approval of the same request exits 3. The rejection of the other request puts its
    // reason into the mail subject.
    QVERIFY2(r.code == 3 && r.err.contains(u"zaten onaylandı"_s), qPrintable(describe(r)));
    r = admin(db, {u"istek"_s, u"reddet"_s, second, u"--sebep"_s, u"Bölgemizde bayimiz var."_s});
    QVERIFY2(r.code == 0, qPrintable(describe(r)));
    QVERIFY(value(server.databasePath(), u"SELECT konu FROM giden_posta WHERE tur = 'red' AND alici = 'guney@bayi.example'"_s)
                .toString()
                .contains(u"Bölgemizde bayimiz var."_s));
    r = admin(db, {u"istek"_s, u"liste"_s});
    QVERIFY2(r.code == 0 && r.out.contains(u"Bekleyen kayıt isteği yok."_s), qPrintable(describe(r)));
    r = admin(db, {u"istek"_s, u"goster"_s, u"F999"_s});
    // An unknown request number exits 5.
    QCOMPARE(r.code, 5);

    // A workstation turned off is unknown to the server until turned on.
    const auto known = [&](const QString &ident) {
        // Each probe opens a fresh connection that names the workstation, so the answer reflects
        // the database as it is at that moment.
        auto c = server.connection();
        c->setParam(u"Workstation"_s, ident);
        c->open();
        TServerMethods1Client p(c.get());
        const TSonucBilgisi *b = p.BuyukGetir(ident);
        return b && b->Varmi();
    };
    r = admin(db, {u"istasyon"_s, u"kapat"_s, u"DEMO-1003"_s});
    QVERIFY2(r.code == 0, qPrintable(describe(r)));
    QVERIFY(!known(u"DEMO-1003"_s));
    r = admin(db, {u"istasyon"_s, u"kapat"_s, u"DEMO-1003"_s});
    // Closing a workstation that is already closed exits 5.
    QCOMPARE(r.code, 5);
    r = admin(db, {u"istasyon"_s, u"ac"_s, u"DEMO-1003"_s});
    QVERIFY2(r.code == 0, qPrintable(describe(r)));
    QVERIFY(known(u"DEMO-1003"_s));
    // A user turned off takes their workstations along, and brings them back.
    r = admin(db, {u"kullanici"_s, u"kapat"_s, u"kuzey"_s, u"--cari"_s, u"1005"_s});
    // Closing the user makes its workstation unknown. The user list then shows KUZEY inactive with
    // exactly one closed workstation, and reopening the user brings the workstation back.
    QVERIFY2(r.code == 0, qPrintable(describe(r)));
    QVERIFY(!known(u"YENI-PC-1"_s));
    r = admin(db, {u"kullanici"_s, u"liste"_s, u"--cari"_s, u"1005"_s, u"--json"_s});
    bool off = false;
    for (const QJsonValue &u : QJsonDocument::fromJson(r.out.toUtf8()).array())
        off |= u[u"kullanici"].toString() == u"KUZEY" && !u[u"aktif"].toBool() && u[u"kapali_istasyonlar"].toArray().size() == 1;
    QVERIFY2(off, qPrintable(r.out));
    r = admin(db, {u"kullanici"_s, u"ac"_s, u"KUZEY"_s, u"--cari"_s, u"1005"_s});
    QVERIFY2(r.code == 0, qPrintable(describe(r)));
    QVERIFY(known(u"YENI-PC-1"_s));
    // A new password: printed once, stored as its hash.
    r = admin(db, {u"kullanici"_s, u"sifre"_s, u"KUZEY"_s});
    // Renewal prints a new twelve-character password, different from the first, and stores a hash
    // that verifies against it. An unknown user exits 5.
    QVERIFY2(r.code == 0, qPrintable(describe(r)));
    const QString renewed = QRegularExpression(u": ([A-Z2-9]{12}) "_s).match(r.out).captured(1);
    QVERIFY2(!renewed.isEmpty() && renewed != password, qPrintable(r.out));
    QVERIFY(server::passwords::verify(
        value(server.databasePath(), u"SELECT sifre FROM kullanici WHERE adi = 'KUZEY' AND carino = 1005"_s).toString(), renewed));
    r = admin(db, {u"kullanici"_s, u"sifre"_s, u"YOKBOYLE"_s});
    QCOMPARE(r.code, 5);
}

void TestAdmin::importWhileDealersWork()
{
    ServerFixture server;
    QVERIFY2(server.start(), qPrintable(server.log()));
    // A catalogue of 3,000 new items and a price update of 1,000 existing ones.
    QByteArray catalogue("KOD;ADI;MARKA;FIYAT;KDV;DURUM;KALAN\n");
    // Builds 3000 new items, YK-70000 to YK-72999, each name carrying the same number, with price
    // 10 + i%500 and KALAN i%40.
    for (int i = 0; i < 3000; ++i)
        catalogue += QStringLiteral("YK-%1;YÜK DENEME PARÇASI %1;YÜKMARKA;%2;20;1;%3\n").arg(70000 + i).arg(10 + i % 500).arg(i % 40).toUtf8();
    write(file(u"yuk-stok.csv"_s), catalogue);
    QByteArray prices("KOD;FIYAT;KALAN\n");
    {
        // The codes of the demo catalogue's first 1,000 items.
        QSqlDatabase probe = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"codes"_s);
        // Reads the first 1000 items' codes and prices from the server's own database over a
        // separately named connection, which is removed once its scope ends.
        probe.setDatabaseName(server.databasePath());
        QVERIFY(probe.open());
        QSqlQuery q(probe);
        QVERIFY(q.exec(u"SELECT kod, fiyat FROM stok ORDER BY stokno LIMIT 1000"_s));
        while (q.next())
            prices += QStringLiteral("%1;%2;77\n").arg(q.value(0).toString()).arg(q.value(1).toDouble() + 1.0, 0, 'f', 2).replace(u'.', u',').toUtf8();
    }
    QSqlDatabase::removeDatabase(u"codes"_s);
    write(file(u"yuk-fiyat.csv"_s), prices);

    // A dealer searches, adds and orders the whole time.
    std::atomic<bool> stop{false};
    std::atomic<int> searches{0}, orders{0}, failures{0};
    QString failure;
    // Searches, rebuilds the basket and orders in a loop until stop is set. An empty search or a
    // failed order counts as a failure, and an RPC exception records its message and ends the
    // loop.
    std::thread dealer([&] {
        try {
            Direct d(server, ServerFixture::demoAccount(ServerFixture::DealerAccount));
            while (!stop) {
                ds::DataSet found;
                if (!found.loadPacket(d.proxy()->StokAraGetir(u"FREN"_s, d.copy().release())) || found.recordCount() == 0)
                    ++failures;
                ++searches;
                d.clearBasket();
                d.add(1 + searches % 50, 1, true);
                if (!d.proxy()->SiparisKaydet(d.copy().release(), ServerFixture::DealerAccount, 1, 3, u"yük"_s, 0, 3))
                    ++failures;
                ++orders;
            }
        } catch (const rpc::Error &e) {
            failure = e.message();
            ++failures;
        }
    });
    // Both imports run while the dealer thread is working, and admin() blocks until each one
    // finishes.
    const Run stock = admin({u"--database"_s, server.databasePath()}, {u"yukle"_s, u"stok"_s, file(u"yuk-stok.csv"_s)});
    const Run price = admin({u"--database"_s, server.databasePath()}, {u"yukle"_s, u"fiyat"_s, file(u"yuk-fiyat.csv"_s)});
    // At least three orders must go through before the thread is stopped. failure is read only
    // after join, when the thread can no longer write to it.
    QTRY_VERIFY_WITH_TIMEOUT(orders >= 3, 30000);
    stop = true;
    dealer.join();
    QVERIFY2(stock.code == 0, qPrintable(describe(stock)));
    QVERIFY2(price.code == 0, qPrintable(describe(price)));
    // All 1000 price rows must be reported as changed.
    QVERIFY2(price.out.contains(u"1000 değişti"_s), qPrintable(price.out));
    QVERIFY2(failures == 0, qPrintable(failure));
    QVERIFY(searches > 0);

    // The running server finds the new items and shows the new prices.
    Direct d(server, ServerFixture::demoAccount(ServerFixture::DealerAccount));
    // The server, still running, must find the new item by its code and by brand plus number, and
    // the first 1000 items must all show KALAN 77.
    ds::DataSet found;
    QVERIFY(found.loadPacket(d.proxy()->StokAraGetir(u"YK-71234"_s, d.copy().release())));
    QCOMPARE(found.recordCount(), 1);
    QCOMPARE(text(found, 0, "ADI"), u"YÜK DENEME PARÇASI 71234"_s);
    ds::DataSet brand;
    QVERIFY(brand.loadPacket(d.proxy()->StokAraGetir(u"yükmarka 2999"_s, d.copy().release())));
    QCOMPARE(brand.recordCount(), 1);
    QCOMPARE(text(brand, 0, "KOD"), u"YK-72999"_s);
    QCOMPARE(value(server.databasePath(), u"SELECT MIN(kalan) FROM (SELECT kalan FROM stok ORDER BY stokno LIMIT 1000)"_s).toDouble(), 77.0);
}

void TestAdmin::ordersOutAndProgressBack()
{
    ServerFixture server;
    QVERIFY2(server.start(), qPrintable(server.log()));
    const QStringList db{u"--database"_s, server.databasePath()};
    const int dealerAccount = ServerFixture::DealerAccount;
    Direct dealer(server, ServerFixture::demoAccount(dealerAccount));
    dealer.clearBasket();
    // Two basket lines ordered together. OncekiSiparisler's row 0 is then taken as this order, and
    // the same assumption is checked again after the progress import.
    dealer.add(7, 3, true);
    dealer.add(9, 2, true);
    QVERIFY(dealer.proxy()->SiparisKaydet(dealer.copy().release(), dealerAccount, 1, 3, u"Sabah teslim"_s, 0, 3));
    ds::DataSet list;
    list.copyFrom(*dealer.proxy()->OncekiSiparisler(dealerAccount));
    const int order = integer(list, 0, "IDNO");
    // The demo orders plus the new one; the first export must report exactly this count.
    const int demoOrders = value(server.databasePath(), u"SELECT COUNT(*) FROM siparis"_s).toInt();

    // Out: every order once, this one with its two lines.
    const QString csv = file(u"out.csv"_s);
    Run r = admin(db, {u"cikar"_s, u"siparis"_s, u"--cikti"_s, csv});
    QVERIFY2(r.code == 0 && r.out.contains(u"%1 sipariş"_s.arg(demoOrders)), qPrintable(describe(r)));
    QFile out(csv);
    QVERIFY(out.open(QIODevice::ReadOnly));
    const QByteArray bytes = out.readAll();
    // The export begins with a UTF-8 byte-order mark and a semicolon header. Rows end in CRLF, one
    // per order line, each starting with the order number.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBFSIPARISNO;TARIH;DURUM;CARINO;"));
    const QStringList rows = QString::fromUtf8(bytes).split(u"\r\n"_s, Qt::SkipEmptyParts);
    const QStringList mine = rows.filter(QRegularExpression(u"^%1;"_s.arg(order)));
    QCOMPARE(mine.size(), 2);
    QVERIFY2(mine[0].contains(u";Sabah teslim;"_s) && mine[0].contains(u";DLM-"_s.left(1)), qPrintable(mine[0]));
    const QStringList fields = mine[0].split(u';');
    QCOMPARE(fields[3], QString::number(dealerAccount));
    // Field 16 holds the line's number, which is used below as SATIRNO and matched against SIRANO.
    const QString line1 = fields[16];
    const QString line2 = mine[1].split(u';')[16];
    QCOMPARE(fields[20], u"3"_s); // MIKTAR
    // Exported orders are marked as sent, so a second export finds nothing and creates no file.
    r = admin(db, {u"cikar"_s, u"siparis"_s, u"--cikti"_s, file(u"again.csv"_s)});
    QVERIFY2(r.code == 0 && r.out.contains(u"Dışarı verilecek sipariş yok."_s), qPrintable(describe(r)));
    QVERIFY(!QFile::exists(file(u"again.csv"_s)));
    // Asked again as JSON.
    r = admin(db, {u"cikar"_s, u"siparis"_s, u"--json"_s, u"--yeniden"_s, u"--siparis"_s, QString::number(order), u"--cikti"_s, u"-"_s});
    // --yeniden exports one order again, as JSON to standard output ("-"): one object holding both
    // lines, the first with MIKTAR 3.
    QVERIFY2(r.code == 0, qPrintable(describe(r)));
    const QJsonArray json = QJsonDocument::fromJson(r.out.toUtf8()).array();
    QCOMPARE(json.size(), 1);
    QCOMPARE(json[0][u"SIPARISNO"].toInt(), order);
    QCOMPARE(json[0][u"SATIRLAR"].toArray().size(), 2);
    QCOMPARE(json[0][u"SATIRLAR"][0][u"MIKTAR"].toDouble(), 3.0);

    // Progress back: shipped in part, with a note.
    const QString progress = file(u"ilerleme.csv"_s);
    write(progress, u"SIPARISNO;DURUM;NOT;SATIRNO;TESLIMEDILEN\n%1;Parçalı Hazırlandı;Kalanı salı gelir.;%2;1\n%1;;;%3;2\n"_s
                        .arg(order)
                        .arg(line1, line2)
                        .toUtf8());
    r = admin(db, {u"yukle"_s, u"ilerleme"_s, progress});
    QVERIFY2(r.code == 0 && r.out.contains(u"2 değişti"_s), qPrintable(describe(r)));
    list.copyFrom(*dealer.proxy()->OncekiSiparisler(dealerAccount));
    QCOMPARE(integer(list, 0, "IDNO"), order);
    QCOMPARE(text(list, 0, "DURUM"), u"Parçalı Hazırlandı"_s);
    QCOMPARE(text(list, 0, "ALANNOTU"), u"Kalanı salı gelir."_s);
    ds::DataSet lines;
    lines.copyFrom(*dealer.proxy()->SiparisAyrintisi2(dealerAccount, order));
    QCOMPARE(lines.recordCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const bool first = QString::number(integer(lines, i, "SIRANO")) == line1;
        QCOMPARE(num(lines, i, "TESLIMEDILEN"), first ? 1.0 : 2.0);
        QCOMPARE(num(lines, i, "KALAN"), first ? 2.0 : 0.0);
    }
    ds::DataSet open;
    // Only the partly delivered line stays among the open balances, with 2 left.
    open.copyFrom(*dealer.proxy()->BakiyelerVer2(dealerAccount));
    int shown = 0;
    for (int i = 0; i < open.recordCount(); ++i) {
        if (integer(open, i, "IDNO") == order) {
            ++shown;
            QCOMPARE(QString::number(integer(open, i, "SIRANO")), line1);
            QCOMPARE(num(open, i, "KALAN"), 2.0);
        }
    }
    QCOMPARE(shown, 1);
    // The same file again changes nothing; more than was ordered is refused.
    r = admin(db, {u"yukle"_s, u"ilerleme"_s, progress});
    // Sending the same progress again reports both rows as unchanged.
    QVERIFY2(r.code == 0 && r.out.contains(u"0 değişti, 2 aynı"_s), qPrintable(describe(r)));
    // Delivering 4 where 3 were ordered is refused with exit 3, and so is an unknown status.
    write(progress, u"SIPARISNO;SATIRNO;TESLIMEDILEN\n%1;%2;4\n"_s.arg(order).arg(line1).toUtf8());
    r = admin(db, {u"yukle"_s, u"ilerleme"_s, progress});
    QVERIFY2(r.code == 3 && r.err.contains(u":2: TESLIMEDILEN: teslim edilen (4) sipariş miktarından (3) fazla"_s), qPrintable(describe(r)));
    write(progress, u"SIPARISNO;DURUM\n%1;Kayboldu\n"_s.arg(order).toUtf8());
    r = admin(db, {u"yukle"_s, u"ilerleme"_s, progress});
    QVERIFY2(r.code == 3 && r.err.contains(u"DURUM: \"Kayboldu\" bilinen bir durum değil"_s), qPrintable(describe(r)));
}

void TestAdmin::postgres()
{
    // The test is skipped unless DALMIRO_TEST_PG holds a key=value connection string.
    const QString pg = qEnvironmentVariable("DALMIRO_TEST_PG");
    if (pg.isEmpty())
        QSKIP("no scratch PostgreSQL database (DALMIRO_TEST_PG)");
    // The scratch database the other PostgreSQL cases share holds the demo
    // data; the examples go in beside it.
    QProcess init;
    // The server creates the schema with demo data. The examples are then imported twice, and the
    // second run must report every movement row unchanged.
    init.start(qEnvironmentVariable("DALMIRO_SERVER_BIN"), {u"--pg"_s, pg, u"--init"_s, u"--demo"_s});
    QVERIFY(init.waitForFinished(120000) && init.exitCode() == 0);
    const QStringList db{u"--pg"_s, pg};
    Run r = admin(db, exampleArgs());
    QVERIFY2(r.code == 0, qPrintable(describe(r)));
    // Again: nothing changes.
    r = admin(db, exampleArgs());
    QVERIFY2(r.code == 0 && r.out.contains(u"(hareket): 4 satır, 0 yeni, 0 değişti, 4 aynı"_s), qPrintable(describe(r)));
    // A bad file stores nothing there either.
    write(file(u"pg-bad.csv"_s), "KOD;FIYAT\nZLV-20001;7\nYOK-3;1\n");
    r = admin(db, {u"yukle"_s, u"fiyat"_s, file(u"pg-bad.csv"_s)});
    QVERIFY2(r.code == 3, qPrintable(describe(r)));
    QSqlDatabase probe = QSqlDatabase::addDatabase(u"QPSQL"_s, u"pgprobe"_s);
    // Splits the connection string on spaces into key=value pairs and copies host, dbname, user,
    // password and port into the probe; any other key is ignored.
    for (const QString &part : pg.split(u' ', Qt::SkipEmptyParts)) {
        const QString k = part.section(u'=', 0, 0), v = part.section(u'=', 1);
        if (k == u"host")
            probe.setHostName(v);
        else if (k == u"dbname")
            probe.setDatabaseName(v);
        else if (k == u"user")
            probe.setUserName(v);
        else if (k == u"password")
            probe.setPassword(v);
        else if (k == u"port")
            probe.setPort(v.toInt());
    }
    QVERIFY2(probe.open(), qPrintable(probe.lastError().text()));
    {
        QSqlQuery q(probe);
        QVERIFY(q.exec(u"SELECT fiyat, (SELECT COUNT(*) FROM stok_ara a JOIN stok s2 ON s2.stokno = a.stokno"
                       " WHERE s2.kod LIKE 'ZLV-%') FROM stok WHERE kod = 'ZLV-20001'"_s) && q.next());
        QCOMPARE(q.value(0).toDouble(), 1289.90);
        QCOMPARE(q.value(1).toInt(), 6);
        QVERIFY(q.exec(u"SELECT tlborc FROM musteri WHERE carino = 5002"_s) && q.next());
        QCOMPARE(q.value(0).toDouble(), 15721.02);
    }
    // Releases the handle before removeDatabase so the connection can be dropped.
    probe = QSqlDatabase();
    QSqlDatabase::removeDatabase(u"pgprobe"_s);
}

// Creates the application object and runs the slots in declared order.
QTEST_MAIN(TestAdmin)
#include "test_admin.moc"
