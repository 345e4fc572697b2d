// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/lib/methods.h"

#include "common/money.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/packetbuilder.h"
#include "remote/baglantiu.h"
#include "remote/catalogue.h"
#include "remote/mobilstokunit.h"
#include "server/lib/access.h"
#include "server/lib/account.h"
#include "server/lib/catalogpages.h"
#include "server/lib/dispatcher.h"
#include "server/lib/orders.h"
#include "server/lib/pricing.h"
#include "server/lib/reports.h"
#include "server/lib/salesrep.h"
#include "server/lib/sqlrows.h"
#include "server/lib/stocksearch.h"
#include "server/lib/store.h"

#include <QCborMap>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSqlRecord>
#include <QTextBoundaryFinder>

#include <cmath>

namespace server {

using store::exec;
using store::scalar;

namespace {

// Throws a ServerError with the EBadRequest code. [[noreturn]] lets callers use it as a guard with
// nothing after it.
[[noreturn]] void badInput(const QString &message)
{
    throw ServerError(message, QStringLiteral("EBadRequest"));
}

// What a dealer can order on one basket line: whole pieces, from 1 to the
// quantity box's maximum.
void requireQuantity(double miktar)
{
    // NaN and infinities fail first. After that, 0, 2.5 and anything above MaxLineQuantity are
    // refused, while 3.0 passes.
    if (!std::isfinite(miktar) || miktar < 1 || miktar > MaxLineQuantity || miktar != std::floor(miktar))
        badInput(QStringLiteral("Miktar 1 ile %1 arasında bir tam sayı olmalı.").arg(MaxLineQuantity));
}

// A text the server stores: bounded, and no control characters but line
// breaks.
QString checkedText(const Call &c, int ordinal, const QString &what, int maxLength)
{
    // Reads the parameter at ordinal as text; its length is counted in UTF-16 units. Tabs and
    // every other control character are refused; only CR and LF pass.
    const QString text = c.text(ordinal);
    if (text.size() > maxLength)
        badInput(QStringLiteral("%1 en çok %2 karakter olabilir.").arg(what).arg(maxLength));
    for (const QChar ch : text) {
        if (ch.category() == QChar::Other_Control && ch != u'\r' && ch != u'\n')
            badInput(QStringLiteral("%1 izin verilmeyen bir denetim karakteri içeriyor.").arg(what));
    }
    return text;
}

// The row of a reference list (delivery, cargo) an order names must exist.
void requireListed(QSqlDatabase db, const QString &table, int id, const QString &refusal)
{
    // The table name goes into the SQL text and is given only fixed names here; the id is bound as
    // a value.
    if (!scalar(db, QStringLiteral("SELECT 1 FROM %1 WHERE id = ?").arg(table), {id}).isValid())
        badInput(refusal.arg(id));
}

// The current local time as ISO text, the format the tarih and zaman columns get here.
QString nowText()
{
    return QDateTime::currentDateTime().toString(Qt::ISODate);
}

// --- sign-in and requests

void BuyukGetir(Call &c)
{
    // Builds the sign-in record for a workstation id: the workstation's user, its account and,
    // through a LEFT JOIN, the account's representative. An account with no representative still
    // signs in, with empty representative fields. With no matching workstation, only the id and
    // the version are set.
    const QString idsi = c.text(0);
    TSonucBilgisi b;
    b.setBILGISAYARID(idsi);
    b.setVersion(scalar(c.db(), QStringLiteral("SELECT deger FROM ayar WHERE anahtar = 'version'")).toInt());
    QSqlQuery q = exec(c.db(),
                       QStringLiteral("SELECT k.sirano, k.adi, k.sifre, k.mail, m.carino, m.carikod, m.cariadi,"
                                      " m.aktif, m.musteritipi, s.saticino, s.adi, s.mail, s.telefon"
                                      " FROM istasyon i JOIN kullanici k ON k.sirano = i.kullanici"
                                      " JOIN musteri m ON m.carino = k.carino"
                                      " LEFT JOIN satici s ON s.saticino = m.saticino WHERE i.bilgisayarid = ?"),
                       {idsi});
    if (q.next()) {
        b.setVarmi(true);
        b.setSirano(q.value(0).toInt());
        b.setADI(q.value(1).toString());
        b.setSIFRE(q.value(2).toString());
        b.setKullanicimail(q.value(3).toString());
        b.setCARINO(q.value(4).toInt());
        b.setcarikod(q.value(5).toString());
        b.setCariAdi(q.value(6).toString());
        b.setAKTIF(q.value(7).toInt());
        b.setMusteriTipi(q.value(8).toInt());
        b.setSaticiNo(q.value(9).toInt());
        b.setSaticiAdi(q.value(10).toString());
        b.setSaticiMail(q.value(11).toString());
        b.setSaticiTelefon(q.value(12).toString());
    }
    c.setResultRecord(&b);
}

void MobilCariBilgisiGetir(Call &c)
{
    // The card of the connection's own workstation only (the access table
    // holds _idsi to it); a user's record number is no key, or walking the
    // numbers would hand out every user's card and password.
    const QString idsi = c.caller().workstation;
    // One query does it all: the user is found through the workstation row. User and
    // representative columns are aliased so they do not clash with musteri's own columns under
    // m.*.
    QSqlQuery q = exec(c.db(),
                       QStringLiteral("SELECT m.*, k.adi AS kullaniciadi, k.sifre AS ksifre, k.mail AS kmail,"
                                      " s.adi AS saticiadi, s.mail AS saticimail, s.telefon AS saticitelefon"
                                      " FROM kullanici k JOIN musteri m ON m.carino = k.carino"
                                      " LEFT JOIN satici s ON s.saticino = m.saticino"
                                      " WHERE k.sirano = (SELECT kullanici FROM istasyon WHERE bilgisayarid = ?)"),
                       {idsi});
    // No workstation, user or account gives a null result record.
    if (!q.next()) {
        c.setResultRecord(nullptr);
        return;
    }
    const QSqlRecord r = q.record();
    // Reads a column by name. An unknown name gives an invalid QVariant and so an empty text.
    auto s = [&](const char *name) { return r.value(QLatin1StringView(name)).toString(); };
    TMobilCariBilgisi card;
    card.setBILGISAYARID(idsi);
    card.setSEHIR(s("sehir"));
    card.setFAX1(s("fax1"));
    card.setFAX2(s("fax2"));
    card.setSATICIMAIL(s("saticimail"));
    card.setSATICIADI(s("saticiadi"));
    card.setSATICITELEFON(s("saticitelefon"));
    card.setCARIADI(s("cariadi"));
    card.setEMAIL(s("email"));
    card.setMAIL(s("kmail"));
    card.setVERGIDAIRESI(s("vergidairesi"));
    card.setVERGINO(s("vergino"));
    card.setYETKILI(s("yetkili"));
    card.setAltGrup(s("altgrup"));
    card.setAnaGrup(s("anagrup"));
    card.setOzelKod(s("ozelkod"));
    card.setTEL1(s("tel1"));
    card.setTEL2(s("tel2"));
    card.setGSM(s("gsm"));
    card.setADRES1(s("adres1"));
    card.setADRES2(s("adres2"));
    card.setULKE(s("ulke"));
    card.setILCE(s("ilce"));
    card.setSIFRE(s("ksifre"));
    card.setKULLANICIADI(s("kullaniciadi"));
    card.setCARIKOD(s("carikod"));
    card.setCARINO(r.value(QStringLiteral("carino")).toInt());
    const double borc = r.value(QStringLiteral("tlborc")).toDouble();
    const double alacak = r.value(QStringLiteral("tlalacak")).toDouble();
    card.setTLBORC(borc);
    card.setTLALACAK(alacak);
    // The balance is debit minus credit, rounded as money: 1500.10 and 200.05 give 1300.05.
    card.setTLBAKIYE(RoundMoney(borc - alacak));
    c.setResultRecord(&card);
}

// Records a request form in giden_posta. The 16 checked fields go in as one compact JSON object
// keyed by parameter name, and idsi and baslik also get their own columns. withSubject reads a
// 17th parameter as the mail text. Any invalid field throws before anything is written.
void storeMail(Call &c, bool withSubject)
{
    // Parameter name and the caption of its box in the request windows.
    static const char *const fields[][2] = {
        {"idsi", "Bilgisayar ID"}, {"baslik", "Başlık"}, {"firmaadi", "Firma Adı"}, {"adres1", "Adres"},
        {"adres2", "Adres2"}, {"ilce", "İlçe"}, {"sehir", "Şehir"}, {"telefon", "Telefon"}, {"fax", "Fax"},
        {"vd", "Vergi Dairesi"}, {"vn", "Vergi No"}, {"yetkili", "Yetkili"}, {"kullaniciadi", "Kullanıcı Adı"},
        {"sifre", "Şifre"}, {"mail", "Mail"}, {"kargoambar", "Kargo Ambar"}};
    QJsonObject stored;
    // 16 is the number of rows in fields; parameter ordinal i matches row i.
    for (int i = 0; i < 16; ++i)
        stored.insert(QLatin1StringView(fields[i][0]), checkedText(c, i, QString::fromUtf8(fields[i][1]), MaxFieldLength));
    const QString konu = withSubject ? checkedText(c, 16, QStringLiteral("Mail"), MaxMessageLength) : QString();
    exec(c.db(),
         QStringLiteral("INSERT INTO giden_posta (idsi, baslik, konu, alanlar, zaman) VALUES (?, ?, ?, ?, ?)"),
         {c.text(0), c.text(1), konu, QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)), nowText()});
    c.setResult(1);
}

