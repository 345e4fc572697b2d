// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The server's side of orders after sending, over real TCP against a real
// database: the demo dealer's history, an order sent from the basket, the
// lines, footers, movements and open balances, the three balance changes
// with their totals and movements, every refusal, and the upgrade of a
// database made before lines kept their deliveries.
#include "common/money.h"
#include "platform/dataset/dataset.h"
#include "platform/rpc/connection.h"
#include "platform/rpc/error.h"
#include "remote/proxim.h"
#include "support/direct.h"
#include "support/serverfixture.h"
#include "support/vatcases.h"

#include <QProcess>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>
#include <limits>

using testsupport::Direct;
using namespace Qt::StringLiterals;

namespace {

// The demo dealer's account number, passed as the account on nearly every server call and checked
// against every order row.
constexpr int kDealer = ServerFixture::DealerAccount;

// Looks the field up by name on each call and reads it as a float at the given row; integer and
// text below do the same with other conversions. Most numeric columns, STOKHAR_NO included, are
// compared through this one.
double num(const ds::DataSet &set, int row, const char *field)
{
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

// The row of a line by its key, -1 when it is not there.
int rowOf(const ds::DataSet &set, int sirano)
{
    // Linear scan that returns the first row whose SIRANO matches. Callers check -1 to confirm a
    // line has left the open balances.
    for (int r = 0; r < set.recordCount(); ++r) {
        if (integer(set, r, "SIRANO") == sirano)
            return r;
    }
    return -1;
}

// The error a call raises, as {class, message}; empty when it succeeds.
QStringList errorOf(const std::function<void()> &call)
{
    // Only rpc::Error is caught, so any other exception escapes and fails the test. On success the
    // list is empty, so value(0) gives an empty string and a comparison against an expected class
    // fails instead of passing silently.
    try {
        call();
    } catch (const rpc::Error &e) {
        return {e.className(), e.message()};
    }
    return {};
}

} // namespace

// Every slot shares one server and one database, and QtTest runs private slots in declaration
// order, so state carries over. orderFromBasket expects 11 orders after dealerHistory saw the
// demo's 10. balanceChanges deletes one open balance and reprices a line. refusals and
// storedAmounts work on whatever lines are left.
class TestOrderServer : public QObject
{
    Q_OBJECT

private:
    // Started in initTestCase. Its database path is also opened directly with QSqlDatabase to read
    // tables the RPC calls do not return.
    ServerFixture m_server;
    // The dealer's own signed-in connection, created once in initTestCase. Calls from dealer,
    // stale and fallback cases all go through it.
    std::unique_ptr<Direct> m_dealer;

    // Each helper opens a new proxy and copies the returned set into the caller's, replacing what
    // it held. Passing item 0 to TumSiparislerVer in allLines returns every line; movements checks
    // that a real item number filters and that -1 is refused.
    void orders(ds::DataSet &into) { into.copyFrom(*m_dealer->proxy()->OncekiSiparisler(kDealer)); }
    void lines(int order, ds::DataSet &into) { into.copyFrom(*m_dealer->proxy()->SiparisAyrintisi2(kDealer, order)); }
    void allLines(ds::DataSet &into) { into.copyFrom(*m_dealer->proxy()->TumSiparislerVer(kDealer, 0)); }
    void balances(ds::DataSet &into) { into.copyFrom(*m_dealer->proxy()->BakiyelerVer2(kDealer)); }

    // The stored totals of every order are those of its lines, each sum
    // rounded after every addition.
    void checkStoredTotals()
    {
        // Walks every order of the dealer, including ones placed by earlier slots, so any change
        // must leave all orders consistent and not just the one it touched.
        ds::DataSet list;
        orders(list);
        for (int o = 0; o < list.recordCount(); ++o) {
            ds::DataSet l;
            lines(integer(list, o, "IDNO"), l);
            double tutar = 0, indirim = 0, vergi = 0;
            for (int r = 0; r < l.recordCount(); ++r) {
                tutar = RoundMoney(tutar + num(l, r, "TUTAR"));
                indirim = RoundMoney(indirim + num(l, r, "INDIRIMTUTAR"));
                vergi = RoundMoney(vergi + num(l, r, "VERGITUTARI"));
                // Holds for every line, open or finished: what was delivered plus what is still
                // owed equals the ordered quantity.
                QCOMPARE(num(l, r, "TESLIMEDILEN") + num(l, r, "KALAN"), num(l, r, "MIKTAR"));
                // The line amount is quantity times unit price rounded to money, so a repricing
                // has to rewrite TUTAR as well.
                QCOMPARE(num(l, r, "TUTAR"), RoundMoney(num(l, r, "MIKTAR") * num(l, r, "BIRIMFIYAT")));
            }
            QCOMPARE(num(list, o, "TUTAR"), tutar);
            QCOMPARE(num(list, o, "NETTUTAR"), RoundMoney(tutar - indirim));
            QCOMPARE(num(list, o, "VERGI"), vergi);
            // Reads the order row straight from the database. Unlike NETTUTAR in the list, which
            // is total less discount, the stored net also adds the VAT.
            const QList<QVariantList> stored = testsupport::sqlBeside(
                m_server, u"SELECT net FROM siparis WHERE siparisno = ?"_s, {integer(list, o, "IDNO")});
            // With no row, value(0).value(0) yields 0 and the comparison fails unless the order
            // sums to nothing.
            QCOMPARE(stored.value(0).value(0).toDouble(), RoundMoney(tutar - indirim + vergi));
        }
    }

