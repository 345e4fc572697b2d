// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The demo dealer's order history: orders in every status, notes from both
// sides, deliveries in full and in part (so open balances exist), given by
// the dealer and by a representative; and, for benchmarks, a bulk of more.
#include "server/demo/seed.h"

#include "server/methods/orders.h"
#include "server/store/store.h"

#include <QDateTime>

#include <random>

namespace server {

using store::exec;

namespace {

// One line of a seeded order. stok is an ordinal that item() wraps into the catalogue, miktar is
// the quantity ordered and teslim is the part already delivered. The line's open balance is miktar
// minus teslim, so {21, 6, 4} leaves 2 open.
struct DemoLine
{
    int stok;
    double miktar;
    double teslim;
};

// One of the demo dealer's own orders. daysAgo and hour become the order time at minute 17 through
// dayText. byRepresentative makes the representative's first user the giver instead of the
// dealer's. teslimid, kargoid and kargoyeni are ids into the delivery and cargo lists. The three
// notes fill aciklama, bizimMesaj and saticiNotu, and an empty one gives an empty text.
struct DemoOrder
{
    int daysAgo;
    int hour;
    const char *durum;
    bool byRepresentative;
    int teslimid;
    int kargoid;
    int kargoyeni;
    const char *dealerNote;
    const char *ourNote;
    const char *repNote;
    std::vector<DemoLine> lines;
};

// Listed from oldest (75 days back) to today, and inserted in that order. Shipped orders deliver
// in full or leave some open. Prepared-in-part orders mix fully, partly and not delivered lines.
// The newest orders deliver nothing yet.
const DemoOrder DemoOrders[] = {
    {75, 9, "Sevk Edildi", false, 1, 3, 3, "Fren balataları acil, hafta sonuna kadar lütfen.",
     "Siparişinizin tamamı sevk edilmiştir. İrsaliye No: A-2417", "", {{5, 4, 4}, {8, 2, 2}, {14, 10, 10}}},
    {60, 14, "Sevk Edildi", true, 1, 1, 2, "",
     "Eksik kalan 2 adet tedarikçiden bekleniyor, gelince ayrıca gönderilecek.",
     "Müşteri ile telefonda görüşüldü; kalanlar gelince gönderilecek.", {{21, 6, 4}, {33, 2, 2}, {47, 1, 1}}},
    {45, 11, "Parçalı Hazırlandı", false, 3, 2, 1, "Servis aracı ile gönderebilirseniz seviniriz.",
     "Hazır olan kısım ayrıldı, kalanlar yolda.", "", {{52, 12, 8}, {60, 3, 0}, {66, 5, 5}, {71, 2, 0}}},
    {30, 16, "Hazırlandı", false, 2, 3, 3, "Depodan kendimiz alacağız.",
     "Siparişiniz hazırlandı, depodan teslim alabilirsiniz.", "", {{77, 2, 0}, {88, 1, 0}}},
    {20, 10, "Onaylandı", true, 1, 3, 3, "Kampanya fiyatından yazıldı.", "",
     "Kampanya bitmeden teslim edilecek.", {{11, 3, 0}, {22, 5, 0}, {99, 10, 0}}},
    {12, 15, "Görüldü", false, 1, 2, 2, "Fatura adresimiz değişti, lütfen kontrol ediniz.", "Adres güncellendi.", "",
     {{104, 1, 0}, {115, 4, 0}}},
    {6, 13, "Sevk Edildi", false, 1, 1, 1, "", "Hız & Güven Kargo ile gönderildi, takip no: 7788 1203 44.", "",
     {{120, 2, 2}, {130, 1, 1}}},
    {3, 12, "Alındı", true, 1, 3, 3, "", "", "Bayi ziyaretinde alındı.", {{142, 6, 0}, {150, 2, 0}, {165, 1, 0}}},
    {1, 10, "Alındı", false, 2, 3, 3, "Öğleden önce teslim rica ederiz.", "", "", {{171, 1, 0}, {180, 8, 0}}},
    {0, 9, "Alındı", false, 1, 3, 3, "", "", "", {{190, 2, 0}}},
};

// The other customers' orders: in every state, most taken by the
// customer's representative (byRepresentative), some by the dealer itself.
struct PortfolioOrder
{
    // The customer account the order is for. It also feeds the order's hour, its cargo company and
    // which discounts price its lines.
    int carino;
    int daysAgo;
    const char *durum;
    // When true, the customer's representative gives the order, found through musteri.saticino;
    // when false, the customer's own first user does.
    bool byRepresentative;
    // The only note a portfolio order carries; no dealer or office note is set for these orders.
    const char *repNote;
    std::vector<DemoLine> lines;
};

// Several accounts appear twice, once recent and once older, e.g. 1003 at 40 and at 8 days back.
const PortfolioOrder PortfolioOrders[] = {
    {1003, 40, "Sevk Edildi", false, "", {{31, 4, 4}, {44, 2, 2}}},
    {1003, 8, "Onaylandı", true, "Ziyarette alındı, acele değil.", {{12, 6, 0}, {58, 1, 0}}},
    {1004, 25, "Hazırlandı", false, "", {{63, 3, 0}, {81, 2, 0}}},
    {1004, 2, "Alındı", true, "Telefonla alındı.", {{19, 10, 0}}},
    {1006, 100, "Sevk Edildi", false, "", {{7, 5, 5}, {95, 2, 2}}},
    {1007, 1, "Alındı", true, "Bayi ziyaretinde alındı.", {{15, 4, 0}, {27, 2, 0}, {133, 1, 0}}},
    {1007, 15, "Görüldü", true, "", {{36, 8, 0}}},
    {1008, 5, "Onaylandı", true, "Kampanya fiyatından yazıldı.", {{22, 6, 0}, {99, 3, 0}}},
    {1008, 50, "Sevk Edildi", true, "", {{48, 2, 2}, {70, 4, 4}}},
    {1009, 10, "Parçalı Hazırlandı", true, "Kalanlar tedarikte.", {{53, 10, 6}, {61, 4, 0}, {88, 2, 2}}},
    {1010, 4, "Hazırlandı", true, "", {{105, 1, 0}, {117, 2, 0}}},
    {1010, 33, "Sevk Edildi", true, "", {{121, 6, 6}}},
    {1011, 0, "Alındı", true, "Öğleden sonra teslim istendi.", {{140, 2, 0}, {152, 6, 0}}},
    {1011, 9, "Görüldü", true, "", {{160, 1, 0}}},
    {1012, 6, "Onaylandı", true, "", {{172, 12, 0}, {181, 3, 0}}},
    {1012, 20, "Sevk Edildi", true, "", {{188, 2, 2}}},
    {1013, 3, "Hazırlandı", true, "", {{193, 4, 0}}},
    {1013, 14, "Parçalı Hazırlandı", true, "Eksikler gelince gönderilecek.", {{24, 8, 5}, {37, 2, 0}}},
};

// Customers with goods in the basket, put there by their representative.
const std::pair<int, std::vector<DemoLine>> PortfolioBaskets[] = {
    {1007, {{41, 2, 0}, {66, 1, 0}}},
    {1009, {{77, 5, 0}}},
    {1011, {{84, 1, 0}, {92, 3, 0}, {111, 2, 0}}},
    {1013, {{128, 4, 0}}},
};

// Names for ids 1 to 3 of kargo_cinsi and kargo_firma, matched to the id by array index in
// insertCargoLists.
const char *const CargoKinds[] = {"Alıcı Ödemeli", "Gönderici Ödemeli", "Anlaşmalı Kargo"};
const char *const Carriers[] = {"Hız & Güven Kargo", "Mavi Yol Lojistik", "Anadolu Ekspres Kargo"};
// Order statuses; index 5 is the one every fully delivered bulk order gets.
const char *const Statuses[] = {"Alındı", "Görüldü", "Onaylandı", "Parçalı Hazırlandı", "Hazırlandı", "Sevk Edildi"};

// The lowest user record number of an account, used as the giver of that account's orders.
int firstUserOf(QSqlDatabase db, int carino)
{
    return store::scalar(db, QStringLiteral("SELECT MIN(sirano) FROM kullanici WHERE carino = ?"), {carino}).toInt();
}

// Prices a line as the basket would have: the account's discounts on the
// list price, or the campaign price.
class LinePricer
{
public:
    // Discounts are read once here, so every line this pricer makes uses the same account's rates.
    LinePricer(QSqlDatabase db, int carino) : m_db(db), m_discounts(discountsFor(db, carino)) {}