// --- notices

void KayanYaziGetir(Call &c)
{
    // The ticker text is the ayar row keyed 'kayanyazi'.
    c.setResult(scalar(c.db(), QStringLiteral("SELECT deger FROM ayar WHERE anahtar = 'kayanyazi'")).toString());
}

void BannerResimVer(Call &c)
{
    // Reads the bytes of the dosya row named 'banner'. Its size goes out first, and the stream is
    // set even when it is empty.
    const QByteArray gif = scalar(c.db(), QStringLiteral("SELECT veri FROM dosya WHERE ad = 'banner'")).toByteArray();
    c.setOut(0, qint64(gif.size()));
    c.setResultStream(gif);
}

void AcilisReklamAdet(Call &c)
{
    // Counts every announcement row.
    c.setResult(scalar(c.db(), QStringLiteral("SELECT COUNT(*) FROM duyuru")).toInt());
}

void BalonGetir(Call &c)
{
    // Without a sign-in record, the account counts below run for account 0.
    const TSonucBilgisi *b = c.signIn(0);
    const int carino = b ? b->CARINO() : 0;
    QSqlDatabase db = c.db();
    ds::DataSet rows;
    addColumns(rows, c.method());
    const int row = rows.appendRow();
    // Columns by position: basket lines, new items, campaign items, announcements, then open
    // balances.
    rows.setValue(row, 0, scalar(db, QStringLiteral("SELECT COUNT(*) FROM sepet WHERE carino = ?"), {carino}).toInt());
    rows.setValue(row, 1, scalar(db, QStringLiteral("SELECT COUNT(*) FROM stok WHERE yeni = 1")).toInt());
    rows.setValue(row, 2, scalar(db, QStringLiteral("SELECT COUNT(*) FROM stok WHERE kampanyali = 1")).toInt());
    rows.setValue(row, 3, scalar(db, QStringLiteral("SELECT COUNT(*) FROM duyuru")).toInt());
    // Open order lines of the account, counted as the balances page lists them.
    rows.setValue(row, 4, double(openBalanceCount(db, carino)));
    rows.open();
    c.setResultRows(rows);
}