    // The first open line that was partly delivered and still owes more
    // than \a balance.
    int partlyDeliveredRow(const ds::DataSet &open, double balance = 0)
    {
        // With the default 0, any partly delivered line that still owes something qualifies.
        // balanceChanges passes 1 so the chosen line owes at least 2 and lowering it to 1 is a
        // real change.
        for (int r = 0; r < open.recordCount(); ++r) {
            if (num(open, r, "TESLIMEDILEN") > 0 && num(open, r, "KALAN") > balance)
                return r;
        }
        return -1;
    }

    // The representative of type 2 (or 1), both of whom work for the demo
    // dealer, signed in on a connection of their own.
    std::unique_ptr<Direct> representative(int type)
    {
        // Type 2 signs in as demo account 1002 and anything else as 1001. Each call opens a new
        // connection, so two calls give two separate sessions.
        return std::make_unique<Direct>(m_server, ServerFixture::demoAccount(type == 2 ? 1002 : 1001));
    }
    // A representative's record with the demo dealer chosen as the customer.
    static std::unique_ptr<TSonucBilgisi> forDealer(const Direct &rep)
    {
        // The representative's own sign-in record with CARINO pointed at the dealer, so the call
        // acts on the dealer's account while the user stays the representative.
        auto record = rep.copy();
        record->setCARINO(kDealer);
        return record;
    }

private slots:
    void initTestCase()
    {
        // On failure the server's log is printed so the reason it did not start is visible.
        QVERIFY2(m_server.start(), qPrintable(m_server.log()));
        m_dealer = std::make_unique<Direct>(m_server, ServerFixture::demoAccount(kDealer));
        // Signing in must resolve to the dealer's account; every later call relies on that.
        QCOMPARE(m_dealer->carino(), kDealer);
    }

