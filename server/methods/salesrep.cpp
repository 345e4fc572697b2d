// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/methods/salesrep.h"

#include "common/money.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/packetbuilder.h"
#include "platform/rpc/daynumber.h"
#include "remote/baglantiu.h"
#include "remote/catalogue.h"
#include "server/methods/methods.h"
#include "server/methods/pricing.h"
#include "server/methods/reports.h"
#include "server/rpc/access.h"
#include "server/rpc/call.h"
#include "server/rpc/dispatcher.h"
#include "server/store/sqlrows.h"
#include "server/store/store.h"

#include <QCborArray>
#include <QCborMap>
#include <QSqlQuery>

#include <cmath>

namespace server {

using store::exec;
using store::scalar;

namespace {

const QString kBadRequest = QStringLiteral("EBadRequest");

// The status board's buttons, by the number they send: 1 is the basket, the
// others an order state.
const char16_t *const StatusOfList[] = {nullptr, nullptr, u"Alındı", u"Onaylandı", u"Görüldü",
                                        u"Parçalı Hazırlandı", u"Hazırlandı", u"Sevk Edildi"};

// The per-state count columns of a customer row, in the order of its
// columns ALINDI ... SEVKEDILDI.
const char16_t *const CountedStates[] = {u"Alındı", u"Onaylandı", u"Görüldü", u"Hazırlandı",
                                         u"Parçalı Hazırlandı", u"Sevk Edildi"};

// A customer row: the columns declared for CariAra and CariSepetVer in
// order (TLBAKIYE, DURUM and INDIRIM are written after the copy), then the
// balance's two sides and the discount rates they are made from.
const QString CustomerSelect = QStringLiteral(
    "SELECT m.carino, m.carikod, m.cariadi, COALESCE(sa.adi, ''), 0.0, '', m.yetkili, m.ozelkod, m.anagrup,"
    " m.altgrup, m.adres1, m.adres2, m.ilce, m.sehir, m.vergidairesi, m.vergino, m.tel1, m.tel2, m.fax1, m.fax2,"
    " m.gsm, m.email, m.vade, '', (SELECT COUNT(*) FROM sepet b WHERE b.carino = m.carino),"
    " (SELECT COUNT(*) FROM siparis o WHERE o.carino = m.carino AND o.durum = ?),"
    " (SELECT COUNT(*) FROM siparis o WHERE o.carino = m.carino AND o.durum = ?),"
    " (SELECT COUNT(*) FROM siparis o WHERE o.carino = m.carino AND o.durum = ?),"
    " (SELECT COUNT(*) FROM siparis o WHERE o.carino = m.carino AND o.durum = ?),"
    " (SELECT COUNT(*) FROM siparis o WHERE o.carino = m.carino AND o.durum = ?),"
    " (SELECT COUNT(*) FROM siparis o WHERE o.carino = m.carino AND o.durum = ?),"
    " '', '', '', '', '', 0, 0, m.tlborc, m.tlalacak, m.isk1, m.isk2, m.isk3, m.isk4"
    " FROM portfoy p JOIN musteri m ON m.carino = p.carino LEFT JOIN satici sa ON sa.saticino = m.saticino"
    " WHERE p.saticino = ?");
constexpr int CustomerColumns = 38;
constexpr int BalanceColumn = 4, SideColumn = 5, DiscountColumn = 23, FirstExtra = CustomerColumns;

// The balance as the customer card shows it: the amount, and which side it
// is on ("(B)" the customer owes, "(A)" the distributor does).
QString sideOf(double balance)
{
    return balance > 0 ? QStringLiteral("(B)") : balance < 0 ? QStringLiteral("(A)") : QString();
}

// The representative's customers that `condition` (SQL after AND, values in
// `binds`) selects, by code, at most MaxCustomerRows of them, as a packet
// with the customer row's columns (those declared for CariAra).
QByteArray customerPacket(const Call &c, const QString &condition, const QVariantList &binds)
{
    QVariantList all;
    for (const char16_t *state : CountedStates)
        all << QString::fromUtf16(state);
    all << representativeOf(c);
    all << binds;
    all << remote::MaxCustomerRows;
    SqlRows q(c.db(),
              CustomerSelect + (condition.isEmpty() ? QString() : QStringLiteral(" AND ") + condition)
                  + QStringLiteral(" ORDER BY m.carikod, m.carino LIMIT ?"),
              all);
    ds::PacketBuilder rows;
    addColumns(rows, *remote::catalogue().find(QStringLiteral("CariAra")));
    while (q.next()) {
        rows.appendRow();
        copyValues(q, rows, CustomerColumns);
        const double balance = RoundMoney(q.real(FirstExtra) - q.real(FirstExtra + 1));
        rows.setFloat(BalanceColumn, std::abs(balance));
        rows.setText(SideColumn, sideOf(balance));
        const double rates[4] = {q.real(FirstExtra + 2), q.real(FirstExtra + 3), q.real(FirstExtra + 4),
                                 q.real(FirstExtra + 5)};
        rows.setText(DiscountColumn, discountText(rates));
    }
    return rows.finish();
}

void sendCustomers(Call &c, const QString &condition, const QVariantList &binds)
{
    c.setResultPacket(customerPacket(c, condition, binds));
}

// LIKE's own characters stand for themselves in what was typed.
QString likePattern(const QString &word)
{
    QString escaped = word;
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'%', QStringLiteral("\\%"));
    escaped.replace(u'_', QStringLiteral("\\_"));
    return u'%' + escaped + u'%';
}

// Longest search text looked at; a longer one is no customer's.
constexpr int MaxSearchText = 200;

// CariAra(bil, aranan): the representative's customers whose code, name,
// contact, place, groups, tax number, telephone or e-mail hold every word
// of the text (folded like the stock search); an empty text lists them all.
void CariAra(Call &c)
{
    const QString text = c.text(1).trimmed();
    if (text.size() > MaxSearchText) {
        ds::PacketBuilder rows;
        addColumns(rows, c.method());
        c.setResultPacket(rows.finish());
        return;
    }
    QStringList conditions;
    QVariantList binds;
    for (const QString &word : searchKey(text).split(u' ', Qt::SkipEmptyParts)) {
        conditions << QStringLiteral("m.ara LIKE ? ESCAPE '\\'");
        binds << likePattern(word);
    }
    sendCustomers(c, conditions.join(QStringLiteral(" AND ")), binds);
}

// CarileriVer(): every customer of the representative, as CariAra lists
// them for an empty text, as a JSON array of objects, one member per column.
void CarileriVer(Call &c)
{
    ds::DataSet rows;
    if (!rows.loadPacket(customerPacket(c, {}, {})))
        throw ServerError(QStringLiteral("Cari listesi yapılamadı."), QStringLiteral("EServerError"));
    QCborArray customers;
    for (int r = 0; r < rows.recordCount(); ++r) {
        QCborMap customer;
        for (int f = 0; f < rows.fieldCount(); ++f)
            customer.insert(rows.field(f)->name(), rows.field(f)->isNull(r) ? QCborValue(QCborValue::Null)
                                                                            : QCborValue::fromVariant(rows.value(r, f)));
        customers.append(customer);
    }
    c.setResult(customers);
}

// CariSepetVer(bil, n): the customers behind a status button: 1 those with
// goods in the basket, 2 to 7 those with orders in that state.
void CariSepetVer(Call &c)
{
    const int n = c.intArg(1);
    if (n == 1) {
        sendCustomers(c, QStringLiteral("EXISTS (SELECT 1 FROM sepet b WHERE b.carino = m.carino)"), {});
        return;
    }
    const QString state = orderStatusOfList(n);
    if (state.isEmpty())
        throw ServerError(QStringLiteral("%1 numaralı cari listesi yok (1 ile 7 arası olmalı).").arg(n), kBadRequest);
    sendCustomers(c, QStringLiteral("EXISTS (SELECT 1 FROM siparis o WHERE o.carino = m.carino AND o.durum = ?)"),
                  {state});
}

// SepetSayisi(bil): how many of the representative's customers have goods in
// the basket (the rows the basket button lists).
void SepetSayisi(Call &c)
{
    c.setResult(scalar(c.db(),
                       QStringLiteral("SELECT COUNT(*) FROM portfoy p WHERE p.saticino = ?"
                                      " AND EXISTS (SELECT 1 FROM sepet b WHERE b.carino = p.carino)"),
                       {representativeOf(c)})
                    .toInt());
}

// TusSonuclariVer(bil): the representative's customers' orders, counted by
// state.
void TusSonuclariVer(Call &c)
{
    QSqlQuery q = exec(c.db(),
                       QStringLiteral("SELECT o.durum, COUNT(*) FROM portfoy p JOIN siparis o ON o.carino = p.carino"
                                      " WHERE p.saticino = ? GROUP BY o.durum"),
                       {representativeOf(c)});
    TTusSonuclari counts;
    while (q.next()) {
        const QString state = q.value(0).toString();
        const int n = q.value(1).toInt();
        if (state == QStringView(u"Alındı"))
            counts.setAlindi(n);
        else if (state == QStringView(u"Onaylandı"))
            counts.setOnaylandi(n);
        else if (state == QStringView(u"Görüldü"))
            counts.setGoruldu(n);
        else if (state == QStringView(u"Parçalı Hazırlandı"))
            counts.setParcaliHazirlandi(n);
        else if (state == QStringView(u"Hazırlandı"))
            counts.setHazirlandi(n);
        else if (state == QStringView(u"Sevk Edildi"))
            counts.setSevkEdildi(n);
    }
    c.setResultRecord(&counts);
}

// RaporAlinanSiparisler(bilgi, tarih1, tarih2): the orders the
// representative's customers gave on those days, by the customers'
// representative and then by time.
void RaporAlinanSiparisler(Call &c)
{
    const DayRange days = dayRange(c.doubleArg(1), c.doubleArg(2));
    SqlRows q(c.db(),
              QStringLiteral("SELECT COALESCE(sa.adi, ''), s.siparisno, s.carino, substr(s.tarih, 1, 10), 'TL', 1.0, s.verenid,"
                             " COALESCE(kc.adi, ''), COALESCE(t.adi, ''), COALESCE(u.adi, ''), m.carikod, m.cariadi,"
                             " s.durum, COALESCE(kf.adi, ''), s.vergi, 0.0, s.toplam, s.indirim"
                             " FROM portfoy p JOIN siparis s ON s.carino = p.carino"
                             " JOIN musteri m ON m.carino = s.carino LEFT JOIN satici sa ON sa.saticino = m.saticino"
                             " LEFT JOIN teslim t ON t.id = s.teslimid LEFT JOIN kargo_cinsi kc ON kc.id = s.kargoid"
                             " LEFT JOIN kargo_firma kf ON kf.id = s.kargoyeni"
                             " LEFT JOIN kullanici u ON u.sirano = s.verenid"
                             " WHERE p.saticino = ? AND s.tarih >= ? AND s.tarih < ?"
                             " ORDER BY COALESCE(sa.adi, ''), s.tarih, s.siparisno"),
              {representativeOf(c), days.from, days.until});
    ds::PacketBuilder rows;
    addColumns(rows, c.method());
    const int net = rows.fieldIndex(QStringLiteral("NETTUTAR"));
    const int columns = rows.fieldCount();
    while (q.next()) {
        rows.appendRow();
        copyValues(q, rows, columns);
        // As the previous orders list them: TUTAR the list amount, NETTUTAR
        // after the discounts, VERGI the tax on that.
        rows.setFloat(net, RoundMoney(q.real(16) - q.real(17)));
    }
    c.setResultPacket(rows.finish());
}

// RaporEnCokSatilanStoklar(bilgi, tarih1, tarih2): the items the
// representative's customers ordered on those days, summed per item, the
// most ordered first.
void RaporEnCokSatilanStoklar(Call &c)
{
    const DayRange days = dayRange(c.doubleArg(1), c.doubleArg(2));
    SqlRows q(c.db(),
              QStringLiteral("SELECT st.barkod, st.kod, st.adi, st.anagrup, x.miktar, x.net, x.vergi, x.tutar"
                             " FROM (SELECT l.stokno, SUM(l.miktar) AS miktar, SUM(l.nettutar) AS net,"
                             " SUM(l.vergitutari) AS vergi, SUM(l.tutar) AS tutar"
                             " FROM portfoy p JOIN siparis s ON s.carino = p.carino"
                             " JOIN siparis_satir l ON l.siparisno = s.siparisno"
                             " WHERE p.saticino = ? AND s.tarih >= ? AND s.tarih < ? GROUP BY l.stokno) x"
                             " JOIN stok st ON st.stokno = x.stokno ORDER BY x.miktar DESC, st.kod"),
              {representativeOf(c), days.from, days.until});
    ds::PacketBuilder rows;
    addColumns(rows, c.method());
    while (q.next()) {
        rows.appendRow();
        copyValues(q, rows, 5);
        // Every line amount is in whole kuruş; their sums are brought back to it.
        for (int i = 5; i < 8; ++i)
            rows.setFloat(i, RoundMoney(q.real(i)));
    }
    c.setResultPacket(rows.finish());
}

} // namespace