// --- stock

void StokAraGetir(Call &c)
{
    // The sign-in at ordinal 1 decides whose discounts price the items found.
    c.setResultPacket(searchStock(c.db(), c.text(0), c.signIn(1)).packet);
}

void ResimVer5(Call &c)
{
    const QByteArray jpeg =
        scalar(c.db(), QStringLiteral("SELECT resim FROM stok_resim WHERE stokno = ?"), {c.intArg(0)}).toByteArray();
    // No picture: size 0 and no stream at all.
    c.setOut(1, qint64(jpeg.size()));
    // The stream is set only when there is a picture.
    if (!jpeg.isEmpty())
        c.setResultStream(jpeg);
}

// --- basket

void SepetVer2(Call &c)
{
    // Lists an account's basket in line order. On every call the amounts are recomputed from each
    // line's stored quantity, unit price, discounts and VAT rate; no stored totals are read.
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
    // Sets a column by its name, so the assignments below need not follow the declared column
    // order.
    auto set = [&rows](int row, const char *name, const QVariant &v) {
        rows.setValue(row, rows.fieldIndex(QLatin1StringView(name)), v);
    };
    while (q.next()) {
        const double ind[4] = {q.value(5).toDouble(), q.value(6).toDouble(), q.value(7).toDouble(), q.value(8).toDouble()};
        const BasketLine l = computeLine(q.value(2).toDouble(), q.value(4).toDouble(), ind, q.value(3).toDouble());
        // The stored ISO time fills both date columns and, as HH:mm, SAAT.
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
    // The VAT rate comes back through *kdv. A stokno with no stok row is a bad request.
    QSqlQuery q = exec(db, QStringLiteral("SELECT fiyat, kampanyali, kampfiyat, kdv FROM stok WHERE stokno = ?"), {stokno});
    if (!q.next())
        throw ServerError(QStringLiteral("%1 numaralı stok bulunamadı.").arg(stokno), QStringLiteral("EBadRequest"));
    *kdv = q.value(3).toDouble();
    // The account's discounts are read on every call.
    return priceOf(q.value(0).toDouble(), q.value(1).toInt(), q.value(2).toDouble(), discountsFor(db, carino));
}

// A representative may sell at a unit price of their own (the stock detail
// dialog lets customer types 1 and 2 edit it), within the server's limits:
// never negative, and at most the set discount below the server's price.
// Anyone else pays the server's price whatever they send. *giver is the
// user who set the price, 0 when it is the server's.
double unitPrice(const Call &c, double serverPrice, double sent, int *giver)
{
    *giver = 0;
    // A non-representative gets the server's price and giver 0, and so does a representative who
    // sends a price within 0.005 of it. NaN fails this test, because every comparison with NaN is
    // false, so it reaches the check below.
    if (!c.caller().isRepresentative() || std::abs(sent - serverPrice) < 0.005)
        return serverPrice;
    if (!std::isfinite(sent) || sent > 1e9)
        badInput(QStringLiteral("Fiyat geçersiz."));
    if (sent < 0)
        badInput(QStringLiteral("Fiyat negatif olamaz."));
    const QVariant setting = scalar(c.db(), QStringLiteral("SELECT deger FROM ayar WHERE anahtar = 'temsilci_azami_indirim'"));
    const double maxDiscount = setting.isValid() ? setting.toDouble() : DefaultMaxRepresentativeDiscount;
    // The lowest allowed price: a server price of 100 with a 15% limit gives 85.00. A sent 84.99
    // is refused, while 90 is kept with the caller as giver.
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
    // The price is fixed before the transaction starts; the account lock below covers only the
    // basket check and the insert.
    p.fiyat = unitPrice(c, p.fiyat, c.doubleArg(7), &priceGiver);
    store::Transaction t(db);
    // Takes the account's lock before reading the existing line, so the limit check and the insert
    // both run under it.
    t.lockAccount(carino);
    // The same item twice in one basket becomes one line with both
    // quantities (the unique line index makes that hold for concurrent adds),
    // and that line is held to the limit too.
    const QVariant already = scalar(db, QStringLiteral("SELECT miktar FROM sepet WHERE carino = ? AND stokno = ?"),
                                    {carino, stokno});
    // The sum is what is checked: 30 already there plus 5 is held to the limit as 35.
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

// Changes a basket line's quantity and, for a representative, possibly its price. The line must
// belong to carino: a sirano from another account matches nothing and gives 0.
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
    // Anyone else keeps the line's stored price and giver, even a price a representative set
    // earlier.
    if (c.caller().isRepresentative() && std::abs(c.doubleArg(7) - price) >= 0.005) {
        double kdv = 0;
        const ItemPrice server = serverPrice(db, carino, line.value(0).toInt(), &kdv);
        // The sent price is checked against the current server price, not the line's stored one.
        price = unitPrice(c, server.fiyat, c.doubleArg(7), &priceGiver);
    }
    // The caller becomes the line's giver on every update.
    QSqlQuery q = exec(db,
                       QStringLiteral("UPDATE sepet SET miktar = ?, verenid = ?, birimfiyat = ?, fiyatveren = ?"
                                      " WHERE sirano = ? AND carino = ?"),
                       {miktar, c.caller().user, price, priceGiver, sirano, carino});
    const int changed = q.numRowsAffected();
    t.commit();
    c.setResult(changed > 0 ? 1 : 0);
}

// Sets a line's selection flag; any value but 1 clears it. The lock is taken on whichever account
// owns the line.
void SepetSecimGuncelle(Call &c)
{
    QSqlDatabase db = c.db();
    store::Transaction t(db);
    t.lockAccount(scalar(db, QStringLiteral("SELECT carino FROM sepet WHERE sirano = ?"), {c.intArg(0)}).toInt());
    exec(db, QStringLiteral("UPDATE sepet SET sec = ? WHERE sirano = ?"), {c.intArg(1) == 1 ? 1 : 0, c.intArg(0)});
    t.commit();
}

void SepetSatirSil(Call &c)
{
    // Deletes only a line of the signed-in account. A sirano from another account removes nothing
    // and gives 0.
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
    // The result is the number of lines removed, 0 for an empty basket.
    const TSonucBilgisi *b = c.signIn(0);
    QSqlDatabase db = c.db();
    store::Transaction t(db);
    t.lockAccount(b->CARINO());
    const int removed = exec(db, QStringLiteral("DELETE FROM sepet WHERE carino = ?"), {b->CARINO()}).numRowsAffected();
    t.commit();
    c.setResult(removed);
}

// --- orders

void TeslimVer(Call &c)
{
    // Lists every delivery method in id order.
    QSqlQuery q = exec(c.db(), QStringLiteral("SELECT id, adi FROM teslim ORDER BY id"));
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

// Empty when the account may order, else why it may not.
QString refusalOf(QSqlDatabase db, int carino)
{
    // A missing account and an inactive one (aktif other than 1) get fixed texts. Otherwise the
    // account's siparis_red text is returned, which is empty when the account may order.
    QSqlQuery q = exec(db, QStringLiteral("SELECT siparis_red, aktif FROM musteri WHERE carino = ?"), {carino});
    if (!q.next())
        return QStringLiteral("Cari hesap bulunamadı.");
    if (q.value(1).toInt() != 1)
        return QStringLiteral("Cari hesabınız aktif değil, sipariş alınamıyor.");
    return q.value(0).toString();
}

void SiparisAlinirmi(Call &c)
{
    // The text is returned as stored, without trimming.
    c.setResult(refusalOf(c.db(), c.intArg(0)));
}

// Turns the account's selected basket lines into one order. The note and the delivery and cargo
// ids are checked first and throw on failure. A refused account or an empty selection gives false
// and changes nothing.
void SiparisKaydet(Call &c)
{
    const int carino = c.intArg(1);
    QSqlDatabase db = c.db();
    const QString aciklama = checkedText(c, 4, QStringLiteral("Sipariş açıklaması"), MaxNoteLength);
    requireListed(db, QStringLiteral("teslim"), c.intArg(2), QStringLiteral("%1 numaralı teslim şekli bulunamadı."));
    requireListed(db, QStringLiteral("kargo_cinsi"), c.intArg(3), QStringLiteral("%1 numaralı kargo cinsi bulunamadı."));
    requireListed(db, QStringLiteral("kargo_firma"), c.intArg(6), QStringLiteral("%1 numaralı kargo firması bulunamadı."));
    // Checked before the lock is taken; a refusal text made only of blanks lets the order through.
    if (!refusalOf(db, carino).trimmed().isEmpty()) {
        c.setResult(false);
        return;
    }
    store::Transaction t(db);
    // From here on, the basket is read, the order written and the taken lines deleted under one
    // account lock and transaction.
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
        // Each line is ordered at its stored unit price and discounts, not repriced now.
        l.amounts = computeLine(lines.value(2).toDouble(), lines.value(3).toDouble(), ind, lines.value(8).toDouble());
        l.k = lines.value(9).toInt();
        l.durum = lines.value(10).toInt();
        // Nothing is delivered yet, so the whole quantity is open.
        l.kalan = l.amounts.miktar;
        taken.push_back(lines.value(0).toInt());
        orderLines.push_back(l);
    }
    // With no selected lines, the result is false and the transaction is never committed.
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
    // Writes the order with the lines gathered above.
    insertOrder(db, order, orderLines);
    // A line that is gone was ordered by another send: this one must not
    // order it again.
    for (int sirano : taken) {
        // Deletes each taken line by sirano. Any count other than 1 throws before commit, so the
        // order written above is never committed.
        if (exec(db, QStringLiteral("DELETE FROM sepet WHERE sirano = ?"), {sirano}).numRowsAffected() != 1)
            throw ServerError(QStringLiteral("Sepet bu sırada değişti; sipariş gönderilmedi. Lütfen sepetinizi kontrol edip tekrar deneyin."),
                              QStringLiteral("EDatabaseError"));
    }
    t.commit();
    c.setResult(true);
}

void EchoString(Call &c)
{
    c.setResult(c.text(0));
}

// Reverses by user-perceived characters, so a character outside the BMP
// (two UTF-16 units), an accent after its letter or a flag stays whole.
void ReverseString(Call &c)
{
    // Walks the grapheme boundaries back from the end, appending each cluster in turn: "e",
    // U+0301, "x" gives "x", "e", U+0301.
    const QString s = c.text(0);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, s);
    QString r;
    r.reserve(s.size());
    graphemes.toEnd();
    qsizetype end = s.size();
    while (end > 0) {
        const qsizetype start = graphemes.toPreviousBoundary();
        r += QStringView(s).sliced(start, end - start);
        end = start;
    }
    c.setResult(r);
}

} // namespace

