// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The demo dealer's order history: orders in every status, notes from both
// sides, deliveries in full and in part (so open balances exist), given by
// the dealer and by a representative; and, for benchmarks, a bulk of more.
#include "server/lib/seed.h"

#include "server/lib/orders.h"
#include "server/lib/store.h"

#include <QDateTime>

#include <random>

namespace server {

using store::exec;

namespace {

// stok is a position mapped onto a stock number by item(). The open balance is miktar minus
// teslim, so {21, 6, 4} leaves 2 open.
struct DemoLine
{
    int stok;
    double miktar;
    double teslim;
};

// byRepresentative makes the first user of SalesRep1Account the giver instead of the dealer's
// first user. The three ids are copied unchanged into the order.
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

// Listed oldest first. Every durum must be spelled exactly as in Statuses, and the lines with
// teslim below miktar give the open balances.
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

// insertCargoLists gives these names ids 1 to 3, in this order, and the orders' cargo ids fall in
// that range.
const char *const CargoKinds[] = {"Alıcı Ödemeli", "Gönderici Ödemeli", "Anlaşmalı Kargo"};
const char *const Carriers[] = {"Hız & Güven Kargo", "Mavi Yol Lojistik", "Anadolu Ekspres Kargo"};
// Index 5 is the fully shipped status that closed bulk orders take.
const char *const Statuses[] = {"Alındı", "Görüldü", "Onaylandı", "Parçalı Hazırlandı", "Hazırlandı", "Sevk Edildi"};

int firstUserOf(QSqlDatabase db, int carino)
{
    // This is the lowest-numbered user of the account. An account with no users gives NULL, which
    // toInt turns into 0.
    return store::scalar(db, QStringLiteral("SELECT MIN(sirano) FROM kullanici WHERE carino = ?"), {carino}).toInt();
}

// Prices a line as the basket would have: the account's discounts on the
// list price, or the campaign price.
class LinePricer
{
public:
    // The account's discounts are read once and applied to every line priced.
    LinePricer(QSqlDatabase db, int carino) : m_db(db), m_discounts(discountsFor(db, carino)) {}

    NewOrderLine line(int stokno, double miktar, double teslim)
    {
        QSqlQuery &q = store::execPrepared(
            m_db, QStringLiteral("SELECT fiyat, kampanyali, kampfiyat, kdv, durum FROM stok WHERE stokno = ?"), {stokno});
        NewOrderLine l;
        l.stokno = stokno;
        // For an unknown stock number, only stokno, teslimedilen and kalan are set; the prices, k
        // and durum keep their defaults.
        if (q.next()) {
            const ItemPrice p = priceOf(q.value(0).toDouble(), q.value(1).toInt(), q.value(2).toDouble(), m_discounts);
            l.amounts = computeLine(miktar, p.fiyat, p.ind, q.value(3).toDouble());
            l.k = p.k;
            l.durum = q.value(4).toInt();
        }
        // Ends the read on the cached statement so that it is not left active while insertOrder
        // writes on the same connection.
        q.finish();
        l.teslimedilen = teslim;
        // Ordering 12 and delivering 8 leaves kalan at 4.
        l.kalan = miktar - teslim;
        return l;
    }

private:
    QSqlDatabase m_db;
    Discounts m_discounts;
};

QString dayText(int daysAgo, int hour, int minute)
{
    // Dates are counted back from the day of seeding, so the demo history always looks recent.
    const QDate day = QDate::currentDate().addDays(-daysAgo);
    return QDateTime(day, QTime(hour, minute)).toString(Qt::ISODate);
}

} // namespace

void insertCargoLists(QSqlDatabase db)
{
    for (int i = 0; i < 3; ++i) {
        for (const auto &[table, names] : {std::pair{"kargo_cinsi", CargoKinds}, std::pair{"kargo_firma", Carriers}}) {
            const QString t = QLatin1StringView(table);
            // Each id is checked before it is inserted, so seeding again adds no duplicates. The
            // table name is spliced into the text because a name cannot be bound.
            if (!store::scalar(db, QStringLiteral("SELECT 1 FROM %1 WHERE id = ?").arg(t), {i + 1}).isValid())
                exec(db, QStringLiteral("INSERT INTO %1 (id, adi) VALUES (?, ?)").arg(t), {i + 1, QString::fromUtf8(names[i])});
        }
    }
}

void seedOrders(QSqlDatabase db, int stockCount, int bulkOrders)
{
    insertCargoLists(db);
    const int dealer = demo::DealerAccount;
    const int dealerUser = firstUserOf(db, dealer);
    const int representative = firstUserOf(db, demo::SalesRep1Account);
    LinePricer pricer(db, dealer);
    // Folds any positive n onto 1..stockCount: with 100 items, n = 120 gives 1 + 119 % 100 = 20.
    // max(1, …) avoids a modulo by zero when there is no stock.
    const auto item = [stockCount](int n) { return 1 + (n - 1) % std::max(1, stockCount); };

    // Bulk history first, so the demo orders stay the newest.
    std::mt19937 rng(20260101);
    for (int n = 0; n < bulkOrders; ++n) {
        NewOrder order;
        order.carino = dealer;
        // Eight orders share each day, and earlier n are older. With 80 orders, n = 0 is 100 days
        // ago and n = 79 is 90 days ago, always older than the oldest demo order at 75 days.
        const int daysAgo = 90 + (bulkOrders - n) / 8;
        order.tarih = dayText(daysAgo, 8 + int(rng() % 10), int(rng() % 60));
        order.teslimid = 1 + int(rng() % 3);
        order.kargoid = 1 + int(rng() % 3);
        order.kargoyeni = 1 + int(rng() % 3);
        // Every fourth bulk order is given by the representative.
        order.verenid = n % 4 == 0 ? representative : dealerUser;
        // Most of an old history is delivered; some lines stay open.
        const bool open = n % 10 == 0;
        order.durum = QString::fromUtf8(open ? Statuses[n % 5] : Statuses[5]);
        order.aciklama = n % 3 == 0 ? QStringLiteral("Sipariş %1").arg(n + 1) : QString();
        std::vector<NewOrderLine> lines;
        for (int l = 0; l < 20; ++l) {
            const double miktar = 1 + int(rng() % 12);
            // Even lines of an open order are half delivered, rounded down: 7 ordered gives 3
            // delivered and 4 open. Odd lines are delivered in full.
            const double teslim = open && l % 2 == 0 ? std::floor(miktar / 2) : miktar;
            // Draws a position up to 100000, which item() folds into the stock range.
            lines.push_back(pricer.line(item(1 + int(rng() % 100000)), miktar, teslim));
        }
        insertOrder(db, order, lines);
    }

    for (const DemoOrder &d : DemoOrders) {
        NewOrder order;
        order.carino = dealer;
        // The minute is fixed at 17; only the day and hour come from the table.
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
}

} // namespace server
