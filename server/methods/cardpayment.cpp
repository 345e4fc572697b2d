// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/methods/cardpayment.h"

#include "common/money.h"
#include "server/methods/account.h"
#include "server/pdf/receiptpdf.h"
#include "server/store/error.h"
#include "server/store/store.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace server {

using store::exec;

// Reads an amount written with either separator style. A comma makes the dots thousands separators
// and the comma the decimal point, so "1.234,50 TL" becomes "1234.50". With no comma, dots are
// dropped when there are several or when exactly three digits follow the one dot, so "1.234"
// becomes 1234 and "12.50" stays 12.50. Any other shape gives nullopt.
std::optional<double> parseAmount(const QString &text)
{
    QString t = text.trimmed();
    if (t.endsWith(QLatin1StringView("TL"), Qt::CaseInsensitive))
        t.chop(2);
    t.remove(u' ');
    if (t.contains(u',')) {
        t.remove(u'.');
        t.replace(u',', u'.');
    } else if (t.count(u'.') > 1 || (t.contains(u'.') && t.size() - t.lastIndexOf(u'.') == 4)) {
        t.remove(u'.'); // only thousands separators, "1.234"
    }
    // At most twelve whole digits and two decimals, with an optional leading minus.
    static const QRegularExpression shape(QStringLiteral("^-?\\d{1,12}(\\.\\d{1,2})?$"));
    if (!shape.match(t).hasMatch())
        return std::nullopt;
    return RoundMoney(t.toDouble());
}

// Luhn check, run from the rightmost digit. Any non-digit or an empty string fails. For example,
// "18" gives 8 + 1×2 = 10, which passes.
bool luhnValid(const QString &digits)
{
    int sum = 0;
    bool twice = false;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (!digits.at(i).isDigit())
            return false;
        int d = digits.at(i).digitValue();
        // Every second digit from the right is doubled, and 9 is taken off a two-digit result (8
        // becomes 16, then 7).
        if (twice && (d *= 2) > 9)
            d -= 9;
        sum += d;
        twice = !twice;
    }
    return !digits.isEmpty() && sum % 10 == 0;
}

RecordedPayment recordCardPayment(QSqlDatabase db, const CardPayment &p)
{
    RecordedPayment r;
    // The key makes a repeated call idempotent. A key that was already recorded returns the first
    // payment with repeated set, and adds no second movement.
    QSqlQuery done = exec(db,
                          QStringLiteral("SELECT s.sirano, s.idno, h.evrak, s.tutar, s.zaman, s.kart FROM sanalpos s"
                                         " JOIN cari_hareket h ON h.idno = s.idno WHERE s.anahtar = ?"),
                          {p.key});
    if (done.next()) {
        r.sirano = done.value(0).toLongLong();
        r.idno = done.value(1).toLongLong();
        r.evrak = done.value(2).toString();
        r.amount = done.value(3).toDouble();
        r.when = QDateTime::fromString(done.value(4).toString(), Qt::ISODate);
        r.card = done.value(5).toString();
        r.repeated = true;
        return r;
    }
    // The account's code and name are kept for the receipt, so this query is only finished once
    // the receipt is built.
    QSqlQuery account = exec(db, QStringLiteral("SELECT carikod, cariadi FROM musteri WHERE carino = ?"), {p.carino});
    if (!account.next())
        throw ServerError(QStringLiteral("%1 numaralı cari hesap bulunamadı.").arg(p.carino), QStringLiteral("EBadRequest"));
    r.amount = RoundMoney(p.amount);
    r.when = p.when;
    r.card = p.card;
    const QString description = QStringLiteral("Sanal Pos Ödemesi %1").arg(p.card);
    // The payment is a credit on the account, so the balance falls by the amount.
    r.idno = addMovement(db, p.carino, p.when.date().toString(Qt::ISODate), QString::fromUtf16(movement::Collection),
                         QString(), 0.0, r.amount, description);
    // The document number needs the new idno, so it is set after the insert: idno 42 gives
    // "SP-000042".
    r.evrak = QStringLiteral("SP-%1").arg(r.idno, 6, 10, QLatin1Char('0'));
    exec(db, QStringLiteral("UPDATE cari_hareket SET evrak = ? WHERE idno = ?"), {r.evrak, r.idno});
    exec(db,
         QStringLiteral("INSERT INTO tahsilat_kalem (idno, tarih, turu, cins, evrakno, vade, tutar, aciklama, ref, saat)"
                        " VALUES (?, ?, ?, ?, ?, '', ?, ?, ?, ?)"),
         {r.idno, p.when.date().toString(Qt::ISODate), QStringLiteral("Kredi Kartı Tahsilatı"),
          QStringLiteral("Sanal Pos"), r.evrak, r.amount, description, p.key.left(8).toUpper(),
          p.when.time().toString(QStringLiteral("HH:mm"))});
    // The PDF column starts empty because the receipt shows the sirano, which this insert returns.
    QSqlQuery record = exec(db,
                            QStringLiteral("INSERT INTO sanalpos (idno, carino, tutar, kart, sahibi, zaman, anahtar, pdf)"
                                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING sirano"),
                            {r.idno, p.carino, r.amount, p.card, p.holder, p.when.toString(Qt::ISODate), p.key,
                             QByteArray("")});
    if (!record.next())
        throw ServerError(QStringLiteral("Sanal pos kaydı yapılamadı."), QStringLiteral("EDatabaseError"));
    r.sirano = record.value(0).toLongLong();
    record.finish();
    CardReceipt receipt{r.sirano, r.evrak, p.carino, account.value(0).toString(), account.value(1).toString(),
                        r.amount, p.when, p.card, p.holder};
    account.finish();
    exec(db, QStringLiteral("UPDATE sanalpos SET pdf = ? WHERE sirano = ?"), {receiptPdf(receipt), r.sirano});
    // The customer card's stored totals follow the movement just added.
    syncAccountTotals(db, p.carino);
    return r;
}

} // namespace server