// Adds the method's declared result columns in order, to either row container that has addField.
template<typename Rows>
void addDeclaredColumns(Rows &rows, const rpc::MethodDef &method)
{
    for (const rpc::ResultColumn &column : method.columns)
        rows.addField(column.name, column.type);
}

void addColumns(ds::DataSet &rows, const rpc::MethodDef &method)
{
    addDeclaredColumns(rows, method);
}

void addColumns(ds::PacketBuilder &rows, const rpc::MethodDef &method)
{
    addDeclaredColumns(rows, method);
}

namespace {

// Column positions are fixed and are read by number: 7 stokno, 22 kdv, 25 fiyat, 26 kampanyali, 27
// kampfiyat, 28 yeni, 29 kod. The text ends in FROM, and callers append the source.
const QString StockSelect = QStringLiteral(
    "SELECT s.durum, s.oem1, s.oem2, s.oem3, s.barkod, s.adi, s.oem4, s.stokno, s.finishkod, s.ureticikodu,"
    " s.resimvar, s.barkodno, s.digeradi, s.dpkod, s.oemno, s.birim, s.marka, s.model, s.anagrup, s.ozelkod,"
    " s.kalan, s.pkod, s.kdv, s.alinansiparis, s.verilensiparis, s.fiyat, s.kampanyali, s.kampfiyat, s.yeni,"
    " s.kod FROM ");

// Writes a row of StockSelect, priced for an account, as the next row of a
// stock result: typed values straight into the packet's columns, in the
// order the stock columns are declared (src/remote/resultcolumns.cpp), then
// the campaign list's ESKIFIYAT (the list price) when the result has it.
class StockRowWriter
{
public:
    // A carino of 0 or less uses empty Discounts. m_listPrice is the ESKIFIYAT column, or negative
    // when the result has none. The discount text is built once and used for every row.
    StockRowWriter(QSqlDatabase db, ds::PacketBuilder &rows, int carino)
        : m_rows(rows)
        , m_discounts(carino > 0 ? discountsFor(db, carino) : Discounts{})
        , m_discountText(discountText(m_discounts.rate).toUtf8())
        , m_listPrice(rows.fieldIndex(QStringLiteral("ESKIFIYAT")))
    {
    }

