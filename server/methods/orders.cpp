// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/methods/orders.h"

#include "common/money.h"
#include "platform/dataset/dataset.h"
#include "remote/baglantiu.h"
#include "server/methods/methods.h"
#include "server/methods/pricing.h"
#include "server/rpc/access.h"
#include "server/rpc/call.h"
#include "server/rpc/dispatcher.h"
#include "server/store/sqlrows.h"
#include "server/store/store.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QSqlRecord>

#include <cmath>
#include <cstring>

namespace server {

using store::exec;

namespace {

const QString kBadRequest = QStringLiteral("EBadRequest");
const QString kConflict = QStringLiteral("EConflict");

QString amountText(double v)
{
    QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    turkish.setNumberOptions(QLocale::OmitGroupSeparator);
    return turkish.toString(v, 'f', QLocale::FloatingPointShortest);
}

// The highest unit price a repricing may set.
constexpr double MaxUnitPrice = 1e9;

QString moneyText(double v)
{
    return QLocale(QLocale::Turkish, QLocale::Turkey).toString(v, 'f', 2);
}

bool sameAmount(double a, double b)
{
    return std::abs(a - b) < 1e-9;
}

// ---------------------------------------------------------------- lines

// Which order lines of one account a request is about.
struct LineFilter
{
    int carino = 0;
    qint64 siparisno = 0; // 0: every order
    int stokno = 0;       // 0: every item
    bool openOnly = false;
};

const QString kLineTables = QStringLiteral(" FROM siparis_satir l JOIN siparis s ON s.siparisno = l.siparisno");

// The WHERE of a line query: the page of open balances and the count in
// the tab caption both come from here, so they cannot disagree.
QString lineWhere(const LineFilter &f, QVariantList &binds)
{
    QString sql = QStringLiteral(" WHERE s.carino = ?");
    binds << f.carino;
    if (f.siparisno) {
        sql += QStringLiteral(" AND l.siparisno = ?");
        binds << f.siparisno;
    }
    if (f.stokno) {
        sql += QStringLiteral(" AND l.stokno = ?");
        binds << f.stokno;
    }
    if (f.openOnly)
        sql += QStringLiteral(" AND l.kalan > 0");
    return sql;
}

// The line columns the handlers write, by name; their order and types are
// the declared result columns of the methods (src/remote/resultcolumns.cpp).
#define ORDER_LINE_COLUMNS(X) \
    X(VERILISTARIHI) X(BARKOD) X(FINISHKOD) X(OEMNO) X(STOKADI) X(MIKTAR) X(BIRIMFIYAT) X(TUTAR) X(INDIRIMYAZI) \
    X(NETBIRIMFIYAT) X(KDV) X(VERGITUTARI) X(NETTUTAR) X(VEREN) X(TESLIMEDILEN) X(KALAN) X(DURUM) X(SIPARISNO) \
    X(TARIH) X(INDIRIMORANI1) X(INDIRIMORANI2) X(INDIRIMORANI3) X(INDIRIMORANI4) X(KUR) X(SAAT) X(ACIKLAMA) \
    X(OEM1) X(OEM2) X(OEM3) X(OEM4) X(DIGERADI) X(DPKOD) X(MARKA) X(MODEL) X(ANAGRUP) X(OZELKOD) X(PKOD) \
    X(SIRANO) X(CARINO) X(AKTAR) X(STOKNO) X(ILKFIYAT) X(INDIRIMTUTAR) X(KURTL) X(VERENIDNO) X(TESLIMID) \
    X(KARGOID) X(IDNO) X(VERENSIRANO) X(CARIKOD) X(CARIADI) X(STOK_STOKNO) X(URETICIKODU) X(TESLIM) X(KARGO) \
    X(STOKHAR_NO) X(ELDEKI) X(ALINANSIPARIS) X(VERILENSIPARIS)

enum LineColumn {
#define X(name) L_##name,
    ORDER_LINE_COLUMNS(X)
#undef X
    LineColumnCount
};

// Where each line column is in a result set built from a method's declared
// columns; a column the declaration lacks is a fault of this server.
class LineIndex
{
public:
    explicit LineIndex(const ds::DataSet &rows)
    {
        static const char *const names[] = {
#define X(name) #name,
            ORDER_LINE_COLUMNS(X)
#undef X
        };
        for (int c = 0; c < LineColumnCount; ++c) {
            m_at[c] = rows.fieldIndex(QLatin1StringView(names[c]));
            if (m_at[c] < 0)
                throw ServerError(QStringLiteral("Sipariş satırlarında %1 sütunu tanımlı değil.")
                                      .arg(QLatin1StringView(names[c])),
                                  QStringLiteral("EServerError"));
        }
    }
    int operator[](int column) const { return m_at[column]; }

private:
    int m_at[LineColumnCount];
};

// What a line takes from its order, read once per order.
struct OrderFacts
{
    qint64 verilis = 0; // ms since the epoch
    qint64 gun = 0;     // the same day at midnight
    QString saat;
    int teslimid = 0;
    int kargoid = 0;
    int verenid = 0;
    int aktar = 0;
    QString teslim;
    QString kargo;
    QString veren;
};

// What a line takes from its stock item, read once per item.
struct StockFacts
{
    static constexpr int TextCount = 16;
    QString texts[TextCount];
    int durum = 0;
    double eldeki = 0;
    double alinan = 0;
    double verilen = 0;
};

// Where the stock item's texts go, in select order.
constexpr LineColumn kStockTextColumns[StockFacts::TextCount] = {
    L_BARKOD, L_FINISHKOD, L_OEMNO, L_STOKADI, L_OEM1, L_OEM2, L_OEM3, L_OEM4,
    L_DIGERADI, L_DPKOD, L_MARKA, L_MODEL, L_OZELKOD, L_PKOD, L_ANAGRUP, L_URETICIKODU};

QHash<qint64, OrderFacts> orderFacts(QSqlDatabase db, const LineFilter &f)
{
    QString sql = QStringLiteral("SELECT s.siparisno, s.tarih, s.teslimid, s.kargoid, s.verenid, s.durum,"
                                 " COALESCE(t.adi, ''), COALESCE(kc.adi, ''), COALESCE(u.adi, '') FROM siparis s"
                                 " LEFT JOIN teslim t ON t.id = s.teslimid LEFT JOIN kargo_cinsi kc ON kc.id = s.kargoid"
                                 " LEFT JOIN kullanici u ON u.sirano = s.verenid WHERE s.carino = ?");
    QVariantList binds{f.carino};
    if (f.siparisno) {
        sql += QStringLiteral(" AND s.siparisno = ?");
        binds << f.siparisno;
    }
    QSqlQuery q = exec(db, sql, binds);
    QHash<qint64, OrderFacts> facts;
    while (q.next()) {
        OrderFacts o;
        const QDateTime when = QDateTime::fromString(q.value(1).toString(), Qt::ISODate);
        o.verilis = when.toMSecsSinceEpoch();
        o.gun = when.date().startOfDay().toMSecsSinceEpoch();
        o.saat = when.time().toString(QStringLiteral("HH:mm"));
        o.teslimid = q.value(2).toInt();
        o.kargoid = q.value(3).toInt();
        o.verenid = q.value(4).toInt();
        // Once the distributor has looked at an order it is in its own books.
        o.aktar = q.value(5).toString() == QStringLiteral("Alındı") ? 0 : 1;
        o.teslim = q.value(6).toString();
        o.kargo = q.value(7).toString();
        o.veren = q.value(8).toString();
        facts.insert(q.value(0).toLongLong(), o);
    }
    return facts;
}

QHash<int, StockFacts> stockFacts(QSqlDatabase db, const LineFilter &f)
{
    QVariantList binds;
    const QString where = lineWhere(f, binds);
    QSqlQuery q = exec(db,
                       QStringLiteral("SELECT st.stokno, st.barkod, st.finishkod, st.oemno, st.adi, st.oem1, st.oem2,"
                                      " st.oem3, st.oem4, st.digeradi, st.dpkod, st.marka, st.model, st.ozelkod, st.pkod,"
                                      " st.anagrup, st.ureticikodu, st.durum, st.kalan, st.alinansiparis,"
                                      " st.verilensiparis FROM stok st WHERE st.stokno IN (SELECT l.stokno")
                           + kLineTables + where + u')',
                       binds);
    QHash<int, StockFacts> facts;
    while (q.next()) {
        StockFacts s;
        for (int i = 0; i < StockFacts::TextCount; ++i)
            s.texts[i] = q.value(1 + i).toString();
        s.durum = q.value(17).toInt();
        s.eldeki = q.value(18).toDouble();
        s.alinan = q.value(19).toDouble();
        s.verilen = q.value(20).toDouble();
        facts.insert(q.value(0).toInt(), s);
    }
    return facts;
}

// The line rows of the three line lists (order detail, order movements,
// open balances): one column set, so a window can hide what it does not show.
// The facts of orders and items repeat over many lines, so each is read once
// in a query of its own: the driver converts every selected column of every
// row, and a line query that joined them cost ten times as much.
void fillLineRows(QSqlDatabase db, const rpc::MethodDef &method, const LineFilter &filter, ds::DataSet &rows)
{
    addColumns(rows, method);
    const LineIndex ix(rows);
    const QHash<qint64, OrderFacts> orders = orderFacts(db, filter);
    const QHash<int, StockFacts> stock = stockFacts(db, filter);
    QString carikod;
    QString cariadi;
    {
        QSqlQuery account = exec(db, QStringLiteral("SELECT carikod, cariadi FROM musteri WHERE carino = ?"),
                                 {filter.carino});
        if (account.next()) {
            carikod = account.value(0).toString();
            cariadi = account.value(1).toString();
        }
    }
    QVariantList binds;
    const QString where = lineWhere(filter, binds);
    // Typed reads straight from the driver: a movements list runs to
    // hundreds of thousands of lines, and a QVariant per value cost more
    // than the query.
    SqlRows q(db,
              QStringLiteral("SELECT l.idno, l.siparisno, l.stokno, l.miktar, l.birimfiyat, l.ind1, l.ind2,"
                             " l.ind3, l.ind4, l.kdv, l.k, l.tutar, l.indirimtutar, l.netbirimfiyat,"
                             " l.vergitutari, l.nettutar, l.kalan, l.teslimedilen, l.ilkfiyat, l.stokhar_no")
                  + kLineTables + where + QStringLiteral(" ORDER BY s.siparisno DESC, l.idno"),
              binds);
    const OrderFacts noOrder;
    const StockFacts noItem;
    const QString kur = QStringLiteral("TL");
    const QString kampanya = QStringLiteral("Kampanya");
    // Texts are written once, by the first row of their order, item or
    // discount, and shared by the rows after it.
    QHash<qint64, int> orderRow;
    QHash<int, int> itemRow;
    QHash<QString, int> discountRow;
    // An account's lines carry few sets of discount rates, mostly the same
    // as the line before: the rates are compared, and their text is made
    // once per set (the text's hash above takes over past a few dozen sets).
    struct Rates
    {
        double ind[4];
        bool campaign;
        int row;
    };
    std::vector<Rates> rates;
    size_t lastRates = 0;
    while (q.next()) {
        const qint64 siparisno = q.integer(1);
        const int stokno = int(q.integer(2));
        const auto order = orders.constFind(siparisno);
        const auto item = stock.constFind(stokno);
        const OrderFacts &o = order != orders.cend() ? *order : noOrder;
        const StockFacts &s = item != stock.cend() ? *item : noItem;
        const int r = rows.appendRow();
        double ind[4];
        for (int i = 0; i < 4; ++i)
            ind[i] = q.real(5 + i);
        const bool campaign = int(q.integer(10)) > 0;
        const auto sameRates = [&](const Rates &seen) {
            return seen.campaign == campaign && std::memcmp(seen.ind, ind, sizeof ind) == 0;
        };
        int ratesRow = -1;
        if (lastRates < rates.size() && sameRates(rates[lastRates])) {
            ratesRow = rates[lastRates].row;
        } else {
            for (size_t i = 0; i < rates.size(); ++i) {
                if (sameRates(rates[i])) {
                    lastRates = i;
                    ratesRow = rates[i].row;
                    break;
                }
            }
        }

        if (r == 0) {
            rows.setText(r, ix[L_KUR], kur);
            rows.setText(r, ix[L_CARIKOD], carikod);
            rows.setText(r, ix[L_CARIADI], cariadi);
        } else {
            for (const LineColumn c : {L_KUR, L_CARIKOD, L_CARIADI})
                rows.shareText(r, ix[c], 0);
        }
        const auto firstOfItem = itemRow.constFind(stokno);
        if (firstOfItem == itemRow.cend()) {
            itemRow.insert(stokno, r);
            for (int i = 0; i < StockFacts::TextCount; ++i)
                rows.setText(r, ix[kStockTextColumns[i]], s.texts[i]);
            rows.setText(r, ix[L_ACIKLAMA], s.texts[3]);
        } else {
            for (const LineColumn c : kStockTextColumns)
                rows.shareText(r, ix[c], *firstOfItem);
            rows.shareText(r, ix[L_ACIKLAMA], *firstOfItem);
        }
        const auto firstOfOrder = orderRow.constFind(siparisno);
        if (firstOfOrder == orderRow.cend()) {
            orderRow.insert(siparisno, r);
            rows.setText(r, ix[L_VEREN], o.veren);
            rows.setText(r, ix[L_SAAT], o.saat);
            rows.setText(r, ix[L_TESLIM], o.teslim);
            rows.setText(r, ix[L_KARGO], o.kargo);
        } else {
            for (const LineColumn c : {L_VEREN, L_SAAT, L_TESLIM, L_KARGO})
                rows.shareText(r, ix[c], *firstOfOrder);
        }
        if (ratesRow >= 0) {
            rows.shareText(r, ix[L_INDIRIMYAZI], ratesRow);
        } else {
            const QString discount = campaign ? kampanya : discountText(ind);
            int textRow = r;
            const auto firstOfDiscount = discountRow.constFind(discount);
            if (firstOfDiscount == discountRow.cend()) {
                discountRow.insert(discount, r);
                rows.setText(r, ix[L_INDIRIMYAZI], discount);
            } else {
                textRow = *firstOfDiscount;
                rows.shareText(r, ix[L_INDIRIMYAZI], textRow);
            }
            if (rates.size() < 48) {
                rates.push_back(Rates{{ind[0], ind[1], ind[2], ind[3]}, campaign, textRow});
                lastRates = rates.size() - 1;
            }
        }

        rows.setDateTime(r, ix[L_VERILISTARIHI], o.verilis);
        rows.setDateTime(r, ix[L_TARIH], o.gun);
        rows.setFloat(r, ix[L_MIKTAR], q.real(3));
        rows.setFloat(r, ix[L_BIRIMFIYAT], q.real(4));
        for (int i = 0; i < 4; ++i)
            rows.setFloat(r, ix[L_INDIRIMORANI1 + i], ind[i]);
        rows.setFloat(r, ix[L_KDV], q.real(9));
        rows.setFloat(r, ix[L_TUTAR], q.real(11));
        rows.setFloat(r, ix[L_INDIRIMTUTAR], q.real(12));
        rows.setFloat(r, ix[L_NETBIRIMFIYAT], q.real(13));
        rows.setFloat(r, ix[L_VERGITUTARI], q.real(14));
        rows.setFloat(r, ix[L_NETTUTAR], q.real(15));
        rows.setFloat(r, ix[L_KALAN], q.real(16));
        rows.setFloat(r, ix[L_TESLIMEDILEN], q.real(17));
        rows.setFloat(r, ix[L_ILKFIYAT], q.real(18));
        rows.setInteger(r, ix[L_STOKHAR_NO], int(q.integer(19)));
        rows.setInteger(r, ix[L_DURUM], s.durum);
        rows.setInteger(r, ix[L_SIPARISNO], int(siparisno));
        rows.setInteger(r, ix[L_IDNO], int(siparisno));
        rows.setFloat(r, ix[L_KURTL], 1.0);
        rows.setInteger(r, ix[L_SIRANO], int(q.integer(0)));
        rows.setInteger(r, ix[L_CARINO], filter.carino);
        rows.setInteger(r, ix[L_AKTAR], o.aktar);
        rows.setInteger(r, ix[L_STOKNO], stokno);
        rows.setInteger(r, ix[L_STOK_STOKNO], stokno);
        rows.setInteger(r, ix[L_VERENIDNO], o.verenid);
        rows.setInteger(r, ix[L_VERENSIRANO], o.verenid);
        rows.setInteger(r, ix[L_TESLIMID], o.teslimid);
        rows.setInteger(r, ix[L_KARGOID], o.kargoid);
        rows.setFloat(r, ix[L_ELDEKI], s.eldeki);
        rows.setFloat(r, ix[L_ALINANSIPARIS], s.alinan);
        rows.setFloat(r, ix[L_VERILENSIPARIS], s.verilen);
    }
    rows.open();
}

void requireOrder(QSqlDatabase db, int carino, qint64 siparisno)
{
    if (!store::scalar(db, QStringLiteral("SELECT siparisno FROM siparis WHERE siparisno = ? AND carino = ?"),
                       {siparisno, carino})
             .isValid())
        throw ServerError(QStringLiteral("%1 numaralı sipariş bulunamadı.").arg(siparisno), kBadRequest);
}

// ---------------------------------------------------------------- totals and movements

struct OrderTotals
{
    double toplam = 0;
    double indirim = 0;
    double vergi = 0;
    void add(double tutar, double indirimtutar, double vergitutari)
    {
        toplam = RoundMoney(toplam + tutar);
        indirim = RoundMoney(indirim + indirimtutar);
        vergi = RoundMoney(vergi + vergitutari);
    }
    double net() const { return RoundMoney(toplam - indirim + vergi); }
};

// The order's stored totals, again from its lines.
void storeOrderTotals(QSqlDatabase db, qint64 siparisno)
{
    QSqlQuery q = exec(db,
                       QStringLiteral("SELECT tutar, indirimtutar, vergitutari FROM siparis_satir WHERE siparisno = ?"
                                      " ORDER BY idno"),
                       {siparisno});
    OrderTotals t;
    while (q.next())
        t.add(q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble());
    exec(db, QStringLiteral("UPDATE siparis SET toplam = ?, indirim = ?, vergi = ?, net = ? WHERE siparisno = ?"),
         {t.toplam, t.indirim, t.vergi, t.net(), siparisno});
}

bool onPostgres(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1StringView("QPSQL");
}

} // namespace

// Movement numbers come from one counter, so every line and every change to
// it has a number of its own; a change names the number it saw. On
// PostgreSQL the counter is a sequence: a counter row stays locked by the
// transaction that updated it until its commit, so every order of every
// account (and of every server instance) would wait for the one before.
// There the numbers of one call need not follow each other; on SQLite, whose
// writers take turns anyway, they do.
std::vector<qint64> reserveMovementNumbers(QSqlDatabase db, int count)
{
    std::vector<qint64> numbers;
    numbers.reserve(size_t(count));
    if (onPostgres(db)) {
        QSqlQuery q = exec(db, QStringLiteral("SELECT nextval('stokhar_sira') FROM generate_series(1, ?)"), {count});
        while (q.next())
            numbers.push_back(q.value(0).toLongLong());
    } else {
        QSqlQuery q = exec(db, QStringLiteral("UPDATE sayac SET deger = deger + ? WHERE ad = 'stokhar' RETURNING deger"),
                           {count});
        if (q.next()) {
            for (qint64 n = q.value(0).toLongLong() - count + 1; int(numbers.size()) < count; ++n)
                numbers.push_back(n);
        }
    }
    if (int(numbers.size()) != count)
        throw ServerError(QStringLiteral("Stok hareket numarası alınamadı."), QStringLiteral("EDatabaseError"));
    return numbers;
}

namespace {

// An open balance line of the account, as the change about to be made finds it.
struct BalanceLine
{
    int carino = 0;
    qint64 idno = 0;
    qint64 siparisno = 0;
    qint64 stokhar = 0;
    int k = 0;
    double miktar = 0;
    double kalan = 0;
    double teslimedilen = 0;
    double birimfiyat = 0;
    double ind[4] = {0, 0, 0, 0};
    double kdv = 0;
};

const QString kChangedMeanwhile = QStringLiteral(
    "Bu bakiye satırı siz bakarken değiştirilmiş. Lütfen güncel bakiyeyi kontrol edip yeniden deneyiniz.");

BalanceLine openBalanceLine(QSqlDatabase db, int carino, int sirano, int stokhar, int stokno)
{
    QSqlQuery q = exec(db,
                       QStringLiteral("SELECT l.idno, l.siparisno, l.stokhar_no, l.stokno, l.k, l.miktar, l.kalan,"
                                      " l.teslimedilen, l.birimfiyat, l.ind1, l.ind2, l.ind3, l.ind4, l.kdv")
                           + kLineTables + QStringLiteral(" WHERE l.idno = ? AND s.carino = ?"),
                       {sirano, carino});
    if (!q.next() || (stokno != 0 && q.value(3).toInt() != stokno))
        throw ServerError(QStringLiteral("%1 numaralı bakiye satırı bu cari hesapta bulunamadı.").arg(sirano), kBadRequest);
    BalanceLine l;
    l.carino = carino;
    l.idno = q.value(0).toLongLong();
    l.siparisno = q.value(1).toLongLong();
    l.stokhar = q.value(2).toLongLong();
    l.k = q.value(4).toInt();
    l.miktar = q.value(5).toDouble();
    l.kalan = q.value(6).toDouble();
    l.teslimedilen = q.value(7).toDouble();
    l.birimfiyat = q.value(8).toDouble();
    for (int i = 0; i < 4; ++i)
        l.ind[i] = q.value(9 + i).toDouble();
    l.kdv = q.value(13).toDouble();
    if (l.stokhar != stokhar)
        throw ServerError(kChangedMeanwhile, kConflict);
    if (l.kalan <= 0)
        throw ServerError(QStringLiteral("Bu satırın açık bakiyesi kalmamış."), kConflict);
    return l;
}

// Writes a balance line's new state under a new movement number, keeps the
// movement with the values it replaced and brings the order's totals in line.
// The line's quantity is what was delivered plus what is still owed.
void storeBalanceChange(QSqlDatabase db, const BalanceLine &before, double kalan, double fiyat, const double ind[4],
                        int k, const QString &islem, int kullanici)
{
    const BasketLine a = computeLine(before.teslimedilen + kalan, fiyat, ind, before.kdv);
    const qint64 movement = reserveMovementNumbers(db, 1).front();
    QSqlQuery q = exec(db,
                       QStringLiteral("UPDATE siparis_satir SET miktar = ?, kalan = ?, birimfiyat = ?, ind1 = ?,"
                                      " ind2 = ?, ind3 = ?, ind4 = ?, k = ?, tutar = ?, indirimtutar = ?,"
                                      " netbirimfiyat = ?, vergitutari = ?, nettutar = ?, stokhar_no = ?"
                                      " WHERE idno = ? AND stokhar_no = ?"
                                      " AND siparisno IN (SELECT siparisno FROM siparis WHERE carino = ?)"),
                       {a.miktar, kalan, a.birimfiyat, a.ind[0], a.ind[1], a.ind[2], a.ind[3], k, a.tutar,
                        a.indirimtutar, a.netbirimfiyat, a.vergitutari, a.nettutar, movement, before.idno,
                        before.stokhar, before.carino});
    if (q.numRowsAffected() != 1)
        throw ServerError(kChangedMeanwhile, kConflict);
    exec(db,
         QStringLiteral("INSERT INTO bakiye_hareket (stokhar_no, idno, islem, eski_kalan, yeni_kalan, eski_fiyat,"
                        " yeni_fiyat, eski_ind, yeni_ind, kullanici, zaman) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
         {movement, before.idno, islem, before.kalan, kalan, before.birimfiyat, fiyat, before.ind[0], ind[0], kullanici,
          QDateTime::currentDateTime().toString(Qt::ISODate)});
    storeOrderTotals(db, before.siparisno);
}

// The net price the server gives the line's account for the line's item
// today, less the representatives' largest discount: a repricing may not go
// below it (nor to 0).
double lowestNetPrice(QSqlDatabase db, const BalanceLine &line)
{
    QSqlQuery q = exec(db,
                       QStringLiteral("SELECT s.fiyat, s.kampanyali, s.kampfiyat FROM siparis_satir l"
                                      " JOIN stok s ON s.stokno = l.stokno WHERE l.idno = ?"),
                       {line.idno});
    if (!q.next())
        throw ServerError(QStringLiteral("%1 numaralı bakiye satırının stoğu bulunamadı.").arg(line.idno), kBadRequest);
    const ItemPrice p = priceOf(q.value(0).toDouble(), q.value(1).toInt(), q.value(2).toDouble(), discountsFor(db, line.carino));
    return RoundMoney(p.net * (1.0 - maxRepresentativeDiscount(db) / 100.0));
}

void requireNumber(double v, const QString &what)
{
    if (!std::isfinite(v))
        throw ServerError(QStringLiteral("%1 geçerli bir sayı değil.").arg(what), kBadRequest);
}

// ---------------------------------------------------------------- handlers

void OncekiSiparisler(Call &c)
{
    const int carino = c.intArg(0);
    QSqlQuery q = exec(c.db(),
                       QStringLiteral("SELECT s.siparisno, s.tarih, s.verenid, COALESCE(kc.adi, ''), COALESCE(t.adi, ''),"
                                      " COALESCE(u.adi, ''), m.carikod, m.cariadi, s.vergi, s.toplam, s.indirim, s.durum,"
                                      " COALESCE(kf.adi, ''), s.aciklama, s.bizim_mesaj FROM siparis s"
                                      " JOIN musteri m ON m.carino = s.carino LEFT JOIN teslim t ON t.id = s.teslimid"
                                      " LEFT JOIN kargo_cinsi kc ON kc.id = s.kargoid"
                                      " LEFT JOIN kargo_firma kf ON kf.id = s.kargoyeni"
                                      " LEFT JOIN kullanici u ON u.sirano = s.verenid"
                                      " WHERE s.carino = ? ORDER BY s.siparisno DESC"),
                       {carino});
    ds::DataSet rows;
    addColumns(rows, c.method());
    const auto at = [&rows](const char *name) { return rows.fieldIndex(QLatin1StringView(name)); };
    const int carinoAt = at("CARINO"), idno = at("IDNO"), tarih = at("TARIH"), kurAt = at("KUR"), kurtl = at("KURTL"),
              verenid = at("VERENIDNO"), vergi = at("VERGI"), net = at("NETTUTAR"), tutar = at("TUTAR");
    // The texts of the query's columns 3 to 7 and 11 to 14, in its order.
    const int texts[] = {at("KARGO"), at("TESLIM"), at("VEREN"), at("CARIKOD"), at("CARIADI"),
                         at("DURUM"), at("KARGOADI"), at("VERENINNOTU"), at("ALANNOTU")};
    const int textColumn[] = {3, 4, 5, 6, 7, 11, 12, 13, 14};
    const QString kur = QStringLiteral("TL");
    while (q.next()) {
        const int r = rows.appendRow();
        const double toplam = q.value(9).toDouble();
        rows.setInteger(r, carinoAt, carino);
        rows.setInteger(r, idno, q.value(0).toInt());
        rows.setDateTime(r, tarih, QDateTime::fromString(q.value(1).toString(), Qt::ISODate).toMSecsSinceEpoch());
        rows.setText(r, kurAt, kur);
        rows.setFloat(r, kurtl, 1.0);
        rows.setInteger(r, verenid, q.value(2).toInt());
        for (int i = 0; i < 9; ++i)
            rows.setText(r, texts[i], q.value(textColumn[i]).toString());
        rows.setFloat(r, vergi, q.value(8).toDouble());
        rows.setFloat(r, net, RoundMoney(toplam - q.value(10).toDouble()));
        rows.setFloat(r, tutar, toplam);
    }
    rows.open();
    c.setResultRows(rows);
}

void SiparisAyrintisi2(Call &c)
{
    LineFilter f;
    f.carino = c.intArg(0);
    f.siparisno = c.intArg(1);
    requireOrder(c.db(), f.carino, f.siparisno);
    ds::DataSet rows;
    fillLineRows(c.db(), c.method(), f, rows);
    c.setResultRows(rows);
}

void SiparisAytintisiDip(Call &c)
{
    const int carino = c.intArg(0);
    const int siparisno = c.intArg(1);
    // The order windows ask with account 0: the order number alone names it.
    QString sql = QStringLiteral("SELECT s.aciklama, s.durum, COALESCE(u.adi, ''), COALESCE(kf.adi, ''), s.bizim_mesaj,"
                                 " COALESCE(t.adi, ''), COALESCE(kc.adi, ''), s.satici_notu FROM siparis s"
                                 " LEFT JOIN teslim t ON t.id = s.teslimid LEFT JOIN kargo_cinsi kc ON kc.id = s.kargoid"
                                 " LEFT JOIN kargo_firma kf ON kf.id = s.kargoyeni"
                                 " LEFT JOIN kullanici u ON u.sirano = s.verenid WHERE s.siparisno = ?");
    QVariantList binds{siparisno};
    if (carino != 0) {
        sql += QStringLiteral(" AND s.carino = ?");
        binds << carino;
    }
    QSqlQuery q = exec(c.db(), sql, binds);
    if (!q.next())
        throw ServerError(QStringLiteral("%1 numaralı sipariş bulunamadı.").arg(siparisno), kBadRequest);
    TSiparisDipAyrinti footer;
    footer.setSizinMesaj(q.value(0).toString());
    footer.setDurumu(q.value(1).toString());
    footer.setVeren(q.value(2).toString());
    footer.setKargo(q.value(3).toString());
    footer.setBizimMesaj(q.value(4).toString());
    footer.setTeslimCinsi(q.value(5).toString());
    footer.setKargoCinsi(q.value(6).toString());
    footer.setSaticiNotu(q.value(7).toString());
    c.setResultRecord(&footer);
}

void TumSiparislerVer(Call &c)
{
    LineFilter f;
    f.carino = c.intArg(0);
    f.stokno = c.intArg(1);
    if (f.stokno < 0)
        throw ServerError(QStringLiteral("Stok numarası geçersiz."), kBadRequest);
    ds::DataSet rows;
    fillLineRows(c.db(), c.method(), f, rows);
    c.setResultRows(rows);
}

void BakiyelerVer2(Call &c)
{
    LineFilter f;
    f.carino = c.intArg(0);
    f.openOnly = true;
    ds::DataSet rows;
    fillLineRows(c.db(), c.method(), f, rows);
    c.setResultRows(rows);
}

// BakiyeDuzenle: the open balance of a line is given up; the line keeps what
// was delivered. Adet and Bakiye are the quantity and balance the caller saw.
void BakiyeDuzenle(Call &c)
{
    const TSonucBilgisi *k = c.signIn(0);
    QSqlDatabase db = c.db();
    // The one who changes it: the connection's user (the access table has
    // held the record to it, and a repricing to type 2).
    const int who = c.caller().user;
    const double adet = c.doubleArg(4);
    const double bakiye = c.doubleArg(5);
    requireNumber(adet, QStringLiteral("Miktar"));
    requireNumber(bakiye, QStringLiteral("Bakiye"));
    store::Transaction t(db);
    const BalanceLine line = openBalanceLine(db, k->CARINO(), c.intArg(2), c.intArg(3), c.intArg(1));
    if (!sameAmount(adet, line.miktar) || !sameAmount(bakiye, line.kalan))
        throw ServerError(kChangedMeanwhile, kConflict);
    storeBalanceChange(db, line, 0.0, line.birimfiyat, line.ind, line.k, QStringLiteral("Bakiye silindi"), who);
    t.commit();
    c.setResult(1);
}

// BakiyeDegistir: the open balance becomes Bakiye, which may only shrink it.
void BakiyeDegistir(Call &c)
{
    const TSonucBilgisi *k = c.signIn(0);
    QSqlDatabase db = c.db();
    // The one who changes it: the connection's user (the access table has
    // held the record to it, and a repricing to type 2).
    const int who = c.caller().user;
    const double yeni = c.doubleArg(5);
    requireNumber(c.doubleArg(4), QStringLiteral("Miktar"));
    requireNumber(yeni, QStringLiteral("Yeni bakiye"));
    if (yeni <= 0)
        throw ServerError(QStringLiteral("Yeni bakiye sıfırdan büyük olmalıdır. Bakiyeyi kaldırmak için"
                                         " \"Bakiyeyi Sil\" komutunu kullanınız."),
                          kBadRequest);
    // Quantities are whole pieces, as the basket's are and the dialog offers.
    if (yeni != std::floor(yeni))
        throw ServerError(QStringLiteral("Yeni bakiye tam sayı olmalıdır."), kBadRequest);
    store::Transaction t(db);
    const BalanceLine line = openBalanceLine(db, k->CARINO(), c.intArg(2), c.intArg(3), c.intArg(1));
    if (yeni > line.kalan + 1e-9)
        throw ServerError(QStringLiteral("Yeni bakiye (%1) açık bakiyeden (%2) büyük olamaz.")
                              .arg(amountText(yeni), amountText(line.kalan)),
                          kBadRequest);
    if (!sameAmount(yeni, line.kalan))
        storeBalanceChange(db, line, yeni, line.birimfiyat, line.ind, line.k, QStringLiteral("Bakiye değiştirildi"),
                           who);
    t.commit();
    c.setResult(1);
}

// BakiyeFiyatDegistir: a type-2 representative gives an open line a new unit
// price and its first discount rate; the line's other discounts stay (the
// dialog edits only the first) and the campaign mark goes. The price is
// judged as it will be stored (rounded to the kuruş), and the net price it
// gives is held to the floor a representative's basket price has: at most
// temsilci_azami_indirim percent below what the server charges the account
// for the item.
void BakiyeFiyatDegistir(Call &c)
{
    const TSonucBilgisi *k = c.signIn(0);
    QSqlDatabase db = c.db();
    // The one who changes it: the connection's user (the access table has
    // held the record to it, and a repricing to type 2).
    const int who = c.caller().user;
    const double sent = c.doubleArg(7);
    const double ind = c.doubleArg(8);
    requireNumber(sent, QStringLiteral("Fiyat"));
    requireNumber(ind, QStringLiteral("İndirim oranı"));
    const double fiyat = RoundMoney(sent);
    if (fiyat <= 0)
        throw ServerError(QStringLiteral("Fiyat sıfırdan büyük olmalıdır."), kBadRequest);
    if (fiyat > MaxUnitPrice)
        throw ServerError(QStringLiteral("Fiyat en çok %1 olabilir.").arg(moneyText(MaxUnitPrice)), kBadRequest);
    if (ind < 0 || ind > 100)
        throw ServerError(QStringLiteral("İndirim oranı 0 ile 100 arasında olmalıdır."), kBadRequest);
    store::Transaction t(db);
    const BalanceLine line = openBalanceLine(db, k->CARINO(), c.intArg(2), c.intArg(3), 0);
    const double rates[4] = {ind, line.ind[1], line.ind[2], line.ind[3]};
    const double net = netOf(fiyat, rates);
    const double lowest = lowestNetPrice(db, line);
    if (net <= 0 || net < lowest)
        throw ServerError(QStringLiteral("İndirimli fiyat (%1) satış fiyatının en fazla %%2 altında olabilir (en düşük %3).")
                              .arg(moneyText(net))
                              .arg(maxRepresentativeDiscount(db))
                              .arg(moneyText(std::max(lowest, 0.01))),
                          kBadRequest);
    storeBalanceChange(db, line, line.kalan, fiyat, rates, 0, QStringLiteral("Fiyat değiştirildi"), who);
    t.commit();
    c.setResult(1);
}

} // namespace

int openBalanceCount(QSqlDatabase db, int carino)
{
    LineFilter f;
    f.carino = carino;
    f.openOnly = true;
    QVariantList binds;
    const QString where = lineWhere(f, binds);
    return store::scalar(db, QStringLiteral("SELECT COUNT(*)") + kLineTables + where, binds).toInt();
}

qint64 insertOrder(QSqlDatabase db, const NewOrder &order, const std::vector<NewOrderLine> &lines)
{
    OrderTotals totals;
    for (const NewOrderLine &l : lines)
        totals.add(l.amounts.tutar, l.amounts.indirimtutar, l.amounts.vergitutari);
    QSqlQuery head = exec(
        db,
        QStringLiteral("INSERT INTO siparis (carino, tarih, teslimid, kargoid, kargoyeni, aciklama, verenid, durum,"
                       " bizim_mesaj, satici_notu, toplam, indirim, vergi, net)"
                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING siparisno"),
        {order.carino, order.tarih, order.teslimid, order.kargoid, order.kargoyeni, order.aciklama, order.verenid,
         order.durum, order.bizimMesaj, order.saticiNotu, totals.toplam, totals.indirim, totals.vergi, totals.net()});
    if (!head.next())
        throw ServerError(QStringLiteral("Sipariş kaydedilemedi."), QStringLiteral("EDatabaseError"));
    const qint64 siparisno = head.value(0).toLongLong();
    const std::vector<qint64> movements = lines.empty() ? std::vector<qint64>() : reserveMovementNumbers(db, int(lines.size()));
    auto movement = movements.cbegin();
    for (const NewOrderLine &l : lines) {
        const BasketLine &a = l.amounts;
        store::execPrepared(
            db,
            QStringLiteral("INSERT INTO siparis_satir (siparisno, stokno, miktar, birimfiyat, ind1, ind2, ind3, ind4,"
                           " kdv, k, tutar, indirimtutar, netbirimfiyat, vergitutari, nettutar, kalan, durum,"
                           " teslimedilen, ilkfiyat, stokhar_no, fiyatveren)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {siparisno, l.stokno, a.miktar, a.birimfiyat, a.ind[0], a.ind[1], a.ind[2], a.ind[3], a.kdv, l.k, a.tutar,
             a.indirimtutar, a.netbirimfiyat, a.vergitutari, a.nettutar, l.kalan, l.durum, l.teslimedilen,
             a.birimfiyat, *movement++, l.fiyatveren});
    }
    return siparisno;
}

void registerOrderMethods(Dispatcher &d)
{
    d.add(QStringLiteral("OncekiSiparisler"), OncekiSiparisler);
    d.add(QStringLiteral("SiparisAyrintisi2"), SiparisAyrintisi2);
    d.add(QStringLiteral("SiparisAytintisiDip"), SiparisAytintisiDip);
    d.add(QStringLiteral("TumSiparislerVer"), TumSiparislerVer);
    d.add(QStringLiteral("BakiyelerVer2"), BakiyelerVer2);
    // The older forms, same parameters, same answers.
    d.add(QStringLiteral("OncekiSiparisler2"), OncekiSiparisler);
    d.add(QStringLiteral("Oncekiler"), OncekiSiparisler);
    d.add(QStringLiteral("SiparisAyrintisi"), SiparisAyrintisi2);
    d.add(QStringLiteral("BakiyelerVer"), BakiyelerVer2);
    d.add(QStringLiteral("BakiyeDuzenle"), BakiyeDuzenle);
    d.add(QStringLiteral("BakiyeDegistir"), BakiyeDegistir);
    d.add(QStringLiteral("BakiyeFiyatDegistir"), BakiyeFiyatDegistir);
}

} // namespace server