    void dealerHistory();
    void orderFromBasket();
    void unknownOrders_data();
    void unknownOrders();
    void movements();
    void balancesAndTheirCount();
    void balanceChanges();
    void refusals_data();
    void refusals();
    void campaignPricesAreOffers();
    void invoiceLinesAtTheirOwnRate();
    void storedAmounts_data();
    void storedAmounts();
    void upgradesOlderDatabase();
};

// Runs first and checks the demo history exactly as seeded: ten orders covering six statuses, two
// givers, all three kinds of note, and lines in every delivery state.
void TestOrderServer::dealerHistory()
{
    ds::DataSet list;
    orders(list);
    QCOMPARE(list.recordCount(), 10);
    QSet<QString> statuses, givers;
    bool dealerNote = false, ourNote = false, sellerNote = false;
    for (int o = 0; o < list.recordCount(); ++o) {
        // Orders come newest first, so IDNO must fall strictly from row to row. orderFromBasket
        // and storedAmounts rely on row 0 being the latest order.
        if (o > 0)
            QVERIFY(integer(list, o, "IDNO") < integer(list, o - 1, "IDNO")); // newest first
        QCOMPARE(integer(list, o, "CARINO"), kDealer);
        statuses << text(list, o, "DURUM");
        givers << text(list, o, "VEREN");
        dealerNote |= !text(list, o, "VERENINNOTU").isEmpty();
        ourNote |= !text(list, o, "ALANNOTU").isEmpty();
        QVERIFY(!text(list, o, "KARGO").isEmpty());
        QVERIFY(!text(list, o, "KARGOADI").isEmpty());
        QVERIFY(!text(list, o, "TESLIM").isEmpty());
        std::unique_ptr<TServerMethods1Client> p = m_dealer->proxy();
        // Asked with account 0 rather than the dealer's, yet it still returns the footer of the
        // dealer's own order. unknownOrders shows account 0 with a missing order gives not-found
        // instead.
        TSiparisDipAyrinti *footer = p->SiparisAytintisiDip(0, integer(list, o, "IDNO"));
        QVERIFY(footer);
        QCOMPARE(footer->Durumu(), text(list, o, "DURUM"));
        QCOMPARE(footer->SizinMesaj(), text(list, o, "VERENINNOTU"));
        QCOMPARE(footer->BizimMesaj(), text(list, o, "ALANNOTU"));
        sellerNote |= !footer->SaticiNotu().isEmpty();
    }
    const QSet<QString> every{u"Alındı"_s, u"Görüldü"_s, u"Onaylandı"_s, u"Parçalı Hazırlandı"_s, u"Hazırlandı"_s,
                              u"Sevk Edildi"_s};
    // The set must match exactly: a missing status or an extra one both fail.
    QCOMPARE(statuses, every);
    QCOMPARE(givers, (QSet<QString>{u"DEMO"_s, u"PAZARLAMA1"_s}));
    QVERIFY(dealerNote && ourNote && sellerNote);

    ds::DataSet all;
    allLines(all);
    // Flags for lines delivered in full, delivered in part, and not delivered at all. The demo
    // must contain each kind.
    bool inFull = false, inPart = false, open = false;
    for (int r = 0; r < all.recordCount(); ++r) {
        const double m = num(all, r, "MIKTAR"), t = num(all, r, "TESLIMEDILEN");
        inFull |= t == m;
        inPart |= t > 0 && t < m;
        open |= t == 0;
    }
    QVERIFY(inFull && inPart && open);
    checkStoredTotals();
}

// Fills the basket with item 7 three times and item 9 twice, both ticked, then sends it. The
// expected order total is the basket's TUTAR summed and rounded at each step.
void TestOrderServer::orderFromBasket()
{
    m_dealer->clearBasket();
    m_dealer->add(7, 3, true);
    m_dealer->add(9, 2, true);
    ds::DataSet basket;
    m_dealer->basket(basket);
    double tutar = 0;
    for (int r = 0; r < basket.recordCount(); ++r)
        tutar = RoundMoney(tutar + num(basket, r, "TUTAR"));
    // A giver number the caller makes up does not reach the order.
    QVERIFY(m_dealer->proxy()->SiparisKaydet(m_dealer->copy().release(), kDealer, 2, 3, u"Cuma teslim & fatura"_s,
                                             999, 3));

    // After sending, the list has to hold the demo's ten orders plus this one, with the new order
    // on top.
    ds::DataSet list;
    orders(list);
    QCOMPARE(list.recordCount(), 11);
    const int order = integer(list, 0, "IDNO");
    QVERIFY(order > integer(list, 1, "IDNO"));
    QCOMPARE(text(list, 0, "VEREN"), u"DEMO"_s);
    // VERENIDNO is the dealer's own user number taken from its sign-in record, not the 999 passed
    // in the call.
    QCOMPARE(integer(list, 0, "VERENIDNO"), m_dealer->bilgi().Sirano());
    QCOMPARE(text(list, 0, "VERENINNOTU"), u"Cuma teslim & fatura"_s);
    QCOMPARE(text(list, 0, "DURUM"), u"Alındı"_s);
    QCOMPARE(text(list, 0, "TESLIM"), u"Depodan Teslim Alınacak"_s);
    QCOMPARE(text(list, 0, "KARGO"), u"Anlaşmalı Kargo"_s);
    QCOMPARE(text(list, 0, "KARGOADI"), u"Anadolu Ekspres Kargo"_s);
    QCOMPARE(num(list, 0, "TUTAR"), tutar);

    ds::DataSet l;
    lines(order, l);
    QCOMPARE(l.recordCount(), 2);
    // A fresh line has delivered nothing, owes its whole quantity, keeps its first price equal to
    // its unit price, belongs to the new order and has a movement number.
    for (int r = 0; r < 2; ++r) {
        QCOMPARE(num(l, r, "KALAN"), num(l, r, "MIKTAR"));
        QCOMPARE(num(l, r, "TESLIMEDILEN"), 0.0);
        QCOMPARE(num(l, r, "ILKFIYAT"), num(l, r, "BIRIMFIYAT"));
        QCOMPARE(integer(l, r, "IDNO"), order);
        QVERIFY(integer(l, r, "STOKHAR_NO") > 0);
    }
    // Lines come back in the order they were added, so the first one is item 7.
    QCOMPARE(integer(l, 0, "STOK_STOKNO"), 7);
    std::unique_ptr<TServerMethods1Client> p = m_dealer->proxy();
    // Here the footer is asked with the dealer's own account and must carry the note sent with the
    // order.
    QCOMPARE(p->SiparisAytintisiDip(kDealer, order)->SizinMesaj(), u"Cuma teslim & fatura"_s);
    checkStoredTotals();
}

void TestOrderServer::unknownOrders_data()
{
    // call picks the method: 0 fetches an order's lines, 1 its footer. Every row expects
    // EAccessDenied with the exact message.
    QTest::addColumn<int>("call");
    QTest::addColumn<int>("carino");
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("message");
    const QString none = u"9999 numaralı sipariş bulunamadı."_s;
    const QString other = u"1004 numaralı cari hesapta işlem yapma yetkiniz yok."_s;
    QTest::newRow("lines of no order") << 0 << kDealer << 9999 << none;
    // For account 1004 the permission check answers first, even for order 1, so the message is
    // about the account rather than the order.
    QTest::newRow("lines of another account's order") << 0 << 1004 << 1 << other;
    QTest::newRow("footer of no order") << 1 << 0 << 9999 << none;
    QTest::newRow("footer of another account's order") << 1 << 1004 << 1 << other;
}

void TestOrderServer::unknownOrders()
{
    QFETCH(int, call);
    QFETCH(int, carino);
    QFETCH(int, order);
    // The return value is dropped because only the exception matters. A call that succeeds gives
    // an empty list, which fails the comparison.
    const QStringList error = errorOf([&] {
        std::unique_ptr<TServerMethods1Client> p = m_dealer->proxy();
        if (call == 0)
            p->SiparisAyrintisi2(carino, order);
        else
            p->SiparisAytintisiDip(carino, order);
    });
    QFETCH(QString, message);
    QCOMPARE(error, (QStringList{u"EAccessDenied"_s, message}));
}

// The all-lines call must return exactly as many lines as all orders have between them, then
// filter correctly by item.
void TestOrderServer::movements()
{
    ds::DataSet all;
    allLines(all);
    ds::DataSet list;
    orders(list);
    int count = 0;
    for (int o = 0; o < list.recordCount(); ++o) {
        ds::DataSet l;
        lines(integer(list, o, "IDNO"), l);
        count += l.recordCount();
    }
    QCOMPARE(all.recordCount(), count);

    // Uses the item of the first line and counts by hand how many lines carry it, to compare with
    // the filtered call.
    const int stokno = integer(all, 0, "STOK_STOKNO");
    int ofItem = 0;
    for (int r = 0; r < all.recordCount(); ++r)
        ofItem += integer(all, r, "STOK_STOKNO") == stokno ? 1 : 0;
    ds::DataSet item;
    item.copyFrom(*m_dealer->proxy()->TumSiparislerVer(kDealer, stokno));
    QCOMPARE(item.recordCount(), ofItem);
    for (int r = 0; r < item.recordCount(); ++r)
        QCOMPARE(integer(item, r, "STOK_STOKNO"), stokno);

    // Another account's lines are refused outright, and item -1 is rejected as a bad request
    // rather than treated as all items.
    QCOMPARE(errorOf([this] { m_dealer->proxy()->TumSiparislerVer(1004, 0); }).value(0), u"EAccessDenied"_s);
    QCOMPARE(errorOf([this] { m_dealer->proxy()->TumSiparislerVer(kDealer, -1); }).value(0), u"EBadRequest"_s);
}

void TestOrderServer::balancesAndTheirCount()
{
    ds::DataSet open;
    balances(open);
    ds::DataSet all;
    allLines(all);
    int expected = 0;
    for (int r = 0; r < all.recordCount(); ++r)
        expected += num(all, r, "KALAN") > 0 ? 1 : 0;
    // The open balances are exactly the lines that still owe something; none with KALAN 0 may
    // appear.
    QCOMPARE(open.recordCount(), expected);
    for (int r = 0; r < open.recordCount(); ++r)
        QVERIFY(num(open, r, "KALAN") > 0);
    std::unique_ptr<TServerMethods1Client> p = m_dealer->proxy();
    // BalonGetir takes the dealer's sign-in record; the fifth field of its first row must equal
    // the number of open balances.
    ds::DataSet *counts = p->BalonGetir(m_dealer->copy().release());
    QCOMPARE(counts->field(4)->asFloat(0), double(expected));
}

// Makes three changes in sequence on one partly delivered line: lower its balance, reprice it,
// delete its balance. Each step reads the line's current STOKHAR_NO from a fresh list, because
// every change issues a new movement number and an old one is refused, as the stale rows in
// refusals show.
void TestOrderServer::balanceChanges()
{
    ds::DataSet open;
    balances(open);
    const int before = open.recordCount();
    // Needs a line that owes more than 1, so that lowering it to 1 actually changes it.
    const int row = partlyDeliveredRow(open, 1);
    QVERIFY(row >= 0);
    const int sirano = integer(open, row, "SIRANO");
    const int stokno = integer(open, row, "STOK_STOKNO");
    const double delivered = num(open, row, "TESLIMEDILEN");
    const double firstPrice = num(open, row, "ILKFIYAT");
    const QString barkod = text(open, row, "BARKOD");
    const double oldBalance = num(open, row, "KALAN");
    const double oldPrice = num(open, row, "BIRIMFIYAT");

    // Lowering the balance: the line owes 1 and its quantity follows.
    int stokhar = integer(open, row, "STOKHAR_NO");
    // Returns 1 on success. The new balance is 1, so the quantity becomes what was delivered plus
    // 1.
    QCOMPARE(m_dealer->proxy()->BakiyeDegistir(m_dealer->copy().release(), stokno, sirano, stokhar, 1, 1, barkod), 1);
    balances(open);
    int r = rowOf(open, sirano);
    QCOMPARE(num(open, r, "KALAN"), 1.0);
    QCOMPARE(num(open, r, "MIKTAR"), delivered + 1);
    // The change gave the line a new movement number. The next step must use this one, not the
    // value kept from before.
    QVERIFY(integer(open, r, "STOKHAR_NO") != stokhar);
    checkStoredTotals();

    // Repricing by the type-2 representative: the first discount and the
    // price change, the other discounts stay, no campaign.
    // The distributor lets representatives go far below its price here (the
    // floor has a test of its own): what is checked is the change itself.
    {
        // Raises the allowed representative discount to 99 through a separate SQLite connection.
        // The upsert works whether or not the setting row already exists.
        QSqlDatabase setting = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"setting"_s);
        setting.setDatabaseName(m_server.databasePath());
        QVERIFY(setting.open());
        QVERIFY(QSqlQuery(setting).exec(u"INSERT INTO ayar (anahtar, deger) VALUES ('temsilci_azami_indirim', '99')"
                                         " ON CONFLICT (anahtar) DO UPDATE SET deger = '99'"_s));
        setting.close();
    }
    // Called after the block closes, so the QSqlDatabase object is destroyed first; Qt warns when
    // a connection is removed while still in use.
    QSqlDatabase::removeDatabase(u"setting"_s);
    stokhar = integer(open, r, "STOKHAR_NO");
    const double miktar = num(open, r, "MIKTAR");
    // Discounts two to four are saved so the repricing can be shown to leave them alone.
    const double kept[3] = {num(open, r, "INDIRIMORANI2"), num(open, r, "INDIRIMORANI3"), num(open, r, "INDIRIMORANI4")};
    const std::unique_ptr<Direct> rep2 = representative(2);
    // The representative keeps the quantity and balance as they are and sets unit price 123.45
    // with a first discount of 12.5 %.
    QCOMPARE(rep2->proxy()->BakiyeFiyatDegistir(forDealer(*rep2).release(), 0, sirano, stokhar, miktar, miktar, barkod,
                                                123.45, 12.5),
             1);
    balances(open);
    r = rowOf(open, sirano);
    QCOMPARE(num(open, r, "BIRIMFIYAT"), 123.45);
    QCOMPARE(num(open, r, "INDIRIMORANI1"), 12.5);
    QStringList rates{u"12.5"_s};
    // Expected net unit price: apply 12.5 % first, then each kept discount in turn. Only nonzero
    // rates join the discount text, so kept rates of 10, 5 and 0 give "12.5+10+5".
    double net = 123.45 * 0.875;
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(num(open, r, i == 0 ? "INDIRIMORANI2" : i == 1 ? "INDIRIMORANI3" : "INDIRIMORANI4"), kept[i]);
        net *= 1 - kept[i] / 100;
        if (kept[i] > 0)
            rates << QString::number(kept[i]);
    }
    // 123,45 less 12,5 % is 108,01875, less 10 and 5 % more 92,356...
    QCOMPARE(num(open, r, "NETBIRIMFIYAT"), std::round(net * 100) / 100);
    QCOMPARE(text(open, r, "INDIRIMYAZI"), rates.join(u'+'));
    // Repricing leaves the first price recorded when the order was placed untouched.
    QCOMPARE(num(open, r, "ILKFIYAT"), firstPrice);
    checkStoredTotals();

    // Deleting the balance: the line keeps what was delivered.
    stokhar = integer(open, r, "STOKHAR_NO");
    // Passing the line's current balance of 1 deletes it. The line falls back to its delivered
    // quantity and owes nothing.
    QCOMPARE(m_dealer->proxy()->BakiyeDuzenle(m_dealer->copy().release(), stokno, sirano, stokhar, miktar, 1, barkod), 1);
    balances(open);
    QCOMPARE(rowOf(open, sirano), -1);
    // Exactly one open balance is gone: this line's and no other.
    QCOMPARE(open.recordCount(), before - 1);
    ds::DataSet all;
    allLines(all);
    r = rowOf(all, sirano);
    QCOMPARE(num(all, r, "MIKTAR"), delivered);
    QCOMPARE(num(all, r, "KALAN"), 0.0);
    checkStoredTotals();

    // Each change is kept with what it replaced and who made it.
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"moves"_s);
    db.setDatabaseName(m_server.databasePath());
    QVERIFY(db.open());
    {
        QSqlQuery q(db);
        q.prepare(u"SELECT islem, eski_kalan, yeni_kalan, yeni_fiyat, kullanici FROM bakiye_hareket WHERE idno = ?"
                  " ORDER BY sirano"_s);
        q.addBindValue(sirano);
        QVERIFY(q.exec());
        QStringList moves;
        while (q.next())
            moves << u"%1 %2>%3 %4 %5"_s.arg(q.value(0).toString()).arg(q.value(1).toDouble()).arg(q.value(2).toDouble())
                         .arg(q.value(3).toDouble()).arg(q.value(4).toInt());
        const int dealerUser = m_dealer->bilgi().Sirano();
        const int repUser = representative(2)->bilgi().Sirano();
        // Three rows in order: the dealer's lowering with the old balance and old price, the
        // representative's repricing, and the dealer's deletion.
        QCOMPARE(moves, (QStringList{u"Bakiye değiştirildi %1>1 %2 %3"_s.arg(oldBalance).arg(oldPrice).arg(dealerUser),
                                     u"Fiyat değiştirildi 1>1 123.45 %1"_s.arg(repUser),
                                     u"Bakiye silindi 1>0 123.45 %1"_s.arg(dealerUser)}));
    }
    db.close();
    // Resetting the handle before removeDatabase leaves no live reference to the connection.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(u"moves"_s);
}