    // Columns 0 to 24 are copied as selected. From 25 on, columns are set by number: list price,
    // campaign price (0 when not on campaign), the account's price, yeni, k, discount text, net
    // price, net price with VAT at the row's kdv, the four discount rates, and kod.
    void write(const SqlRows &q)
    {
        m_rows.appendRow();
        copyValues(q, m_rows, 25);
        const double list = q.real(25);
        const bool campaign = q.integer(26) != 0;
        const ItemPrice p = priceOf(list, campaign ? 1 : 0, q.real(27), m_discounts);
        m_rows.setFloat(25, list);
        m_rows.setFloat(26, campaign ? p.fiyat : 0.0);
        m_rows.setFloat(27, p.fiyat);
        m_rows.setInteger(28, q.integer(28));
        m_rows.setInteger(29, p.k);
        m_rows.setText(30, p.k ? QByteArrayView("Kampanya") : QByteArrayView(m_discountText));
        m_rows.setFloat(31, p.net);
        m_rows.setFloat(32, PriceWithVat(p.net, q.real(22)));
        for (int i = 0; i < 4; ++i)
            m_rows.setFloat(33 + i, p.ind[i]);
        m_rows.setText(37, q.utf8(29));
        if (m_listPrice >= 0)
            m_rows.setFloat(m_listPrice, list);
    }

private:
    ds::PacketBuilder &m_rows;
    const Discounts m_discounts;
    const QByteArray m_discountText;
    const int m_listPrice;
};

// The row count is read before finish().
ResultPacket finished(ds::PacketBuilder &rows)
{
    const int count = rows.rowCount();
    return {rows.finish(), count};
}

} // namespace

