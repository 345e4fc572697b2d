// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// Who may do what on the real server, through the client library: attacks
// of dealers, representatives and strangers on each other's accounts and
// lines, each refused with nothing changed on the server; the input checks
// of the basket and order methods; two dealers side by side and a
// representative inside and outside their portfolio.
#include "platform/dataset/dataset.h"
#include "platform/rpc/connection.h"
#include "platform/rpc/error.h"
#include "platform/rpc/frame.h"
#include "platform/rpc/marshal.h"
#include "remote/baglantiu.h"
#include "remote/mobilstokunit.h"
#include "remote/proxim.h"
#include "remote/catalogue.h"
#include "server/rpc/access.h"
#include "server/rpc/call.h"
#include "server/store/passwords.h"
#include "support/direct.h"
#include "support/network.h"
#include "support/serverfixture.h"

#include <QCborMap>
#include <QDate>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTest>
#include <QtEndian>

#include <QScopeGuard>

#include <cmath>
#include <functional>

using namespace Qt::StringLiterals;

// Forward-declared so that Attack can take the whole fixture: each attack reaches the sessions and
// the line and document numbers that initTestCase records on the object.
class TestTrust;
using Attack = std::function<void(TestTrust &)>;
// Registers Attack with Qt's meta-type system, which QTest needs before addColumn<Attack> and
// QFETCH(Attack, ...) can carry a callable as a column of test data.
Q_DECLARE_METATYPE(Attack)

namespace {

// Used as account numbers (carino) in calls and SQL. Of these, initTestCase checks only DealerB
// against its session, so the others rely on the demo data matching them.
constexpr int DealerA = 1005;        // DEMO, in representative 1's portfolio
constexpr int DealerB = 1003;        // KAYALAR, in representative 1's portfolio
constexpr int OtherPortfolio = 1004; // YORDAM, representative 2's
constexpr int Rep1 = 1001;           // PAZARLAMA1, type 1
constexpr int Rep2 = 1002;           // PAZARLAMA2, type 2

// Rows of a basket, as {STOKNO: MIKTAR}.
QMap<int, double> basketOf(TServerMethods1Client &p, int carino)
{
    // Asks the server for the basket through the client, the same way the application reads it,
    // rather than through SQL.
    ds::DataSet set;
    set.loadPacket(p.SepetVer2(carino));
    // Keyed by STOKNO, so two baskets compare equal as maps whatever order the server returns
    // their rows in. For example, lines of item 21 with 2 and item 23 with 4 give {21: 2.0, 23:
    // 4.0}.
    QMap<int, double> lines;
    for (int r = 0; r < set.recordCount(); ++r)
        lines.insert(set.value(r, set.fieldIndex(u"STOKNO"_s)).toInt(), set.value(r, set.fieldIndex(u"MIKTAR"_s)).toDouble());
    return lines;
}

} // namespace

// All test functions share one server and five signed-in sessions, so state that one function
// leaves behind (basket lines, flags, outbox rows) is visible to the next. The members are public
// so that the Attack lambdas, which only get a TestTrust reference, can reach them.
class TestTrust : public QObject
{
    Q_OBJECT

public:
    // Started once in initTestCase with the sign-in throttling loosened. guessingIsThrottled
    // starts servers of its own, so its counters do not touch this one.
    ServerFixture server;
    // Built in initTestCase only after the server is running, hence the pointers. Each one holds
    // an open connection and that user's sign-in record.
    std::unique_ptr<testsupport::Direct> dealerA, dealerB, rep1, rep2, other;
    // Reassigned by twoDealersSideBySide and representativeInsidePortfolio after they empty dealer
    // B's basket, so that it names a line that still exists.
    int lineOfB = 0;     // a basket line of dealer B
    int lineOfOther = 0; // a basket line outside representative 1's portfolio
    // Numbers of dealer B's own documents, which dealer A names as its own.
    int orderOfB = 0, invoiceOfB = 0, collectionOfB = 0;
    // Inserted straight into the database, since no session can own account 0 through the server.
    int lineOfNoOne = 0; // a basket line whose account is 0

    // A fresh copy of a session's record with one thing changed: a forgery.
    static TSonucBilgisi *forged(const testsupport::Direct &s, const std::function<void(TSonucBilgisi &)> &change)
    {
        // The record starts as the session's own proven record, so only the one field that the
        // change sets is false. The server must therefore catch that single field.
        auto r = s.copy();
        change(*r);
        // Ownership leaves the unique_ptr here, because the pointer goes straight into a client
        // call that takes a raw record, as every copy().release() in this file does.
        return r.release();
    }

    // A connection that presents what it is given, no more.
    std::unique_ptr<rpc::Connection> presenting(const QString &workstation, const QString &user = {},
                                                const QString &password = {}) const
    {
        // A fresh connection each time, not a session's: the hello carries exactly these three
        // values, and empty strings are sent as they are.
        auto c = server.connection();
        c->setParam(u"Workstation"_s, workstation);
        c->setParam(u"UserName"_s, user);
        c->setParam(u"Password"_s, password);
        // Opened here, so an error from the hello itself is thrown inside the attack lambda and
        // caught by expectRefused like any refused call.
        c->open();
        return c;
    }

    // What the attacks might change, read from the server's database.
    QString serverState()
    {
        // Concatenates four reads into one string, so that a single QCOMPARE of the before and
        // after values catches any change to basket lines, orders, order lines or the outbox.
        QString state;
        {
            // A connection name of its own, distinct from sql()'s "direct", opened beside the
            // running server on its SQLite file.
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"state"_s);
            db.setDatabaseName(server.databasePath());
            QSqlQuery q(db);
            // The basket read joins every column that an attack could alter, row by row in sirano
            // order. The order read gives count and highest number, e.g. "5/12" for five orders up
            // to number 12.
            const char *const reads[] = {
                "SELECT group_concat(sirano || ':' || carino || ':' || stokno || ':' || miktar || ':' || sec || ':' || verenid"
                " || ':' || birimfiyat || ':' || fiyatveren, ';') FROM (SELECT * FROM sepet ORDER BY sirano)",
                "SELECT COUNT(*) || '/' || COALESCE(MAX(siparisno), 0) FROM siparis",
                "SELECT COUNT(*) FROM siparis_satir",
                "SELECT COUNT(*) FROM giden_posta",
            };
            for (const char *sql : reads) {
                // A read that cannot run adds "?|" instead of failing the test. Two failing
                // snapshots still compare equal, so a broken read hides changes rather than
                // flagging them.
                if (db.open() && q.exec(QLatin1StringView(sql)) && q.next())
                    state += q.value(0).toString() + u'|';
                else
                    state += u"?|"_s;
            }
        }
        // Only after the scope above has ended: Qt warns and keeps the connection if a
        // QSqlDatabase or QSqlQuery on it is still alive at removeDatabase.
        QSqlDatabase::removeDatabase(u"state"_s);
        return state;
    }

    // Runs one statement on the server's database beside it; the first
    // value of a query, or whether a change ran.
    QVariant sql(const QString &statement)
    {
        // Stays an invalid QVariant when the database does not open or the statement fails.
        // Callers use isValid() to know that an UPDATE or INSERT ran.
        QVariant result;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"direct"_s);
            db.setDatabaseName(server.databasePath());
            QSqlQuery q(db);
            // A statement that returns no row, such as an UPDATE, yields true. An aggregate such
            // as MIN over no rows returns one NULL row, whose toInt() is 0, which is why callers
            // check for values above 0.
            if (db.open() && q.exec(statement))
                result = q.next() ? q.value(0) : QVariant(true);
        }
        // Same order as in serverState: the database handle goes out of scope before the
        // connection is removed.
        QSqlDatabase::removeDatabase(u"direct"_s);
        return result;
    }

    // Adds to a session's own basket and gives the line's number.
    static int addLine(const testsupport::Direct &s, int stokno, double miktar = 1)
    {
        // Adds through the server with the session's own record, account and user number as giver,
        // so it goes through the same checks as the application.
        TServerMethods1Client p(&s.connection());
        // When the basket already holds this item, the server merges the quantity into the
        // existing line; acceptedInput relies on the returned number being the same in that case.
        p.SepetEkle2(s.copy().release(), s.carino(), stokno, {}, {}, miktar, 18, 0, 0, s.bilgi().Sirano(), 0, 0, 0, 0);
        ds::DataSet set;
        set.loadPacket(p.SepetVer2(s.carino()));
        // Finds the line by item number, not by newest row, so a merged line is found just as a
        // new one is.
        set.locate(u"STOKNO"_s, stokno);
        return set.FieldByName(u"SIRANO"_s).AsInteger();
    }

    // Passes only when the call throws an rpc::Error of exactly this class whose message contains
    // the needle. An empty needle matches any message.
    static void expectRefused(const Attack &attack, TestTrust &t, const QString &errorClass, const QString &needle)
    {
        try {
            // Runs the attack on the shared fixture, so the attack can use any session or recorded
            // number.
            attack(t);
            // QFAIL records the failure and returns from this function; it is outside the catch,
            // so a call that succeeds is reported as not refused.
            QFAIL("not refused");
        } catch (const rpc::Error &e) {
            // Compared exactly, so an attack refused for the wrong reason, such as a bad-request
            // error where access should be denied, fails the row.
            QCOMPARE(e.className(), errorClass);
            QVERIFY2(e.message().contains(needle), qPrintable(e.message()));
        }
    }

