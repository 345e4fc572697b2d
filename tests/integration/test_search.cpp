// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The stock search as a dealer uses it, against the real server and its demo
// catalogue: on SQLite always, and on PostgreSQL as well when
// DALMIRO_TEST_PG names a cluster to make a scratch database in
// (tests/support/postgres.h).
#include "platform/dataset/dataset.h"
#include "platform/rpc/connection.h"
#include "platform/rpc/error.h"
#include "remote/proxim.h"
#include "server/store/searchindex.h"
#include "server/store/store.h"
#include "support/direct.h"
#include "support/postgres.h"
#include "support/serverfixture.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Name of the Qt SQL connection the test uses to read and change the server's database directly,
// beside the server. initTestCase opens it after choosing the backend, and cleanupTestCase removes
// it, so each TestSearch instance reuses the same name in turn.
const QString ProbeConnection = u"search-probe"_s;

// Filled in by scratchPostgres when it gives back no connection string, and then passed to
// POSTGRES_UNAVAILABLE as the reason.
QString g_pgWhy;

QString pgConnection()
{
    // The function-local static means scratchPostgres runs only on the first call. The later calls
    // in initTestCase, for the probe connection and for the server's --pg argument, therefore get
    // the same scratch database. An empty string means no cluster could be used.
    static const QString connection = scratchPostgres(u"search"_s, &g_pgWhy);
    return connection;
}

// The searchable text of a row as the dealer sees it: names folded, codes
// folded and without separators.
QString rowText(const ds::DataSet &set, int row)
{
    auto v = [&](const char *name) { return set.value(row, set.fieldIndex(QLatin1StringView(name))).toString(); };
    QString names;
    // Each field is prefixed with a blank, and names are kept apart from codes by " |". A needle
    // without blanks therefore matches only inside one folded field, never across two fields
    // joined end to end.
    for (const char *n : {"ADI", "DIGERADI", "MARKA", "MODEL", "ANAGRUP"})
        names += u' ' + server::searchKey(v(n));
    QString codes;
    for (const char *n : {"KOD", "BARKOD", "OEM1", "OEM2", "OEM3", "OEM4", "OEMNO", "URETICIKODU", "FINISHKOD"})
        codes += u' ' + server::codeKey(v(n));
    return names + u" |" + codes;
}

QList<int> stocknos(const ds::DataSet &set)
{
    // Stock numbers are kept in result order, so comparing two of these lists checks the ranking
    // as well as the set of rows.
    QList<int> out;
    const int f = set.fieldIndex(u"STOK_STOKNO"_s);
    for (int r = 0; r < set.recordCount(); ++r)
        out << set.value(r, f).toInt();
    return out;
}

} // namespace

// Runs the same checks against one server per instance, chosen by the constructor flag. The
// private slots share that server and its database, and QTest runs them in declaration order.
// Changes made straight into the stock therefore carry over: the last slot deletes item 7 and adds
// thousands of rows, so it has to stay last.
class TestSearch : public QObject
{
    Q_OBJECT

public:
    explicit TestSearch(bool postgres) : m_postgres(postgres) {}

private:
    bool m_postgres;
    // Started in initTestCase and stopped in cleanupTestCase. All test functions and data rows
    // search the same running server.
    ServerFixture server;
    // The demo dealer, signed in.
    std::unique_ptr<testsupport::Direct> dealer;
    // Item 7 of the demo catalogue, read from the database itself.
    QString kod, barkod, oem1;

    QSqlDatabase probe()
    {
        // The connection is looked up by name and opened if it is not yet open.
        return QSqlDatabase::database(ProbeConnection);
    }

    std::unique_ptr<ds::DataSet> search(const QString &text)
    {
        auto set = std::make_unique<ds::DataSet>();
        // release() gives up the unique_ptr's hold on the copy and passes the raw pointer to the
        // call. On a failed load the set is still returned, so the caller's own checks (active,
        // row counts) report the failure.
        const bool loaded = set->loadPacket(dealer->proxy()->StokAraGetir(text, dealer->copy().release()));
        if (!loaded || set->fieldIndex(u"IND1"_s) < 0)
            qWarning("bad packet for %s", qPrintable(text));
        return set;
    }