// where is placed into the SQL as text after "stok s WHERE "; its values go in binds.
ResultPacket stockRows(QSqlDatabase db, const rpc::MethodDef &method, const QString &where, const QVariantList &binds,
                       int carino)
{
    ds::PacketBuilder rows;
    addColumns(rows, method);
    StockRowWriter writer(db, rows, carino);
    SqlRows q(db, StockSelect + QStringLiteral("stok s WHERE ") + where, binds);
    while (q.next())
        writer.write(q);
    return finished(rows);
}

ResultPacket searchStock(QSqlDatabase db, const QString &text, const TSonucBilgisi *signIn)
{
    ds::PacketBuilder rows;
    addColumns(rows, *remote::catalogue().find(QStringLiteral("StokAraGetir")));
    const QString trimmed = text.trimmed();
    // A search text over 200 characters after trimming gives an empty result that still has its
    // columns.
    if (trimmed.size() > 200)
        return finished(rows);
    // Brings the search index up to date before it is searched.
    searchindex::catchUp(db);
    // Benchmarks of very large results raise the cap through the environment.
    const int limit = std::max(MaxSearchRows, qEnvironmentVariableIntValue("DALMIRO_MAX_SEARCH_ROWS"));
    const std::vector<qint64> found = searchindex::find(db, trimmed, limit);
    if (found.empty())
        return finished(rows);
    StockRowWriter writer(db, rows, signIn ? signIn->CARINO() : 0);
    // Reserves room for every id found.
    rows.reserve(int(found.size()));
    // One statement for all, the rows in the order found.
    const QString list = store::idList(found);
    // On PostgreSQL, WITH ORDINALITY numbers the ids as given, and ORDER BY j.n returns the rows
    // in that order.
    if (store::config().isPostgres()) {
        SqlRows q(db,
                  StockSelect + QStringLiteral("unnest(CAST(? AS BIGINT[])) WITH ORDINALITY AS j (stokno, n)"
                                               " JOIN stok s ON s.stokno = j.stokno ORDER BY j.n"),
                  {list});
        while (q.next())
            writer.write(q);
        return finished(rows);
    }
    // CROSS JOIN keeps SQLite's loops in this order, so the list comes out as
    // given without sorting the wide rows; should a row ever come out of
    // turn, the sorted form is used instead.
    bool inOrder = true;
    {
        SqlRows q(db, StockSelect + QStringLiteral("json_each(?) j CROSS JOIN stok s ON s.stokno = j.value"), {list});
        for (size_t at = 0; inOrder && q.next(); ++at) {
            // A row is in order when it carries the at-th id found. An id with no stok row, or a
            // row beyond the list, also fails the test, and the loop stops there.
            inOrder = at < found.size() && q.integer(7) == found[at];
            if (inOrder)
                writer.write(q);
        }
    }
    if (!inOrder) {
        // The rows written so far are dropped, and the whole list is written again from the sorted
        // query, ordered by each id's position in the JSON array.
        rows.clearRows();
        SqlRows q(db, StockSelect + QStringLiteral("json_each(?) j JOIN stok s ON s.stokno = j.value ORDER BY j.key"),
                  {list});
        while (q.next())
            writer.write(q);
    }
    return finished(rows);
}