void TestOrderServer::refusals_data()
{
    // who: 0 the dealer, 1 a type-1 representative, 2 the type-2
    // representative, 3 another account, 4 a record naming another user
    // on the dealer's workstation, 5 none. change: 0 lower, 1 reprice,
    // 2 delete. stale: the movement number from before another's change.
    QTest::addColumn<int>("who");
    // quantity is the new balance for a lowering. For a deletion it is added to the open balance
    // (see bakiye in refusals), so -1 sends one less than the line owes. price and discount apply
    // only to repricing.
    QTest::addColumn<int>("change");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("discount");
    QTest::addColumn<bool>("stale");
    QTest::addColumn<QString>("errorClass");
    QTest::addColumn<QString>("message");
    // NaN rows check that a non-number is named as such rather than slipping through a range
    // check.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QString bad = u"EBadRequest"_s;
    QTest::newRow("dealer reprices") << 0 << 1 << 0.0 << 10.0 << 5.0 << false << u"EAccessDenied"_s
                                     << u"Fiyat değiştirme yetkiniz yok."_s;
    QTest::newRow("type 1 reprices") << 1 << 1 << 0.0 << 10.0 << 5.0 << false << u"EAccessDenied"_s
                                     << u"Fiyat değiştirme yetkiniz yok."_s;
    QTest::newRow("balance 0") << 0 << 0 << 0.0 << 0.0 << 0.0 << false << bad << u"sıfırdan büyük"_s;
    QTest::newRow("negative balance") << 0 << 0 << -2.0 << 0.0 << 0.0 << false << bad << u"sıfırdan büyük"_s;
    QTest::newRow("balance not a number") << 0 << 0 << nan << 0.0 << 0.0 << false << bad << u"geçerli bir sayı değil"_s;
    QTest::newRow("fractional balance") << 0 << 0 << 2.5 << 0.0 << 0.0 << false << bad << u"tam sayı"_s;
    QTest::newRow("balance above the open one") << 0 << 0 << 1000.0 << 0.0 << 0.0 << false << bad
                                                << u"açık bakiyeden"_s;
    QTest::newRow("negative price") << 2 << 1 << 0.0 << -5.0 << 0.0 << false << bad << u"Fiyat sıfırdan büyük"_s;
    QTest::newRow("price 0") << 2 << 1 << 0.0 << 0.0 << 0.0 << false << bad << u"Fiyat sıfırdan büyük"_s;
    QTest::newRow("price not a number") << 2 << 1 << 0.0 << nan << 0.0 << false << bad << u"geçerli bir sayı değil"_s;
    QTest::newRow("discount above 100") << 2 << 1 << 0.0 << 10.0 << 100.5 << false << bad << u"0 ile 100"_s;
    QTest::newRow("negative discount") << 2 << 1 << 0.0 << 10.0 << -1.0 << false << bad << u"0 ile 100"_s;
    QTest::newRow("discount not a number") << 2 << 1 << 0.0 << 10.0 << nan << false << bad
                                           << u"geçerli bir sayı değil"_s;
    // The stale rows are refused as conflicts because another change moved the line's movement
    // number on.
    QTest::newRow("lowered after a change") << 0 << 0 << 1.0 << 0.0 << 0.0 << true << u"EConflict"_s
                                            << u"siz bakarken"_s;
    QTest::newRow("repriced after a change") << 2 << 1 << 0.0 << 10.0 << 0.0 << true << u"EConflict"_s << u"siz bakarken"_s;
    // A deletion must name the balance the line actually owes; one less counts as someone having
    // changed it meanwhile.
    QTest::newRow("deleted with another balance") << 0 << 2 << -1.0 << 0.0 << 0.0 << false << u"EConflict"_s
                                                  << u"siz bakarken"_s;
    QTest::newRow("line of another account") << 3 << 0 << 1.0 << 0.0 << 0.0 << false << u"EAccessDenied"_s
                                             << u"bulunamadı"_s;
    QTest::newRow("another user on the workstation") << 4 << 2 << 0.0 << 0.0 << 0.0 << false << u"EAccessDenied"_s
                                                     << u"Oturum bilgisi bu bağlantının kullanıcısına ait değil"_s;
    QTest::newRow("no sign-in record") << 5 << 0 << 1.0 << 0.0 << 0.0 << false << u"EAccessDenied"_s
                                       << u"Oturum bilgisi gönderilmedi."_s;
}

