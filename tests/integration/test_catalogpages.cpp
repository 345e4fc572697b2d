// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The server's new and campaign lists, announcements and documents, asked
// over the real protocol.
#include "core/utils.h"
#include "mainwindow/Unit1.h"
#include "platform/dataset/dataset.h"
#include "platform/rpc/connection.h"
#include "platform/rpc/error.h"
#include "platform/rpc/frame.h"
#include "platform/rpc/stream.h"
#include "remote/proxim.h"
#include "support/direct.h"
#include "support/serverfixture.h"

#include <QImage>
#include <QProcess>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Collects the field names in index order, so a comparison of its result also checks the column
// order.
QStringList fieldNames(const ds::DataSet &set)
{
    QStringList names;
    for (int i = 0; i < set.fieldCount(); ++i)
        names << set.field(i)->name();
    return names;
}

// The part names of a zip package, as unzip lists them.
QStringList zipParts(const QByteArray &bytes)
{
    // Writes the bytes to a temporary file and lists the entries with unzip -Z1, one name per
    // line. A short write, a non-zero exit or unzip not finishing within 10 s all yield an empty
    // list, so the caller's contains() check fails instead of throwing.
    QTemporaryDir dir;
    QFile file(dir.filePath(u"paket.zip"_s));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    file.close();
    QProcess unzip;
    unzip.start(u"unzip"_s, {u"-Z1"_s, file.fileName()});
    if (!unzip.waitForFinished(10000) || unzip.exitCode() != 0)
        return {};
    // SkipEmptyParts drops the empty piece after the final newline of the listing.
    return QString::fromUtf8(unzip.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class TestCatalogPages : public QObject
{
    Q_OBJECT

private:
    ServerFixture m_server;
    // The dealer's signed-in connection, which m_proxy calls through. It is declared before
    // m_proxy, so it is destroyed after the proxy that uses it.
    std::unique_ptr<testsupport::Direct> m_dealer;
    std::unique_ptr<TServerMethods1Client> m_proxy;

    // Asks BalonGetir for the start-up counts, handing it a released copy of the dealer, and reads
    // the given column of row 0. The tests compare column 1 with the new list, column 2 with the
    // campaign list and column 3 with the announcement count.
    int count(int column)
    {
        ds::DataSet *counts = m_proxy->BalonGetir(m_dealer->copy().release());
        return counts->field(column)->asInteger(0);
    }

private slots:
    void initTestCase()
    {
        // The server has to be running before the dealer connects to it; on failure the server log
        // is shown.
        QVERIFY2(m_server.start(), qPrintable(m_server.log()));
        m_dealer = std::make_unique<testsupport::Direct>(m_server, ServerFixture::demoAccount(ServerFixture::DealerAccount));
        m_proxy = std::make_unique<TServerMethods1Client>(&m_dealer->connection());
    }

    void newItems()
    {
        ds::DataSet set;
        QVERIFY(set.loadPacket(m_proxy->YenilerVer2(ServerFixture::DealerAccount)));
        // As many as the start-up count says, each one new.
        QCOMPARE(set.recordCount(), count(1));
        QVERIFY(set.recordCount() > 0);
        for (const char *f : {"OEM1", "BARKOD", "ADI", "STOK_STOKNO", "FINISHKOD", "BIRIM", "MARKA", "MODEL", "KALAN",
                              "KDV", "FIYAT", "K", "LISTEFIYAT1", "KAMPFIYAT", "INDIRIMYAZI", "NETFIYAT", "KDVDAHIL",
                              "IND1", "IND4"})
            QVERIFY2(set.fieldIndex(QLatin1StringView(f)) >= 0, f);
        // These fields are looked up once and then read row by row below; each is among the names
        // checked just above, except Y.
        const ds::Field *y = set.findField(u"Y"_s);
        const ds::Field *k = set.findField(u"K"_s);
        const ds::Field *list = set.findField(u"LISTEFIYAT1"_s);
        const ds::Field *net = set.findField(u"NETFIYAT"_s);
        const ds::Field *text = set.findField(u"INDIRIMYAZI"_s);
        for (int row = 0; row < set.recordCount(); ++row) {
            QCOMPARE(y->asInteger(row), 1);
            // The demo dealer's 40+10+5 on list prices; campaign prices as they are.
            if (k->asInteger(row) == 0) {
                QCOMPARE(text->asString(row), u"40+10+5"_s);
                // The discounts apply one after another, not summed: a list price of 100 becomes
                // 60, then 54, then 51.30, before RoundMoney.
                QCOMPARE(net->asFloat(row), RoundMoney(list->asFloat(row) * 0.6 * 0.9 * 0.95));
            }
        }
        // Another account, other prices: its own discounts.
        const testsupport::Direct kayalar(m_server, ServerFixture::demoAccount(1003));
        ds::DataSet other;
        // A second account, 1003, gets as many rows as the dealer. Only the discount text differs:
        // "Kampanya" on campaign rows and "30+5" on the rest.
        QVERIFY(other.loadPacket(TServerMethods1Client(&kayalar.connection()).YenilerVer2(1003)));
        QCOMPARE(other.recordCount(), set.recordCount());
        for (int row = 0; row < other.recordCount(); ++row) {
            const bool campaign = other.findField(u"K"_s)->asInteger(row) == 1;
            QCOMPARE(other.findField(u"INDIRIMYAZI"_s)->asString(row), campaign ? u"Kampanya"_s : u"30+5"_s);
        }
    }

    void campaignItems()
    {
        ds::DataSet set;
        // Every row must be a campaign row (K = 1). Its old price must equal the list price, and
        // its price must equal the campaign price and be strictly lower than the old one.
        QVERIFY(set.loadPacket(m_proxy->KampanyaliVer2(ServerFixture::DealerAccount, 5)));
        QCOMPARE(set.recordCount(), count(2));
        QVERIFY(set.recordCount() > 0);
        for (int row = 0; row < set.recordCount(); ++row) {
            QCOMPARE(set.findField(u"K"_s)->asInteger(row), 1);
            // The price before the campaign beside the campaign price.
            QCOMPARE(set.findField(u"ESKIFIYAT"_s)->asFloat(row), set.findField(u"LISTEFIYAT1"_s)->asFloat(row));
            QCOMPARE(set.findField(u"FIYAT"_s)->asFloat(row), set.findField(u"KAMPFIYAT"_s)->asFloat(row));
            QVERIFY(set.findField(u"FIYAT"_s)->asFloat(row) < set.findField(u"ESKIFIYAT"_s)->asFloat(row));
        }
        QVERIFY(set.fieldIndex(u"DURUM"_s) >= 0 && set.fieldIndex(u"RESIM"_s) >= 0);
    }

    void unknownAccount()
    {
        // Both list calls run for an account number that has no access. Each must throw rpc::Error
        // with the server's refusal text; QFAIL returns from the test if a call comes back
        // normally.
        for (const auto &call : std::initializer_list<std::function<void()>>{
                 [&] { m_proxy->YenilerVer2(987654); }, [&] { m_proxy->KampanyaliVer2(987654, 5); }}) {
            try {
                call();
                QFAIL("an unknown account got a list");
            } catch (const rpc::Error &e) {
                QCOMPARE(e.message(), u"987654 numaralı cari hesapta işlem yapma yetkiniz yok."_s);
            }
        }
    }

    void announcements()
    {
        // The announcement count must agree with column 3 of the start-up counts and with the
        // length of the full list.
        const int adet = m_proxy->AcilisReklamAdet();
        QCOMPARE(adet, count(3));
        TAcilisEkranlar *list = m_proxy->AcilisEkranlarVer();
        QVERIFY(list);
        QCOMPARE(list->Count(), adet);
        QStringList markers;
        QList<QPair<QString, QString>> seen;
        for (int i = 0; i < list->Count(); ++i) {
            const TAcilisEkran *e = list->Items(i);
            markers << e->Arama();
            seen.append({e->Baslik(), e->Resim()});
            QVERIFY(!e->Baslik().isEmpty());
            // Upper-case hexadecimal text of a JPEG.
            QVERIFY(e->Resim().startsWith(u"FFD8FF"_s));
            // Beyond the prefix, the hex text must decode into bytes that QImage reads as a JPEG.
            QVERIFY(!QImage::fromData(HexToBytes(e->Resim()), "JPEG").isNull());
        }
        // Each kind of marker: the campaign page, the new-stock page, a search.
        QVERIFY(markers.contains(u"#KAMPANYA#"_s));
        QVERIFY(markers.contains(u"#YENİ#"_s));
        // At least one marker that does not start with '#' counts as a search.
        QVERIFY(std::any_of(markers.cbegin(), markers.cend(), [](const QString &m) { return !m.startsWith(u'#'); }));

        // One by one from position 0, the same as the list; past it, none.
        for (int i = 0; i < adet; ++i) {
            // Single announcements are numbered from 0 in the list's order, and each must match
            // the list entry. An index equal to the count, or -1, gives null.
            const TAcilisEkran *e = m_proxy->AcilisREklamVer(i);
            QVERIFY(e);
            QCOMPARE(e->SiraNo(), list->Items(i)->SiraNo());
            QCOMPARE(e->Baslik(), seen[i].first);
            QCOMPARE(e->Resim(), seen[i].second);
        }
        QVERIFY(!m_proxy->AcilisREklamVer(adet));
        QVERIFY(!m_proxy->AcilisREklamVer(-1));
    }

    void documents()
    {
        ds::DataSet *list = m_proxy->DosyaListesi2();
        QVERIFY(list);
        // The document list must have exactly these five columns, in this order.
        QCOMPARE(fieldNames(*list), (QStringList{u"SIRANO"_s, u"ACIKLAMA"_s, u"DOSYAYOL"_s, u"TUR"_s, u"ILERI"_s}));
        QSet<int> kinds;
        for (int row = 0; row < list->recordCount(); ++row) {
            const int sirano = list->findField(u"SIRANO"_s)->asInteger(row);
            const QString path = list->findField(u"DOSYAYOL"_s)->asString(row);
            // The kind is worked out from the stored path. The downloaded name (adi) must give the
            // same kind.
            const int kind = TForm1::DocumentKind(path);
            kinds.insert(kind);
            qint64 size = 0;
            QString adi;
            TServerMethods1Client proxy(&m_dealer->connection());
            // BelgeIndir returns the content as a stream and fills size and adi through its
            // reference arguments. The bytes read must number exactly size.
            rpc::Stream *stream = proxy.BelgeIndir(sirano, size, adi);
            QVERIFY(stream);
            const QByteArray bytes = stream->readAll();
            QCOMPARE(qint64(bytes.size()), size);
            QVERIFY2(size > 100, qPrintable(path));
            QCOMPARE(TForm1::DocumentKind(adi), kind);
            // Each a file its program reads.
            switch (kind) {
            // Kind 4 must be a PDF (header and trailer), kind 2 an image QImage can read, kinds 3,
            // 5 and 6 zip packages with the named parts, and any other kind text containing the
            // phrase.
            case 4:
                QVERIFY(bytes.startsWith("%PDF-") && bytes.trimmed().endsWith("%%EOF"));
                break;
            case 2:
                QVERIFY2(!QImage::fromData(bytes).isNull(), qPrintable(adi));
                break;
            case 3:
                QVERIFY(zipParts(bytes).contains(u"word/document.xml"_s));
                break;
            case 5: {
                const QStringList parts = zipParts(bytes);
                for (const char *part : {"ppt/presentation.xml", "ppt/slides/slide1.xml", "ppt/slideMasters/slideMaster1.xml",
                                         "ppt/slideLayouts/slideLayout1.xml", "ppt/theme/theme1.xml", "[Content_Types].xml"})
                    QVERIFY2(parts.contains(QLatin1StringView(part)), part);
                break;
            }
            case 6:
                QVERIFY(zipParts(bytes).contains(u"xl/worksheets/sheet1.xml"_s));
                break;
            default:
                QVERIFY(QString::fromUtf8(bytes).contains(u"Bayi Çalışma Koşulları"_s));
            }
        }
        // The listed documents must cover exactly these kinds, so kind 0 takes the default branch.
        QCOMPARE(kinds, (QSet<int>{0, 2, 3, 4, 5, 6}));

        // A number that names no document: nothing.
        qint64 size = -1;
        // Starting values that a correct reply must overwrite: size becomes 0 and adi empty.
        QString adi = u"x"_s;
        rpc::Stream *none = m_proxy->BelgeIndir(999999, size, adi);
        QCOMPARE(size, 0);
        QVERIFY(adi.isEmpty());
        // An unknown number may give either a null stream or one with no bytes.
        QVERIFY(!none || none->readAll().isEmpty());
    }

    // A document of many chunks, not a whole number of them, is read piece by
    // piece on the server and arrives whole, every byte in its place.
    void largeDocumentArrivesWhole()
    {
        // Five whole chunks plus 12345 bytes, so the last chunk is partial. A position-dependent
        // pattern rather than a constant fill, so a chunk out of place shows up in the comparison.
        QByteArray document(5 * rpc::StreamChunkSize + 12345, Qt::Uninitialized);
        for (qsizetype i = 0; i < document.size(); ++i)
            document[i] = char((i * 7919) >> 3);
        {
            // Writes the row straight into the server's SQLite file on a separately named
            // connection. The block makes sure db and q are gone before removeDatabase, which Qt
            // expects when a connection is removed.
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"beside"_s);
            db.setDatabaseName(m_server.databasePath());
            QVERIFY(db.open());
            QSqlQuery q(db);
            // The content is bound as a parameter, as a blob, under number 990 with the name
            // b.bin.
            QVERIFY(q.prepare(u"INSERT INTO belge (sirano, aciklama, dosyayol, adi, veri) VALUES (990, 'Büyük', 'D:\\b.bin', 'b.bin', ?)"_s));
            q.addBindValue(document);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
        QSqlDatabase::removeDatabase(u"beside"_s);
        qint64 size = 0;
        QString adi;
        // The running server must serve a row inserted beside it, reporting the full size and the
        // stored name.
        rpc::Stream *stream = m_proxy->BelgeIndir(990, size, adi);
        QCOMPARE(size, document.size());
        QCOMPARE(adi, u"b.bin"_s);
        QVERIFY(stream);
        QVERIFY(stream->readAll() == document);
    }
};

QTEST_GUILESS_MAIN(TestCatalogPages)
#include "test_catalogpages.moc"