Dispatcher &defaultDispatcher()
{
    // The dispatcher is created and filled once, on the first call, even when first calls run at
    // the same time. It is never deleted, so it lives until the program exits.
    static Dispatcher *d = [] {
        auto *dispatcher = new Dispatcher;
        registerMethods(*dispatcher);
        return dispatcher;
    }();
    return *d;
}

void registerMethods(Dispatcher &d)
{
    // Maps method names to handlers. The two mail names share storeMail, one without a subject and
    // one with it. The other method groups are registered after these.
    d.add({
        {"BuyukGetir", BuyukGetir},
        {"MobilCariBilgisiGetir", MobilCariBilgisiGetir},
        {"MailGonserCari", [](Call &c) { storeMail(c, false); }},
        {"MailGonserCariNormal", [](Call &c) { storeMail(c, true); }},
        {"KayanYaziGetir", KayanYaziGetir},
        {"BannerResimVer", BannerResimVer},
        {"AcilisReklamAdet", AcilisReklamAdet},
        {"BalonGetir", BalonGetir},
        {"StokAraGetir", StokAraGetir},
        {"ResimVer5", ResimVer5},
        {"SepetVer2", SepetVer2},
        {"SepetEkle2", SepetEkle2},
        {"SepetGuncelle2", SepetGuncelle2},
        {"SepetSecimGuncelle", SepetSecimGuncelle},
        {"SepetSatirSil", SepetSatirSil},
        {"SepetHepsiniSil", SepetHepsiniSil},
        {"TeslimVer", TeslimVer},
        {"SiparisKaydet", SiparisKaydet},
        {"SiparisAlinirmi", SiparisAlinirmi},
        {"EchoString", EchoString},
        {"ReverseString", ReverseString},
    });
    registerOrderMethods(d);
    registerCatalogueMethods(d);
    registerAccountMethods(d);
    registerSalesRepMethods(d);
    registerReportMethods(d);
}

} // namespace server