void TestOrderServer::refusals()
{
    QFETCH(int, who);
    QFETCH(int, change);
    QFETCH(double, quantity);
    QFETCH(double, price);
    QFETCH(double, discount);
    QFETCH(bool, stale);
    ds::DataSet open;
    balances(open);
    // Any partly delivered open line qualifies. Because refused calls change nothing, each row
    // normally finds the same line, though a stale row's repricing raises its price for later
    // rows.
    const int row = partlyDeliveredRow(open);
    QVERIFY(row >= 0);
    const int sirano = integer(open, row, "SIRANO");
    const int stokno = integer(open, row, "STOK_STOKNO");
    const double miktar = num(open, row, "MIKTAR");
    const double kalan = num(open, row, "KALAN");
    int stokhar = integer(open, row, "STOKHAR_NO");
    // For stale rows, the type-2 representative first raises the price by 1, which issues a new
    // movement number while stokhar still holds the old one. The balances are reloaded so the
    // after-check compares with the state following that change.
    if (stale) {
        // Someone else reprices the line first; the caller still has the old number.
        const std::unique_ptr<Direct> rep2 = representative(2);
        QCOMPARE(rep2->proxy()->BakiyeFiyatDegistir(forDealer(*rep2).release(), 0, sirano, stokhar, miktar, miktar,
                                                    QString(), num(open, row, "BIRIMFIYAT") + 1, 0),
                 1);
        balances(open);
    }
    // The state the caller saw, after any stale change. Every refused call must leave the line
    // exactly like this.
    const ds::DataSet &seen = open;
    const int seenRow = rowOf(seen, sirano);

    // Each caller on a connection of its own, as its client would be.
    std::unique_ptr<Direct> caller;
    std::unique_ptr<TSonucBilgisi> k;
    // Case 0 uses the dealer's own record. Cases 1 and 2 use a representative on its own
    // connection. Case 3 is account 1004's own record aimed at the dealer's line. Case 4 is the
    // dealer's record carrying the representative's user number, sent on the dealer's connection.
    // Case 5 leaves k null so no record is sent.
    switch (who) {
    case 1:
    case 2:
        caller = representative(who);
        k = forDealer(*caller);
        break;
    case 3:
        caller = std::make_unique<Direct>(m_server, ServerFixture::demoAccount(1004));
        k = caller->copy();
        break;
    case 4:
        k = m_dealer->copy();
        k->setSirano(representative(2)->bilgi().Sirano());
        break;
    case 0: k = m_dealer->copy(); break;
    default: break;
    }
    // For a deletion the balance sent is the line's open balance plus quantity, so a quantity of 0
    // names the exact balance. Otherwise quantity itself is the new balance.
    const double bakiye = change == 2 ? kalan + quantity : quantity;
    const QStringList error = errorOf([&] {
        // Uses the caller's own connection when one was made, otherwise the dealer's (cases 0, 4
        // and 5).
        std::unique_ptr<TServerMethods1Client> p = (caller ? *caller : *m_dealer).proxy();
        if (change == 0)
            p->BakiyeDegistir(k.release(), stokno, sirano, stokhar, quantity, bakiye, QString());
        else if (change == 1)
            p->BakiyeFiyatDegistir(k.release(), 0, sirano, stokhar, miktar, miktar, QString(), price, discount);
        else
            p->BakiyeDuzenle(k.release(), stokno, sirano, stokhar, miktar, bakiye, QString());
    });
    // The class must match exactly. The message only has to contain the expected phrase, and the
    // full message is printed if it does not.
    QTEST(error.value(0), "errorClass");
    QFETCH(QString, message);
    QVERIFY2(error.value(1).contains(message), qPrintable(error.value(1)));

    // Nothing changed on the server.
    ds::DataSet after;
    balances(after);
    const int a = rowOf(after, sirano);
    QVERIFY(a >= 0);
    // STOKHAR_NO is compared too, so a refused call must not even issue a new movement number.
    for (const char *field : {"MIKTAR", "KALAN", "BIRIMFIYAT", "INDIRIMORANI1", "TUTAR", "STOKHAR_NO"})
        QCOMPARE(num(after, a, field), num(seen, seenRow, field));
    checkStoredTotals();
}