private slots:
    // The order matters: the server first, then the sessions that sign in to it, then the lines
    // and document numbers that the attacks name.
    void initTestCase()
    {
        // Guessing has a test of its own (on a server of its own): here the
        // attacks with wrong passwords must not lock the demo users out.
        QVERIFY2(server.start({u"--signin-free"_s, u"1000"_s, u"--signin-free-address"_s, u"1000"_s}), qPrintable(server.log()));
        // Each session signs in as a demo account through the client library and keeps its proven
        // record for copy() and bilgi().
        dealerA = std::make_unique<testsupport::Direct>(server, ServerFixture::demoAccount(DealerA));
        dealerB = std::make_unique<testsupport::Direct>(server, ServerFixture::demoAccount(DealerB));
        rep1 = std::make_unique<testsupport::Direct>(server, ServerFixture::demoAccount(Rep1));
        rep2 = std::make_unique<testsupport::Direct>(server, ServerFixture::demoAccount(Rep2));
        other = std::make_unique<testsupport::Direct>(server, ServerFixture::demoAccount(OtherPortfolio));
        // Guards the constant that most attack rows name as the victim account.
        QCOMPARE(dealerB->carino(), DealerB);
        // Item 7 for dealer B and item 8 for the account outside representative 1's portfolio.
        // Both lines exist before any attack runs.
        lineOfB = addLine(*dealerB, 7);
        lineOfOther = addLine(*other, 8);
        QVERIFY(lineOfB > 0 && lineOfOther > 0);
        // MIN picks one existing document of dealer B. A demo database without one gives NULL,
        // read as 0, which the check below catches.
        orderOfB = sql(u"SELECT MIN(siparisno) FROM siparis WHERE carino = %1"_s.arg(DealerB)).toInt();
        invoiceOfB = sql(u"SELECT MIN(idno) FROM fatura WHERE carino = %1"_s.arg(DealerB)).toInt();
        collectionOfB = sql(u"SELECT MIN(idno) FROM cari_hareket WHERE carino = %1 AND turadi = 'Tahsilat'"_s.arg(DealerB)).toInt();
        QVERIFY(orderOfB > 0 && invoiceOfB > 0 && collectionOfB > 0);
        // Written directly, because no signed-in user can create a line for account 0 through the
        // server.
        QVERIFY(sql(u"INSERT INTO sepet (carino, stokno, miktar, kdv, birimfiyat, ind1, ind2, ind3, ind4, k, verenid, sec,"
                    " tarih) VALUES (0, 9, 1, 18, 10, 0, 0, 0, 0, 0, 0, 0, '2024-01-01T00:00:00')"_s)
                    .isValid());
        // Relies on this being the only line of account 0 in the demo data.
        lineOfNoOne = sql(u"SELECT sirano FROM sepet WHERE carino = 0"_s).toInt();
        QVERIFY(lineOfNoOne > 0);
    }

    // Each row is a callable attack and the text that its refusal must contain. attacksAreRefused
    // also checks that the server's state is unchanged afterwards.
    void attacksAreRefused_data()
    {
        QTest::addColumn<Attack>("attack");
        QTest::addColumn<QString>("needle");
        // Needles are substrings of the server's Turkish messages, short enough to survive small
        // changes of wording.
        const QString account = u"cari hesapta işlem yapma yetkiniz yok"_s;
        const QString notMine = u"bulunamadı"_s;
        const QString record = u"Oturum bilgisi bu bağlantının kullanıcısına ait değil"_s;
        const QString signIn = u"giriş"_s;
        // A client bound to a session's connection, made per call. The temporary unique_ptr lives
        // until the end of the full expression, so the call completes first.
        auto p = [](const testsupport::Direct &s) { return std::make_unique<TServerMethods1Client>(&s.connection()); };

        // A dealer on another dealer's account.
        QTest::newRow("add to another basket, made-up giver") << Attack([p](TestTrust &t) {
            // Dealer A's own record, dealer B's account number, and a giver number (4242) that
            // matches no user; the expected refusal is the account one.
            p(*t.dealerA)->SepetEkle2(t.dealerA->copy().release(), DealerB, 7, {}, {}, 1, 18, 1, 0, 4242, 0, 0, 0, 0);
        }) << account;
        QTest::newRow("add with a record forged for another account") << Attack([p](TestTrust &t) {
            // The record is altered to claim dealer B's account, but the connection was proven as
            // dealer A, so the account check still applies.
            p(*t.dealerA)->SepetEkle2(forged(*t.dealerA, [](TSonucBilgisi &b) { b.setCARINO(DealerB); }), DealerB, 7, {}, {},
                                      1, 18, 1, 0, t.dealerA->bilgi().Sirano(), 0, 0, 0, 0);
        }) << account;
        // A read only, still refused: reading another basket is treated like writing to it.
        QTest::newRow("read another basket") << Attack([p](TestTrust &t) { p(*t.dealerA)->SepetVer2(DealerB); }) << account;
        // For line numbers, the refusal reads "not found" rather than an access error, so the
        // reply does not tell whether another account's line exists.
        QTest::newRow("tick another account's line") << Attack([p](TestTrust &t) {
            p(*t.dealerA)->SepetSecimGuncelle(t.lineOfB, 1);
        }) << notMine;
        QTest::newRow("change another account's line through one's own") << Attack([p](TestTrust &t) {
            // Dealer A names its own account in the call but dealer B's line number, so checking
            // the account argument alone would not be enough.
            p(*t.dealerA)->SepetGuncelle2(t.dealerA->copy().release(), DealerA, 0, {}, {}, 5, 18, 1, 0,
                                          t.dealerA->bilgi().Sirano(), t.lineOfB, 0, 0, 0);
        }) << notMine;
        QTest::newRow("delete another account's line") << Attack([p](TestTrust &t) {
            p(*t.dealerA)->SepetSatirSil(t.dealerA->copy().release(), t.lineOfB, u"x"_s);
        }) << notMine;
        // Numbers of another account's documents, as the client passes them.
        QTest::newRow("footer of another account's order, account 0") << Attack([p](TestTrust &t) {
            // Account 0 with dealer B's order number: the order's owner must be checked, not the
            // account the call names.
            p(*t.dealerA)->SiparisAytintisiDip(0, t.orderOfB);
        }) << notMine;
        QTest::newRow("totals of another account's invoice") << Attack([p](TestTrust &t) {
            p(*t.dealerA)->FaturaAltGetir(t.invoiceOfB);
        }) << notMine;
        QTest::newRow("items of another account's collection") << Attack([p](TestTrust &t) {
            p(*t.dealerA)->Tahsilat(t.collectionOfB);
        }) << notMine;
        QTest::newRow("card payment of another account's collection") << Attack([p](TestTrust &t) {
            p(*t.dealerA)->SanalposSiranoVer(t.collectionOfB);
        }) << notMine;
        // Even an ownerless line is not found for a dealer, so account 0 is not treated as
        // matching anyone.
        QTest::newRow("a line of no account") << Attack([p](TestTrust &t) {
            p(*t.dealerA)->SepetSecimGuncelle(t.lineOfNoOne, 1);
        }) << notMine;
        QTest::newRow("empty another basket with a forged record") << Attack([p](TestTrust &t) {
            // A forged record alone is enough for this call, since it takes no separate account
            // argument.
            p(*t.dealerA)->SepetHepsiniSil(forged(*t.dealerA, [](TSonucBilgisi &b) { b.setCARINO(DealerB); }));
        }) << account;
        QTest::newRow("order for another account") << Attack([p](TestTrust &t) {
            p(*t.dealerA)->SiparisKaydet(t.dealerA->copy().release(), DealerB, 1, 3, u"x"_s, t.dealerA->bilgi().Sirano(), 3);
        }) << account;
        QTest::newRow("another account's order refusal text") << Attack([p](TestTrust &t) {
            // A text lookup, refused all the same for another account.
            p(*t.dealerA)->SiparisAlinirmi(DealerB);
        }) << account;
        QTest::newRow("another account's prices") << Attack([p](TestTrust &t) {
            // Prices depend on the account, so searching items with a record that claims dealer B
            // is refused.
            p(*t.dealerA)->StokAraGetir(u"FREN"_s, forged(*t.dealerA, [](TSonucBilgisi &b) { b.setCARINO(DealerB); }));
        }) << account;
        QTest::newRow("another account's counts") << Attack([p](TestTrust &t) {
            p(*t.dealerA)->BalonGetir(forged(*t.dealerA, [](TSonucBilgisi &b) { b.setCARINO(DealerB); }));
        }) << account;
        // Records that are not the connection's.
        QTest::newRow("record of another workstation") << Attack([p](TestTrust &t) {
            // A workstation identifier that differs from the connection's gives the record refusal
            // rather than the account one.
            p(*t.dealerA)->SepetHepsiniSil(forged(*t.dealerA, [](TSonucBilgisi &b) { b.setBILGISAYARID(u"DEMO-1003"_s); }));
        }) << record;
        QTest::newRow("record of another user") << Attack([p](TestTrust &t) {
            // Only the user number is changed, to dealer B's; the record is still refused as not
            // this connection's user.
            p(*t.dealerA)->SepetHepsiniSil(forged(*t.dealerA, [&t](TSonucBilgisi &b) { b.setSirano(t.dealerB->bilgi().Sirano()); }));
        }) << record;
        QTest::newRow("record claiming the representative type") << Attack([p](TestTrust &t) {
            // Claiming the representative type in the record does not unlock a representatives'
            // method, so the role comes from the connection.
            p(*t.dealerA)->TusSonuclariVer(forged(*t.dealerA, [](TSonucBilgisi &b) { b.setMusteriTipi(1); }));
        }) << u"yalnızca satış temsilcilerine"_s;
        // A null record, marshalled as absent, has its own message rather than being read as empty
        // fields.
        QTest::newRow("no record") << Attack([p](TestTrust &t) { p(*t.dealerA)->SepetHepsiniSil(nullptr); })
                                   << u"Oturum bilgisi gönderilmedi."_s;
        QTest::newRow("a representatives' method") << Attack([p](TestTrust &t) {
            p(*t.dealerA)->TusSonuclariVer(t.dealerA->copy().release());
        }) << u"yalnızca satış temsilcilerine"_s;
        // The user dump and another workstation's password.
        QTest::newRow("card of a user by number") << Attack([p](TestTrust &t) {
            // Dealer A's own workstation but dealer B's user number: the card is refused because
            // that user is not the connection's.
            p(*t.dealerA)->MobilCariBilgisiGetir(t.dealerB->bilgi().Sirano(), u"DEMO-1005"_s);
        }) << u"kullanıcısı değil"_s;
        QTest::newRow("card of another workstation") << Attack([p](TestTrust &t) {
            // With number 0, the workstation named in the call is compared with the connection's
            // own.
            p(*t.dealerA)->MobilCariBilgisiGetir(0, u"DEMO-1003"_s);
        }) << u"bu iş istasyonunun"_s;
        QTest::newRow("sign-in record of another workstation") << Attack([p](TestTrust &t) {
            // The sign-in record of another workstation is refused just as its card is.
            p(*t.dealerA)->BuyukGetir(u"DEMO-1003"_s);
        }) << u"bu iş istasyonunun"_s;

        // A representative outside their portfolio.
        QTest::newRow("rep: read a basket outside the portfolio") << Attack([p](TestTrust &t) {
            // The same account refusal as between dealers applies to a representative outside
            // their portfolio.
            p(*t.rep1)->SepetVer2(OtherPortfolio);
        }) << account;
        QTest::newRow("rep: add for a customer outside the portfolio") << Attack([p](TestTrust &t) {
            // Both the forged record and the account argument name the outside customer, so there
            // is nothing inconsistent for the server to spot. Only the portfolio check can refuse
            // it.
            p(*t.rep1)->SepetEkle2(forged(*t.rep1, [](TSonucBilgisi &b) { b.setCARINO(OtherPortfolio); }), OtherPortfolio, 7,
                                   {}, {}, 1, 18, 0, 0, t.rep1->bilgi().Sirano(), 0, 0, 0, 0);
        }) << account;
        QTest::newRow("rep: tick a line outside the portfolio") << Attack([p](TestTrust &t) {
            p(*t.rep1)->SepetSecimGuncelle(t.lineOfOther, 1);
        }) << notMine;
        QTest::newRow("rep: order for a customer outside the portfolio") << Attack([p](TestTrust &t) {
            p(*t.rep1)->SiparisKaydet(forged(*t.rep1, [](TSonucBilgisi &b) { b.setCARINO(OtherPortfolio); }), OtherPortfolio,
                                      1, 3, {}, t.rep1->bilgi().Sirano(), 3);
        }) << account;
        // Another representative's own account is not in representative 1's portfolio either.
        QTest::newRow("rep: the other representative's own account") << Attack([p](TestTrust &t) {
            p(*t.rep1)->SepetVer2(Rep2);
        }) << account;
        QTest::newRow("rep: customers searched for a customer outside the portfolio") << Attack([p](TestTrust &t) {
            p(*t.rep1)->CariAra(forged(*t.rep1, [](TSonucBilgisi &b) { b.setCARINO(OtherPortfolio); }), {});
        }) << account;
        QTest::newRow("rep: a report on a customer outside the portfolio") << Attack([p](TestTrust &t) {
            qint64 size = 0;
            // The report arguments other than the user and account numbers are the same in every
            // report row. Only those two vary, so only they explain each refusal.
            p(*t.rep1)->RaporGetir(6, 6, t.rep1->bilgi().Sirano(), OtherPortfolio, u"."_s, 46000, 46000, size);
        }) << account;
        QTest::newRow("rep: a sales table of the other representative's account") << Attack([p](TestTrust &t) {
            qint64 size = 0;
            p(*t.rep1)->RaporGetir(7, 7, t.rep1->bilgi().Sirano(), Rep2, u"."_s, 46000, 46000, size);
        }) << account;
        QTest::newRow("rep: a report as another user") << Attack([p](TestTrust &t) {
            qint64 size = 0;
            // Representative 1's connection with representative 2's user number: the user check
            // comes before any portfolio check, so the message is about the user.
            p(*t.rep1)->RaporGetir(6, 6, t.rep2->bilgi().Sirano(), DealerA, u"."_s, 46000, 46000, size);
        }) << u"kullanıcısı değil"_s;
        // A dealer's workstation asking for what only representatives see.
        const QString representatives = u"yalnızca satış temsilcilerine"_s;
        // Dealer A's own, proven record; the method is refused for its role alone.
        QTest::newRow("dealer: customer search") << Attack([p](TestTrust &t) {
            p(*t.dealerA)->CariAra(t.dealerA->copy().release(), {});
        }) << representatives;
        QTest::newRow("dealer: customers by order state") << Attack([p](TestTrust &t) {
            p(*t.dealerA)->CariSepetVer(t.dealerA->copy().release(), 2);
        }) << representatives;
        QTest::newRow("dealer: customers with a basket, counted") << Attack([p](TestTrust &t) {
            p(*t.dealerA)->SepetSayisi(t.dealerA->copy().release());
        }) << representatives;
        QTest::newRow("dealer: an account report of its own") << Attack([p](TestTrust &t) {
            qint64 size = 0;
            // Refused although it is about dealer A's own account, since the report method is for
            // representatives only.
            p(*t.dealerA)->RaporGetir(6, 6, t.dealerA->bilgi().Sirano(), DealerA, u"."_s, 46000, 46000, size);
        }) << representatives;
        QTest::newRow("dealer: orders received") << Attack([p](TestTrust &t) {
            p(*t.dealerA)->RaporAlinanSiparisler(t.dealerA->copy().release(), 40000, 50000);
        }) << representatives;
        QTest::newRow("dealer: items sold") << Attack([p](TestTrust &t) {
            p(*t.dealerA)->RaporEnCokSatilanStoklar(t.dealerA->copy().release(), 40000, 50000);
        }) << representatives;
        // Strangers: no identity, a workstation without sign-in, wrong
        // credentials, an unregistered workstation.
        QTest::newRow("no identity: a basket") << Attack([](TestTrust &t) {
            // No workstation, user or password. The hello still opens, and the refusal comes with
            // the first call.
            auto c = t.presenting({});
            TServerMethods1Client(c.get()).SepetVer2(DealerA);
        }) << u"iş istasyonu kimliği taşımıyor"_s;
        QTest::newRow("no identity: a sign-in record") << Attack([](TestTrust &t) {
            // Without an identity, the workstation named in the call is not this connection's,
            // which gives the workstation refusal.
            auto c = t.presenting({});
            TServerMethods1Client(c.get()).BuyukGetir(u"DEMO-1005"_s);
        }) << u"bu iş istasyonunun"_s;
        QTest::newRow("no identity: a request mail") << Attack([](TestTrust &t) {
            auto c = t.presenting({});
            TServerMethods1Client(c.get()).MailGonserCari(u"DEMO-1005"_s, u"x"_s, u"x"_s, u"x"_s, {}, u"x"_s, u"x"_s, u"x"_s,
                                                          {}, {}, {}, u"x"_s, u"x"_s, u"x"_s, u"x"_s, {});
        }) << u"iş istasyonu kimliği taşımıyor"_s;
        QTest::newRow("workstation only: a request mail") << Attack([](TestTrust &t) {
            // A known workstation without a user and password is refused calls that need a
            // sign-in.
            auto c = t.presenting(u"DEMO-1005"_s);
            TServerMethods1Client(c.get()).MailGonserCari(u"DEMO-1005"_s, u"x"_s, u"x"_s, u"x"_s, {}, u"x"_s, u"x"_s, u"x"_s,
                                                          {}, {}, {}, u"x"_s, u"x"_s, u"x"_s, u"x"_s, {});
        }) << signIn;
        QTest::newRow("workstation only: a basket") << Attack([](TestTrust &t) {
            auto c = t.presenting(u"DEMO-1005"_s);
            TServerMethods1Client(c.get()).SepetVer2(DealerA);
        }) << signIn;
        QTest::newRow("wrong password: a basket") << Attack([](TestTrust &t) {
            // The right password in lower case counts as wrong, since passwords are compared
            // case-sensitively.
            auto c = t.presenting(u"DEMO-1005"_s, u"DEMO"_s, u"demo123"_s);
            TServerMethods1Client(c.get()).SepetHepsiniSil(t.dealerA->copy().release());
        }) << signIn;
        QTest::newRow("another workstation's user: a basket") << Attack([](TestTrust &t) {
            // A correct user and password, but of another workstation's user, do not sign in at
            // this workstation.
            auto c = t.presenting(u"DEMO-1005"_s, u"KAYALAR"_s, u"KAYALAR123"_s);
            TServerMethods1Client(c.get()).SepetVer2(DealerB);
        }) << signIn;
        QTest::newRow("unregistered workstation: a basket") << Attack([](TestTrust &t) {
            // An unregistered workstation is refused, with its own message, even with correct
            // credentials of another workstation.
            auto c = t.presenting(u"NO-SUCH-STATION"_s, u"DEMO"_s, u"DEMO123"_s);
            TServerMethods1Client(c.get()).SepetVer2(DealerA);
        }) << u"kayıtlı değil"_s;
    }

    // Every attack must end as EAccessDenied and leave serverState() exactly as it was.
    void attacksAreRefused()
    {
        QFETCH(Attack, attack);
        QFETCH(QString, needle);
        const QString before = serverState();
        expectRefused(attack, *this, u"EAccessDenied"_s, needle);
        QCOMPARE(serverState(), before);
    }

    // What a dealer may send is checked; each refusal says which value.
    void inputChecks_data()
    {
        QTest::addColumn<Attack>("attack");
        QTest::addColumn<QString>("needle");
        // Adds item 12 to dealer A's own basket with the given quantity, so only the quantity can
        // be at fault.
        auto add = [](double miktar) {
            return Attack([miktar](TestTrust &t) {
                TServerMethods1Client(&t.dealerA->connection())
                    .SepetEkle2(t.dealerA->copy().release(), DealerA, 12, {}, {}, miktar, 18, 0, 0,
                                t.dealerA->bilgi().Sirano(), 0, 0, 0, 0);
            });
        };
        // Orders for dealer A with the given delivery, cargo kind, carrier and note, so each row
        // can break one of them.
        auto order = [](int teslim, int kargo, int kargoyeni, const QString &note) {
            return Attack([=](TestTrust &t) {
                TServerMethods1Client(&t.dealerA->connection())
                    .SiparisKaydet(t.dealerA->copy().release(), DealerA, teslim, kargo, note, t.dealerA->bilgi().Sirano(),
                                   kargoyeni);
            });
        };
        // A normal request mail from dealer A's workstation with the given firm name and message.
        auto mail = [](const QString &firm, const QString &message) {
            return Attack([=](TestTrust &t) {
                TServerMethods1Client(&t.dealerA->connection())
                    .MailGonserCariNormal(u"DEMO-1005"_s, u"Konu"_s, firm, u"a"_s, {}, u"b"_s, u"c"_s, u"d"_s, {}, {}, {},
                                          u"e"_s, u"DEMO"_s, u"x"_s, u"m@x"_s, {}, message);
            });
        };
        // One message covers every quantity that is not a whole number from 1 to 10000.
        const QString quantity = u"Miktar 1 ile 10000 arasında bir tam sayı olmalı."_s;
        QTest::newRow("quantity 0") << add(0) << quantity;
        QTest::newRow("quantity -1") << add(-1) << quantity;
        // Positive but not whole, so a check of "greater than zero" alone would let it through.
        QTest::newRow("quantity 1e-300") << add(1e-300) << quantity;
        QTest::newRow("quantity 1.5") << add(1.5) << quantity;
        // NaN fails every comparison, so it has to be refused whichever way the bounds are
        // written.
        QTest::newRow("quantity NaN") << add(qQNaN()) << quantity;
        QTest::newRow("quantity 10001") << add(10001) << quantity;
        QTest::newRow("quantity 1e9") << add(1e9) << quantity;
        // inputChecks first puts 2 of item 12 in the basket. Adding 9999 merges to 10001, over the
        // limit, although 9999 alone would be allowed.
        QTest::newRow("merged line above 10000") << add(9999) << u"en çok 10000 adet"_s;
        // The message repeats the number sent, here -5, so the client can tell which value was
        // refused.
        QTest::newRow("delivery -5") << order(-5, 3, 3, {}) << u"-5 numaralı teslim şekli bulunamadı."_s;
        // The largest int, so no arithmetic on the number can wrap around before the lookup.
        QTest::newRow("cargo kind 2147483647") << order(1, 2147483647, 3, {}) << u"2147483647 numaralı kargo cinsi"_s;
        QTest::newRow("carrier 0") << order(1, 3, 0, {}) << u"0 numaralı kargo firması"_s;
        // One character over the 1000 allowed.
        QTest::newRow("note of 1001 characters") << order(1, 3, 3, QString(1001, u'a')) << u"en çok 1000 karakter"_s;
        QTest::newRow("note with NUL") << order(1, 3, 3, u"a"_s + QChar(0) + u"b"_s) << u"denetim karakteri"_s;
        // A tab is refused like NUL, while acceptedInput shows that a CR LF line break in a note
        // is kept as text.
        QTest::newRow("note with a tab") << order(1, 3, 3, u"a\tb"_s) << u"denetim karakteri"_s;
        // The firm name: one character over its 200.
        QTest::newRow("mail field of 201 characters") << mail(QString(201, u'f'), u"m"_s) << u"Firma Adı en çok 200"_s;
        QTest::newRow("mail field with a bell") << mail(u"a\u0007"_s, u"m"_s) << u"Firma Adı izin verilmeyen"_s;
        // The message: one character over its 4000.
        QTest::newRow("mail message of 4001 characters") << mail(u"f"_s, QString(4001, u'm')) << u"Mail en çok 4000"_s;
        // Varies only the subject and recipient address, the two values that end up in mail
        // headers.
        auto header = [](const QString &subject, const QString &address) {
            return Attack([=](TestTrust &t) {
                TServerMethods1Client(&t.dealerA->connection())
                    .MailGonserCariNormal(u"DEMO-1005"_s, subject, u"Firma"_s, u"a"_s, {}, u"b"_s, u"c"_s, u"d"_s, {}, {}, {},
                                          u"e"_s, u"DEMO"_s, {}, address, {}, u"mesaj"_s);
            });
        };
        // A CR LF in the address would start a new header line (here a Bcc), so the address
        // refuses line breaks.
        QTest::newRow("a recipient added to the address") << header(u"Konu"_s, u"m@x.example\r\nBcc: z@y.example"_s)
                                                           << u"Mail satır sonu"_s;
        // The same for the subject, which has its own message.
        QTest::newRow("a header added to the subject") << header(u"Konu\nBcc: z@y.example"_s, u"m@x.example"_s)
                                                       << u"Başlık satır sonu"_s;
        // The address field takes one address only.
        QTest::newRow("two addresses") << header(u"Konu"_s, u"m@x.example, z@y.example"_s) << u"Mail adresi geçersiz"_s;
        // Representative 1 adds item 9 for dealer B, a customer in their portfolio, so only the
        // price can be at fault.
        auto repPrice = [](double fiyat) {
            return Attack([fiyat](TestTrust &t) {
                TServerMethods1Client(&t.rep1->connection())
                    .SepetEkle2(forged(*t.rep1, [](TSonucBilgisi &b) { b.setCARINO(DealerB); }), DealerB, 9, {}, {}, 1, 18,
                                fiyat, 0, t.rep1->bilgi().Sirano(), 0, 0, 0, 0);
            });
        };
        // A few hundredths of any list price is far more than the 30 % that the message allows.
        QTest::newRow("representative's price far below the list") << repPrice(0.01) << u"en fazla %30 altında"_s;
        QTest::newRow("representative's negative price") << repPrice(-50) << u"negatif"_s;
        // Infinity is refused with a message of its own, not as "too high".
        QTest::newRow("representative's infinite price") << repPrice(qInf()) << u"Fiyat geçersiz"_s;
    }

    void inputChecks()
    {
        // Each row starts from the same basket state, so that rows do not depend on what earlier
        // rows left.
        QFETCH(Attack, attack);
        QFETCH(QString, needle);
        // One ticked line of the item added above, so that a merge goes over
        // the limit and an order would have something to take.
        TServerMethods1Client p(&dealerA->connection());
        // Empties dealer A's basket, including anything that earlier test functions left.
        p.SepetHepsiniSil(dealerA->copy().release());
        // Two of item 12, ticked. With that, add(9999) merges over the limit, and the order rows
        // would have a ticked line to order.
        p.SepetSecimGuncelle(addLine(*dealerA, 12, 2), 1);
        // The snapshot includes the line above, so a refusal that still changed that line would be
        // caught.
        const QString before = serverState();
        // Input errors are EBadRequest, not EAccessDenied.
        expectRefused(attack, *this, u"EBadRequest"_s, needle);
        QCOMPARE(serverState(), before);
    }

    // Whole quantities up to the limit are taken, merged into one line; line
    // breaks in a note are text.
    void acceptedInput()
    {
        // An empty basket, so basketOf shows only the merged line.
        TServerMethods1Client p(&dealerA->connection());
        p.SepetHepsiniSil(dealerA->copy().release());
        // 9999 plus 1 of item 13: the second add returns the same line number, and the line then
        // holds exactly the limit, 10000.
        const int line = addLine(*dealerA, 13, 9999);
        QCOMPARE(addLine(*dealerA, 13, 1), line);
        QCOMPARE(basketOf(p, DealerA), (QMap<int, double>{{13, 10000.0}}));
        // Ticked, since an order takes the ticked lines.
        p.SepetSecimGuncelle(line, 1);
        const QString note = u"Birinci satır\r\nİkinci satır"_s;
        // The note's CR LF goes through as text, and the stored aciklama must equal it exactly.
        QVERIFY(p.SiparisKaydet(dealerA->copy().release(), DealerA, 1, 3, note, dealerA->bilgi().Sirano(), 3));
        QCOMPARE(sql(u"SELECT aciklama FROM siparis ORDER BY siparisno DESC LIMIT 1"_s).toString(), note);
    }

    // The giver of a line or an order is the connection's user, whatever
    // number the call carries.
    void giverIsTheConnectionsUser()
    {
        TServerMethods1Client p(&dealerA->connection());
        p.SepetHepsiniSil(dealerA->copy().release());
        // Dealer B's user number, sent as giver on every call below.
        const int other = dealerB->bilgi().Sirano();
        p.SepetEkle2(dealerA->copy().release(), DealerA, 14, {}, {}, 1, 18, 0, 0, other, 0, 0, 0, 0);
        // Read straight from the database, since addLine would send dealer A's own number as
        // giver.
        const int line = sql(u"SELECT sirano FROM sepet WHERE carino = %1 AND stokno = 14"_s.arg(DealerA)).toInt();
        // The update carries the other user's number as giver as well.
        p.SepetGuncelle2(dealerA->copy().release(), DealerA, 0, {}, {}, 2, 18, 0, 0, other, line, 0, 0, 0);
        p.SepetSecimGuncelle(line, 1);
        QVERIFY(p.SiparisKaydet(dealerA->copy().release(), DealerA, 1, 3, {}, other, 3));
        // The newest order is dealer A's, and its giver is dealer A's user, not the number sent.
        QCOMPARE(sql(u"SELECT verenid FROM siparis ORDER BY siparisno DESC LIMIT 1"_s).toInt(), dealerA->bilgi().Sirano());
        // A second new line is checked too: the giver of a line does not come from the call
        // either.
        p.SepetEkle2(dealerA->copy().release(), DealerA, 15, {}, {}, 1, 18, 0, 0, other, 0, 0, 0, 0);
        QCOMPARE(sql(u"SELECT verenid FROM sepet WHERE carino = %1 AND stokno = 15"_s.arg(DealerA)).toInt(),
                 dealerA->bilgi().Sirano());
    }

    // Two dealers at once: each writes and reads only its own basket.
    void twoDealersSideBySide()
    {
        TServerMethods1Client a(&dealerA->connection());
        TServerMethods1Client b(&dealerB->connection());
        // Both baskets are emptied, so the expected maps below are complete.
        a.SepetHepsiniSil(dealerA->copy().release());
        b.SepetHepsiniSil(dealerB->copy().release());
        // Interleaved adds, so that each line lands in the basket of the connection that added it,
        // whatever order they come in.
        addLine(*dealerA, 21, 2);
        addLine(*dealerB, 22, 3);
        addLine(*dealerA, 23, 4);
        QCOMPARE(basketOf(a, DealerA), (QMap<int, double>{{21, 2.0}, {23, 4.0}}));
        QCOMPARE(basketOf(b, DealerB), (QMap<int, double>{{22, 3.0}}));
        // Each one's "empty the basket" empties its own.
        QCOMPARE(b.SepetHepsiniSil(dealerB->copy().release()), 1);
        QCOMPARE(basketOf(a, DealerA).size(), 2);
        // Dealer B's basket is empty now, so a new line is recorded for the checks that name
        // lineOfB.
        lineOfB = addLine(*dealerB, 7);
    }

    // A representative works for the customers of their portfolio: the line
    // is the customer's, given by the representative, at the
    // representative's price when they set one.
    void representativeInsidePortfolio()
    {
        TServerMethods1Client r(&rep1->connection());
        TServerMethods1Client d(&dealerB->connection());
        // Empties dealer B's basket, so the count of 2 below is just the representative's two
        // lines.
        d.SepetHepsiniSil(dealerB->copy().release());
        // A record that names dealer B as the customer, over representative 1's proven connection.
        // The portfolio check decides, as in the attack rows.
        auto forCustomer = [this] { return forged(*rep1, [](TSonucBilgisi &b) { b.setCARINO(DealerB); }); };
        ds::DataSet found;
        // Prices in the search are dealer B's, since the record names that account.
        QVERIFY(found.loadPacket(r.StokAraGetir(u"FREN"_s, forCustomer())));
        QVERIFY(found.recordCount() > 2);
        const auto item = [&](int row, const char *field) { return found.value(row, found.fieldIndex(QLatin1StringView(field))); };
        const int normal = item(0, "STOK_STOKNO").toInt();
        const double list = item(0, "FIYAT").toDouble();
        const int other = item(1, "STOK_STOKNO").toInt();
        // A price 10 % below the list, rounded to cents. For example, a list price of 12.35 gives
        // round(1111.5) / 100 = 11.12, within the 30 % allowed.
        const double mine = std::round(list * 90.0) / 100.0; // 10 % below the list price
        const int giver = rep1->bilgi().Sirano();
        // Returns 1 when the line is added. The first item is at the representative's own price,
        // the second at the list price.
        QCOMPARE(r.SepetEkle2(forCustomer(), DealerB, normal, {}, {}, 2, 18, mine, 0, giver, 0, 0, 0, 0), 1);
        QCOMPARE(r.SepetEkle2(forCustomer(), DealerB, other, {}, {}, 1, 18, item(1, "FIYAT").toDouble(), 0, giver, 0, 0, 0, 0), 1);

        // The customer sees the lines, given by the representative.
        ds::DataSet basket;
        QVERIFY(basket.loadPacket(d.SepetVer2(DealerB)));
        QCOMPARE(basket.recordCount(), 2);
        basket.locate(u"STOKNO"_s, normal);
        // The customer sees the representative's price as the unit price.
        QCOMPARE(basket.FieldByName(u"BIRIMFIYAT"_s).AsFloat(), mine);
        QCOMPARE(basket.FieldByName(u"VEREN"_s).AsString(), u"PAZARLAMA1"_s);
        // The giver is the representative, by name and by user number.
        QCOMPARE(basket.FieldByName(u"VERENIDNO"_s).AsInteger(), giver);
        basket.locate(u"STOKNO"_s, other);
        QCOMPARE(basket.FieldByName(u"BIRIMFIYAT"_s).AsFloat(), item(1, "FIYAT").toDouble());
        // Recorded as the representative's price.
        QCOMPARE(sql(u"SELECT fiyatveren FROM sepet WHERE carino = %1 AND stokno = %2"_s.arg(DealerB).arg(normal)).toInt(), giver);
        QCOMPARE(sql(u"SELECT fiyatveren FROM sepet WHERE carino = %1 AND stokno = %2"_s.arg(DealerB).arg(other)).toInt(), 0);

        // A dealer's price is the server's, whatever it sends.
        QCOMPARE(d.SepetEkle2(dealerB->copy().release(), DealerB, 30, {}, {}, 1, 18, 0.01, 0, dealerB->bilgi().Sirano(), 0, 0,
                              0, 0),
                 1);
        QVERIFY(basket.loadPacket(d.SepetVer2(DealerB)));
        basket.locate(u"STOKNO"_s, 30);
        // The stored price is the server's own, well above the 0.01 sent.
        QVERIFY(basket.FieldByName(u"BIRIMFIYAT"_s).AsFloat() > 1.0);

        // The representative orders the ticked line for the customer.
        basket.locate(u"STOKNO"_s, normal);
        // Only the repriced line is ticked, so only it is ordered.
        r.SepetSecimGuncelle(basket.FieldByName(u"SIRANO"_s).AsInteger(), 1);
        QVERIFY(r.SiparisKaydet(forCustomer(), DealerB, 1, 3, u"Temsilci siparişi"_s, giver, 3));
        // The basket held three lines (two from the representative, item 30 from the dealer);
        // ordering the ticked one leaves two.
        QCOMPARE(basketOf(d, DealerB).size(), 2);
        // The order's account, giver, line repricer and unit price, joined with '/'. The giver
        // appears twice, as the order's giver and as the line's repricer.
        QCOMPARE(sql(u"SELECT s.carino || '/' || s.verenid || '/' || l.fiyatveren || '/' || l.birimfiyat FROM siparis s"
                     " JOIN siparis_satir l ON l.siparisno = s.siparisno ORDER BY s.siparisno DESC LIMIT 1"_s)
                     .toString(),
                 u"%1/%2/%2/%3"_s.arg(DealerB).arg(giver).arg(mine));
        // Dealer B's basket has changed, so lineOfB is refreshed again.
        lineOfB = addLine(*dealerB, 7);
    }

    // An inactive account's user signs in no more.
    void inactiveAccount()
    {
        // Deactivated directly in the database, then restored at the end of the function.
        QVERIFY(sql(u"UPDATE musteri SET aktif = 0 WHERE carino = 1006"_s).isValid());
        const ServerFixture::Account borclu = ServerFixture::demoAccount(1006);
        auto c = presenting(borclu.ident, borclu.user, borclu.password);
        TServerMethods1Client p(c.get());
        // The sign-in record still answers, so the client's dialog can tell the user that the
        // account is inactive.
        QVERIFY(p.BuyukGetir(borclu.ident)); // the sign-in may still ask
        // Any other call is refused for the inactive account, even with the right password.
        expectRefused([&p](TestTrust &) { p.SepetVer2(1006); }, *this, u"EAccessDenied"_s, u"aktif değil"_s);
        QVERIFY(sql(u"UPDATE musteri SET aktif = 1 WHERE carino = 1006"_s).isValid());
    }

    // The sign-in record and the customer card carry the account's details
    // and the password to compare only for a connection whose hello proved
    // the password; anyone else at the workstation learns what the sign-in
    // dialog's branches need (registered, active, type, version) and a
    // password that matches nothing typed.
    void secretsOnlyForTheProvenPassword_data()
    {
        // Each row is what the hello presents, whether the account is active, and whether that
        // should count as a proven password.
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("proven");
        QTest::newRow("the workstation alone") << QString() << QString() << true << false;
        QTest::newRow("a wrong password") << u"DEMO"_s << u"DEMO12"_s << true << false;
        QTest::newRow("the password in lower case") << u"DEMO"_s << u"demo123"_s << true << false;
        QTest::newRow("another user's name and password") << u"KAYALAR"_s << u"KAYALAR123"_s << true << false;
        // The right password does not prove anything while the account is inactive.
        QTest::newRow("the right password of an inactive account") << u"DEMO"_s << u"DEMO123"_s << false << false;
        QTest::newRow("the right password") << u"DEMO"_s << u"DEMO123"_s << true << true;
    }

    void secretsOnlyForTheProvenPassword()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, active);
        QFETCH(bool, proven);
        // Sets dealer A's account flag for this row. The guard sets it back to 1 however the
        // function ends, including the early return and a failed check.
        QVERIFY(sql(u"UPDATE musteri SET aktif = %1 WHERE carino = %2"_s.arg(active ? 1 : 0).arg(DealerA)).isValid());
        const auto restore = qScopeGuard([this] { sql(u"UPDATE musteri SET aktif = 1 WHERE carino = %1"_s.arg(DealerA)); });
        // Opens even with a wrong password or none: the hello does not fail on these, and the
        // calls below show what such a connection learns.
        auto c = presenting(u"DEMO-1005"_s, user, password);
        TServerMethods1Client p(c.get());
        TSonucBilgisi *b = p.BuyukGetir(u"DEMO-1005"_s);
        QVERIFY(b);
        // These values are the same in both branches, because the sign-in dialog needs them to
        // choose its path.
        QVERIFY(b->Varmi());
        QCOMPARE(b->AKTIF(), active ? 1 : 0);
        QCOMPARE(b->MusteriTipi(), 5);
        QCOMPARE(b->Version(), 14);
        TMobilCariBilgisi *card = p.MobilCariBilgisiGetir(0, u"DEMO-1005"_s);
        QVERIFY(card);
        // Only a proven connection gets the stored password as typed, the user's name, the account
        // and the card's tax number and balance.
        if (proven) {
            QCOMPARE(b->SIFRE(), u"DEMO123"_s);
            QCOMPARE(b->ADI(), u"DEMO"_s);
            QCOMPARE(b->CARINO(), DealerA);
            QCOMPARE(card->SIFRE(), u"DEMO123"_s);
            QVERIFY(!card->VERGINO().isEmpty());
            QVERIFY(card->TLBORC() > 0);
            return;
        }
        // Nothing typed equals it, and the stored one is not given either.
        QVERIFY(b->SIFRE() != password && b->SIFRE() != u"DEMO123"_s && !b->SIFRE().isEmpty());
        // Names and codes are empty, and the numbers below are 0, so nothing identifies the
        // account.
        QVERIFY(b->ADI().isEmpty() && b->CariAdi().isEmpty() && b->carikod().isEmpty() && b->Kullanicimail().isEmpty());
        QCOMPARE(b->CARINO(), 0);
        QCOMPARE(b->Sirano(), 0);
        QVERIFY(card->SIFRE().isEmpty() && card->VERGINO().isEmpty() && card->ADRES1().isEmpty() && card->CARIADI().isEmpty());
        QCOMPARE(card->TLBORC(), 0.0);
        QCOMPARE(card->TLBAKIYE(), 0.0);
        // And the connection is nobody's: no account, no role.
        expectRefused([&p](TestTrust &) { p.SepetVer2(DealerA); }, *this, u"EAccessDenied"_s, QString());
    }

    // Passwords at rest are hashes; one a tool wrote as typed is taken once
    // and hashed; a requested password reaches the outbox as its hash only.
    void passwordsAtRest()
    {
        // Every stored password is an Argon2id hash, so none are left as typed.
        QVariant clear = sql(u"SELECT COUNT(*) FROM kullanici WHERE sifre NOT LIKE '$argon2id$%'"_s);
        QCOMPARE(clear.toInt(), 0);
        // A password written as typed, straight into the table, outside the server.
        QVERIFY(sql(u"UPDATE kullanici SET sifre = 'DUZ123' WHERE adi = 'YORDAM'"_s).isValid());
        const ServerFixture::Account yordam = ServerFixture::demoAccount(OtherPortfolio);
        {
            // Signing in with it works, and the basket read shows that the connection is proven.
            // The scope closes the connection before the table is read again.
            auto c = presenting(yordam.ident, yordam.user, u"DUZ123"_s);
            ds::DataSet rows;
            QVERIFY(rows.loadPacket(TServerMethods1Client(c.get()).SepetVer2(OtherPortfolio)));
        }
        // After one sign-in, the stored value is a hash that verifies against the same password.
        const QString stored = sql(u"SELECT sifre FROM kullanici WHERE adi = 'YORDAM'"_s).toString();
        QVERIFY2(server::passwords::isHash(stored), qPrintable(stored));
        QVERIFY(server::passwords::verify(stored, u"DUZ123"_s));
        // The demo password is put back, hashed, for later functions that sign in as this user.
        QVERIFY(sql(u"UPDATE kullanici SET sifre = '%1' WHERE adi = 'YORDAM'"_s.arg(server::passwords::hash(yordam.password)))
                    .isValid());

        TServerMethods1Client p(&dealerA->connection());
        // A password-change request carries a new password in its password field.
        p.MailGonserCari(u"DEMO-1005"_s, u"Şifre Değiştirme İsteği"_s, u"DEMO OTO"_s, u"a"_s, {}, u"b"_s, u"c"_s, u"d"_s, {},
                         {}, {}, u"Kemal"_s, u"DEMO"_s, u"YENI-SIFRE-42"_s, u"kemal@demo.example"_s, {});
        // A normal mail carries the current password in the same field.
        p.MailGonserCariNormal(u"DEMO-1005"_s, u"Konu"_s, u"DEMO OTO"_s, u"a"_s, {}, u"b"_s, u"c"_s, u"d"_s, {}, {}, {},
                               u"Kemal"_s, u"DEMO"_s, u"DEMO123"_s, u"kemal@demo.example"_s, {}, u"mesaj"_s);
        // The newest outbox row with a given title, its JSON fields as an object. The titles here
        // are fixed, so they are safe to put into the SQL text.
        const auto fields = [this](const QString &title) {
            return QJsonDocument::fromJson(
                       sql(u"SELECT alanlar FROM giden_posta WHERE baslik = '%1' ORDER BY id DESC LIMIT 1"_s.arg(title))
                           .toString()
                           .toUtf8())
                .object();
        };
        // The outbox holds the requested password only as a hash of it.
        const QString requested = fields(u"Şifre Değiştirme İsteği"_s).value(u"sifre"_s).toString();
        QVERIFY2(server::passwords::verify(requested, u"YENI-SIFRE-42"_s), qPrintable(requested));
        // A normal mail drops the password field entirely.
        QCOMPARE(fields(u"Konu"_s).value(u"sifre"_s).toString(), QString());
        // Neither password appears anywhere in any outbox row.
        QVERIFY(!sql(u"SELECT COUNT(*) FROM giden_posta WHERE alanlar LIKE '%YENI-SIFRE-42%' OR alanlar LIKE '%DEMO123%'"_s)
                     .toBool());
    }

    // What the connection proved ends with the user's row: a new password,
    // a deactivated or other account, a raised stamp, another registration.
    void identityEndsWhenTheUserChanges_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("undo");
        // A subquery used inside the statements below, so they do not depend on dealer B's user
        // number.
        const QString user = u"(SELECT sirano FROM kullanici WHERE adi = 'KAYALAR')"_s;
        // The undo writes a fresh hash of the original password, not the old stored string.
        QTest::newRow("a new password") << u"UPDATE kullanici SET sifre = '%1' WHERE sirano = %2"_s.arg(
            server::passwords::hash(u"BASKA"_s), user)
                                        << u"UPDATE kullanici SET sifre = '%1' WHERE sirano = %2"_s.arg(
                                               server::passwords::hash(u"KAYALAR123"_s), user);
        QTest::newRow("the account deactivated") << u"UPDATE musteri SET aktif = 0 WHERE carino = 1003"_s
                                                 << u"UPDATE musteri SET aktif = 1 WHERE carino = 1003"_s;
        QTest::newRow("the user moved to another account") << u"UPDATE kullanici SET carino = 1004 WHERE sirano = %1"_s.arg(user)
                                                           << u"UPDATE kullanici SET carino = 1003 WHERE sirano = %1"_s.arg(user);
        // No undo: the stamp is meant only to rise, and the test shows that turning a change back
        // would not help anyway.
        QTest::newRow("the stamp raised") << u"UPDATE kullanici SET surum = surum + 1 WHERE sirano = %1"_s.arg(user)
                                          << u"SELECT 1"_s;
        // The workstation is handed to another user, and the undo gives it back.
        QTest::newRow("the workstation given to another user")
            << u"UPDATE istasyon SET kullanici = (SELECT sirano FROM kullanici WHERE adi = 'YORDAM') WHERE bilgisayarid = 'DEMO-1003'"_s
            << u"UPDATE istasyon SET kullanici = %1 WHERE bilgisayarid = 'DEMO-1003'"_s.arg(user);
    }

    void identityEndsWhenTheUserChanges()
    {
        QFETCH(QString, change);
        QFETCH(QString, undo);
        // A new connection of its own, so the session that other functions use keeps its identity.
        auto c = server.connectionAs(ServerFixture::demoAccount(DealerB));
        c->open();
        TServerMethods1Client p(c.get());
        ds::DataSet rows;
        // The first call works, which proves that the identity was good before the change.
        QVERIFY(rows.loadPacket(p.SepetVer2(DealerB)));
        QVERIFY(sql(change).isValid());
        // The undo also runs when the function leaves early. After the explicit undo below it runs
        // a second time, which these statements allow.
        const auto restore = qScopeGuard([&] { sql(undo); });
        // Refused on the very next call, with a message that the user changed.
        expectRefused([&p](TestTrust &) { p.SepetVer2(DealerB); }, *this, u"EAccessDenied"_s, u"değişti"_s);
        // For good, on this connection: changing it back does not bring it back.
        sql(undo);
        // After the undo, the connection stays refused, since what it proved is not restored.
        expectRefused([&p](TestTrust &) { p.SepetVer2(DealerB); }, *this, u"EAccessDenied"_s, u"değişti"_s);
    }

    // A handler reads the caller's identity from the connection, whatever
    // the sign-in record says.
    void handlersSeeTheConnectionsIdentity()
    {
        // The identity that the server holds for a connection, built by hand so the handler's view
        // can be tested without a network.
        server::Caller caller;
        caller.workstation = u"WS-7"_s;
        caller.user = 7;
        caller.userName = u"BAYI"_s;
        caller.account = DealerA;
        caller.customerType = 5;
        caller.accountRepresentative = 1;
        caller.signedIn = true;
        // Every identity field disagrees with the caller, and a password is set, so each check
        // below shows which side wins.
        TSonucBilgisi forged;
        forged.setCARINO(DealerA);
        forged.setBILGISAYARID(u"BASKA"_s);
        forged.setSirano(99);
        forged.setADI(u"PAZARLAMA2"_s);
        forged.setMusteriTipi(2);
        forged.setSaticiNo(2);
        forged.setAKTIF(1);
        forged.setSIFRE(u"x"_s);
        const rpc::MethodDef *method = remote::catalogue().find(u"SepetHepsiniSil"_s);
        QVERIFY(method);
        // The record is marshalled as the call's first argument. The QSqlDatabase is a default
        // one, so signIn cannot be reading from a database.
        server::Call call(*method, QCborArray{rpc::marshalRecord(&forged)}, QSqlDatabase(), caller);
        // The handler's view of argument 0: identity fields come from the caller, not from the
        // record.
        const TSonucBilgisi *seen = call.signIn(0);
        QVERIFY(seen);
        QCOMPARE(seen->CARINO(), DealerA);
        QCOMPARE(seen->BILGISAYARID(), u"WS-7"_s);
        QCOMPARE(seen->Sirano(), 7);
        QCOMPARE(seen->ADI(), u"BAYI"_s);
        QCOMPARE(seen->MusteriTipi(), 5);
        // The representative number comes from caller.accountRepresentative, not from the record's
        // SaticiNo.
        QCOMPARE(seen->SaticiNo(), 1);
        // The password never reaches a handler.
        QVERIFY(seen->SIFRE().isEmpty());
    }

    // A representative's repricing is judged as it is stored, and held to
    // the floor a basket price has: at most the representatives' largest
    // discount below the account's price.
    void repricingKeepsTheFloor_data()
    {
        // A factor above 0 prices relative to the net price, and the price column is then ignored.
        // A factor of 0 sends the fixed price.
        QTest::addColumn<double>("factor"); // of the item's net price for the account
        QTest::addColumn<double>("price");  // used when factor is 0
        QTest::addColumn<double>("discount");
        QTest::addColumn<QString>("needle");
        // Rounding to cents happens before the check, so 0.004 is refused as zero, not as too low.
        QTest::newRow("a price that rounds to 0") << 0.0 << 0.004 << 0.0 << u"Fiyat sıfırdan büyük olmalıdır."_s;
        // Over the absolute cap, whatever the item's price.
        QTest::newRow("a price above the limit") << 0.0 << 2e9 << 0.0 << u"Fiyat en çok 1.000.000.000,00"_s;
        QTest::newRow("a discount of 100 %") << 1.0 << 0.0 << 100.0 << u"en düşük"_s;
        // A factor of 0.69 is 31 % below the account's price, one point past the 30 % limit.
        QTest::newRow("31 % below the account's price") << 0.69 << 0.0 << 0.0 << u"en fazla %30 altında"_s;
        // The price stays at net, but 35 % off it leaves 65 % of net. A net of 100 would be stored
        // at 65, below the floor of 70.
        QTest::newRow("the price kept, 35 % off it") << 1.0 << 0.0 << 35.0 << u"en düşük"_s;
    }

    void repricingKeepsTheFloor()
    {
        QFETCH(double, factor);
        QFETCH(double, price);
        QFETCH(double, discount);
        QFETCH(QString, needle);
        // Representative 2 acting for dealer A.
        auto forDealer = forged(*rep2, [](TSonucBilgisi &b) { b.setCARINO(DealerA); });
        TServerMethods1Client r(&rep2->connection());
        ds::DataSet open;
        // Dealer A's open order lines. The first row gives the line whose price the call tries to
        // change.
        open.copyFrom(*r.BakiyelerVer2(DealerA));
        QVERIFY(open.recordCount() > 0);
        const int line = open.FieldByName(u"SIRANO"_s).AsInteger();
        const int stokno = open.FieldByName(u"STOK_STOKNO"_s).AsInteger();
        // The account's net price for the item today, as the search gives it.
        ds::DataSet item;
        // The account's net price is looked up by the line's barcode, then the row of the same
        // item is found, since a barcode search can return several.
        QVERIFY(item.loadPacket(r.StokAraGetir(open.FieldByName(u"BARKOD"_s).AsString(),
                                               forged(*rep2, [](TSonucBilgisi &b) { b.setCARINO(DealerA); }))));
        QVERIFY(item.locate(u"STOK_STOKNO"_s, stokno));
        const double net = item.FieldByName(u"NETFIYAT"_s).AsFloat();
        QVERIFY(net > 1);
        // Rounded to cents like a client would send it. For example, a net of 50 with factor 0.69
        // gives 34.5.
        const double sent = factor > 0 ? std::round(net * factor * 100) / 100 : price;
        // The same quantity is sent for both amounts, so only the price and discount change.
        const double miktar = open.FieldByName(u"MIKTAR"_s).AsFloat();
        // The line's price, discount and movement link, compared after the refusal to show that
        // nothing was written.
        const QString before = sql(u"SELECT birimfiyat || '/' || ind1 || '/' || stokhar_no FROM siparis_satir WHERE idno = %1"_s
                                       .arg(line))
                                   .toString();
        expectRefused(
            [&](TestTrust &) {
                r.BakiyeFiyatDegistir(forDealer, 0, line, open.FieldByName(u"STOKHAR_NO"_s).AsInteger(), miktar, miktar, {},
                                      sent, discount);
            },
            *this, u"EBadRequest"_s, needle);
        QCOMPARE(sql(u"SELECT birimfiyat || '/' || ind1 || '/' || stokhar_no FROM siparis_satir WHERE idno = %1"_s.arg(line))
                     .toString(),
                 before);
    }

    // The request mails: a few an hour and a day per workstation; then a
    // refusal that says so, nothing stored.
    void requestMailsAreLimited()
    {
        // A limit of ten an hour for this workstation. Earlier functions may already have sent
        // some.
        TServerMethods1Client p(&dealerA->connection());
        // Counts this workstation's earlier mails, so the loop sends only what is left. With 3
        // already sent, it sends 7.
        const int sentAlready = sql(u"SELECT COUNT(*) FROM giden_posta WHERE idsi = 'DEMO-1005'"_s).toInt();
        auto send = [&p] {
            p.MailGonserCariNormal(u"DEMO-1005"_s, u"Sipariş"_s, u"DEMO OTO"_s, u"a"_s, {}, u"b"_s, u"c"_s, u"d"_s, {}, {}, {},
                                   u"Kemal"_s, u"DEMO"_s, {}, u"kemal@demo.example"_s, {}, u"mesaj"_s);
        };
        // Sends until the count reaches 10. When there are already 10 or more, nothing is sent,
        // and the next one is refused directly.
        for (int i = sentAlready; i < 10; ++i)
            send();
        // The refused mail must leave nothing in the outbox or elsewhere.
        const QString before = serverState();
        // Over the limit, the error class is ETooManyRequests rather than a bad request.
        expectRefused([&](TestTrust &) { send(); }, *this, u"ETooManyRequests"_s, u"bir saat içinde en çok 10"_s);
        QCOMPARE(serverState(), before);
    }

    // The payment page records a payment only for a form the server issued
    // over https for that account, within what the account owes.
    void paymentPageAttacks_data()
    {
        // The attack, by name, and the HTTP status and body text expected for it.
        QTest::addColumn<QString>("attack");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("needle");
        QTest::newRow("a made-up form key") << u"made-up"_s << 400 << u"bu sunucudan alınmamış"_s;
        QTest::newRow("over plain http") << u"http"_s << 403 << u"güvenli bağlantı"_s;
        QTest::newRow("a key issued for another account") << u"other account"_s << 400 << u"bu sunucudan alınmamış"_s;
        QTest::newRow("more than the account owes") << u"too much"_s << 422 << u"en çok"_s;
        QTest::newRow("an expired key") << u"expired"_s << 400 << u"süresi dolmuş"_s;
    }

    void paymentPageAttacks()
    {
        QFETCH(QString, attack);
        // Fetches the payment form for an account, over https on the web TLS port or plain http on
        // the web port.
        const auto page = [this](int carino, bool tls) {
            return testsupport::httpCall(QUrl(u"%1://127.0.0.1:%2/pomika.html?carino=%3&sube=MERKEZ&firmasi=FIRMA&bakiye=1,00"_s
                                                  .arg(tls ? u"https"_s : u"http"_s)
                                                  .arg(tls ? server.webTlsPort() : server.webPort())
                                                  .arg(carino)));
        };
        // The form's 32-character lowercase hex key, which the page issues in a hidden field.
        static const QRegularExpression keyShape(u"name=\"anahtar\" value=\"([0-9a-f]{32})\""_s);
        // The key is issued for dealer B in that row, but the form below is always posted with
        // dealer A's account.
        const int issuedFor = attack == u"other account"_s ? DealerB : DealerA;
        QString key = keyShape.match(page(issuedFor, true).body).captured(1);
        QVERIFY(!key.isEmpty());
        if (attack == u"made-up"_s)
            key = u"0123456789abcdef0123456789abcdef"_s;
        if (attack == u"expired"_s)
            QVERIFY(sql(u"UPDATE odeme_formu SET bitis = '2000-01-01T00:00:00' WHERE anahtar = '%1'"_s.arg(key)).isValid());
        // What dealer A owes, debits minus credits. "too much" posts one more; for example, 250.50
        // owed becomes 251.50.
        const double owed = sql(u"SELECT SUM(borc) - SUM(alacak) FROM cari_hareket WHERE carino = %1"_s.arg(DealerA)).toDouble();
        const QString amount = attack == u"too much"_s ? QString::number(owed + 1, 'f', 2) : u"10.00"_s;
        const bool tls = attack != u"http"_s;
        // Movement count and total credit, compared after the post to show that no payment was
        // recorded.
        const QString movements = sql(u"SELECT COUNT(*) || '/' || SUM(alacak) FROM cari_hareket"_s).toString();
        // Every field that a real form posts, so each row fails only on its one fault.
        const testsupport::HttpResult paid = testsupport::httpCall(
            QUrl(u"%1://127.0.0.1:%2/pomika.html"_s.arg(tls ? u"https"_s : u"http"_s).arg(tls ? server.webTlsPort() : server.webPort())),
            testsupport::formBody({{u"carino"_s, QString::number(DealerA)}, {u"sube"_s, u"MERKEZ"_s}, {u"firmasi"_s, u"FIRMA"_s},
                                   {u"bakiye"_s, u"1,00"_s}, {u"anahtar"_s, key}, {u"tutar"_s, amount},
                                   {u"sahibi"_s, u"KEMAL"_s}, {u"kartno"_s, u"4111111111111111"_s},
                                   {u"skt"_s, u"12/%1"_s.arg(QDate::currentDate().year() % 100 + 2)}, {u"cvc"_s, u"123"_s}}));
        // QTEST compares with the row's "status" column.
        QTEST(paid.status, "status");
        QFETCH(QString, needle);
        QVERIFY2(paid.body.contains(needle), qPrintable(paid.body.left(2000)));
        QCOMPARE(sql(u"SELECT COUNT(*) || '/' || SUM(alacak) FROM cari_hareket"_s).toString(), movements);
        // Plain http issues no key at all, and nothing owed gives no form.
        const testsupport::HttpResult plain = page(DealerA, false);
        // The plain-http page is refused outright and issues no key.
        QCOMPARE(plain.status, 403);
        QVERIFY(!keyShape.match(plain.body).hasMatch());
        // Dealer in the other portfolio gets a large credit on its first movement, so its balance
        // owes nothing.
        sql(u"UPDATE cari_hareket SET alacak = alacak + 1000000 WHERE idno = (SELECT MIN(idno) FROM cari_hareket WHERE carino = %1)"_s
                .arg(OtherPortfolio));
        // With nothing owed, the page says so and issues no form key.
        const testsupport::HttpResult nothingOwed = page(OtherPortfolio, true);
        QVERIFY2(nothingOwed.body.contains(u"ödenecek açık bakiye bulunmuyor"_s), qPrintable(nothingOwed.body.left(2000)));
        QVERIFY(!keyShape.match(nothingOwed.body).hasMatch());
    }

    // Guessing: a dealer who mistypes twice does not notice; a guesser's
    // tries are refused unchecked for a while after a few, longer after each
    // failure, whoever the user and from one address whatever the users; a
    // made-up workstation identifier counts too. Each failure is logged.
    void guessingIsThrottled()
    {
        // One server counting users, another counting the address (here
        // 6 failures are free), so each count starts at nothing.
        ServerFixture byUser, byAddress;
        // This server lets each address fail 1000 times, so only the per-user count can throttle.
        QVERIFY2(byUser.start({u"--signin-delay"_s, u"400"_s, u"--signin-free-address"_s, u"1000"_s}), qPrintable(byUser.log()));
        // This one lets each user fail 1000 times but an address only 6, so only the address count
        // can throttle.
        QVERIFY2(byAddress.start({u"--signin-delay"_s, u"400"_s, u"--signin-free"_s, u"1000"_s, u"--signin-free-address"_s, u"6"_s}),
                 qPrintable(byAddress.log()));
        // The server that attempt() uses, switched halfway to test the address count.
        ServerFixture *guarded = &byUser;
        // Each try is a new connection, with the workstation, user and password set in the hello.
        const auto attempt = [&guarded](const ServerFixture::Account &a, const QString &password) -> QString {
            auto c = guarded->connection();
            c->setParam(u"Workstation"_s, a.ident);
            c->setParam(u"UserName"_s, a.user);
            c->setParam(u"Password"_s, password);
            try {
                c->open();
                TSonucBilgisi *b = TServerMethods1Client(c.get()).BuyukGetir(a.ident);
                // "unknown" when the workstation is not registered. "in" when the record gives
                // back the typed password, which happens only for a proven password. "wrong"
                // otherwise.
                return !b->Varmi() ? u"unknown"_s : b->SIFRE() == password ? u"in"_s : u"wrong"_s;
            } catch (const rpc::Error &e) {
                // A throttled try is "wait". Any other error is returned as its text, so a failed
                // QCOMPARE shows it.
                return e.message().contains(u"Çok fazla hatalı giriş"_s) ? u"wait"_s : e.message();
            }
        };
        const ServerFixture::Account kayalar = ServerFixture::demoAccount(DealerB);
        // Two near misses and then the right password: a dealer who mistypes is not held up.
        QCOMPARE(attempt(kayalar, u"KAYALAR12"_s), u"wrong"_s);
        QCOMPARE(attempt(kayalar, u"KAYALAR1234"_s), u"wrong"_s);
        QCOMPARE(attempt(kayalar, kayalar.password), u"in"_s);
        // Four more failures go past what is free.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(attempt(kayalar, u"TAHMIN%1"_s.arg(i)), u"wrong"_s);
        // Now even the right password is turned away unchecked.
        QCOMPARE(attempt(kayalar, kayalar.password), u"wait"_s);
        // Retried for up to five seconds until the wait ends and the right password is checked
        // again.
        QTRY_COMPARE_WITH_TIMEOUT(attempt(kayalar, kayalar.password), u"in"_s, 5000);

        // A guesser at full speed for a second has a handful of its tries checked.
        for (int i = 0; i < 4; ++i)
            attempt(kayalar, u"TAHMIN%1"_s.arg(i));
        int tries = 0, checked = 0;
        QElapsedTimer t;
        t.start();
        // As many tries as fit in one second, counting those that were actually checked and
        // answered "wrong".
        while (t.elapsed() < 1000) {
            ++tries;
            checked += attempt(kayalar, u"HIZLI%1"_s.arg(tries)) == u"wrong"_s ? 1 : 0;
        }
        // At most 3 checked, and more than ten times as many tries as checks. For example, 3
        // checked needs more than 30 tries.
        QVERIFY2(checked <= 3 && tries > 10 * checked, qPrintable(u"%1 of %2 tries checked"_s.arg(checked).arg(tries)));
        QTRY_COMPARE_WITH_TIMEOUT(attempt(kayalar, kayalar.password), u"in"_s, 5000);

        // Each failure is logged with the address, and with the workstation it named.
        QVERIFY(byUser.log().contains(u"127.0.0.1: failed sign-in for user"_s) && byUser.log().contains(u"\"DEMO-1003\""_s));

        // From one address, whatever the users.
        guarded = &byAddress;
        // Three different users, so no single user reaches a count of its own.
        const ServerFixture::Account others[] = {ServerFixture::demoAccount(OtherPortfolio), ServerFixture::demoAccount(1006),
                                                 ServerFixture::demoAccount(DealerA)};
        // Six failures from one address, spread over the three users, are all free and answered.
        for (int i = 0; i < 6; ++i)
            QCOMPARE(attempt(others[i % 3], u"YANLIS"_s), u"wrong"_s);
        // One more is still answered; after it, the address is throttled.
        QCOMPARE(attempt(others[0], u"YANLIS"_s), u"wrong"_s);
        // Dealer B's right password waits too, because the address, not the user, is held.
        QCOMPARE(attempt(kayalar, kayalar.password), u"wait"_s);
        QTRY_COMPARE_WITH_TIMEOUT(attempt(kayalar, kayalar.password), u"in"_s, 5000);

        // Made-up workstation identifiers: twenty are free, then even a
        // registered one learns nothing for a while.
        for (int i = 0; i < 21; ++i)
            QCOMPARE(attempt({u"UYDURMA-%1"_s.arg(i), u"X"_s, u"Y"_s, 0, 0}, u"Y"_s), u"unknown"_s);
        // Then a registered workstation with the right password learns nothing until the wait
        // ends.
        QCOMPARE(attempt(kayalar, kayalar.password), u"wait"_s);
        QTRY_COMPARE_WITH_TIMEOUT(attempt(kayalar, kayalar.password), u"in"_s, 5000);

        // Unknown workstations are logged by name, from the first one on.
        QVERIFY(byAddress.log().contains(u"127.0.0.1: unknown workstation \"UYDURMA-0\""_s));
    }

    // A client of the previous protocol is told to update, in Turkish.
    void olderClientIsToldToUpdate()
    {
        // A bare socket and frame channel, without the client library, so the hello can claim an
        // older protocol version.
        QTcpSocket raw;
        raw.connectToHost(server.host(), server.port());
        QVERIFY(raw.waitForConnected(5000));
        rpc::FrameChannel channel(&raw, 1 << 20, 5000);
        // A hello with version 1 and an older context path, as an older client would send it.
        channel.write(QCborMap{{u"hello"_s, u"dalmiro-rpc"_s}, {u"version"_s, 1}, {u"context"_s, u"datasnap/"_s}});
        channel.flush();
        const QCborMap reply = channel.read().toMap();
        // The reply is an error frame whose Turkish message says that the protocol version does
        // not match, so the client can tell the user to update.
        QVERIFY2(reply.value(u"error"_s).toMap().value(u"message"_s).toString().startsWith(u"Protokol sürümü uyuşmuyor"_s),
                 qPrintable(reply.value(u"error"_s).toMap().value(u"message"_s).toString()));
        // The server closes the connection after that reply.
        QVERIFY(raw.waitForDisconnected(5000));
    }
};

// Generates main() without a GUI application. The .moc include follows because TestTrust, a
// Q_OBJECT class, is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestTrust)
#include "test_trust.moc"