    void sql(const QString &statement)
    {
        // QVERIFY2 returns only from this helper on failure. The calling test is marked failed but
        // keeps running its next statements.
        QSqlQuery q(probe());
        QVERIFY2(q.exec(statement), qPrintable(q.lastError().text() + u": "_s + statement));
    }

private slots:
    void initTestCase()
    {
        QStringList args;
        // On PostgreSQL, the public schema is dropped and recreated before the server starts, so
        // the server is given an empty database together with --demo. On SQLite the server is
        // started with no arguments, and the probe is opened only afterwards, at the path the
        // server reports.
        if (m_postgres) {
            if (pgConnection().isEmpty())
                POSTGRES_UNAVAILABLE(g_pgWhy);
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, ProbeConnection);
            server::store::applyConnectionString(db, pgConnection());
            if (!db.open())
                POSTGRES_UNAVAILABLE(db.lastError().text());
            // Keeps the DROP ... CASCADE that follows from printing a notice for every dependent
            // object.
            sql(u"SET client_min_messages TO WARNING"_s);
            sql(u"DROP SCHEMA public CASCADE"_s);
            sql(u"CREATE SCHEMA public"_s);
            args << u"--pg"_s << pgConnection() << u"--demo"_s;
        }
        QVERIFY2(server.start(args), qPrintable(server.log()));
        if (!m_postgres) {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, ProbeConnection);
            db.setDatabaseName(server.databasePath());
            // The probe writes into a file the server is also using. A 10 000 ms busy timeout
            // makes those writes wait for the server's locks instead of failing at once.
            db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=10000"_s);
            QVERIFY(db.open());
        }
        QSqlQuery q(probe());
        // Item 7's codes are read from the catalogue itself, so the data rows build their code,
        // barcode and OEM searches from whatever the demo data holds.
        QVERIFY(q.exec(u"SELECT kod, barkod, oem1 FROM stok WHERE stokno = 7"_s) && q.next());
        kod = q.value(0).toString();
        barkod = q.value(1).toString();
        oem1 = q.value(2).toString();
        // The data rows split this OEM number on blanks and index groups[1] and groups[2], so it
        // must have exactly three groups.
        QVERIFY(oem1.count(u' ') == 2);
    }

    void cleanupTestCase()
    {
        // The dealer session is dropped while the server still runs, and only then is the server
        // stopped. The probe handle from database(..., false) is a temporary destroyed before
        // removeDatabase, so no open handle remains when the connection is removed.
        dealer.reset();
        server.stop();
        QSqlDatabase::database(ProbeConnection, false).close();
        QSqlDatabase::removeDatabase(ProbeConnection);
    }

    void init()
    {
        // init runs before every test function and every data row, so each search starts from a
        // freshly signed-in dealer.
        dealer = std::make_unique<testsupport::Direct>(server, ServerFixture::demoAccount(ServerFixture::DealerAccount));
    }

    // Each row: the text typed; another text that must find exactly the same
    // rows (or empty); a needle every row's folded text must contain; the
    // demo item (by a placeholder) that must be found, and whether first;
    // the least and most rows.
    void findsWhatADealerTypes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sameAs");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<bool>("findsItem7");
        QTest::addColumn<bool>("item7First");
        QTest::addColumn<int>("minRows");
        QTest::addColumn<int>("maxRows");
        // The item's code with its separators taken out, as codeKey folds it. The data rows cut
        // their prefix and middle searches out of this string.
        const QString compact = server::codeKey(kod);
        const QStringList groups = oem1.split(u' ');
        // Returning the row's address lets each row be written as one `*row(...) << ...` chain. A
        // maxRows of 0 marks input that must find nothing; 5000 is the row cap that
        // indexFollowsStockChangesAndCapHolds asserts. "FREN " repeated 40 times is exactly 200
        // characters and must act like "FREN". Repeated 41 times and cut to 201 characters, it
        // must find nothing. Words combine, so every word must match: the item's code with a word
        // found nowhere gives no rows.
        auto row = [](const char *name) { return &QTest::newRow(name); };
        *row("words in any order") << u"ön balatası fren"_s << u"FREN BALATASI ÖN"_s << u"BALATASI"_s << false << false << 1 << 5000;
        *row("start of a word") << u"bala"_s << QString() << u"BALA"_s << false << false << 1 << 5000;
        *row("middle of a name") << u"ISKI"_s << QString() << u"ISKI"_s << false << false << 1 << 5000;
        *row("brand prefix") << u"dalme"_s << QString() << u"DALME"_s << false << false << 1 << 5000;
        *row("Turkish letters") << u"şanzıman"_s << u"SANZIMAN"_s << u"SANZIMAN"_s << false << false << 1 << 5000;
        *row("dotted i typed small") << u"diski"_s << u"DİSKİ"_s << u"DISKI"_s << false << false << 1 << 5000;
        *row("exact code") << kod << QString() << QString() << true << true << 1 << 5000;
        *row("code without its dash") << compact << QString() << QString() << true << true << 1 << 5000;
        *row("code typed small") << kod.toLower() << QString() << QString() << true << true << 1 << 5000;
        *row("code prefix") << kod.chopped(2) << QString() << QString() << true << false << 1 << 5000;
        *row("middle of a code") << compact.mid(2, 5) << QString() << compact.mid(2, 5) << true << false << 1 << 5000;
        *row("middle of a barcode") << barkod.mid(3, 7) << QString() << barkod.mid(3, 7) << true << false << 1 << 5000;
        *row("exact OEM with blanks") << oem1 << QString() << QString() << true << true << 1 << 5000;
        *row("OEM with dots") << groups.join(u'.') << oem1 << QString() << true << true << 1 << 5000;
        *row("OEM middle with a blank") << groups[1] + u' ' + groups[2] << QString() << QString() << true << false << 1 << 5000;
        *row("OEM middle across groups") << server::codeKey(oem1).mid(2, 5) << QString() << QString() << true << false << 1 << 5000;
        *row("code and a name word") << kod + u" " + u"ZZZYOK"_s << QString() << QString() << false << false << 0 << 0;
        *row("punctuation only") << u"-./ ... ,;"_s << QString() << QString() << false << false << 0 << 0;
        *row("one letter") << u"O"_s << QString() << QString() << false << false << 1 << 5000;
        *row("200 characters") << u"FREN "_s.repeated(40).left(200) << u"FREN"_s << u"FREN"_s << false << false << 1 << 5000;
        *row("201 characters") << u"FREN "_s.repeated(41).left(201) << QString() << QString() << false << false << 0 << 0;
        *row("FTS OR and star") << u"\"FREN\" OR *"_s << QString() << u"FREN"_s << false << false << 0 << 5000;
        *row("trailing star") << u"FREN*"_s << u"FREN"_s << u"FREN"_s << false << false << 1 << 5000;
        *row("NEAR") << u"NEAR(FREN BALATASI)"_s << QString() << QString() << false << false << 0 << 5000;
        *row("minus") << u"FREN -BALATASI"_s << u"FREN BALATASI"_s << u"BALATASI"_s << false << false << 1 << 5000;
        *row("SQL quote") << u"x' OR '1'='1"_s << QString() << QString() << false << false << 0 << 5000;
        *row("quote inside three letters") << u"a\"b"_s << QString() << QString() << false << false << 0 << 0;
        *row("NEAR and OR as words") << u"NEAR OR"_s << QString() << QString() << false << false << 0 << 5000;
        *row("GLOB and LIKE signs") << u"[*]?%_\\"_s << QString() << QString() << false << false << 0 << 0;
        *row("emoji alone") << u"😀"_s << QString() << QString() << false << false << 0 << 0;
        *row("emoji beside a word") << u"FREN 😀"_s << u"FREN"_s << u"FREN"_s << false << false << 1 << 5000;
        *row("nothing like it") << u"ZZQXW"_s << QString() << QString() << false << false << 0 << 0;
    }

    void findsWhatADealerTypes()
    {
        QFETCH(QString, text);
        QFETCH(QString, sameAs);
        QFETCH(QString, needle);
        QFETCH(bool, findsItem7);
        QFETCH(bool, item7First);
        QFETCH(int, minRows);
        QFETCH(int, maxRows);
        const std::unique_ptr<ds::DataSet> result = search(text);
        const ds::DataSet &found = *result;
        QVERIFY(found.active());
        // The actual count is printed on failure, so a row-bound miss shows how many rows came
        // back.
        QVERIFY2(found.recordCount() >= minRows && found.recordCount() <= maxRows, qPrintable(QString::number(found.recordCount())));
        const QList<int> items = stocknos(found);
        if (findsItem7)
            QVERIFY2(items.contains(7), qPrintable(text));
        if (item7First)
            QCOMPARE(items.value(0), 7);
        if (!needle.isEmpty()) {
            for (int r = 0; r < found.recordCount(); ++r)
                QVERIFY2(rowText(found, r).contains(needle), qPrintable(rowText(found, r)));
        }
        if (!sameAs.isEmpty())
            QCOMPARE(items, stocknos(*search(sameAs)));
    }

    // Past the exact hits the rows come by code, the same way every time.
    void orderIsByCodeAndStable()
    {
        const std::unique_ptr<ds::DataSet> result = search(u"FREN"_s);
        const ds::DataSet &a = *result;
        // More than ten rows are needed so the ordering check below compares a meaningful run of
        // neighbours.
        QVERIFY(a.recordCount() > 10);
        const int kodField = a.fieldIndex(u"KOD"_s);
        for (int r = 1; r < a.recordCount(); ++r)
            QVERIFY(server::searchKey(a.value(r - 1, kodField).toString()) <= server::searchKey(a.value(r, kodField).toString()));
        QCOMPARE(stocknos(*search(u"fren"_s)), stocknos(a));
    }

    // The short searches a dealer types most are answered from results kept
    // ready: row for row what the search itself gives, priced for each
    // account, and out of date with the first change of the stock made by
    // anyone (here straight into the database, as another program would).
    void readyResultsFollowTheStockAndTheAccount()
    {
        // Like search, but for any account, with no packet check and with the load result ignored.
        const auto searchAs = [](const testsupport::Direct &who, const QString &text) {
            auto set = std::make_unique<ds::DataSet>();
            set->loadPacket(who.proxy()->StokAraGetir(text, who.copy().release()));
            return set;
        };
        // Every field of the item's row in a short search equals its row in a
        // search by its code (which nothing keeps ready).
        const auto sameAsItsCodeSearch = [&](const testsupport::Direct &who, const ds::DataSet &shortSet, int row) {
            const int stokno = shortSet.value(row, shortSet.fieldIndex(u"STOK_STOKNO"_s)).toInt();
            const QString code = shortSet.value(row, shortSet.fieldIndex(u"KOD"_s)).toString();
            const std::unique_ptr<ds::DataSet> byCode = searchAs(who, code);
            // indexOf gives -1 when the item is absent, which is reported as a message instead of
            // indexing the set.
            const int at = int(stocknos(*byCode).indexOf(stokno));
            if (at < 0)
                return u"%1 not found by its code"_s.arg(stokno);
            for (int f = 0; f < shortSet.fieldCount(); ++f) {
                // Fields are compared by QVariant equality, and the first difference is described.
                // The empty string returned on a full match is what the QCOMPARE calls below
                // expect, so a failure prints the differing field.
                if (shortSet.value(row, f) != byCode->value(at, f))
                    return u"%1: %2 is %3, by its code %4"_s.arg(stokno)
                        .arg(shortSet.field(f)->name(), shortSet.value(row, f).toString(), byCode->value(at, f).toString());
            }
            return QString();
        };
        const testsupport::Direct other(server, ServerFixture::demoAccount(1003));
        const std::unique_ptr<ds::DataSet> first = search(u"fil"_s);
        QVERIFY(first->recordCount() > 3);
        const QList<int> found = stocknos(*first);
        QCOMPARE(stocknos(*search(u"FİL"_s)), found); // the same key, kept
        // An item at its list price less the account's discounts (not on campaign).
        int row = 0;
        // Scans for the first row whose K field is 0. The check after the loop requires that at
        // least one such row exists.
        while (row < first->recordCount() && first->value(row, first->fieldIndex(u"K"_s)).toInt() != 0)
            ++row;
        QVERIFY(row < first->recordCount());
        const int item = found.at(row);
        QCOMPARE(sameAsItsCodeSearch(*dealer, *search(u"fil"_s), row), QString());
        const std::unique_ptr<ds::DataSet> theirs = searchAs(other, u"fil"_s);
        // The other account must see the same items in the same order, which is what lets one row
        // index name the same item in both results.
        QCOMPARE(stocknos(*theirs), found);
        QCOMPARE(sameAsItsCodeSearch(other, *theirs, row), QString());
        const int net = first->fieldIndex(u"NETFIYAT"_s);
        QVERIFY(theirs->value(row, net) != first->value(row, net)); // their own discounts

        const int fiyat = first->fieldIndex(u"FIYAT"_s), durum = first->fieldIndex(u"DURUM"_s);
        const double price = first->value(row, fiyat).toDouble();
        // The price rises by 7 and durum becomes 5 minus itself. For any whole number that value
        // differs from the old one, for example 1 becomes 4 and 0 becomes 5, so both changes must
        // show up in the next kept-ready result.
        sql(u"UPDATE stok SET fiyat = fiyat + 7, durum = 5 - durum WHERE stokno = %1"_s.arg(item));
        std::unique_ptr<ds::DataSet> after = search(u"fil"_s);
        QCOMPARE(after->value(row, fiyat).toDouble(), price + 7);
        QCOMPARE(after->value(row, durum).toInt(), 5 - first->value(row, durum).toInt());
        QCOMPARE(sameAsItsCodeSearch(*dealer, *after, row), QString());
        QCOMPARE(sameAsItsCodeSearch(other, *searchAs(other, u"fil"_s), row), QString());

        // An item gone from the catalogue, and one added.
        sql(u"UPDATE stok SET aktif = 0 WHERE stokno = %1"_s.arg(item));
        QVERIFY(!stocknos(*search(u"fil"_s)).contains(item));
        sql(u"UPDATE stok SET aktif = 1 WHERE stokno = %1"_s.arg(item));
        QCOMPARE(stocknos(*search(u"fil"_s)), found);
        // A new item whose name folds to a word starting with FIL. The search must rank it first
        // straight away, and deleting it must give back the original list.
        sql(u"INSERT INTO stok (stokno, kod, kod_ara, barkod, barkod_ara, barkodno, oem1, oem2, oem3, oem4, oemno, adi,"
            " digeradi, marka, model, finishkod, ureticikodu, anagrup, altgrup, ozelkod, pkod, dpkod, birim, kdv, fiyat,"
            " kampanyali, kampfiyat, durum, kalan, alinansiparis, verilensiparis, yeni, resimvar) VALUES (990001,"
            " '0-HAZIR', '0-HAZIR', '', '', 0, '', '', '', '', '', 'FİLE HAZIR', '', '', '', '', '', '', '', '', '', '',"
            " 'ADET', 18, 10, 0, 0, 1, 0, 0, 0, 0, 0)"_s);
        QCOMPARE(stocknos(*search(u"fil"_s)).value(0), 990001);
        sql(u"DELETE FROM stok WHERE stokno = 990001"_s);
        QCOMPARE(stocknos(*search(u"fil"_s)), found);
    }

    // Stock written straight into the database (as the distributor's own
    // systems do) is found by the next search; the row cap holds.
    void indexFollowsStockChangesAndCapHolds()
    {
        // One column list shared by the three SELECT branches of the bulk insert below.
        const QString columns = u"stokno, kod, kod_ara, barkod, barkod_ara, barkodno, oem1, oem2, oem3, oem4, oemno, adi,"
                                " digeradi, marka, model, finishkod, ureticikodu, anagrup, altgrup, ozelkod, pkod, dpkod,"
                                " birim, kdv, fiyat, kampanyali, kampfiyat, durum, kalan, alinansiparis, verilensiparis,"
                                " yeni, resimvar"_s;
        // Adds a copy of every catalogue item at offsets 100000 and 200000, plus copies of stock
        // numbers up to 1200 at 300000. All copies share one name and brand, so each search below
        // must stop at the 5000-row cap.
        sql(u"INSERT INTO stok (%1) SELECT stokno + 100000, 'QX-' || stokno, 'QX-' || stokno, '', '', 0, '', '', '', '',"
            " '', 'ÇOKÇA SATAN PARÇA', '', 'YENİMARKA', '', '', '', '', '', '', '', '', 'ADET', 18, 10, 0, 0, 1, 0, 0, 0,"
            " 0, 0 FROM stok UNION ALL SELECT stokno + 200000, 'QY-' || stokno, 'QY-' || stokno, '', '', 0, '', '', '', '',"
            " '', 'ÇOKÇA SATAN PARÇA', '', 'YENİMARKA', '', '', '', '', '', '', '', '', 'ADET', 18, 10, 0, 0, 1, 0, 0, 0,"
            " 0, 0 FROM stok UNION ALL SELECT stokno + 300000, 'QZ-' || stokno, 'QZ-' || stokno, '', '', 0, '', '', '', '',"
            " '', 'ÇOKÇA SATAN PARÇA', '', 'YENİMARKA', '', '', '', '', '', '', '', '', 'ADET', 18, 10, 0, 0, 1, 0, 0, 0,"
            " 0, 0 FROM stok WHERE stokno <= 1200"_s.arg(columns));
        QCOMPARE(search(u"çokça satan"_s)->recordCount(), 5000);
        QCOMPARE(search(u"yenimarka parça"_s)->recordCount(), 5000);

        // Renaming item 7 must make the new name and brand findable and leave item 7 the only
        // match for both. The rename after it checks that the replaced word is gone from the
        // search as well.
        sql(u"UPDATE stok SET adi = 'KIRMIZI KAPUT', marka = 'ESKİMARKA' WHERE stokno = 7"_s);
        QCOMPARE(stocknos(*search(u"kırmızı kaput"_s)), QList<int>{7});
        QCOMPARE(stocknos(*search(u"eskimarka"_s)), QList<int>{7});
        sql(u"UPDATE stok SET adi = 'YEŞİL KAPUT' WHERE stokno = 7"_s);
        QCOMPARE(search(u"kırmızı"_s)->recordCount(), 0);
        QCOMPARE(stocknos(*search(u"yeşil"_s)), QList<int>{7});

        // After the delete, item 7 must be found neither by name nor by the code read in
        // initTestCase. This leaves the catalogue changed for any slot declared after this one.
        sql(u"DELETE FROM stok WHERE stokno = 7"_s);
        QCOMPARE(search(u"yeşil"_s)->recordCount(), 0);
        QCOMPARE(search(kod)->recordCount(), 0);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TestSearch sqlite(false);
    int failures = QTest::qExec(&sqlite, argc, argv);
    // The SQLite pass always runs. The PostgreSQL pass runs when DALMIRO_TEST_PG is set or
    // postgresRequired() says so, each pass with its own server. Failures from both passes are
    // added together into the exit code.
    if (!qEnvironmentVariableIsEmpty("DALMIRO_TEST_PG") || postgresRequired()) {
        TestSearch postgres(true);
        failures += QTest::qExec(&postgres, argc, argv);
    }
    return failures;
}

#include "test_search.moc"