    // Prices a line from the current stok row through priceOf and computeLine, the same two steps
    // the basket pricing uses. When stokno has no stok row, only stokno, teslimedilen and kalan
    // are filled in.
    NewOrderLine line(int stokno, double miktar, double teslim)
    {
        // The query is held by reference and not owned here; finish() below ends its result so the
        // next call can run it again.
        QSqlQuery &q = store::execPrepared(
            m_db, QStringLiteral("SELECT fiyat, kampanyali, kampfiyat, kdv, durum FROM stok WHERE stokno = ?"), {stokno});
        NewOrderLine l;
        l.stokno = stokno;
        if (q.next()) {
            // priceOf picks the campaign price or the discounted list price. p.k records which one
            // it picked, and that value is carried into l.k.
            const ItemPrice p = priceOf(q.value(0).toDouble(), q.value(1).toInt(), q.value(2).toDouble(), m_discounts);
            l.amounts = computeLine(miktar, p.fiyat, p.ind, q.value(3).toDouble());
            l.k = p.k;
            l.durum = q.value(4).toInt();
        }
        q.finish();
        l.teslimedilen = teslim;
        // The open balance: ordering 12 with 8 delivered leaves 4.
        l.kalan = miktar - teslim;
        return l;
    }

private:
    QSqlDatabase m_db;
    Discounts m_discounts;
};

// The time daysAgo days before today's date, at hour:minute, as ISO text. Because the date moves
// with the run date, the seeded history always ends near the day of seeding.
QString dayText(int daysAgo, int hour, int minute)
{
    const QDate day = QDate::currentDate().addDays(-daysAgo);
    return QDateTime(day, QTime(hour, minute)).toString(Qt::ISODate);
}

} // namespace

// Fills ids 1 to 3 of both cargo tables, inserting only ids that are not already there. Calling it
// again on a seeded database therefore adds nothing and leaves existing rows as they are.
void insertCargoLists(QSqlDatabase db)
{
    for (int i = 0; i < 3; ++i) {
        // One pass per table: the table name goes into the SQL text, and the matching name array
        // gives the row's adi.
        for (const auto &[table, names] : {std::pair{"kargo_cinsi", CargoKinds}, std::pair{"kargo_firma", Carriers}}) {
            const QString t = QLatin1StringView(table);
            if (!store::scalar(db, QStringLiteral("SELECT 1 FROM %1 WHERE id = ?").arg(t), {i + 1}).isValid())
                exec(db, QStringLiteral("INSERT INTO %1 (id, adi) VALUES (?, ?)").arg(t), {i + 1, QString::fromUtf8(names[i])});
        }
    }
}

// Runs in this order: cargo lists (orders name their ids), bulk history, the dealer's demo orders,
// the other customers' orders, and last their baskets. stockCount bounds the item numbers, and a
// bulkOrders of 0 skips the bulk loop.
void seedOrders(QSqlDatabase db, int stockCount, int bulkOrders, int bulkCustomers)
{
    insertCargoLists(db);
    const int dealer = demo::DealerAccount;
    const int dealerUser = firstUserOf(db, dealer);
    const int representative = firstUserOf(db, demo::SalesRep1Account);
    LinePricer pricer(db, dealer);
    // Maps an ordinal into 1..stockCount: with 50 items, 66 gives 1 + 65 % 50 = 16. A stockCount
    // of 0 or less maps every ordinal to item 1.
    const auto item = [stockCount](int n) { return 1 + (n - 1) % std::max(1, stockCount); };

    // Bulk history first: the demo dealer's over the year before its demo
    // orders, so those stay the newest; or, with bulk customers, theirs in
    // turn over the year up to today, the span a representative's yearly
    // report reads (they share one set of discounts).
    std::mt19937 rng(20260101);
    // With bulk customers, every bulk order is priced with the first bulk customer's discounts,
    // whichever customer it is for.
    LinePricer bulkPricer(db, bulkCustomers > 0 ? demo::BulkCustomerBase : dealer);
    // Without bulk customers, the bulk history starts 90 days back, older than the oldest demo
    // order at 75 days.
    const int newest = bulkCustomers > 0 ? 0 : 90;
    for (int n = 0; n < bulkOrders; ++n) {
        NewOrder order;
        // Bulk customers take turns: with 3 customers, orders 0, 1, 2 and 3 go to base, base+1,
        // base+2 and base again.
        order.carino = bulkCustomers > 0 ? demo::BulkCustomerBase + n % bulkCustomers : dealer;
        // Spreads the orders evenly over 365 days, oldest first. With 4 orders, n = 0 gives 3 *
        // 365 / 4 = 273 days back and n = 3 gives 0, each plus newest. The product is taken in 64
        // bits, so a large bulkOrders cannot overflow it.
        const int daysAgo = newest + int((qint64(bulkOrders) - 1 - n) * 365 / bulkOrders);
        // The hour falls from 8 to 17 and the minute from 0 to 59. Both come from the fixed-seed
        // generator, so the same counts always give the same times.
        order.tarih = dayText(daysAgo, 8 + int(rng() % 10), int(rng() % 60));
        order.teslimid = 1 + int(rng() % 3);
        order.kargoid = 1 + int(rng() % 3);
        order.kargoyeni = 1 + int(rng() % 3);
        // Every fourth order (n = 0, 4, 8, ...) is given by the representative.
        order.verenid = n % 4 == 0 ? representative : dealerUser;
        // Most of an old history is delivered; some lines stay open.
        const bool open = n % 10 == 0;
        // Every tenth order stays open; all the others are marked with Statuses[5].
        order.durum = QString::fromUtf8(open ? Statuses[n % 5] : Statuses[5]);
        // Every third order gets a note that numbers it from 1.
        order.aciklama = n % 3 == 0 ? QStringLiteral("Sipariş %1").arg(n + 1) : QString();
        std::vector<NewOrderLine> lines;
        // Twenty lines per order, each for a random ordinal below 100001, which item() wraps into
        // the catalogue.
        for (int l = 0; l < 20; ++l) {
            const double miktar = 1 + int(rng() % 12);
            // On an open order, the even lines deliver half, rounded down: miktar 7 gives teslim 3
            // and leaves 4, and miktar 1 gives 0. Every other line is delivered in full.
            const double teslim = open && l % 2 == 0 ? std::floor(miktar / 2) : miktar;
            lines.push_back(bulkPricer.line(item(1 + int(rng() % 100000)), miktar, teslim));
        }
        insertOrder(db, order, lines);
    }

    // The dealer's demo orders go in after the bulk, each line priced with the dealer's discounts.
    for (const DemoOrder &d : DemoOrders) {
        NewOrder order;
        order.carino = dealer;
        order.tarih = dayText(d.daysAgo, d.hour, 17);
        order.teslimid = d.teslimid;
        order.kargoid = d.kargoid;
        order.kargoyeni = d.kargoyeni;
        order.verenid = d.byRepresentative ? representative : dealerUser;
        order.durum = QString::fromUtf8(d.durum);
        order.aciklama = QString::fromUtf8(d.dealerNote);
        order.bizimMesaj = QString::fromUtf8(d.ourNote);
        order.saticiNotu = QString::fromUtf8(d.repNote);
        std::vector<NewOrderLine> lines;
        for (const DemoLine &l : d.lines)
            lines.push_back(pricer.line(item(l.stok), l.miktar, l.teslim));
        insertOrder(db, order, lines);
    }

    // Finds a customer's representative user: the customer's saticino, then the lowest user record
    // that carries it. Each call runs two queries.
    const auto representativeUserOf = [db](int carino) {
        const int saticino = store::scalar(db, QStringLiteral("SELECT saticino FROM musteri WHERE carino = ?"), {carino}).toInt();
        return store::scalar(db, QStringLiteral("SELECT MIN(sirano) FROM kullanici WHERE saticino = ?"), {saticino}).toInt();
    };
    for (const PortfolioOrder &d : PortfolioOrders) {
        LinePricer customerPricer(db, d.carino);
        NewOrder order;
        order.carino = d.carino;
        // The time comes from the row itself: account 1003 at 40 days back gives 11:45 (10 + 1003
        // % 6 = 11, and 5 + 40 % 50 = 45).
        order.tarih = dayText(d.daysAgo, 10 + d.carino % 6, 5 + d.daysAgo % 50);
        // Delivery and cargo kind are fixed. The cargo company is 1 to 3, taken from the account
        // number, e.g. 1003 gives 2.
        order.teslimid = 1;
        order.kargoid = 3;
        order.kargoyeni = 1 + d.carino % 3;
        order.verenid = d.byRepresentative ? representativeUserOf(d.carino) : firstUserOf(db, d.carino);
        order.durum = QString::fromUtf8(d.durum);
        order.saticiNotu = QString::fromUtf8(d.repNote);
        std::vector<NewOrderLine> lines;
        for (const DemoLine &l : d.lines)
            lines.push_back(customerPricer.line(item(l.stok), l.miktar, l.teslim));
        insertOrder(db, order, lines);
    }
    // Basket lines go straight into sepet, not through insertOrder. They are unselected (sec 0),
    // dated today at 9 o'clock plus stok % 60 minutes, and given by the customer's representative.
    for (const auto &[carino, basket] : PortfolioBaskets) {
        LinePricer customerPricer(db, carino);
        for (const DemoLine &l : basket) {
            // Priced as a basket line with nothing delivered.
            const NewOrderLine line = customerPricer.line(item(l.stok), l.miktar, 0);
            const BasketLine &a = line.amounts;
            exec(db,
                 QStringLiteral("INSERT INTO sepet (carino, stokno, miktar, kdv, birimfiyat, ind1, ind2, ind3, ind4, k,"
                                " verenid, sec, tarih) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?)"
                                // A small catalogue may give two lines one item.
                                " ON CONFLICT (carino, stokno) DO NOTHING"),
                 {carino, line.stokno, a.miktar, a.kdv, a.birimfiyat, a.ind[0], a.ind[1], a.ind[2], a.ind[3], line.k,
                  representativeUserOf(carino), dayText(0, 9, l.stok % 60)});
        }
    }
}

} // namespace server
