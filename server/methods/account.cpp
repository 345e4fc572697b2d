// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/methods/account.h"

#include "common/money.h"
#include "platform/dataset/dataset.h"
#include "server/methods/methods.h"
#include "server/rpc/call.h"
#include "server/rpc/dispatcher.h"
#include "server/store/store.h"

#include <QDate>
#include <QLocale>

namespace server {

using store::exec;
using store::scalar;

namespace {

// Dates are stored as "yyyy-MM-dd"; result sets carry them as date-times at
// midnight, which the client shows as a date.
QDateTime dateOf(const QString &stored)
{
    // Only the first ten characters are parsed, so a stored value with a time part still reads.
    // Text that does not parse gives an invalid QDateTime.
    return QDate::fromString(stored.left(10), Qt::ISODate).startOfDay();
}

// Day numbers as the catalogue's float dates count them (from 30 December 1899).
QString storedDate(double dayNumber)
{
    // The fraction (the time of day) is dropped with floor, not truncation. -0.5 gives day -1, the
    // day before the base day, where a plain cast would give 0.
    return QDate(1899, 12, 30).addDays(qint64(std::floor(dayNumber))).toString(Qt::ISODate);
}

// --- statement

void statementRows(Call &c, const QString &from, const QString &to)
{
    // Argument 0 is the account, and every row carries it back in column 0.
    const int carino = c.intArg(0);
    QSqlDatabase db = c.db();
    // Dates compare as text, which orders correctly because they are stored zero-padded as
    // yyyy-MM-dd, and both bounds are inclusive. Movements of the same day keep the order in which
    // they were recorded, by idno.
    QSqlQuery q = exec(db,
                       QStringLiteral("SELECT idno, tarih, turadi, evrak, borc, alacak, kur, aciklama FROM cari_hareket"
                                      " WHERE carino = ? AND tarih >= ? AND tarih <= ? ORDER BY tarih, idno"),
                       {carino, from, to});
    // BAKIYE and D are the client's to fill; they are sent empty so that it
    // can write them.
    ds::DataSet rows;
    // The columns come from the method's definition, so the column numbers used below must follow
    // that order.
    addColumns(rows, c.method());
    // Movements of one day share their date; it is converted once (a local
    // time conversion costs more than the rest of the row).
    QString lastDate;
    qint64 lastMSecs = 0;
    while (q.next()) {
        const int row = rows.appendRow();
        const QString tarih = q.value(1).toString();
        if (tarih != lastDate) {
            lastDate = tarih;
            lastMSecs = dateOf(tarih).toMSecsSinceEpoch();
        }
        rows.setInteger(row, 0, carino);
        rows.setDateTime(row, 1, lastMSecs);
        rows.setText(row, 2, q.value(2).toString());
        rows.setText(row, 3, q.value(3).toString());
        rows.setFloat(row, 4, q.value(4).toDouble());
        rows.setFloat(row, 5, q.value(5).toDouble());
        rows.setText(row, 6, q.value(6).toString());
        rows.setFloat(row, 7, 0.0);
        rows.setText(row, 8, u" ");
        rows.setInteger(row, 9, q.value(0).toInt());
        rows.setText(row, 10, q.value(7).toString());
    }
    rows.open();
    c.setResultRows(rows);
}

void CariEkstreVer(Call &c)
{
    // These bounds sort below and above any stored yyyy-MM-dd text, so every movement of the
    // account is listed.
    statementRows(c, QStringLiteral("0000-00-00"), QStringLiteral("9999-99-99"));
}

void CariEkstreVer2(Call &c)
{
    // Arguments 1 and 2 give the range as float day numbers; their time of day is dropped.
    statementRows(c, storedDate(c.doubleArg(1)), storedDate(c.doubleArg(2)));
}

// What the account carried into a date range: one row with the debits and
// credits before tarih1 and their balance.
void CariEkstreVer2Baslik(Call &c)
{
    const int carino = c.intArg(0);
    const QString from = storedDate(c.doubleArg(1));
    QSqlDatabase db = c.db();
    QSqlQuery q = exec(db,
                       QStringLiteral("SELECT COALESCE(SUM(borc), 0), COALESCE(SUM(alacak), 0) FROM cari_hareket"
                                      " WHERE carino = ? AND tarih < ?"),
                       {carino, from});
    // SUM over no rows gives null, which COALESCE turns into 0, so the query always returns one
    // row.
    const double borc = q.next() ? RoundMoney(q.value(0).toDouble()) : 0.0;
    const double alacak = RoundMoney(q.value(1).toDouble());
    // The difference is taken in long double and rounded again, so the balance agrees with the two
    // rounded totals.
    const double bakiye = RoundMoney(static_cast<long double>(borc) - alacak);
    ds::DataSet rows;
    addColumns(rows, c.method());
    const int row = rows.appendRow();
    rows.setInteger(row, 0, carino);
    rows.setValue(row, 1, dateOf(from));
    rows.setText(row, 2, u"Devir");
    rows.setText(row, 3, u"");
    rows.setFloat(row, 4, borc);
    rows.setFloat(row, 5, alacak);
    rows.setText(row, 6, u"TL");
    rows.setFloat(row, 7, bakiye);
    // Debits 150.00 and credits 100.00 give 50.00 and B. The reverse gives -50.00 and A. Equal
    // totals leave a blank.
    rows.setText(row, 8, bakiye > 0 ? u"B" : bakiye < 0 ? u"A" : u" ");
    // No movement stands behind this row, so its idno is 0. The description names the range's
    // first day as dd.MM.yyyy.
    rows.setInteger(row, 9, 0);
    rows.setText(row, 10, QStringLiteral("%1 öncesinden devreden").arg(dateOf(from).toString(QStringLiteral("dd.MM.yyyy"))));
    rows.open();
    c.setResultRows(rows);
}

// --- invoice

// The access rules have let the invoice through for the caller; it must also
// be one of the account the call names (a representative serves several).
void requireInvoiceOf(QSqlDatabase db, int idno, int carino)
{
    // A missing invoice and an invoice of another account throw the same message, so the caller
    // cannot tell the two apart.
    const QVariant owner = scalar(db, QStringLiteral("SELECT carino FROM fatura WHERE idno = ?"), {idno});
    if (!owner.isValid() || owner.toInt() != carino)
        throw ServerError(QStringLiteral("%1 numaralı fatura bu cari hesapta bulunamadı.").arg(idno),
                          QStringLiteral("EBadRequest"));
}

void FaturaGetir(Call &c)
{
    const int carino = c.intArg(0);
    const int idno = c.intArg(1);
    QSqlDatabase db = c.db();
    // This check runs before any line is read, so an invoice of another account returns no lines
    // at all.
    requireInvoiceOf(db, idno, carino);
    // The inner joins drop lines whose invoice header or stock row is missing. The customer is a
    // left join, so a missing musteri row leaves STOKCARIKOD null. Lines come in sirano order.
    QSqlQuery q = exec(
        db,
        QStringLiteral("SELECT s.oemno, s.adi, s.finishkod, s.marka, s.model, s.anagrup, s.ozelkod, s.birim, s.barkod,"
                       " f.tarih, f.tipi, f.evrakno, l.miktar, l.birimfiyat, l.vergitutari, l.tutar, l.ind1, l.ind2,"
                       " l.ind3, l.ind4, f.irsaliyeno, f.irsaliyetarihi, l.kdv, l.aciklama, l.indirimtutar,"
                       " l.netbirimfiyat, l.nettutar, f.vade, f.siparisno, f.siparistarihi, m.carikod, f.carino,"
                       " f.saticiadi, s.ureticikodu, s.dpkod, s.digeradi, s.pkod, l.sirano, f.idno"
                       " FROM fatura_satir l JOIN fatura f ON f.idno = l.idno JOIN stok s ON s.stokno = l.stokno"
                       " LEFT JOIN musteri m ON m.carino = f.carino WHERE l.idno = ? ORDER BY l.sirano"),
        {idno});
    ds::DataSet rows;
    addColumns(rows, c.method());
    // Fields are set by name through fieldIndex, so this handler does not depend on the column
    // order of the method definition.
    auto set = [&rows](int row, const char *name, const QVariant &v) {
        rows.setValue(row, rows.fieldIndex(QLatin1StringView(name)), v);
    };
    static const char *const texts[] = {"OEMNO", "STOKADI", "FINISHKOD", "MARKA", "MODEL",
                                        "ANAGRUP", "OZELKOD", "BIRIM", "BARKOD"};
    while (q.next()) {
        const int row = rows.appendRow();
        // The first nine query columns map to these names in order.
        for (int i = 0; i < 9; ++i)
            set(row, texts[i], q.value(i).toString());
        const QDateTime tarih = dateOf(q.value(9).toString());
        set(row, "STOKHAR_HAREKETTARIHI", tarih);
        set(row, "STOKHAR_HAREKETTIPI2", q.value(10));
        set(row, "EVRAKNO", q.value(11));
        set(row, "BELGENO", q.value(11));
        set(row, "STOKHAR_MIKTAR", q.value(12).toDouble());
        set(row, "STOKHAR_TLBIRIMFIYATI", q.value(13).toDouble());
        set(row, "STOKHAR_TLVERGI", q.value(14).toDouble());
        set(row, "STOKHAR_TLTUTAR", q.value(15).toDouble());
        // INDIRIM1 to INDIRIM4 take ind1 to ind4 (query columns 16 to 19), and INDIRIM5 to
        // INDIRIM8 are 0.
        for (int i = 0; i < 8; ++i)
            set(row, QStringLiteral("STOKHAR_INDIRIM%1").arg(i + 1).toLatin1().constData(),
                i < 4 ? q.value(16 + i).toDouble() : 0.0);
        // Amounts are in lira only, so every foreign currency and expense field is 0, and the rate
        // below is 1.
        for (const char *zero : {"STOKHAR_DOVIZBIRIMFIYATI", "STOKHAR_DOVIZVERGI", "STOKHAR_DOVIZTUTAR",
                                 "STOKHAR_MASRAF1", "STOKHAR_MASRAF2", "STOKHAR_TOPLAMMASRAF",
                                 "STOKHAR_DOVIZTOPLAMINDIRIM", "STOKHAR_DOVIZTOPLAMMASRAF",
                                 "STOKHAR_NETDOVIZBIRIMFIYATI", "STOKHAR_NETDOVIZTUTAR"})
            set(row, zero, 0.0);
        set(row, "IRSALIYEEVRAKNO", q.value(20));
        set(row, "STOKHAR_IRSTARIHI", dateOf(q.value(21).toString()));
        set(row, "IRSALIYETIPINO", 1);
        set(row, "IRSALIYETIP2", QStringLiteral("Satış İrsaliyesi"));
        set(row, "KDV", q.value(22).toDouble());
        // Lot, size and colour go out as empty text.
        for (const char *empty : {"STOKHAR_PARTI", "STOKHAR_BEDEN", "STOKHAR_RENK"})
            set(row, empty, QString());
        set(row, "SATIRACIKLMASI", q.value(23));
        set(row, "STOKHAR_TOPLAMINDIRIM", q.value(24).toDouble());
        set(row, "STOKHAR_SAAT", QStringLiteral("10:00"));
        set(row, "STOKHAR_NETTLBIRIMFIYATI", q.value(25).toDouble());
        set(row, "STOKHAR_NETTLTUTAR", q.value(26).toDouble());
        set(row, "STOKHAR_KURTL", 1.0);
        set(row, "STOKHAR_VADE", q.value(27).toInt());
        set(row, "SIPARISTIPI", QStringLiteral("B2B"));
        set(row, "SIPARISEVRAKNO", q.value(28).toInt() > 0 ? QStringLiteral("SIP-%1").arg(q.value(28).toInt()) : QString());
        set(row, "SIPARISTARIHI", dateOf(q.value(29).toString()));
        set(row, "STOKCARIKOD", q.value(30));
        set(row, "SUBE_NO", 0);
        set(row, "STOKHAR_CARINO", q.value(31).toInt());
        set(row, "KUR_KURSIMGE", QStringLiteral("TL"));
        set(row, "SATICIADI", q.value(32));
        set(row, "URETICIKODU", q.value(33));
        set(row, "DPKOD", q.value(34));
        set(row, "ENADI", q.value(35));
        set(row, "PKOD", q.value(36));
        set(row, "IDNO", q.value(38).toInt());
    }
    rows.open();
    c.setResultRows(rows);
}

void FaturaAltGetir(Call &c)
{
    const int idno = c.intArg(0);
    QSqlDatabase db = c.db();
    QSqlQuery q = exec(db, QStringLiteral("SELECT toplam, indirim, matrah, kdvtutar, kdvdahil FROM fatura WHERE idno = ?"),
                       {idno});
    ds::DataSet rows;
    addColumns(rows, c.method());
    // An unknown invoice gives an empty set, not an error. Otherwise the set has one row with the
    // five totals in query order.
    if (q.next()) {
        const int row = rows.appendRow();
        for (int i = 0; i < 5; ++i)
            rows.setFloat(row, i, q.value(i).toDouble());
    }
    rows.open();
    c.setResultRows(rows);
}

// --- collection and card payment

void Tahsilat(Call &c)
{
    const int idno = c.intArg(0);
    QSqlDatabase db = c.db();
    QSqlQuery q = exec(db,
                       QStringLiteral("SELECT tarih, turu, cins, evrakno, vade, tutar, aciklama, ref, saat"
                                      " FROM tahsilat_kalem WHERE idno = ? ORDER BY sirano"),
                       {idno});
    ds::DataSet rows;
    // The window shows these names as its headers.
    addColumns(rows, c.method());
    while (q.next()) {
        const int row = rows.appendRow();
        rows.setValue(row, 0, dateOf(q.value(0).toString()));
        rows.setText(row, 1, q.value(1).toString());
        rows.setText(row, 2, q.value(2).toString());
        rows.setText(row, 3, q.value(3).toString());
        // An empty due date leaves column 4 unset rather than filling it with an invalid date.
        if (!q.value(4).toString().isEmpty())
            rows.setValue(row, 4, dateOf(q.value(4).toString()));
        rows.setFloat(row, 5, q.value(5).toDouble());
        // Every collection is given in lira at rate 1, and column 9 is always 0.
        rows.setText(row, 6, u"TL");
        rows.setFloat(row, 7, 1.0);
        rows.setText(row, 8, q.value(6).toString());
        rows.setFloat(row, 9, 0.0);
        rows.setText(row, 10, q.value(7).toString());
        rows.setText(row, 11, q.value(8).toString());
    }
    rows.open();
    c.setResultRows(rows);
}

void SanalposSiranoVer(Call &c)
{
    const int idno = c.intArg(0);
    QSqlDatabase db = c.db();
    // With no sanalpos row for the id, the value is invalid, and the result is 0.
    c.setResult(scalar(db, QStringLiteral("SELECT sirano FROM sanalpos WHERE idno = ?"), {idno}).toInt());
}

void SAnalPosPdfVer(Call &c)
{
    const int sirano = c.intArg(0);
    QSqlDatabase db = c.db();
    const QByteArray pdf = scalar(db, QStringLiteral("SELECT pdf FROM sanalpos WHERE sirano = ?"), {sirano}).toByteArray();
    // Output 1 is the PDF's size in bytes. With no row or an empty PDF, it is 0 and no stream is
    // set.
    c.setOut(1, qint64(pdf.size()));
    if (!pdf.isEmpty())
        c.setResultStream(pdf);
}

void CariDurumVer(Call &c)
{
    const int carino = c.intArg(0);
    QSqlDatabase db = c.db();
    // The balance is debits minus credits over all movements, sent as Turkish text with two
    // decimals.
    c.setResult(balanceText(accountBalance(db, carino)));
}

// KurlariAl(out usd, out eur): the distributor's exchange rates of the
// dollar and the euro in lira (settings kur_usd and kur_eur); the result is 1
// when both are known, else 0 with the rates 0.
void KurlariAl(Call &c)
{
    QSqlQuery q = exec(c.db(), QStringLiteral("SELECT anahtar, deger FROM ayar WHERE anahtar IN ('kur_usd', 'kur_eur')"));
    double usd = 0, eur = 0;
    while (q.next()) {
        bool ok = false;
        const double rate = q.value(1).toString().toDouble(&ok);
        (q.value(0).toString() == QLatin1StringView("kur_usd") ? usd : eur) = ok && rate > 0 ? rate : 0.0;
    }
    // Both rates are needed. With only the dollar set to 38.5, the result is 0 and both outputs
    // are 0.
    const bool known = usd > 0 && eur > 0;
    c.setOut(0, known ? usd : 0.0);
    c.setOut(1, known ? eur : 0.0);
    c.setResult(known ? 1 : 0);
}

} // namespace

// No movements give 0 through COALESCE. A positive value means debits exceed credits.
double accountBalance(QSqlDatabase db, int carino)
{
    QSqlQuery q = exec(db,
                       QStringLiteral("SELECT COALESCE(SUM(borc), 0) - COALESCE(SUM(alacak), 0) FROM cari_hareket"
                                      " WHERE carino = ?"),
                       {carino});
    return q.next() ? RoundMoney(q.value(0).toDouble()) : 0.0;
}

QString balanceText(double balance)
{
    // Turkish grouping and decimal marks with two decimals: 1234.5 gives 1.234,50 and -7 gives
    // -7,00.
    return QLocale(QLocale::Turkish, QLocale::Turkey).toString(balance, 'f', 2);
}

// Both amounts are rounded to money before they are stored, the currency is always TL, and the new
// movement's idno comes back from RETURNING. The totals kept in musteri are not touched here;
// syncAccountTotals recomputes them.
qint64 addMovement(QSqlDatabase db, int carino, const QString &date, const QString &type, const QString &document,
                   double debit, double credit, const QString &description)
{
    const double borc = RoundMoney(debit);
    const double alacak = RoundMoney(credit);
    QSqlQuery q = exec(db,
                       QStringLiteral("INSERT INTO cari_hareket (carino, tarih, turadi, evrak, borc, alacak, kur, aciklama)"
                                      " VALUES (?, ?, ?, ?, ?, ?, 'TL', ?) RETURNING idno"),
                       {carino, date, type, document, borc, alacak, description});
    // If the insert returns no row, no idno is available, and this is reported as EDatabaseError.
    if (!q.next())
        throw ServerError(QStringLiteral("Cari hareket kaydedilemedi."), QStringLiteral("EDatabaseError"));
    return q.value(0).toLongLong();
}

// Recomputes the account's stored debit and credit totals from all its movements instead of
// adjusting them, so a repeated call gives the same result. An account with no musteri row changes
// nothing.
void syncAccountTotals(QSqlDatabase db, int carino)
{
    QSqlQuery q = exec(db,
                       QStringLiteral("SELECT COALESCE(SUM(borc), 0), COALESCE(SUM(alacak), 0) FROM cari_hareket"
                                      " WHERE carino = ?"),
                       {carino});
    const double borc = q.next() ? RoundMoney(q.value(0).toDouble()) : 0.0;
    const double alacak = RoundMoney(q.value(1).toDouble());
    exec(db, QStringLiteral("UPDATE musteri SET tlborc = ?, tlalacak = ? WHERE carino = ?"), {borc, alacak, carino});
}

// The names are the ones the client calls, capitalisation included (SAnalPosPdfVer).
void registerAccountMethods(Dispatcher &d)
{
    d.add({
        {"CariEkstreVer", CariEkstreVer},
        {"CariEkstreVer2", CariEkstreVer2},
        {"CariEkstreVer2Baslik", CariEkstreVer2Baslik},
        {"FaturaGetir", FaturaGetir},
        {"FaturaAltGetir", FaturaAltGetir},
        {"Tahsilat", Tahsilat},
        {"SanalposSiranoVer", SanalposSiranoVer},
        {"SAnalPosPdfVer", SAnalPosPdfVer},
        {"CariDurumVer", CariDurumVer},
        {"KurlariAl", KurlariAl},
    });
}

} // namespace server
