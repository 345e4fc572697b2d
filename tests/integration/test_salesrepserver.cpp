// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The representatives' side of the real server over TCP: the customer
// search and status lists of a portfolio, the counts on the status buttons,
// the sales reports over a date range, the account reports as PDF with the
// figures they print, and an order a representative gives for a customer.
// The refusals (dealers, customers outside a portfolio) are in test_trust.
#include "platform/dataset/dataset.h"
#include "platform/rpc/connection.h"
#include "platform/rpc/daynumber.h"
#include "platform/rpc/error.h"
#include "remote/baglantiu.h"
#include "remote/catalogue.h"
#include "remote/proxim.h"
#include "server/methods/reports.h"
#include "server/rpc/access.h"
#include "server/store/store.h"
#include "support/direct.h"
#include "support/serverfixture.h"

#include <QSqlQuery>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Customer numbers of the two representatives' demo accounts; rep() maps each one to its client.
constexpr int Rep1 = 1001;
constexpr int Rep2 = 1002;
// The queries in reportFigures treat this account as customer 1005, the one customer found in both
// portfolios.
constexpr int Dealer = ServerFixture::DealerAccount;

// Collects one integer column, row by row; an inactive set yields an empty list rather than
// failing.
QList<int> column(ds::DataSet &set, const QString &field)
{
    QList<int> out;
    for (int r = 0; set.active() && r < set.recordCount(); ++r)
        out << set.findField(field)->asInteger(r);
    return out;
}

double today()
{
    // The server takes dates as day numbers, so report ranges are built from this value and
    // offsets in days.
    return rpc::dayNumber(QDate::currentDate());
}

} // namespace

class TestSalesRepServer : public QObject
{
    Q_OBJECT

    ServerFixture server;
    // Created in initTestCase, and recreated after a server restart, one signed-in client for each
    // demo account.
    std::unique_ptr<testsupport::Direct> rep1, rep2, dealer;

    // Any number other than Rep1 selects rep2.
    testsupport::Direct &rep(int carino) { return carino == Rep1 ? *rep1 : *rep2; }

    // The representative's record working for one of their customers.
    static TSonucBilgisi *forCustomer(const testsupport::Direct &s, int carino = Dealer)
    {
        // The copy of the signed-in record is released to a raw pointer, because the proxy methods
        // take one.
        auto r = s.copy();
        r->setCARINO(carino);
        return r.release();
    }

    static void take(ds::DataSet &into, ds::DataSet *rows)
    {
        // A failed QVERIFY here returns only from take, so the caller goes on with an empty set
        // after the failure is recorded.
        QVERIFY(rows);
        into.copyFrom(*rows);
    }

    // Runs a statement on the server's database beside it; the first value.
    QVariant sql(const QString &statement)
    {
        QVariant result;
        {
            // A connection under its own name reads the fixture's SQLite file directly, outside
            // the server.
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"beside"_s);
            db.setDatabaseName(server.databasePath());
            QSqlQuery q(db);
            // The result is the first column of the first row, true for a statement that returns
            // no rows, or an invalid QVariant when opening or running fails; callers test
            // isValid() for success.
            if (db.open() && q.exec(statement))
                result = q.next() ? q.value(0) : QVariant(true);
        }
        // The inner block destroys the query and the handle first, because the named connection
        // must no longer be in use when it is removed.
        QSqlDatabase::removeDatabase(u"beside"_s);
        return result;
    }

    // The report as the server builds it before printing, for the caller
    // of a demo workstation.
    server::ReportDocument report(const QString &ident, const QString &user, int raporno, int carino,
                                  const QString &satici, const QDate &first, const QDate &last)
    {
        // Points the server's store code, running inside the test, at the same database file the
        // fixture serves.
        server::store::configure({server.databasePath(), {}});
        server::ReportDocument doc;
        {
            QSqlDatabase db = server::store::database();
            const server::Caller caller = server::identifyCaller(db, ident, user, u"PAZAR123"_s);
            // The report is built the way the server builds it, so reportFigures can read its
            // tables and totals instead of parsing a PDF.
            doc = server::buildReport(db, caller, raporno, carino, satici, first, last);
        }
        // Runs after the block has closed the handle, so the thread's connection is released
        // before the next report or the next sql call.
        server::store::closeThreadDatabase();
        return doc;
    }