// The demo data's campaign prices are below what the demo dealer pays for
// the item otherwise (its list price less 40+10+5 %), so "Kampanya" is an offer.
void TestOrderServer::campaignPricesAreOffers()
{
    // The campaign list is asked for the dealer's customer type from its sign-in record and must
    // not be empty.
    ds::DataSet rows;
    QVERIFY(rows.loadPacket(m_dealer->proxy()->KampanyaliVer2(kDealer, m_dealer->bilgi().MusteriTipi())));
    QVERIFY(rows.recordCount() > 0);
    for (int r = 0; r < rows.recordCount(); ++r) {
        // 0.6 × 0.9 × 0.95 leaves 51.3 % of the list price, so an item listed at 100 costs the
        // dealer 51.30 otherwise, and its campaign price must be below that.
        const double regular = num(rows, r, "ESKIFIYAT") * 0.6 * 0.9 * 0.95;
        QVERIFY2(num(rows, r, "FIYAT") < regular,
                 qPrintable(u"%1: %2 against %3"_s.arg(integer(rows, r, "STOK_STOKNO")).arg(num(rows, r, "FIYAT")).arg(regular)));
    }
}

// The demo dealer's invoices tax each line at the line's own rate (some at
// 8 %), so an 8 % item ordered reads the same on its invoice.
void TestOrderServer::invoiceLinesAtTheirOwnRate()
{
    // Walks the dealer's statement, opens every row whose type name contains "Fatura", and checks
    // the tax of each invoice line.
    ds::DataSet statement;
    statement.copyFrom(*m_dealer->proxy()->CariEkstreVer(kDealer));
    QSet<double> rates;
    int lines = 0;
    for (int r = 0; r < statement.recordCount(); ++r) {
        if (!text(statement, r, "TURADI").contains(u"Fatura"_s))
            continue;
        ds::DataSet invoice;
        invoice.copyFrom(*m_dealer->proxy()->FaturaGetir(kDealer, integer(statement, r, "IDNO")));
        for (int l = 0; l < invoice.recordCount(); ++l, ++lines) {
            const double net = num(invoice, l, "STOKHAR_NETTLTUTAR");
            const double kdv = num(invoice, l, "KDV");
            // Rates are collected so the test can demand both 8 % and 18 % lines; with one rate
            // only, the per-line check would not show that rates differ per line.
            rates.insert(kdv);
            // In kuruş, halves up: 430,92 at 8 % is 3.447,36 kuruş, 34,47.
            QCOMPARE(num(invoice, l, "STOKHAR_TLVERGI"), std::round(net * kdv) / 100);
        }
    }
    // At least one invoice line must have been checked, otherwise the loop proves nothing.
    QVERIFY(lines > 0);
    QVERIFY2(rates.contains(8.0) && rates.contains(18.0), "the demo invoices hold items at 8 % and at 18 %");
}

