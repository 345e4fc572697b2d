// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The basket: its lines, their prices and ticks, and sending the ticked lines as an order.
#include "server/methods/methods.h"

#include "common/money.h"
#include "platform/dataset/dataset.h"
#include "remote/baglantiu.h"
#include "server/methods/inputchecks.h"
#include "server/methods/orders.h"
#include "server/methods/pricing.h"
#include "server/rpc/access.h"
#include "server/rpc/call.h"
#include "server/rpc/dispatcher.h"
#include "server/store/store.h"

#include <QDateTime>
#include <QSqlRecord>

#include <cmath>

namespace server {

using store::exec;
using store::scalar;

namespace {

void SepetVer2(Call &c)
{
    const int carino = c.intArg(0);
    QSqlQuery q = exec(c.db(),
                       QStringLiteral("SELECT b.sirano, b.stokno, b.miktar, b.kdv, b.birimfiyat, b.ind1, b.ind2, b.ind3,"
                                      " b.ind4, b.k, b.verenid, b.sec, b.tarih, s.barkod, s.adi, s.marka, s.model,"
                                      " s.finishkod, s.oemno, s.oem1, s.oem2, s.oem3, s.oem4, s.digeradi, s.dpkod,"
                                      " s.anagrup, s.ozelkod, s.pkod, s.ureticikodu, s.durum, s.kalan,"
                                      " m.carikod, m.cariadi, COALESCE(k.adi, '')"
                                      " FROM sepet b JOIN stok s ON s.stokno = b.stokno"
                                      " LEFT JOIN musteri m ON m.carino = b.carino"
                                      " LEFT JOIN kullanici k ON k.sirano = b.verenid"
                                      " WHERE b.carino = ? ORDER BY b.sirano"),
                       {carino});
    ds::DataSet rows;
    addColumns(rows, c.method());
    auto set = [&rows](int row, const char *name, const QVariant &v) {
        rows.setValue(row, rows.fieldIndex(QLatin1StringView(name)), v);
    };
    while (q.next()) {
        const double ind[4] = {q.value(5).toDouble(), q.value(6).toDouble(), q.value(7).toDouble(), q.value(8).toDouble()};
        const BasketLine l = computeLine(q.value(2).toDouble(), q.value(4).toDouble(), ind, q.value(3).toDouble());
        const QDateTime when = QDateTime::fromString(q.value(12).toString(), Qt::ISODate);
        const int row = rows.appendRow();
        set(row, "SEC", q.value(11).toInt());
        set(row, "VERILISTARIHI", when);
        set(row, "TARIH", when);
        set(row, "SAAT", when.time().toString(QStringLiteral("HH:mm")));
        set(row, "BARKOD", q.value(13));
        set(row, "STOKADI", q.value(14));
        set(row, "MARKA", q.value(15));
        set(row, "MODEL", q.value(16));
        set(row, "FINISHKOD", q.value(17));
        set(row, "OEMNO", q.value(18));
        set(row, "OEM1", q.value(19));
        set(row, "OEM2", q.value(20));
        set(row, "OEM3", q.value(21));
        set(row, "OEM4", q.value(22));
        set(row, "DIGERADI", q.value(23));
        set(row, "DPKOD", q.value(24));
        set(row, "ANAGRUP", q.value(25));
        set(row, "OZELKOD", q.value(26));
        set(row, "PKOD", q.value(27));
        set(row, "URETICIKODU", q.value(28));
        set(row, "DURUM", q.value(29).toInt());
        set(row, "KALAN", q.value(30).toDouble());
        set(row, "CARIKOD", q.value(31));
        set(row, "CARIADI", q.value(32));
        set(row, "VEREN", q.value(33));
        set(row, "MIKTAR", l.miktar);
        set(row, "BIRIMFIYAT", l.birimfiyat);
        set(row, "TUTAR", l.tutar);
        set(row, "INDIRIMYAZI", q.value(9).toInt() > 0 ? QStringLiteral("Kampanya") : discountText(ind));
        set(row, "NETBIRIMFIYAT", l.netbirimfiyat);
        set(row, "KDV", l.kdv);
        set(row, "VERGITUTARI", l.vergitutari);
        set(row, "NETTUTAR", l.nettutar);
        set(row, "KDVLITUTAR", RoundMoney(l.nettutar + l.vergitutari));
        set(row, "INDIRIMORANI1", ind[0]);
        set(row, "INDIRIMORANI2", ind[1]);
        set(row, "INDIRIMORANI3", ind[2]);
        set(row, "INDIRIMORANI4", ind[3]);
        set(row, "INDIRIMTUTAR", l.indirimtutar);
        set(row, "KUR", QStringLiteral("TL"));
        set(row, "KURTL", 1.0);
        set(row, "SIPARISNO", 0);
        set(row, "ACIKLAMA", QString());
        set(row, "SIRANO", q.value(0).toInt());
        set(row, "CARINO", carino);
        set(row, "AKTAR", 0);
        set(row, "STOKNO", q.value(1).toInt());
        set(row, "STOK_STOKNO", q.value(1).toInt());
        set(row, "VERENIDNO", q.value(10).toInt());
        set(row, "VERENSIRANO", q.value(10).toInt());
        set(row, "TESLIMID", 0);
        set(row, "KARGOID", 0);
        set(row, "IDNO", q.value(0).toInt());
        set(row, "K", q.value(9).toInt());
    }
    rows.open();
    c.setResultRows(rows);
}

// The stored price always comes from the server's own stock and account
// data; what the client sends as price and discounts is not trusted.
ItemPrice serverPrice(QSqlDatabase db, int carino, int stokno, double *kdv)
{
    QSqlQuery &q = store::execPrepared(db, QStringLiteral("SELECT fiyat, kampanyali, kampfiyat, kdv FROM stok WHERE stokno = ?"),
                                       {stokno});
    if (!q.next()) {
        q.finish();
        throw ServerError(QStringLiteral("%1 numaralı stok bulunamadı.").arg(stokno), QStringLiteral("EBadRequest"));
    }
    *kdv = q.value(3).toDouble();
    const double fiyat = q.value(0).toDouble(), kampfiyat = q.value(2).toDouble();
    const int kampanyali = q.value(1).toInt();
    q.finish();
    return priceOf(fiyat, kampanyali, kampfiyat, discountsFor(db, carino));
}

// A representative may sell at a unit price of their own (the stock detail
// dialog lets customer types 1 and 2 edit it), within the server's limits:
// never negative, and at most the set discount below the server's price.
// Anyone else pays the server's price whatever they send. *giver is the
// user who set the price, 0 when it is the server's.
double unitPrice(const Call &c, double serverPrice, double sent, int *giver)
{
    *giver = 0;
    if (!c.caller().isRepresentative() || std::abs(sent - serverPrice) < 0.005)
        return serverPrice;
    if (!std::isfinite(sent) || sent > 1e9)
        badInput(QStringLiteral("Fiyat geçersiz."));
    if (sent < 0)
        badInput(QStringLiteral("Fiyat negatif olamaz."));
    const double maxDiscount = maxRepresentativeDiscount(c.db());
    const double lowest = RoundMoney(serverPrice * (1.0 - maxDiscount / 100.0));
    const double price = RoundMoney(sent);
    if (price < lowest)
        badInput(QStringLiteral("Fiyat, liste fiyatının en fazla %%1 altında olabilir (en düşük %2).")
                     .arg(maxDiscount)
                     .arg(QLocale(QLocale::Turkish).toString(lowest, 'f', 2)));
    *giver = c.caller().user;
    return price;
}

void SepetEkle2(Call &c)
{
    const int carino = c.intArg(1);
    const int stokno = c.intArg(2);
    const double miktar = c.doubleArg(5);
    QSqlDatabase db = c.db();
    requireQuantity(miktar);
    double kdv = 0;
    ItemPrice p = serverPrice(db, carino, stokno, &kdv);
    int priceGiver = 0;
    p.fiyat = unitPrice(c, p.fiyat, c.doubleArg(7), &priceGiver);
    store::Transaction t(db);
    t.lockAccount(carino);
    // The same item twice in one basket becomes one line with both
    // quantities (the unique line index makes that hold for concurrent adds),
    // and that line is held to the limit too.
    const QVariant already = scalar(db, QStringLiteral("SELECT miktar FROM sepet WHERE carino = ? AND stokno = ?"),
                                    {carino, stokno});
    if (already.isValid() && already.toDouble() + miktar > MaxLineQuantity)
        badInput(QStringLiteral("Bu stok sepetinizde zaten %1 adet var; bir satırda en çok %2 adet olabilir.")
                     .arg(already.toDouble())
                     .arg(MaxLineQuantity));
    // The giver is the connection's user, never a parameter; a
    // representative's own price replaces the line's.
    exec(db,
         QStringLiteral("INSERT INTO sepet (carino, stokno, miktar, kdv, birimfiyat, ind1, ind2, ind3, ind4, k,"
                        " verenid, sec, tarih, fiyatveren) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?)"
                        " ON CONFLICT (carino, stokno) DO UPDATE SET miktar = sepet.miktar + excluded.miktar")
             + (priceGiver ? QStringLiteral(", birimfiyat = excluded.birimfiyat, fiyatveren = excluded.fiyatveren")
                           : QString()),
         {carino, stokno, miktar, kdv, p.fiyat, p.ind[0], p.ind[1], p.ind[2], p.ind[3], p.k, c.caller().user, nowText(),
          priceGiver});
    t.commit();
    c.setResult(1);
}

void SepetGuncelle2(Call &c)
{
    const int carino = c.intArg(1);
    const double miktar = c.doubleArg(5);
    const int sirano = c.intArg(10);
    QSqlDatabase db = c.db();
    requireQuantity(miktar);
    store::Transaction t(db);
    t.lockAccount(carino);
    QSqlQuery line = exec(db, QStringLiteral("SELECT stokno, birimfiyat, fiyatveren FROM sepet WHERE sirano = ? AND carino = ?"),
                          {sirano, carino});
    if (!line.next()) {
        c.setResult(0);
        return;
    }
    // The line keeps its price unless a representative sets another one.
    double price = line.value(1).toDouble();
    int priceGiver = line.value(2).toInt();
    if (c.caller().isRepresentative() && std::abs(c.doubleArg(7) - price) >= 0.005) {
        double kdv = 0;
        const ItemPrice server = serverPrice(db, carino, line.value(0).toInt(), &kdv);
        price = unitPrice(c, server.fiyat, c.doubleArg(7), &priceGiver);
    }
    QSqlQuery q = exec(db,
                       QStringLiteral("UPDATE sepet SET miktar = ?, verenid = ?, birimfiyat = ?, fiyatveren = ?"
                                      " WHERE sirano = ? AND carino = ?"),
                       {miktar, c.caller().user, price, priceGiver, sirano, carino});
    const int changed = q.numRowsAffected();
    t.commit();
    c.setResult(changed > 0 ? 1 : 0);
}

void SepetSecimGuncelle(Call &c)
{
    QSqlDatabase db = c.db();
    store::Transaction t(db);
    // The line's owner again inside the transaction: the number checked
    // before it may name another account's line by now.
    const int carino = checkedLineOwner(db, c.caller(), QStringLiteral("basket"), c.intArg(0));
    t.lockAccount(carino);
    exec(db, QStringLiteral("UPDATE sepet SET sec = ? WHERE sirano = ? AND carino = ?"),
         {c.intArg(1) == 1 ? 1 : 0, c.intArg(0), carino});
    t.commit();
}

void SepetSatirSil(Call &c)
{
    const TSonucBilgisi *b = c.signIn(0);
    QSqlDatabase db = c.db();
    store::Transaction t(db);
    t.lockAccount(b->CARINO());
    const int removed =
        exec(db, QStringLiteral("DELETE FROM sepet WHERE sirano = ? AND carino = ?"), {c.intArg(1), b->CARINO()}).numRowsAffected();
    t.commit();
    c.setResult(removed > 0 ? 1 : 0);
}

void SepetHepsiniSil(Call &c)
{
    const TSonucBilgisi *b = c.signIn(0);
    QSqlDatabase db = c.db();
    store::Transaction t(db);
    t.lockAccount(b->CARINO());
    const int removed = exec(db, QStringLiteral("DELETE FROM sepet WHERE carino = ?"), {b->CARINO()}).numRowsAffected();
    t.commit();
    c.setResult(removed);
}

// A reference list an order names by number (delivery types, cargo kinds,
// carriers), as ID and ADI rows.
void referenceList(Call &c, const QString &table)
{
    QSqlQuery q = exec(c.db(), QStringLiteral("SELECT id, adi FROM %1 ORDER BY id").arg(table));
    ds::DataSet rows;
    addColumns(rows, c.method());
    while (q.next()) {
        const int row = rows.appendRow();
        rows.setValue(row, 0, q.value(0).toInt());
        rows.setValue(row, 1, q.value(1).toString());
    }
    rows.open();
    c.setResultRows(rows);
}

void TeslimVer(Call &c)
{
    referenceList(c, QStringLiteral("teslim"));
}

// KargoVer(): the cargo kinds (SiparisKaydet's _kargo).
void KargoVer(Call &c)
{
    referenceList(c, QStringLiteral("kargo_cinsi"));
}

// KargolarVer(gn): the carriers (SiparisKaydet's _kargoyeni). Every carrier
// serves every delivery type, so gn does not narrow the list.
void KargolarVer(Call &c)
{
    referenceList(c, QStringLiteral("kargo_firma"));
}

// Empty when the account may order, else why it may not.
QString refusalOf(QSqlDatabase db, int carino)
{
    QSqlQuery &q = store::execPrepared(db, QStringLiteral("SELECT siparis_red, aktif FROM musteri WHERE carino = ?"), {carino});
    const bool found = q.next();
    const int aktif = found ? q.value(1).toInt() : 0;
    const QString refusal = found ? q.value(0).toString() : QString();
    q.finish();
    if (!found)
        return QStringLiteral("Cari hesap bulunamadı.");
    if (aktif != 1)
        return QStringLiteral("Cari hesabınız aktif değil, sipariş alınamıyor.");
    return refusal;
}

void SiparisAlinirmi(Call &c)
{
    c.setResult(refusalOf(c.db(), c.intArg(0)));
}

void SiparisKaydet(Call &c)
{
    const int carino = c.intArg(1);
    QSqlDatabase db = c.db();
    const QString aciklama = checkedText(c, 4, QStringLiteral("Sipariş açıklaması"), MaxNoteLength);
    requireListed(db, QStringLiteral("teslim"), c.intArg(2), QStringLiteral("%1 numaralı teslim şekli bulunamadı."));
    requireListed(db, QStringLiteral("kargo_cinsi"), c.intArg(3), QStringLiteral("%1 numaralı kargo cinsi bulunamadı."));
    requireListed(db, QStringLiteral("kargo_firma"), c.intArg(6), QStringLiteral("%1 numaralı kargo firması bulunamadı."));
    if (!refusalOf(db, carino).trimmed().isEmpty()) {
        c.setResult(false);
        return;
    }
    store::Transaction t(db);
    t.lockAccount(carino);
    QSqlQuery lines = exec(db,
                           QStringLiteral("SELECT b.sirano, b.stokno, b.miktar, b.birimfiyat, b.ind1, b.ind2, b.ind3,"
                                          " b.ind4, b.kdv, b.k, s.durum, b.fiyatveren FROM sepet b"
                                          " JOIN stok s ON s.stokno = b.stokno"
                                          " WHERE b.carino = ? AND b.sec = 1 ORDER BY b.sirano"),
                           {carino});
    std::vector<int> taken;
    std::vector<NewOrderLine> orderLines;
    while (lines.next()) {
        const double ind[4] = {lines.value(4).toDouble(), lines.value(5).toDouble(), lines.value(6).toDouble(),
                               lines.value(7).toDouble()};
        // Lines stored before the quantity rules held are not ordered as they are.
        requireQuantity(lines.value(2).toDouble());
        NewOrderLine l;
        l.stokno = lines.value(1).toInt();
        l.fiyatveren = lines.value(11).toInt();
        l.amounts = computeLine(lines.value(2).toDouble(), lines.value(3).toDouble(), ind, lines.value(8).toDouble());
        l.k = lines.value(9).toInt();
        l.durum = lines.value(10).toInt();
        l.kalan = l.amounts.miktar;
        taken.push_back(lines.value(0).toInt());
        orderLines.push_back(l);
    }
    if (taken.empty()) {
        c.setResult(false);
        return;
    }
    NewOrder order;
    order.carino = carino;
    order.tarih = nowText();
    order.teslimid = c.intArg(2);
    order.kargoid = c.intArg(3);
    order.kargoyeni = c.intArg(6);
    order.aciklama = aciklama;
    // The giver is the connection's user (the access table refuses another).
    order.verenid = c.caller().user;
    insertOrder(db, order, orderLines);
    // A line that is gone was ordered by another send: this one must not
    // order it again.
    for (int sirano : taken) {
        if (exec(db, QStringLiteral("DELETE FROM sepet WHERE sirano = ? AND carino = ?"), {sirano, carino}).numRowsAffected() != 1)
            throw ServerError(QStringLiteral("Sepet bu sırada değişti; sipariş gönderilmedi. Lütfen sepetinizi kontrol edip tekrar deneyin."),
                              QStringLiteral("EDatabaseError"));
    }
    t.commit();
    c.setResult(true);
}

} // namespace

void registerBasketMethods(Dispatcher &d)
{
    d.add({
        {"SepetVer2", SepetVer2},
        {"SepetEkle2", SepetEkle2},
        {"SepetGuncelle2", SepetGuncelle2},
        {"SepetSecimGuncelle", SepetSecimGuncelle},
        {"SepetSatirSil", SepetSatirSil},
        {"SepetHepsiniSil", SepetHepsiniSil},
        {"TeslimVer", TeslimVer},
        {"KargoVer", KargoVer},
        {"KargolarVer", KargolarVer},
        // The older forms take the same parameters up to their one discount
        // (the server's discounts are stored whatever a caller sends).
        {"SepetVer", SepetVer2},
        {"SepetEkle", SepetEkle2},
        {"SepetGuncelle", SepetGuncelle2},
        {"SiparisKaydet", SiparisKaydet},
        {"SiparisAlinirmi", SiparisAlinirmi},
    });
}

} // namespace server