private slots:
    void initTestCase()
    {
        // The fixture is started only once; searchStopsAtTheLimit restarts it itself and then
        // calls this slot again to get fresh clients.
        if (!server.isRunning())
            QVERIFY2(server.start(), qPrintable(server.log()));
        // Each client signs in as one demo account and stays signed in for the rest of the test
        // run.
        rep1 = std::make_unique<testsupport::Direct>(server, ServerFixture::demoAccount(Rep1));
        rep2 = std::make_unique<testsupport::Direct>(server, ServerFixture::demoAccount(Rep2));
        dealer = std::make_unique<testsupport::Direct>(server, ServerFixture::demoAccount(Dealer));
    }

    void customerSearch_data()
    {
        QTest::addColumn<int>("representative");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("found");
        // Representative 1's six customers, in CARINO order, which is how the whole portfolio
        // comes back for an empty search.
        const QList<int> portfolio1{1003, 1005, 1007, 1008, 1009, 1010};
        QTest::newRow("empty text: the whole portfolio, by code") << Rep1 << QString() << portfolio1;
        // Text of blanks alone counts as empty and lists the whole portfolio.
        QTest::newRow("blanks only") << Rep1 << u"   "_s << portfolio1;
        QTest::newRow("a name, Turkish letters folded") << Rep1 << u"güneş"_s << QList<int>{1009};
        QTest::newRow("dotless and dotted i alike") << Rep1 << u"ılker"_s << QList<int>{1010};
        QTest::newRow("upper case as the box types it") << Rep1 << u"İLKER"_s << QList<int>{1010};
        QTest::newRow("words in any field, all of them") << Rep1 << u"samsun 120.02"_s << QList<int>{1008};
        QTest::newRow("a contact person") << Rep1 << u"Kemal"_s << QList<int>{1005};
        // A match outside the representative's portfolio must not appear.
        QTest::newRow("customer of another portfolio") << Rep1 << u"YILDIRIM"_s << QList<int>{};
        QTest::newRow("the other portfolio") << Rep2 << QString() << QList<int>{1004, 1005, 1006, 1011, 1012, 1013};
        // LIKE wildcards and quote characters must match only themselves; no customer name holds
        // them, so each of these rows finds nothing.
        QTest::newRow("LIKE's percent is a character") << Rep1 << u"%"_s << QList<int>{};
        QTest::newRow("LIKE's underscore is a character") << Rep1 << u"_"_s << QList<int>{};
        QTest::newRow("SQL in the text") << Rep1 << u"x' OR '1'='1"_s << QList<int>{};
        QTest::newRow("a statement in the text") << Rep1 << u"'; DROP TABLE musteri; --"_s << QList<int>{};
        QTest::newRow("a backslash") << Rep1 << u"\\"_s << QList<int>{};
        // Very long text must be accepted and simply find nothing.
        QTest::newRow("1,000 characters") << Rep1 << QString(1000, u'A') << QList<int>{};
    }

    void customerSearch()
    {
        QFETCH(int, representative);
        QFETCH(QString, text);
        testsupport::Direct &r = rep(representative);
        ds::DataSet rows;
        // forCustomer with its default argument acts for the dealer account; the search still
        // covers the representative's own portfolio.
        take(rows, r.proxy()->CariAra(forCustomer(r), text));
        QTEST(column(rows, u"CARINO"_s), "found");
        // The text changed nothing, whatever it held.
        QCOMPARE(sql(u"SELECT COUNT(*) FROM musteri"_s).toInt(), 13);
    }

    void customerRowCarriesCardCountsAndBalance()
    {
        ds::DataSet rows;
        take(rows, rep1->proxy()->CariAra(rep1->copy().release(), u"GÜNEŞ"_s));
        QCOMPARE(rows.recordCount(), 1);
        const auto text = [&rows](const char *field) { return rows.FieldByName(QLatin1StringView(field)).AsString(); };
        const auto number = [&rows](const char *field) { return rows.FieldByName(QLatin1StringView(field)).AsInteger(); };
        QCOMPARE(text("CARIKOD"), u"120.02.009"_s);
        QCOMPARE(text("SATICISI"), u"Selim Aydınlı"_s);
        QCOMPARE(text("YETKILI"), u"Ayşe Güneş"_s);
        QCOMPARE(text("IL"), u"ADANA"_s);
        QCOMPARE(text("INDIRIM"), u"40+5"_s);
        QCOMPARE(number("VADE"), 90);
        // 27,640.10 owed less 15,000.00 paid: owed by the customer.
        QCOMPARE(rows.FieldByName(u"TLBAKIYE"_s).AsFloat(), 12640.10);
        QCOMPARE(text("DURUM"), u"(B)"_s);
        QCOMPARE(number("SEPET"), 1);
        QCOMPARE(number("PARCALIHAZIRLANDI"), 1);
        // The other order states add up to zero, so only the basket and partly prepared counts are
        // set for this customer.
        QCOMPARE(number("ALINDI") + number("ONAYLANDI") + number("GORULDU") + number("HAZIRLANDI") + number("SEVKEDILDI"), 0);

        // The distributor owes one customer: the side says so, the amount is positive.
        take(rows, rep1->proxy()->CariAra(rep1->copy().release(), u"İLKER"_s));
        // The amount stays positive and "(A)" marks the other side, so the sign never carries the
        // direction.
        QCOMPARE(rows.FieldByName(u"TLBAKIYE"_s).AsFloat(), 849.25);
        QCOMPARE(rows.FieldByName(u"DURUM"_s).AsString(), u"(A)"_s);
    }

    void statusLists_data()
    {
        QTest::addColumn<int>("representative");
        QTest::addColumn<int>("n");
        QTest::addColumn<QList<int>>("found");
        // n runs from 1 (basket) to 7 (dispatched); each row lists the customers with something in
        // that state.
        QTest::newRow("basket") << Rep1 << 1 << QList<int>{1005, 1007, 1009};
        QTest::newRow("received") << Rep1 << 2 << QList<int>{1005, 1007};
        QTest::newRow("approved") << Rep1 << 3 << QList<int>{1003, 1005, 1008};
        QTest::newRow("seen") << Rep1 << 4 << QList<int>{1005, 1007};
        QTest::newRow("partly prepared") << Rep1 << 5 << QList<int>{1005, 1009};
        QTest::newRow("prepared") << Rep1 << 6 << QList<int>{1005, 1010};
        QTest::newRow("dispatched") << Rep1 << 7 << QList<int>{1003, 1005, 1008, 1010};
        // Customer 1005 turns up in both portfolios' lists.
        QTest::newRow("basket, the other portfolio") << Rep2 << 1 << QList<int>{1005, 1011, 1013};
        QTest::newRow("received, the other portfolio") << Rep2 << 2 << QList<int>{1004, 1005, 1011};
    }

    void statusLists()
    {
        QFETCH(int, representative);
        QFETCH(int, n);
        testsupport::Direct &r = rep(representative);
        ds::DataSet rows;
        take(rows, r.proxy()->CariSepetVer(forCustomer(r), n));
        QTEST(column(rows, u"CARINO"_s), "found");
    }

    void statusListOutOfRangeIsRefused()
    {
        // Only 1 to 7 name a list, so 0, 8 and -1 lie just outside the range on each side.
        for (int n : {0, 8, -1}) {
            try {
                rep1->proxy()->CariSepetVer(rep1->copy().release(), n);
                // Reached only when no exception was thrown, which means the server accepted the
                // number.
                QFAIL("accepted");
            } catch (const rpc::Error &e) {
                QCOMPARE(e.className(), u"EBadRequest"_s);
                QVERIFY2(e.message().contains(u"cari listesi yok"_s), qPrintable(e.message()));
            }
        }
    }

    // What a button says is what its list holds: the basket count is the
    // customers listed, a state's count the orders of the listed customers.
    void countsAgreeWithLists_data()
    {
        QTest::addColumn<int>("representative");
        QTest::newRow("type 1") << Rep1;
        QTest::newRow("type 2") << Rep2;
    }

    void countsAgreeWithLists()
    {
        QFETCH(int, representative);
        testsupport::Direct &r = rep(representative);
        auto proxy = r.proxy();
        ds::DataSet rows;
        take(rows, proxy->CariSepetVer(forCustomer(r), 1));
        // The basket button counts customers, so it must equal the number of rows in list 1.
        QCOMPARE(proxy->SepetSayisi(r.copy().release()), rows.recordCount());
        TTusSonuclari counts;
        counts.Kopyala(*proxy->TusSonuclariVer(r.copy().release()));
        const std::pair<int, int> lists[] = {{2, counts.Alindi()},    {3, counts.Onaylandi()},
                                             {4, counts.Goruldu()},   {5, counts.ParcaliHazirlandi()},
                                             {6, counts.Hazirlandi()}, {7, counts.SevkEdildi()}};
        // Indexed by list number; entries 0 and 1 are empty, since 0 is no list and list 1 is
        // checked by row count above.
        const char *const columns[] = {"", "", "ALINDI", "ONAYLANDI", "GORULDU", "PARCALIHAZIRLANDI", "HAZIRLANDI",
                                       "SEVKEDILDI"};
        for (const auto &[n, count] : lists) {
            take(rows, proxy->CariSepetVer(forCustomer(r), n));
            int sum = 0;
            for (int row = 0; row < rows.recordCount(); ++row)
                sum += rows.findField(QLatin1StringView(columns[n]))->asInteger(row);
            // count > 0 makes every state's check meaningful; with an empty state, a sum of 0
            // would equal a count of 0 and prove nothing.
            QVERIFY2(count > 0 && sum == count, qPrintable(u"list %1: %2 orders listed, %3 counted"_s.arg(n).arg(sum).arg(count)));
        }
    }

    void searchStopsAtTheLimit()
    {
        // More customers than a list holds, added behind the server's back
        // without their search text: the server writes it when it starts.
        QVERIFY(sql(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1100)"
                    " INSERT INTO musteri (carino, carikod, cariadi, musteritipi, aktif, saticino, adres1, adres2, ilce,"
                    " sehir, ulke, tel1, tel2, gsm, fax1, fax2, email, vergidairesi, vergino, yetkili, anagrup, altgrup,"
                    " ozelkod, isk1, isk2, isk3, isk4, tlborc, tlalacak, siparis_red)"
                    " SELECT 200000 + i, printf('130.%05d', i), 'TOPLU CARİ ' || i, 5, 1, 1, '', '', '', 'MUŞ', '',"
                    " '', '', '', '', '', '', '', '', '', '', '', '', 0, 0, 0, 0, 0, 0, '' FROM n"_s)
                    .isValid());
        QVERIFY(sql(u"INSERT INTO portfoy (saticino, carino) SELECT 1, carino FROM musteri WHERE carino > 200000"_s).isValid());
        // The restart makes the server write the search text for the new rows; the old clients go
        // with it, hence the call to initTestCase.
        QVERIFY2(server.restart(), qPrintable(server.log()));
        initTestCase();
        ds::DataSet rows;
        take(rows, rep1->proxy()->CariAra(rep1->copy().release(), {}));
        // An empty search over more than the limit is cut at remote::MaxCustomerRows.
        QCOMPARE(rows.recordCount(), remote::MaxCustomerRows);
        // "carı" with a dotless i still finds "CARİ", and the whole words narrow the result to
        // customer 201099.
        take(rows, rep1->proxy()->CariAra(rep1->copy().release(), u"toplu carı 1099"_s));
        QCOMPARE(column(rows, u"CARINO"_s), QList<int>{201099});
        // "MUS" matches 'MUŞ' in every added row, so this result is cut at the limit as well.
        take(rows, rep1->proxy()->CariAra(rep1->copy().release(), u"MUS"_s));
        QCOMPARE(rows.recordCount(), remote::MaxCustomerRows);
        // The added rows are removed, so later slots see the fixture's original customers.
        QVERIFY(sql(u"DELETE FROM portfoy WHERE carino > 200000"_s).isValid());
        QVERIFY(sql(u"DELETE FROM musteri WHERE carino > 200000"_s).isValid());
    }

    void ordersReceived()
    {
        // Every order of the portfolio over the years, by the customers'
        // representative and then by time.
        ds::DataSet rows;
        take(rows, rep2->proxy()->RaporAlinanSiparisler(forCustomer(*rep2), rpc::dayNumber(QDate(2000, 1, 1)), today()));
        // Every order of portfolio 2's customers counts, since the range starts in 2000 and ends
        // today.
        const int expected = sql(u"SELECT COUNT(*) FROM siparis s JOIN portfoy p ON p.carino = s.carino"
                                 " WHERE p.saticino = 2"_s).toInt();
        QCOMPARE(rows.recordCount(), expected);
        QStringList groups;
        for (int r = 0; r < rows.recordCount(); ++r) {
            const QString name = rows.FieldByName(u"SATICIADI"_s).field()->asString(r);
            // A new entry is added only when the name changes, so two entries mean the rows come
            // grouped by representative.
            if (groups.isEmpty() || groups.last() != name)
                groups << name;
        }
        // The demo dealer is Selim's customer in Derya's portfolio too.
        QCOMPARE(groups, QStringList({u"Derya Kocabaş"_s, u"Selim Aydınlı"_s}));
        // The amounts as the previous orders show them.
        rows.locate(u"IDNO"_s, sql(u"SELECT siparisno FROM siparis WHERE carino = 1011 ORDER BY tarih DESC"_s).toDouble());
        // The three amounts are joined with '|' so a single sql call returns them all.
        const QVariant stored = sql(u"SELECT toplam || '|' || indirim || '|' || vergi FROM siparis WHERE siparisno = %1"_s
                                        .arg(rows.FieldByName(u"IDNO"_s).AsInteger()));
        const QStringList parts = stored.toString().split(u'|');
        QCOMPARE(rows.FieldByName(u"TUTAR"_s).AsFloat(), parts[0].toDouble());
        // NETTUTAR is toplam less indirim, rounded to two places: 1,250.00 less 187.50 gives
        // 1,062.50.
        QCOMPARE(rows.FieldByName(u"NETTUTAR"_s).AsFloat(), qRound64((parts[0].toDouble() - parts[1].toDouble()) * 100) / 100.0);
        QCOMPARE(rows.FieldByName(u"VERGI"_s).AsFloat(), parts[2].toDouble());
        QCOMPARE(rows.FieldByName(u"VEREN"_s).AsString(), u"PAZARLAMA2"_s);
        QCOMPARE(rows.FieldByName(u"TARIH"_s).AsDateTime().date(), QDate::currentDate());

        // One day: today's orders alone; days the wrong way round: none.
        take(rows, rep2->proxy()->RaporAlinanSiparisler(forCustomer(*rep2), today(), today()));
        const QList<int> todays = column(rows, u"CARINO"_s);
        // A set is compared, so the order and any repeated customers do not matter.
        QCOMPARE(QSet<int>(todays.cbegin(), todays.cend()), QSet<int>({1005, 1011}));
        take(rows, rep2->proxy()->RaporAlinanSiparisler(forCustomer(*rep2), today(), today() - 30));
        // A range whose start is after its end returns no rows rather than an error.
        QCOMPARE(rows.recordCount(), 0);
    }

    void itemsSold()
    {
        ds::DataSet rows;
        // The range covers the last 60 days, and the SQL total below uses the same start date.
        const double from = today() - 60;
        take(rows, rep1->proxy()->RaporEnCokSatilanStoklar(forCustomer(*rep1), from, today()));
        const QString since = rpc::dateOfDayNumber(from).toString(Qt::ISODate);
        const double ordered = sql(u"SELECT SUM(l.miktar) FROM siparis_satir l JOIN siparis s ON s.siparisno = l.siparisno"
                                   " JOIN portfoy p ON p.carino = s.carino WHERE p.saticino = 1 AND s.tarih >= '%1'"_s.arg(since))
                                   .toDouble();
        // previous starts high, so the first row always passes the descending-order check.
        double sum = 0, previous = 1e9;
        for (int r = 0; r < rows.recordCount(); ++r) {
            const double miktar = rows.findField(u"MIKTAR"_s)->asFloat(r);
            QVERIFY(miktar <= previous);
            previous = miktar;
            sum += miktar;
            // Net plus the tax on it, each summed to the kuruş.
            const double net = rows.findField(u"NETTUTAR"_s)->asFloat(r);
            // Each net amount must already be rounded to the kuruş; rounding again must not change
            // it.
            QCOMPARE(qRound64(net * 100) / 100.0, net);
        }
        // More than five rows make the ordering check cover several items.
        QVERIFY(rows.recordCount() > 5);
        // The listed quantities must add up to every line ordered in portfolio 1 since the start
        // date.
        QCOMPARE(sum, ordered);
    }

    void badDatesAreRefused()
    {
        // NaN, infinity and day numbers of ±10^12 must each be refused before any query runs.
        const double bad[] = {qQNaN(), qInf(), 1e12, -1e12};
        for (double day : bad) {
            try {
                rep1->proxy()->RaporEnCokSatilanStoklar(rep1->copy().release(), day, today());
                QFAIL("accepted");
            } catch (const rpc::Error &e) {
                QCOMPARE(e.className(), u"EBadRequest"_s);
                QCOMPARE(e.message(), u"Tarih geçersiz."_s);
            }
        }
    }

    void reportsArrivePdf_data()
    {
        QTest::addColumn<int>("raporno");
        QTest::addColumn<int>("carino");
        QTest::addColumn<QString>("satici");
        QTest::newRow("account summary") << 6 << Dealer << u"Selim Aydınlı"_s;
        // The row names read "." as all representatives, and carino 0 as the whole portfolio
        // rather than one customer.
        QTest::newRow("portfolio receivables, all") << 6 << 0 << u"."_s;
        QTest::newRow("portfolio receivables, one representative's") << 6 << 0 << u"PAZARLAMA1"_s;
        QTest::newRow("sales table of a customer") << 7 << Dealer << u"Selim Aydınlı"_s;
        QTest::newRow("sales table of the portfolio") << 7 << Rep1 << u"."_s;
    }

    void reportsArrivePdf()
    {
        QFETCH(int, raporno);
        QFETCH(int, carino);
        QFETCH(QString, satici);
        qint64 size = 0;
        auto proxy = rep1->proxy();
        // The report number is passed twice, and size is filled with the stream's byte count.
        rpc::Stream *stream = proxy->RaporGetir(raporno, raporno, rep1->bilgi().Sirano(), carino, satici, today() - 90,
                                                today(), size);
        QVERIFY(stream);
        const QByteArray pdf = stream->readAll();
        // The bytes read must match the size the server announced.
        QCOMPARE(qint64(pdf.size()), size);
        QVERIFY(pdf.startsWith("%PDF-"));
        // trimmed() allows a line break after the PDF end marker.
        QVERIFY(pdf.trimmed().endsWith("%%EOF"));
    }

    void unknownReportIsRefused()
    {
        qint64 size = 0;
        try {
            // Only reports 6 and 7 exist here; 9 must be refused with a message that names it.
            rep1->proxy()->RaporGetir(9, 9, rep1->bilgi().Sirano(), Dealer, u"."_s, today(), today(), size);
            QFAIL("accepted");
        } catch (const rpc::Error &e) {
            QCOMPARE(e.message(), u"9 numaralı rapor yok."_s);
        }
    }

    // The figures a report prints are the database's.
    void reportFigures()
    {
        const QDate day = QDate::currentDate();
        // Both dates are today, so the summary covers only today's movements.
        server::ReportDocument summary = report(u"DEMO-1001"_s, u"PAZARLAMA1"_s, 6, Dealer, {}, day, day);
        QCOMPARE(summary.title, u"CARİ ÖZETİ"_s);
        QVERIFY(summary.subtitle.contains(u"Satıcı: Selim Aydınlı"_s));
        // The balance is the account's movements', as the statement and the payment page show it.
        const double balance = sql(u"SELECT SUM(borc) - SUM(alacak) FROM cari_hareket WHERE carino = 1005"_s).toDouble();
        QVERIFY(balance > 0);
        // The balance text comes from the dealer's own client, so the report and the payment page
        // must format it the same way.
        QVERIFY(summary.facts.contains({u"Bakiye:"_s, dealer->proxy()->CariDurumVer(Dealer) + u" (B)"_s}));
        QCOMPARE(summary.tables.size(), 2);
        // Column 1 of the first table's totals is the customer's order count, compared as text.
        QCOMPARE(summary.tables[0].totals.value(1), sql(u"SELECT COUNT(*) FROM siparis WHERE carino = 1005"_s).toString());
        ds::DataSet open;
        take(open, dealer->proxy()->BakiyelerVer2(Dealer));
        // The second table lists one row for each open item the dealer's client receives.
        QCOMPARE(summary.tables[1].rows.size(), open.recordCount());

        server::ReportDocument bulk = report(u"DEMO-1001"_s, u"PAZARLAMA1"_s, 6, 0, u"."_s, day, day);
        // One row for each of representative 1's six customers.
        QCOMPARE(bulk.tables[0].rows.size(), 6);
        const double portfolio = sql(u"SELECT SUM(h.borc) - SUM(h.alacak) FROM cari_hareket h"
                                         " JOIN portfoy p ON p.carino = h.carino WHERE p.saticino = 1"_s).toDouble();
        // The total is formatted in Turkish style: 12,640.1 prints as "12.640,10".
        QCOMPARE(bulk.tables[0].totals.value(6),
                 QLocale(QLocale::Turkish, QLocale::Turkey).toString(portfolio, 'f', 2) + u" (B)"_s);
        QCOMPARE(report(u"DEMO-1001"_s, u"PAZARLAMA1"_s, 6, 0, u"PAZARLAMA1"_s, day, day).tables[0].rows.size(), 6);
        // Another representative's name leaves representative 1's portfolio report empty.
        QCOMPARE(report(u"DEMO-1001"_s, u"PAZARLAMA1"_s, 6, 0, u"Derya Kocabaş"_s, day, day).tables[0].rows.size(), 0);

        // Over a year: every order of the range, per customer or per month.
        const QDate yearAgo = day.addDays(-365);
        const QString since = yearAgo.toString(Qt::ISODate);
        server::ReportDocument table = report(u"DEMO-1001"_s, u"PAZARLAMA1"_s, 7, Rep1, u"."_s, yearAgo, day);
        // Column 2 of the totals counts the orders of the portfolio within the range.
        QCOMPARE(table.tables[0].totals.value(2),
                 sql(u"SELECT COUNT(*) FROM siparis s JOIN portfoy p ON p.carino = s.carino WHERE p.saticino = 1"
                     " AND s.tarih >= '%1'"_s.arg(since)).toString());
        // The portfolio table has one row for each of the six customers.
        QCOMPARE(table.tables[0].rows.size(), 6);
        // With the dealer's number, the same report lists the dealer's own orders, month by month.
        server::ReportDocument months = report(u"DEMO-1001"_s, u"PAZARLAMA1"_s, 7, Dealer, {}, yearAgo, day);
        QCOMPARE(months.tables[0].totals.value(2),
                 sql(u"SELECT COUNT(*) FROM siparis WHERE carino = 1005 AND tarih >= '%1'"_s.arg(since)).toString());
    }

    // A representative's order for a customer is the customer's order,
    // given by the representative: the dealer's previous orders say so.
    void representativesOrderIsTheirs()
    {
        // The stock's stored price is passed, so the line is added at the price the server holds.
        const double price = sql(u"SELECT fiyat FROM stok WHERE stokno = 300"_s).toDouble();
        rep1->proxy()->SepetEkle2(forCustomer(*rep1, 1007), 1007, 300, {}, {}, 2, 18, price, 0, 0, 0, 0, 0, 0);
        ds::DataSet basket;
        QVERIFY(basket.loadPacket(rep1->proxy()->SepetVer2(1007)));
        QVERIFY(basket.locate(u"STOKNO"_s, 300));
        // Marks the basket line for stock 300 as selected before the order is saved.
        rep1->proxy()->SepetSecimGuncelle(basket.FieldByName(u"SIRANO"_s).AsInteger(), 1);
        // The order is saved for customer 1007 while representative 1's record acts for that
        // customer.
        QVERIFY(rep1->proxy()->SiparisKaydet(forCustomer(*rep1, 1007), 1007, 1, 3, u"Ziyarette"_s, 0, 3));
        ds::DataSet orders;
        take(orders, rep1->proxy()->OncekiSiparisler(1007));
        // VEREN and VERENIDNO name the representative who gave the order, not the customer.
        QCOMPARE(orders.FieldByName(u"VEREN"_s).AsString(), u"PAZARLAMA1"_s);
        QCOMPARE(orders.FieldByName(u"VERENIDNO"_s).AsInteger(), rep1->bilgi().Sirano());
        QCOMPARE(orders.FieldByName(u"DURUM"_s).AsString(), u"Alındı"_s);

        // An order the representative took for the demo dealer, seen by the dealer.
        take(orders, dealer->proxy()->OncekiSiparisler(Dealer));
        // The dealer's own list must show an order that representative 1 gave.
        QVERIFY(orders.locate(u"VEREN"_s, u"PAZARLAMA1"_s));
        QCOMPARE(orders.FieldByName(u"VERENIDNO"_s).AsInteger(), rep1->bilgi().Sirano());
    }
};

QTEST_GUILESS_MAIN(TestSalesRepServer)
#include "test_salesrepserver.moc"