void TestOrderServer::storedAmounts_data()
{
    // One data row per hand-worked VAT case from the support cases, named after the case.
    QTest::addColumn<testsupport::VatCase>("lines");
    for (const testsupport::VatCase &c : testsupport::vatCases())
        QTest::newRow(qPrintable(c.name)) << c;
}

// An order sent from a basket stores each line's amounts with the line's own
// VAT rate, and totals that add the lines: the figures worked out by hand.
void TestOrderServer::storedAmounts()
{
    QFETCH(testsupport::VatCase, lines);
    // Fills the dealer's basket with the case's lines, then sends it. The new order is row 0
    // because the list is newest first.
    QVERIFY(testsupport::fillBasket(m_server, *m_dealer, lines));
    QVERIFY(m_dealer->proxy()->SiparisKaydet(m_dealer->copy().release(), kDealer, 1, 3, QString(), 0, 3));
    ds::DataSet list;
    orders(list);
    const int order = integer(list, 0, "IDNO");
    ds::DataSet l;
    this->lines(order, l);
    QStringList stored, expected;
    // Only ticked lines go into the order, so unticked ones are left out of the expected text.
    // Both sides use the same format, so they are compared line by line as text.
    for (const testsupport::VatLine &line : std::as_const(lines.lines)) {
        if (!line.ticked)
            continue;
        expected << u"%1: %2 %3 %4 %5 %%6"_s.arg(line.stokno).arg(line.tutar, line.indirim, line.net, line.vat)
                        .arg(line.kdv);
    }
    for (int r = 0; r < l.recordCount(); ++r) {
        stored << u"%1: %2 %3 %4 %5 %%6"_s.arg(integer(l, r, "STOK_STOKNO"))
                      .arg(testsupport::moneyText(num(l, r, "TUTAR")), testsupport::moneyText(num(l, r, "INDIRIMTUTAR")),
                           testsupport::moneyText(num(l, r, "NETTUTAR")), testsupport::moneyText(num(l, r, "VERGITUTARI")))
                      .arg(num(l, r, "KDV"));
    }
    QCOMPARE(stored, expected);
    // The order list and the order's row carry the same totals.
    const QList<QVariantList> head = testsupport::sqlBeside(
        m_server, u"SELECT toplam, indirim, toplam - indirim, vergi, net FROM siparis WHERE siparisno = ?"_s, {order});
    QCOMPARE(head.size(), 1);
    QStringList totals;
    for (const QVariant &v : head.value(0))
        totals << testsupport::moneyText(v.toDouble());
    QCOMPARE(totals, lines.totals);
    // The order list's TUTAR, NETTUTAR and VERGI must match the first, third and fourth of those
    // totals.
    QCOMPARE((QStringList{testsupport::moneyText(num(list, 0, "TUTAR")),
                          testsupport::moneyText(num(list, 0, "NETTUTAR")), testsupport::moneyText(num(list, 0, "VERGI"))}),
             (QStringList{lines.totals[0], lines.totals[2], lines.totals[3]}));
}