QString orderStatusOfList(int n)
{
    return n >= 2 && n <= 7 ? QString::fromUtf16(StatusOfList[n]) : QString();
}

DayRange dayRange(double first, double last)
{
    const QDate from = rpc::dateOfDayNumber(first);
    const QDate to = rpc::dateOfDayNumber(last);
    if (!from.isValid() || !to.isValid())
        throw ServerError(QStringLiteral("Tarih geçersiz."), kBadRequest);
    return {from.toString(Qt::ISODate), dayAfterText(to)};
}

int representativeOf(const Call &c)
{
    return c.caller().representative;
}

void registerSalesRepMethods(Dispatcher &d)
{
    d.add(QStringLiteral("CariAra"), CariAra);
    d.add(QStringLiteral("CariSepetVer"), CariSepetVer);
    d.add(QStringLiteral("CarileriVer"), CarileriVer);
    d.add(QStringLiteral("SepetSayisi"), SepetSayisi);
    d.add(QStringLiteral("TusSonuclariVer"), TusSonuclariVer);
    d.add(QStringLiteral("RaporAlinanSiparisler"), RaporAlinanSiparisler);
    d.add(QStringLiteral("RaporEnCokSatilanStoklar"), RaporEnCokSatilanStoklar);
}

} // namespace server
