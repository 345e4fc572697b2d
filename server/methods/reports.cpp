// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The representatives' account reports, made as PDF on request (RaporGetir):
//   6, an account:  "Cari Özeti", the account's card, balance, orders by
//                   state and open order balances on a day;
//   6, account 0:   "Cari Toplu Alacak Vadeleri", the portfolio's balances
//                   with their payment terms;
//   7:              "Cari Alış Satış Tablosu (Satıcılı)", an account's orders
//                   and deliveries month by month over a range, or, for the
//                   representative's own account, every customer's.
#include "server/methods/reports.h"

#include "common/money.h"
#include "platform/rpc/daynumber.h"
#include "server/methods/pricing.h"
#include "server/methods/salesrep.h"
#include "server/rpc/access.h"
#include "server/rpc/call.h"
#include "server/rpc/dispatcher.h"
#include "server/store/store.h"

#include <QHash>
#include <QSqlQuery>

namespace server {

// Gives the ISO text of the next day, used as an exclusive bound (tarih < until). Stored texts
// with a time part on the given day then still sort below it, so the whole day is included.
QString dayAfterText(const QDate &day)
{
    // Year 10000 has no ISO text; the dates are stored as ISO texts, and
    // every text of 31.12.9999 sorts below this one.
    const QString next = day.addDays(1).toString(Qt::ISODate);
    return next.isEmpty() ? QStringLiteral("9999-12-32") : next;
}


using store::exec;

namespace {

using Column = ReportDocument::Column;
using Table = ReportDocument::Table;

// Formats the day with zero padding as day.month.year; an invalid date gives empty text.
QString dayText(const QDate &day)
{
    return day.toString(QStringLiteral("dd.MM.yyyy"));
}

// Only the first ten characters, the ISO date, are read, so any time part is dropped; a text that
// does not parse gives empty text.
QString dayText(const QString &stored)
{
    return dayText(QDate::fromString(stored.left(10), Qt::ISODate));
}

// What a report says about the account it is on.
struct Account
{
    int carino = 0;
    QString carikod, cariadi, yetkili, adres, vergi, telefon, email, satici;
    double borc = 0, alacak = 0, ind[4] = {0, 0, 0, 0};
    int vade = 0;
    // A positive balance means debit exceeds credit; balanceText marks it (B), and a negative one
    // (A).
    double balance() const { return RoundMoney(borc - alacak); }
};

// Reads the account's card by column position; the representative name is empty when the account
// has no representative. An unknown carino throws EBadRequest, which ends the whole report.
Account accountOf(QSqlDatabase db, int carino)
{
    QSqlQuery q = exec(db,
                       QStringLiteral("SELECT m.carikod, m.cariadi, m.yetkili, m.adres1, m.adres2, m.ilce, m.sehir,"
                                      " m.vergidairesi, m.vergino, m.tel1, m.gsm, m.email, COALESCE(sa.adi, ''),"
                                      " m.tlborc, m.tlalacak, m.isk1, m.isk2, m.isk3, m.isk4, m.vade FROM musteri m"
                                      " LEFT JOIN satici sa ON sa.saticino = m.saticino WHERE m.carino = ?"),
                       {carino});
    if (!q.next())
        throw ServerError(QStringLiteral("%1 numaralı cari hesap bulunamadı.").arg(carino), QStringLiteral("EBadRequest"));
    Account a;
    a.carino = carino;
    a.carikod = q.value(0).toString();
    a.cariadi = q.value(1).toString();
    a.yetkili = q.value(2).toString();
    // The address reads "adres1 adres2 ilce/sehir"; empty parts leave their spaces in place.
    a.adres = QStringLiteral("%1 %2 %3/%4").arg(q.value(3).toString(), q.value(4).toString(), q.value(5).toString(),
                                                 q.value(6).toString());
    a.vergi = q.value(7).toString() + u'/' + q.value(8).toString();
    a.telefon = q.value(9).toString() + QStringLiteral("  ") + q.value(10).toString();
    a.email = q.value(11).toString();
    a.satici = q.value(12).toString();
    a.borc = q.value(13).toDouble();
    a.alacak = q.value(14).toDouble();
    for (int i = 0; i < 4; ++i)
        a.ind[i] = q.value(15 + i).toDouble();
    a.vade = q.value(19).toInt();
    return a;
}

QString balanceText(double balance)
{
    // Shows the amount without its sign and marks the side: 150 gives "150 (B)" style text, -150
    // the same amount with " (A)", and 0 no mark.
    const QString side = balance > 0 ? QStringLiteral(" (B)") : balance < 0 ? QStringLiteral(" (A)") : QString();
    return reportAmount(std::abs(balance)) + side;
}

// The header every report carries: the account (or the portfolio), the
// days, the representative and who printed it.
QStringList headerLines(const Caller &caller, const QString &first, const QString &days, const QString &satici)
{
    // The representative line is added only when a name is given; the account line and the day
    // line always come first.
    QStringList lines{first, days};
    if (!satici.isEmpty())
        lines << QStringLiteral("Satıcı: ") + satici;
    lines << QStringLiteral("Hazırlayan: ") + caller.userName;
    return lines;
}

// --- 6 with an account: the account's summary on a day

ReportDocument accountSummary(QSqlDatabase db, const Caller &caller, int carino, const QString &satici, const QDate &day)
{
    // The summary covers everything dated up to the end of the given day.
    const Account a = accountOf(db, carino);
    const QString until = dayAfterText(day);
    ReportDocument doc;
    doc.title = QStringLiteral("CARİ ÖZETİ");
    doc.subtitle = headerLines(caller, a.carikod + QStringLiteral("  ") + a.cariadi,
                               QStringLiteral("Tarih: ") + dayText(day), satici.isEmpty() ? a.satici : satici);
    doc.facts = {{QStringLiteral("Yetkili:"), a.yetkili},
                 {QStringLiteral("Vergi D./No:"), a.vergi},
                 {QStringLiteral("Adres:"), a.adres},
                 {QStringLiteral("Telefon:"), a.telefon},
                 {QStringLiteral("E-mail:"), a.email},
                 {QStringLiteral("İndirim %:"), discountText(a.ind)},
                 {QStringLiteral("Vade (Gün):"), QString::number(a.vade)},
                 {QStringLiteral("Borç:"), reportAmount(a.borc)},
                 {QStringLiteral("Alacak:"), reportAmount(a.alacak)},
                 {QStringLiteral("Bakiye:"), balanceText(a.balance())}};

    Table states{QStringLiteral("Siparişler (durumlarına göre)"),
                 {{QStringLiteral("Durum"), 3}, {QStringLiteral("Sipariş"), 1, true}, {QStringLiteral("Tutar (KDV dahil)"), 2, true}},
                 {}, {}, {}};
    // Groups the orders by state, in the order of each state's earliest order. The amount is the
    // order's stored net, which the column heads as including tax.
    QSqlQuery q = exec(db,
                       QStringLiteral("SELECT durum, COUNT(*), SUM(net) FROM siparis WHERE carino = ? AND tarih < ?"
                                      " GROUP BY durum ORDER BY MIN(tarih)"),
                       {carino, until});
    int orders = 0;
    double total = 0;
    while (q.next()) {
        // Each state's sum is rounded before it is added, so the total equals the sum of the
        // amounts shown.
        const double amount = RoundMoney(q.value(2).toDouble());
        orders += q.value(1).toInt();
        total = RoundMoney(total + amount);
        states.rows << QStringList{q.value(0).toString(), QString::number(q.value(1).toInt()), reportAmount(amount)};
    }
    states.totals = {QStringLiteral("Toplam"), QString::number(orders), reportAmount(total)};
    doc.tables << states;

    Table open{QStringLiteral("Açık Sipariş Bakiyeleri"),
               {{QStringLiteral("Tarih"), 2},
                {QStringLiteral("Sipariş"), 1, true},
                {QStringLiteral("Kod"), 2},
                {QStringLiteral("Stok Açıklama"), 4},
                {QStringLiteral("Miktar"), 1, true},
                {QStringLiteral("Teslim"), 1, true},
                {QStringLiteral("Kalan"), 1, true},
                {QStringLiteral("Kalan Tutar"), 2, true}},
               {}, {}, QStringLiteral("Kalan tutar, açık kalan miktarın net fiyatı ve vergisiyle tutarıdır.")};
    q = exec(db,
             QStringLiteral("SELECT s.tarih, s.siparisno, st.kod, st.adi, l.miktar, l.teslimedilen, l.kalan,"
                            " l.netbirimfiyat, l.kdv FROM siparis_satir l JOIN siparis s ON s.siparisno = l.siparisno"
                            " JOIN stok st ON st.stokno = l.stokno"
                            " WHERE s.carino = ? AND s.tarih < ? AND l.kalan > 0 ORDER BY s.tarih, l.idno"),
             {carino, until});
    double owedTotal = 0;
    while (q.next()) {
        // The open amount is kalan × netbirimfiyat rounded, and tax is rounded on its own and
        // added. Example: kalan 2, net price 12.50, kdv 20 gives 25.00 + 5.00 = 30.00.
        const double net = RoundMoney(q.value(6).toDouble() * q.value(7).toDouble());
        const double owed = RoundMoney(net + RoundMoney(net * q.value(8).toDouble() / 100.0));
        owedTotal = RoundMoney(owedTotal + owed);
        open.rows << QStringList{dayText(q.value(0).toString()), q.value(1).toString(), q.value(2).toString(),
                                 q.value(3).toString(), reportQuantity(q.value(4).toDouble()),
                                 reportQuantity(q.value(5).toDouble()), reportQuantity(q.value(6).toDouble()),
                                 reportAmount(owed)};
    }
    // Eight cells to match the eight columns; only the last column gets a total.
    open.totals = {QStringLiteral("Toplam"), {}, {}, {}, {}, {}, {}, reportAmount(owedTotal)};
    doc.tables << open;
    return doc;
}

// The portfolio's customers a bulk report covers: all of them for "." or an
// empty name, else those of the representative so named (by name, or by
// the user name of a user standing for them).
QString portfolioCondition(const QString &satici, QVariantList &binds)
{
    // A blank name or "." returns no condition and adds no binds. Otherwise it adds two binds for
    // the two placeholders, so the caller must bind every earlier placeholder first.
    const QString name = satici.trimmed();
    if (name.isEmpty() || name == QStringLiteral("."))
        return QString();
    binds << name << name;
    return QStringLiteral(" AND (sa.adi = ? OR EXISTS (SELECT 1 FROM kullanici k WHERE k.saticino = m.saticino"
                          " AND k.saticino > 0 AND k.adi = ?))");
}

// The representative name for the header: empty for ".", so the bulk reports show no narrowing.
QString narrowedTo(const QString &satici)
{
    return satici.trimmed() == QStringLiteral(".") ? QString() : satici.trimmed();
}

// --- 6 for the portfolio: balances with their payment terms on a day

ReportDocument bulkReceivables(QSqlDatabase db, const Caller &caller, const QString &satici, const QDate &day)
{
    const QString until = dayAfterText(day);
    // The binds follow the placeholders in text order: until for the subquery, the representative
    // for p.saticino, then any names portfolioCondition adds.
    QVariantList binds{until, caller.representative};
    const QString condition = portfolioCondition(satici, binds);
    QSqlQuery q = exec(db,
                       QStringLiteral("SELECT m.carikod, m.cariadi, COALESCE(sa.adi, ''), m.vade, m.tlborc, m.tlalacak,"
                                      " (SELECT MAX(s.tarih) FROM siparis s WHERE s.carino = m.carino AND s.tarih < ?)"
                                      " FROM portfoy p JOIN musteri m ON m.carino = p.carino"
                                      " LEFT JOIN satici sa ON sa.saticino = m.saticino WHERE p.saticino = ?")
                           + condition + QStringLiteral(" ORDER BY m.carikod"),
                       binds);
    ReportDocument doc;
    doc.title = QStringLiteral("CARİ TOPLU ALACAK VADELERİ");
    doc.landscape = true;
    doc.subtitle = headerLines(caller, QStringLiteral("Temsilcinin carileri"), QStringLiteral("Tarih: ") + dayText(day),
                               narrowedTo(satici));
    Table t{{},
            {{QStringLiteral("Cari Kod"), 2},
             {QStringLiteral("Cari Adı"), 5},
             {QStringLiteral("Satıcı"), 3},
             {QStringLiteral("Vade (Gün)"), 1, true},
             {QStringLiteral("Borç"), 2, true},
             {QStringLiteral("Alacak"), 2, true},
             {QStringLiteral("Bakiye"), 2, true},
             {QStringLiteral("Son Sipariş"), 2},
             {QStringLiteral("Vade Tarihi"), 2}},
            {}, {}, QStringLiteral("Vade tarihi, son siparişin tarihinden carinin vadesi kadar sonrasıdır.")};
    // The debit and credit totals are rounded at each step, like the rows they sum.
    double debit = 0, credit = 0;
    while (q.next()) {
        const double borc = q.value(4).toDouble();
        const double alacak = q.value(5).toDouble();
        debit = RoundMoney(debit + borc);
        credit = RoundMoney(credit + alacak);
        const QString last = q.value(6).toString();
        // The due day is the date of the last order plus the account's vade in days. An account
        // with no orders before the day gets both cells empty.
        const QString due = last.isEmpty() ? QString()
                                           : dayText(QDate::fromString(last.left(10), Qt::ISODate).addDays(q.value(3).toInt()));
        t.rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                              QString::number(q.value(3).toInt()), reportAmount(borc), reportAmount(alacak),
                              balanceText(RoundMoney(borc - alacak)), last.isEmpty() ? QString() : dayText(last), due};
    }
    // The second totals cell counts the accounts listed.
    t.totals = {QStringLiteral("Toplam"), QStringLiteral("%1 cari").arg(t.rows.size()), {}, {}, reportAmount(debit),
                reportAmount(credit), balanceText(RoundMoney(debit - credit)), {}, {}};
    doc.tables << t;
    return doc;
}

// --- 7: orders and deliveries over a range

// One row of the table: orders given, their amount with tax, and what of
// them was delivered and is still open (net of tax).
struct SalesFigures
{
    int orders = 0;
    double ordered = 0, delivered = 0, open = 0;
    // Sums are rounded at each step so totals match the shown rows.
    void add(const SalesFigures &o)
    {
        orders += o.orders;
        ordered = RoundMoney(ordered + o.ordered);
        delivered = RoundMoney(delivered + o.delivered);
        open = RoundMoney(open + o.open);
    }
    QStringList cells() const
    {
        return {QString::number(orders), reportAmount(ordered), reportAmount(delivered), reportAmount(open)};
    }
};

// The figures of the orders `where` selects, grouped by `key` (an SQL
// expression over siparis s, musteri m and satici sa).
QList<std::pair<QString, SalesFigures>> salesFigures(QSqlDatabase db, const QString &key, const QString &where,
                                                     const QVariantList &binds)
{
    // Both queries share key, from and where, so their groups line up. The where text is placed
    // after every join, which lets a caller begin it with a JOIN of its own.
    const QString from = QStringLiteral(" FROM siparis s JOIN musteri m ON m.carino = s.carino"
                                        " LEFT JOIN satici sa ON sa.saticino = m.saticino ");
    QSqlQuery q = exec(db,
                       QStringLiteral("SELECT ") + key + QStringLiteral(", COUNT(*), SUM(s.net)") + from + where
                           + QStringLiteral(" GROUP BY 1 ORDER BY 1"),
                       binds);
    QList<std::pair<QString, SalesFigures>> out;
    QHash<QString, qsizetype> at;
    while (q.next()) {
        SalesFigures f;
        f.orders = q.value(1).toInt();
        f.ordered = RoundMoney(q.value(2).toDouble());
        // Maps each group key to its place in out, so the second query's sums can be matched to
        // it.
        at.insert(q.value(0).toString(), out.size());
        out.append({q.value(0).toString(), f});
    }
    // What of those orders was delivered and what is still owed, net.
    QSqlQuery lines = exec(db,
                           QStringLiteral("SELECT ") + key
                               + QStringLiteral(", SUM(l.teslimedilen * l.netbirimfiyat), SUM(l.kalan * l.netbirimfiyat)")
                               + from + QStringLiteral("JOIN siparis_satir l ON l.siparisno = s.siparisno ") + where
                               + QStringLiteral(" GROUP BY 1"),
                           binds);
    // A key that the first query did not return is skipped. A group whose orders have no lines
    // keeps zero delivered and open amounts.
    while (lines.next()) {
        const auto i = at.constFind(lines.value(0).toString());
        if (i == at.cend())
            continue;
        out[*i].second.delivered = RoundMoney(lines.value(1).toDouble());
        out[*i].second.open = RoundMoney(lines.value(2).toDouble());
    }
    return out;
}

ReportDocument salesTable(QSqlDatabase db, const Caller &caller, int carino, const QString &satici, const QDate &first,
                          const QDate &last)
{
    const QString from = first.toString(Qt::ISODate);
    const QString until = dayAfterText(last);
    const QString range = dayText(first) + QStringLiteral(" - ") + dayText(last);
    ReportDocument doc;
    doc.title = QStringLiteral("CARİ ALIŞ SATIŞ TABLOSU (SATICILI)");
    doc.landscape = true;
    Table t;
    QList<std::pair<QString, SalesFigures>> figures;
    // The representative's own account stands for the whole portfolio.
    const bool portfolio = carino == 0 || carino == caller.account;
    // The binds are the representative, then the range's two bounds, then any names
    // portfolioCondition adds, in the order of their placeholders.
    if (portfolio) {
        QVariantList binds{caller.representative, from, until};
        const QString where = QStringLiteral("WHERE s.carino IN (SELECT carino FROM portfoy WHERE saticino = ?)"
                                             " AND s.tarih >= ? AND s.tarih < ?")
                              + portfolioCondition(satici, binds);
        doc.subtitle = headerLines(caller, QStringLiteral("Temsilcinin carileri"), QStringLiteral("Tarih: ") + range,
                                   narrowedTo(satici));
        // The key is "carikod cariadi|representative"; each row splits it at the first '|' into
        // the Cari and Satıcı cells.
        figures = salesFigures(db, QStringLiteral("m.carikod || ' ' || m.cariadi || '|' || COALESCE(sa.adi, '')"), where,
                               binds);
        t.columns = {{QStringLiteral("Cari"), 5}, {QStringLiteral("Satıcı"), 3}};
    } else {
        const Account a = accountOf(db, carino);
        doc.subtitle = headerLines(caller, a.carikod + QStringLiteral("  ") + a.cariadi, QStringLiteral("Tarih: ") + range,
                                   satici.isEmpty() ? a.satici : satici);
        // The key is the order's "YYYY-MM" month, a '|', then the giving user's name. The where
        // opens with the join to kullanici, which salesFigures puts after its own joins.
        figures = salesFigures(db, QStringLiteral("substr(s.tarih, 1, 7) || '|' || COALESCE(u.adi, '')"),
                               QStringLiteral("LEFT JOIN kullanici u ON u.sirano = s.verenid"
                                              " WHERE s.carino = ? AND s.tarih >= ? AND s.tarih < ?"),
                               {carino, from, until});
        t.columns = {{QStringLiteral("Ay"), 2}, {QStringLiteral("Veren"), 3}};
    }
    t.columns += {{QStringLiteral("Sipariş"), 1, true},
                  {QStringLiteral("Sipariş Tutarı"), 2, true},
                  {QStringLiteral("Teslim Edilen"), 2, true},
                  {QStringLiteral("Açık Kalan"), 2, true}};
    SalesFigures total;
    for (const auto &[key, f] : std::as_const(figures)) {
        QString name = key.section(u'|', 0, 0);
        if (!portfolio)
            name = QDate::fromString(name + QStringLiteral("-01"), Qt::ISODate).toString(QStringLiteral("MM.yyyy"));
        t.rows << QStringList{name, key.section(u'|', 1)} + f.cells();
        total.add(f);
    }
    // Two leading cells, the label and an empty one, match the two key columns before the figures.
    t.totals = QStringList{QStringLiteral("Toplam"), {}} + total.cells();
    t.note = QStringLiteral("Sipariş tutarı vergi dahil; teslim edilen ve açık kalan tutarlar vergi hariç net tutarlardır.");
    doc.tables << t;
    return doc;
}

// RaporGetir(raporno, bolum, idno, carino, saticiadi, tarih1, tarih2, out
// size): the report as PDF bytes in a stream, its size in `size`.
void RaporGetir(Call &c)
{
    // Arguments 5 and 6 are day numbers. Either one being invalid throws EBadRequest, even for
    // report 6, which reads only the first day.
    const QDate first = rpc::dateOfDayNumber(c.doubleArg(5));
    const QDate last = rpc::dateOfDayNumber(c.doubleArg(6));
    if (!first.isValid() || !last.isValid())
        throw ServerError(QStringLiteral("Tarih geçersiz."), QStringLiteral("EBadRequest"));
    const QByteArray pdf =
        renderPdf(buildReport(c.db(), c.caller(), c.intArg(0), c.intArg(3), c.text(4).left(100), first, last));
    // The out argument 7 carries the PDF's byte count, and the bytes themselves go back as the
    // result stream.
    c.setOut(7, qint64(pdf.size()));
    c.setResultStream(pdf);
}

} // namespace

// Report 6 with a positive carino gives the account summary on the first day; report 6 with any
// other carino gives the bulk receivables. Report 7 covers the portfolio for carino 0 or the
// caller's own account, and otherwise goes through accountOf, which throws for an unknown carino.
// Any other raporno throws EBadRequest.
ReportDocument buildReport(QSqlDatabase db, const Caller &caller, int raporno, int carino, const QString &satici,
                           const QDate &first, const QDate &last)
{
    if (raporno == 6 && carino > 0)
        return accountSummary(db, caller, carino, satici, first);
    if (raporno == 6)
        return bulkReceivables(db, caller, satici, first);
    if (raporno == 7)
        return salesTable(db, caller, carino, satici, first, last);
    throw ServerError(QStringLiteral("%1 numaralı rapor yok.").arg(raporno), QStringLiteral("EBadRequest"));
}

void registerReportMethods(Dispatcher &d)
{
    // RaporGetir is the only method registered here.
    d.add(QStringLiteral("RaporGetir"), RaporGetir);
}

} // namespace server