// Builds a fresh demo database with the server binary named by DALMIRO_SERVER_BIN, removes the
// delivered, first-price and movement-number columns and empties the counter table, then runs init
// on it again. The second run must restore all three columns and the counter.
void TestOrderServer::upgradesOlderDatabase()
{
    // A database from before lines kept their deliveries: seeded, then the
    // three columns and the counter taken away again.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"old.sqlite"_s);
    const QString server = qEnvironmentVariable("DALMIRO_SERVER_BIN");
    QCOMPARE(QProcess::execute(server, {u"--database"_s, path, u"--init"_s, u"--demo"_s}), 0);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"old"_s);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        // Each statement is reported by its text if it fails, so a refused schema change is easy
        // to spot.
        for (const QString &sql : {u"ALTER TABLE siparis_satir DROP COLUMN stokhar_no"_s,
                                   u"ALTER TABLE siparis_satir DROP COLUMN ilkfiyat"_s,
                                   u"ALTER TABLE siparis_satir DROP COLUMN teslimedilen"_s, u"DELETE FROM sayac"_s})
            QVERIFY2(q.exec(sql), qPrintable(sql));
        db.close();
    }
    // Removed only after the block closes, so the connection and query are already destroyed.
    QSqlDatabase::removeDatabase(u"old"_s);
    // The second init on the existing file has to succeed with exit code 0, just as the first did.
    QCOMPARE(QProcess::execute(server, {u"--database"_s, path, u"--init"_s, u"--demo"_s}), 0);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"old"_s);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        // Each SUM of a comparison counts the lines where it holds. Every line must get delivered
        // = quantity - balance, first price = unit price and movement number = its idno.
        QVERIFY(q.exec(u"SELECT COUNT(*), SUM(teslimedilen = miktar - kalan), SUM(ilkfiyat = birimfiyat),"
                       " SUM(stokhar_no = idno), MAX(idno) FROM siparis_satir"_s));
        QVERIFY(q.next());
        const int lines = q.value(0).toInt();
        QVERIFY(lines > 0);
        for (int c = 1; c <= 3; ++c)
            QCOMPARE(q.value(c).toInt(), lines);
        // The restored stokhar counter must equal the largest line idno.
        const qint64 last = q.value(4).toLongLong();
        QVERIFY(q.exec(u"SELECT deger FROM sayac WHERE ad = 'stokhar'"_s) && q.next());
        QCOMPARE(q.value(0).toLongLong(), last);
        db.close();
    }
    QSqlDatabase::removeDatabase(u"old"_s);
}

// Runs the slots without a GUI application. The moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(TestOrderServer)
#include "test_orderserver.moc"
