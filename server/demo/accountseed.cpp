// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/demo/accountseed.h"

#include "common/money.h"
#include "server/demo/seed.h"
#include "server/methods/account.h"
#include "server/methods/cardpayment.h"
#include "server/methods/pricing.h"
#include "server/rpc/call.h"
#include "server/store/store.h"

#include <QDate>

#include <cmath>
#include <random>
#include <vector>

namespace server {

using store::exec;
using store::scalar;

namespace {

// How each dealer's history runs: what it carried over from the previous
// year and how much of each invoice it pays.
struct History
{
    // The account the history is written for; it also seeds the random numbers and goes into the
    // document numbers.
    int carino;
    // Balance carried over, written as a debit movement; 0 writes none.
    double opening;
    // Fraction of each invoice paid back. 1.0 pays the exact total, and smaller values are rounded
    // to tens by roundTo10.
    double paidShare;
};

// Each entry becomes one AccountHistory in seedAccountHistories; accounts not listed here get only
// a carried-over movement there.
const History Histories[] = {
    {demo::Type3Account, 3180.40, 0.75},
    {demo::Type4Account, 0.0, 1.0}, // pays every invoice in full: a settled account
    {demo::DealerAccount, 4250.35, 0.7},
    {demo::RefusedAccount, 98400.00, 0.1}, // the overdue balance behind its refusal
};

// ISO "yyyy-MM-dd" text, the form written to every date column here.
QString day(const QDate &d)
{
    return d.toString(Qt::ISODate);
}

// History never lies in the future.
QDate notAfterToday(const QDate &d)
{
    return std::min(d, QDate::currentDate());
}

double roundTo10(double amount)
{
    return RoundMoney(std::max(10.0, std::round(amount / 10.0) * 10.0));
}

// A stock number with the amounts computeLine worked out for it.
struct InvoiceLine
{
    int stokno;
    BasketLine amounts;
};

// An idno of 0 means no invoice was written; write() skips such results.
struct Invoice
{
    qint64 idno = 0;
    double total = 0;
    QDate date;
    std::vector<InvoiceLine> lines;
};

// One invoice (or return invoice) with its lines, totals and movement.
Invoice writeInvoice(QSqlDatabase db, int carino, const QDate &date, const QString &type, const QString &evrak,
                     qint64 siparisno, const QString &siparisTarihi, const std::vector<InvoiceLine> &lines, int vade,
                     const QString &satici, bool isReturn)
{
    // Each sum is rounded after every addition, so the totals equal the sum of the already rounded
    // line amounts.
    double toplam = 0, indirim = 0, matrah = 0, kdv = 0;
    for (const InvoiceLine &l : lines) {
        toplam = RoundMoney(static_cast<long double>(toplam) + l.amounts.tutar);
        indirim = RoundMoney(static_cast<long double>(indirim) + l.amounts.indirimtutar);
        matrah = RoundMoney(static_cast<long double>(matrah) + l.amounts.nettutar);
        kdv = RoundMoney(static_cast<long double>(kdv) + l.amounts.vergitutari);
    }
    Invoice inv;
    inv.date = date;
    inv.lines = lines;
    // The total is the net base plus tax; toplam and indirim are stored alongside but are not part
    // of it.
    inv.total = RoundMoney(static_cast<long double>(matrah) + kdv);
    const QString description = isReturn ? QStringLiteral("%1 faturasına iade").arg(siparisTarihi)
                                         : QStringLiteral("B2B siparişi SIP-%1").arg(siparisno);
    // A sale debits the account by the total and a return credits it. The movement's id becomes
    // the invoice's idno, which ties the fatura and fatura_satir rows to it.
    inv.idno = addMovement(db, carino, day(date), type, evrak, isReturn ? 0.0 : inv.total, isReturn ? inv.total : 0.0,
                           description);
    // The order date is cut to its first ten characters, and the delivery note number reuses the
    // last six characters of the invoice number.
    exec(db,
         QStringLiteral("INSERT INTO fatura (idno, carino, evrakno, tarih, tipi, vade, saticiadi, siparisno, siparistarihi,"
                        " irsaliyeno, irsaliyetarihi, toplam, indirim, matrah, kdvtutar, kdvdahil)"
                        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
         {inv.idno, carino, evrak, day(date), type, vade, satici, siparisno, siparisTarihi.left(10),
          QStringLiteral("IRS%1").arg(evrak.right(6)), day(date), toplam, indirim, matrah, kdv, inv.total});
    for (const InvoiceLine &l : lines) {
        const BasketLine &a = l.amounts;
        exec(db,
             QStringLiteral("INSERT INTO fatura_satir (idno, stokno, miktar, birimfiyat, ind1, ind2, ind3, ind4, kdv, tutar,"
                            " indirimtutar, netbirimfiyat, nettutar, vergitutari, aciklama)"
                            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '')"),
             {inv.idno, l.stokno, a.miktar, a.birimfiyat, a.ind[0], a.ind[1], a.ind[2], a.ind[3], a.kdv, a.tutar,
              a.indirimtutar, a.netbirimfiyat, a.nettutar, a.vergitutari});
    }
    return inv;
}

// One row of tahsilat_kalem; an invalid vade is stored as an empty string.
struct Item
{
    QString turu, cins, evrakno;
    QDate vade;
    double tutar;
    QString aciklama, ref;
};

// A collection ("Tahsilat", a credit) or a payment to the customer
// ("Tediye", a debit) with its items.
void writeCollection(QSqlDatabase db, int carino, const QDate &date, const char16_t *type, const QString &evrak,
                     const std::vector<Item> &items, const QString &description, const QString &time)
{
    double total = 0;
    for (const Item &i : items)
        total = RoundMoney(static_cast<long double>(total) + i.tutar);
    // Compares the text of type with movement::Payment, not the pointers. A payment debits the
    // account, and anything else credits it.
    const bool payment = QStringView(type) == QStringView(movement::Payment);
    const qint64 idno = addMovement(db, carino, day(date), QString::fromUtf16(type), evrak, payment ? total : 0.0,
                                    payment ? 0.0 : total, description);
    for (const Item &i : items) {
        exec(db,
             QStringLiteral("INSERT INTO tahsilat_kalem (idno, tarih, turu, cins, evrakno, vade, tutar, aciklama, ref, saat)"
                            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {idno, day(date), i.turu, i.cins, i.evrakno, i.vade.isValid() ? day(i.vade) : QString(), RoundMoney(i.tutar),
              i.aciklama, i.ref, time});
    }
}

class AccountHistory
{
public:
    // Seeding from carino gives each account the same reference numbers on every run.
    AccountHistory(QSqlDatabase db, const History &h) : m_db(db), m_h(h), m_rng(h.carino * 7919u) {}

    // Order matters. The opening balance comes first, then each delivered order's invoice followed
    // by its collections, and syncAccountTotals last recomputes the totals from what was written.
    // An account missing from musteri gets nothing.
    void write()
    {
        QSqlQuery who = exec(m_db,
                             QStringLiteral("SELECT COALESCE(s.adi, ''), m.yetkili FROM musteri m"
                                            " LEFT JOIN satici s ON s.saticino = m.saticino WHERE m.carino = ?"),
                             {m_h.carino});
        if (!who.next())
            return;
        m_satici = who.value(0).toString();
        m_yetkili = who.value(1).toString();
        // Releases the query's result before more statements run on the same connection.
        who.finish();

        const auto orders = deliveredOrders();
        // The history starts 20 days before the first delivered order, or 120 days back when there
        // is none.
        QDate first = orders.empty() ? QDate::currentDate().addDays(-120) : orders.front().second.addDays(-20);
        if (m_h.opening > 0) {
            addMovement(m_db, m_h.carino, day(first), QStringLiteral("Devir Bakiyesi"),
                        QStringLiteral("DVR-%1").arg(first.year()), m_h.opening, 0.0,
                        QStringLiteral("Önceki dönemden devreden bakiye"));
        }
        int n = 0;
        for (const auto &[siparisno, orderDate] : orders) {
            const Invoice inv = invoiceOf(siparisno, orderDate);
            if (inv.idno == 0)
                continue;
            // Only an account paying at least half settles its opening balance, in cash, the day
            // after its first invoice.
            if (n == 0 && m_h.opening > 0 && m_h.paidShare >= 0.5)
                cash(notAfterToday(inv.date.addDays(1)), m_h.opening, QStringLiteral("Devir bakiyesi kapatma"));
            collectFor(inv, n);
            ++n;
        }
        // Covers a dealer with fewer than three invoices, which collectFor never sends to the
        // payment page: 30% of the balance, at least 500, in tens. A balance of 4000 gives 1200.
        if (m_h.carino == demo::DealerAccount && !m_cardPaid)
            cardPayment(QDate::currentDate().addDays(-3), roundTo10(std::max(500.0, accountBalance(m_db, m_h.carino) * 0.3)));
        // Without invoices the account has only paid part of what it carried over.
        if (n == 0 && m_h.opening > 0)
            transfer(notAfterToday(first.addDays(30)), roundTo10(m_h.opening * m_h.paidShare));
        syncAccountTotals(m_db, m_h.carino);
    }

private:
    // Orders with at least one line delivered in part or in full (quantity above what remains),
    // oldest first. The date's first ten characters are parsed as ISO.
    std::vector<std::pair<qint64, QDate>> deliveredOrders()
    {
        std::vector<std::pair<qint64, QDate>> orders;
        QSqlQuery q = exec(m_db,
                           QStringLiteral("SELECT s.siparisno, s.tarih FROM siparis s WHERE s.carino = ? AND EXISTS"
                                          " (SELECT 1 FROM siparis_satir l WHERE l.siparisno = s.siparisno"
                                          " AND l.miktar > l.kalan) ORDER BY s.tarih, s.siparisno"),
                           {m_h.carino});
        while (q.next())
            orders.emplace_back(q.value(0).toLongLong(), QDate::fromString(q.value(1).toString().left(10), Qt::ISODate));
        return orders;
    }

    // The counter is padded to nine digits after the year. Account 12's third invoice ends in
    // "000012003". The counter is shared with return invoices.
    QString nextInvoiceNumber(const QDate &date)
    {
        return QStringLiteral("ZLV%1%2").arg(date.year()).arg(m_h.carino * 1000 + ++m_invoices, 9, 10, QLatin1Char('0'));
    }

    // The delivered quantities of an order, at the order's prices.
    Invoice invoiceOf(qint64 siparisno, const QDate &orderDate)
    {
        // Only the delivered part (miktar - kalan) of each line is invoiced, priced by computeLine
        // from the order's price, four discounts and tax. With no delivered line, an empty Invoice
        // with idno 0 comes back.
        std::vector<InvoiceLine> lines;
        QSqlQuery q = exec(m_db,
                           QStringLiteral("SELECT stokno, miktar - kalan, birimfiyat, ind1, ind2, ind3, ind4, kdv"
                                          " FROM siparis_satir WHERE siparisno = ? AND miktar > kalan ORDER BY idno"),
                           {siparisno});
        while (q.next()) {
            const double ind[4] = {q.value(3).toDouble(), q.value(4).toDouble(), q.value(5).toDouble(),
                                   q.value(6).toDouble()};
            lines.push_back({q.value(0).toInt(),
                             computeLine(q.value(1).toDouble(), q.value(2).toDouble(), ind, q.value(7).toDouble())});
        }
        if (lines.empty())
            return {};
        // Dated two days after the order but never after today. The demo dealer's term is 30 days
        // and everyone else's is 60.
        const QDate date = notAfterToday(orderDate.addDays(2));
        return writeInvoice(m_db, m_h.carino, date, QStringLiteral("Toptan Satış Faturası"), nextInvoiceNumber(date),
                            siparisno, day(orderDate), lines, m_h.carino == demo::DealerAccount ? 30 : 60, m_satici,
                            false);
    }

    // After each invoice the dealer pays a share of it, each time in another
    // way; the demo dealer's history also has a return, a refund and a
    // transfer slip.
    void collectFor(const Invoice &inv, int n)
    {
        // The full total when paidShare is at least 1; otherwise a total of 1234.56 at 0.7 gives
        // 864.19, which rounds to 860.
        const double share = m_h.paidShare >= 1.0 ? inv.total : roundTo10(inv.total * m_h.paidShare);
        // Paid 6 to 10 days after the invoice: n = 0 gives 6, and n = 7 gives 8.
        const QDate when = notAfterToday(inv.date.addDays(6 + n % 5));
        const bool dealer = m_h.carino == demo::DealerAccount;
        // The payment method rotates with n: transfer, cheques, card on the payment page, shop
        // card, then again from the start.
        switch (n % 4) {
        case 0: transfer(when, share); break;
        case 1: cheques(when, share); break;
        case 2:
            // The card payment overshoots; the surplus is paid back below.
            cardPayment(when, share + (dealer ? 150.0 : 0.0));
            if (dealer) {
                writeCollection(m_db, m_h.carino, notAfterToday(when.addDays(2)), movement::Payment,
                                QStringLiteral("TDY-%1").arg(m_h.carino * 100 + n),
                                {{QStringLiteral("Nakit Tediye"), QStringLiteral("Nakit"), QString(), {}, 150.0,
                                  QStringLiteral("Fazla tahsilat iadesi"), QString()}},
                                QStringLiteral("Fazla tahsilat iadesi"), QStringLiteral("11:20"));
            }
            break;
        default: counterCard(when, share); break;
        }
        // Only on the dealer's second invoice. computeLine recomputes the first line for quantity
        // 1 at the same price, discounts and tax.
        if (dealer && n == 1 && !inv.lines.empty()) {
            // One unit of the invoice's first line comes back.
            InvoiceLine back = inv.lines.front();
            back.amounts = computeLine(1.0, back.amounts.birimfiyat, back.amounts.ind, back.amounts.kdv);
            const QDate date = notAfterToday(inv.date.addDays(4));
            writeInvoice(m_db, m_h.carino, date, QStringLiteral("Toptan Satış İade Faturası"), nextInvoiceNumber(date), 0,
                         day(inv.date), {back}, 0, m_satici, true);
        }
        // On the dealer's fourth invoice, a small extra debit of 12.45 is added a day after the
        // payment.
        if (dealer && n == 3) {
            addMovement(m_db, m_h.carino, day(notAfterToday(when.addDays(1))), QStringLiteral("Virman Fişi"),
                        QStringLiteral("VRM-%1").arg(m_h.carino * 100 + n), 12.45, 0.0,
                        QStringLiteral("Kur farkı yansıtması"));
        }
    }

    // Account 12's first collection is 1201, padded to "001201"; the numbers stay distinct while
    // an account has fewer than 100 collections.
    QString collectionNumber()
    {
        return QStringLiteral("THS-%1").arg(m_h.carino * 100 + ++m_collections, 6, 10, QLatin1Char('0'));
    }

    // A single cash item, credited to the account.
    void cash(const QDate &when, double amount, const QString &why)
    {
        writeCollection(m_db, m_h.carino, when, movement::Collection, collectionNumber(),
                        {{QStringLiteral("Nakit Tahsilat"), QStringLiteral("Nakit"), QString(), {}, amount, why, QString()}},
                        why, QStringLiteral("09:45"));
    }

    // The document number doubles as the item's evrakno, and the reference is a six-digit number
    // from the generator, between 100000 and 999999.
    void transfer(const QDate &when, double amount)
    {
        const QString evrak = collectionNumber();
        writeCollection(m_db, m_h.carino, when, movement::Collection, evrak,
                        {{QStringLiteral("Havale/EFT"), QStringLiteral("Banka Havalesi"), evrak, {}, amount,
                          QStringLiteral("Zelvar Bank TR12 0006 2000 0000 0012 3456 78"),
                          QStringLiteral("EFT%1").arg(m_rng() % 900000 + 100000)}},
                        QStringLiteral("Havale/EFT ile ödeme"), QStringLiteral("14:05"));
    }

    // Two cheques, due in one and two months.
    void cheques(const QDate &when, double amount)
    {
        // The first cheque is half the amount rounded to tens, and the second takes the rest, so
        // both add up to amount. 865 splits into 430 and 435.
        const double first = roundTo10(amount / 2);
        const double second = RoundMoney(static_cast<long double>(amount) - first);
        const QString bank = QStringLiteral("Anadolu Katılım Bankası");
        writeCollection(m_db, m_h.carino, when, movement::Collection, collectionNumber(),
                        {{QStringLiteral("Çek Girişi"), QStringLiteral("Müşteri Çeki"),
                          QStringLiteral("ÇEK-%1").arg(m_rng() % 9000000 + 1000000), when.addDays(30), first, bank,
                          QString()},
                         {QStringLiteral("Çek Girişi"), QStringLiteral("Müşteri Çeki"),
                          QStringLiteral("ÇEK-%1").arg(m_rng() % 9000000 + 1000000), when.addDays(60), second, bank,
                          QString()}},
                        QStringLiteral("2 adet müşteri çeki"), QStringLiteral("16:30"));
    }

    void counterCard(const QDate &when, double amount)
    {
        writeCollection(m_db, m_h.carino, when, movement::Collection, collectionNumber(),
                        {{QStringLiteral("Kredi Kartı Tahsilatı"), QStringLiteral("Kredi Kartı (Mağaza POS)"), QString(),
                          {}, amount, QStringLiteral("Mağazada kart ile ödeme"),
                          QStringLiteral("ONAY%1").arg(m_rng() % 900000 + 100000)}},
                        QStringLiteral("Mağaza POS ile ödeme"), QStringLiteral("12:10"));
    }

    // A payment on the payment page, with its receipt.
    void cardPayment(const QDate &when, double amount)
    {
        // Goes through recordCardPayment, as a payment from the page would. The key is distinct
        // per account and call, the time is 14:35 that day, and m_cardPaid stops write() from
        // adding another payment.
        CardPayment p;
        p.carino = m_h.carino;
        p.amount = amount;
        p.holder = m_yetkili.toUpper();
        p.card = QStringLiteral("4111 11** **** 1111");
        p.key = QStringLiteral("demo%1%2").arg(m_h.carino).arg(++m_cards);
        p.when = when.startOfDay().addSecs(14 * 3600 + 35 * 60);
        recordCardPayment(m_db, p);
        m_cardPaid = true;
    }

    QSqlDatabase m_db;
    History m_h;
    std::mt19937 m_rng;
    QString m_satici;
    QString m_yetkili;
    // Counts both invoices and return invoices, so their numbers never repeat within an account.
    int m_invoices = 0;
    int m_collections = 0;
    int m_cards = 0;
    bool m_cardPaid = false;
};

} // namespace

// The listed histories are written first, so the NOT EXISTS below skips their accounts. Every
// other account with a nonzero debit or credit total gets one movement, dated 120 days back,
// carrying musteri's totals.
void seedAccountHistories(QSqlDatabase db)
{
    for (const History &h : Histories)
        AccountHistory(db, h).write();
    // Every other account's balance is what it carried over: one movement
    // holds it, so that its statement, its payment page and the reports
    // agree on what it owes.
    exec(db,
         QStringLiteral("INSERT INTO cari_hareket (carino, tarih, turadi, evrak, borc, alacak, kur, aciklama)"
                        " SELECT m.carino, ?, 'Devir Bakiyesi', ?, m.tlborc, m.tlalacak, 'TL',"
                        " 'Önceki dönemden devreden bakiye' FROM musteri m"
                        " WHERE (m.tlborc <> 0 OR m.tlalacak <> 0)"
                        " AND NOT EXISTS (SELECT 1 FROM cari_hareket h WHERE h.carino = m.carino)"),
         {day(QDate::currentDate().addDays(-120)), QStringLiteral("DVR-%1").arg(QDate::currentDate().addDays(-120).year())});
}

} // namespace server
