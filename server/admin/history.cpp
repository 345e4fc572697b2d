// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The account history from the ERP: statement movements (by the ERP's own
// movement key), the invoices hanging off them with their lines, and the
// items of collections and payments.
#include "server/admin/sinks.h"

#include "common/money.h"
#include "server/methods/account.h"
#include "server/methods/pricing.h"
#include "server/store/sqlrows.h"
#include "server/store/store.h"

#include <QHash>
#include <QSet>

namespace server::admin {

using store::exec;
using store::scalar;

namespace {

// A movement by the ERP's key: its number here, account, date, type, document and amount.
struct Movement
{
    // idno is the local number that invoices, lines and collection items hang off, while erpno
    // stays the ERP's key.
    qint64 idno = 0;
    int carino = 0;
    QString tarih, turadi, evrak;
    double borc = 0, alacak = 0;
};

// The movement is looked up by the ERP's key. std::nullopt means it is not loaded yet.
std::optional<Movement> movementOf(QSqlDatabase db, const QString &erpno)
{
    SqlRows q(db, QStringLiteral("SELECT idno, carino, tarih, turadi, evrak, borc, alacak FROM cari_hareket WHERE erpno = ?"), {erpno});
    if (!q.next())
        return std::nullopt;
    return Movement{q.integer(0), int(q.integer(1)), q.text(2), q.text(3), q.text(4), q.real(5), q.real(6)};
}

// Invoices and collections can only attach to a movement that is already stored; otherwise the row
// is rejected and told to load the movement file first.
Movement requireMovement(QSqlDatabase db, const Row &row)
{
    const QString erpno = row.required("HAREKETNO");
    const auto m = movementOf(db, erpno);
    if (!m)
        throw RowError{QStringLiteral("HAREKETNO"),
                       QStringLiteral("%1 numaralı cari hareket yok (önce hareket dosyası yüklenmeli)").arg(erpno)};
    return *m;
}

// What an invoice or a collection is, as text: a replacement that comes out
// the same is no change.
QString invoiceSignature(QSqlDatabase db, qint64 idno)
{
    // The header fields and then each line in sirano order are joined with '|', one text line per
    // invoice line. The header totals are not part of it. Without a header the result is empty,
    // which finish reads as a new invoice.
    QString sig;
    SqlRows h(db, QStringLiteral("SELECT evrakno, tarih, tipi, vade, saticiadi, siparisno, siparistarihi, irsaliyeno,"
                                 " irsaliyetarihi, kdvdahil FROM fatura WHERE idno = ?"),
              {idno});
    if (!h.next())
        return sig;
    for (int i = 0; i < h.columnCount(); ++i)
        sig += h.text(i) + u'|';
    SqlRows l(db, QStringLiteral("SELECT stokno, miktar, birimfiyat, ind1, ind2, ind3, ind4, kdv, aciklama FROM fatura_satir"
                                 " WHERE idno = ? ORDER BY sirano"),
              {idno});
    while (l.next()) {
        for (int i = 0; i < l.columnCount(); ++i)
            sig += l.text(i) + u'|';
        sig += u'\n';
    }
    return sig;
}

// Each item in sirano order becomes one '|'-joined text line. A movement with no items gives an
// empty string, which finish counts as inserted.
QString collectionSignature(QSqlDatabase db, qint64 idno)
{
    QString sig;
    SqlRows l(db, QStringLiteral("SELECT tarih, turu, cins, evrakno, vade, tutar, aciklama, ref, saat FROM tahsilat_kalem"
                                 " WHERE idno = ? ORDER BY sirano"),
              {idno});
    while (l.next()) {
        for (int i = 0; i < l.columnCount(); ++i)
            sig += l.text(i) + u'|';
        sig += u'\n';
    }
    return sig;
}

// Imports statement movements keyed by HAREKETNO and collects every account they touch. m_lines
// rejects a key repeated in the file.
class MovementSink : public RowSink
{
public:
    explicit MovementSink(QSqlDatabase db) : m_db(db) {}
    void row(const Row &row, ImportReport &report) override
    {
        const QString erpno = row.required("HAREKETNO");
        if (const auto it = m_lines.constFind(erpno); it != m_lines.cend())
            throw RowError{QStringLiteral("HAREKETNO"), QStringLiteral("%1 dosyada %2. satırda da var").arg(erpno).arg(*it)};
        const auto carino = row.integer("CARINO");
        if (!carino || !scalar(m_db, QStringLiteral("SELECT 1 FROM musteri WHERE carino = ?"), {*carino}).isValid())
            throw RowError{QStringLiteral("CARINO"), QStringLiteral("%1 numaralı cari yok").arg(row.text("CARINO"))};
        const QString tarih = row.date("TARIH");
        if (tarih.isEmpty())
            throw RowError{QStringLiteral("TARIH"), QStringLiteral("boş olamaz")};
        const QString turadi = row.required("TURADI");
        const QString evrak = row.text("EVRAK");
        // A missing BORC or ALACAK counts as 0, and both are rounded as money. An empty KUR
        // becomes TL.
        const double borc = RoundMoney(row.number("BORC", -1e13, 1e13).value_or(0));
        const double alacak = RoundMoney(row.number("ALACAK", -1e13, 1e13).value_or(0));
        const QString kur = row.text("KUR").isEmpty() ? QStringLiteral("TL") : row.text("KUR");
        const QString aciklama = row.text("ACIKLAMA");
        m_lines.insert(erpno, row.line());
        // Both the new account and, on update, the previous one are collected. For example, when a
        // movement moves from account 4 to account 9, finish resyncs the totals of both accounts.
        m_accounts.insert(int(*carino));
        const auto before = movementOf(m_db, erpno);
        if (!before) {
            exec(m_db,
                 QStringLiteral("INSERT INTO cari_hareket (carino, tarih, turadi, evrak, borc, alacak, kur, aciklama, erpno)"
                                " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {*carino, tarih, turadi, evrak, borc, alacak, kur, aciklama, erpno});
            ++report.inserted;
            return;
        }
        m_accounts.insert(before->carino);
        // The first ten binds are the SET values and the idno. The rest repeat the values for the
        // tests, so only a real difference updates the row and counts it.
        QSqlQuery q = exec(m_db,
                           QStringLiteral("UPDATE cari_hareket SET carino = ?, tarih = ?, turadi = ?, evrak = ?, borc = ?,"
                                          " alacak = ?, kur = ?, aciklama = ? WHERE idno = ? AND (carino <> ? OR tarih <> ?"
                                          " OR turadi <> ? OR evrak <> ? OR borc <> ? OR alacak <> ? OR kur <> ? OR aciklama <> ?)"),
                           {*carino, tarih, turadi, evrak, borc, alacak, kur, aciklama, before->idno, *carino, tarih, turadi,
                            evrak, borc, alacak, kur, aciklama});
        if (q.numRowsAffected() > 0) {
            ++report.updated;
            // An invoice keeps its account with its movement.
            exec(m_db, QStringLiteral("UPDATE fatura SET carino = ? WHERE idno = ?"), {*carino, before->idno});
        } else {
            ++report.unchanged;
        }
    }
    // The totals are synced once for each touched account after all rows, rather than once per
    // row.
    void finish(QSqlDatabase db, ImportReport &) override
    {
        // The customer card's debit and credit are the sums of the movements.
        for (int carino : std::as_const(m_accounts))
            syncAccountTotals(db, carino);
    }

private:
    QSqlDatabase m_db;
    QHash<QString, qint64> m_lines;
    QSet<int> m_accounts;
};

// Invoice lines, the invoice's header repeated on each: the first row of an
// invoice in the file replaces the invoice it had, the others add lines.
class InvoiceSink : public RowSink
{
public:
    explicit InvoiceSink(QSqlDatabase db) : m_db(db) {}
    // Each row adds one invoice line. The first row for a movement saves the invoice's signature,
    // deletes its old header and lines and writes a new header with zero totals, so the file fully
    // replaces that invoice.
    void row(const Row &row, ImportReport &report) override
    {
        const Movement m = requireMovement(m_db, row);
        const QString code = row.required("STOKKODU");
        const qint64 stokno = stockNumberOf(m_db, code);
        // A stock number of 0 means no item has that code.
        if (!stokno)
            throw RowError{QStringLiteral("STOKKODU"), QStringLiteral("%1 kodlu stok yok").arg(code)};
        const double miktar = row.number("MIKTAR", -1e9, 1e9).value_or(0);
        // The quantity may be negative down to -1e9, but it may not be 0 or missing.
        if (miktar == 0)
            throw RowError{QStringLiteral("MIKTAR"), QStringLiteral("0 ya da boş olamaz")};
        const double fiyat = row.number("BIRIMFIYAT", 0, 1e12).value_or(0);
        double ind[4];
        const char *const discounts[] = {"IND1", "IND2", "IND3", "IND4"};
        for (int i = 0; i < 4; ++i)
            ind[i] = row.number(discounts[i], 0, 100).value_or(0);
        const auto kdv = row.number("KDV", 0, 100);
        if (!kdv)
            throw RowError{QStringLiteral("KDV"), QStringLiteral("boş olamaz")};
        const QString tarih = row.date("TARIH");
        const QString siparisTarihi = row.date("SIPARISTARIHI");
        const QString irsaliyeTarihi = row.date("IRSALIYETARIHI");
        const auto vade = row.integer("VADE");
        const auto siparisno = row.integer("SIPARISNO");
        const QString aciklama = row.text("ACIKLAMA");
        // computeLine derives the line's gross amount, discount, net amount, net unit price and
        // tax from the quantity, price, the four discounts and the VAT rate.
        const BasketLine a = computeLine(miktar, fiyat, ind, *kdv);
        if (!m_invoices.contains(m.idno)) {
            m_invoices.insert(m.idno, {});
            m_keys.insert(m.idno, row.text("HAREKETNO"));
            m_before.insert(m.idno, invoiceSignature(m_db, m.idno));
            exec(m_db, QStringLiteral("DELETE FROM fatura_satir WHERE idno = ?"), {m.idno});
            exec(m_db, QStringLiteral("DELETE FROM fatura WHERE idno = ?"), {m.idno});
            // An empty EVRAKNO, TARIH or TIPI falls back to the movement's document, date or type
            // name. kdvdahil takes the movement's debit, or its credit when the debit is 0.
            exec(m_db,
                 QStringLiteral("INSERT INTO fatura (idno, carino, evrakno, tarih, tipi, vade, saticiadi, siparisno, siparistarihi,"
                                " irsaliyeno, irsaliyetarihi, toplam, indirim, matrah, kdvtutar, kdvdahil)"
                                " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0, ?)"),
                 {m.idno, m.carino, row.text("EVRAKNO").isEmpty() ? m.evrak : row.text("EVRAKNO"), tarih.isEmpty() ? m.tarih : tarih,
                  row.text("TIPI").isEmpty() ? m.turadi : row.text("TIPI"), vade.value_or(0), row.text("SATICIADI"),
                  siparisno.value_or(0), siparisTarihi, row.text("IRSALIYENO"), irsaliyeTarihi,
                  // What the statement says the invoice came to.
                  m.borc != 0 ? m.borc : m.alacak});
        }
        exec(m_db,
             QStringLiteral("INSERT INTO fatura_satir (idno, stokno, miktar, birimfiyat, ind1, ind2, ind3, ind4, kdv, tutar,"
                            " indirimtutar, netbirimfiyat, nettutar, vergitutari, aciklama)"
                            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {m.idno, stokno, a.miktar, a.birimfiyat, a.ind[0], a.ind[1], a.ind[2], a.ind[3], a.kdv, a.tutar, a.indirimtutar,
              a.netbirimfiyat, a.nettutar, a.vergitutari, aciklama});
        // The running totals per invoice are summed in long double and rounded at each step. They
        // are written to the header in finish.
        Totals &t = m_invoices[m.idno];
        t.toplam = RoundMoney(static_cast<long double>(t.toplam) + a.tutar);
        t.indirim = RoundMoney(static_cast<long double>(t.indirim) + a.indirimtutar);
        t.matrah = RoundMoney(static_cast<long double>(t.matrah) + a.nettutar);
        t.kdv = RoundMoney(static_cast<long double>(t.kdv) + a.vergitutari);
    }
    void finish(QSqlDatabase db, ImportReport &report) override
    {
        for (auto it = m_invoices.cbegin(); it != m_invoices.cend(); ++it) {
            const Totals &t = it.value();
            exec(db, QStringLiteral("UPDATE fatura SET toplam = ?, indirim = ?, matrah = ?, kdvtutar = ? WHERE idno = ?"),
                 {t.toplam, t.indirim, t.matrah, t.kdv, it.key()});
            const QString before = m_before.value(it.key());
            // Each invoice is counted once, not once per line. With no earlier signature it is
            // inserted; with an equal signature it is unchanged; otherwise it is updated.
            ++(before.isEmpty() ? report.inserted : before == invoiceSignature(db, it.key()) ? report.unchanged : report.updated);
            const double lines = RoundMoney(static_cast<long double>(t.matrah) + t.kdv);
            const double stated = scalar(db, QStringLiteral("SELECT kdvdahil FROM fatura WHERE idno = ?"), {it.key()}).toDouble();
            // Signs are ignored because the stated amount may come from the credit side. For
            // example, lines adding to 118.00 against a stated -118.00 give no warning, but
            // against 118.05 they do.
            if (std::abs(std::abs(stated) - std::abs(lines)) >= 0.01)
                report.notes << QStringLiteral("Uyarı: %1 hareketinin faturasında satırların KDV dahil toplamı %2, cari"
                                               " harekette %3.")
                                    .arg(m_keys.value(it.key()))
                                    .arg(lines, 0, 'f', 2)
                                    .arg(stated, 0, 'f', 2);
        }
    }

private:
    // The running sums of the lines' gross amount, discount, net amount and tax.
    struct Totals
    {
        double toplam = 0, indirim = 0, matrah = 0, kdv = 0;
    };
    QSqlDatabase m_db;
    QHash<qint64, Totals> m_invoices;
    QHash<qint64, QString> m_keys; // the ERP's movement keys
    // Each invoice's signature from before its first row replaced it. An empty value means no
    // invoice existed.
    QHash<qint64, QString> m_before;
};

class CollectionSink : public RowSink
{
public:
    explicit CollectionSink(QSqlDatabase db) : m_db(db) {}
    // Each row adds one item to a movement's collection. On the movement's first row, the old
    // signature is saved and every stored item is deleted, so the file replaces the whole set.
    void row(const Row &row, ImportReport &report) override
    {
        const Movement m = requireMovement(m_db, row);
        const auto tutar = row.number("TUTAR", -1e13, 1e13);
        // TUTAR is required, may be negative and is rounded as money when stored.
        if (!tutar)
            throw RowError{QStringLiteral("TUTAR"), QStringLiteral("boş olamaz")};
        const QString tarih = row.date("TARIH");
        const QString vade = row.date("VADE");
        // An empty TARIH or TURU falls back to the movement's date or type name. CINS is required.
        const QString turu = row.text("TURU").isEmpty() ? m.turadi : row.text("TURU");
        const QString cins = row.required("CINS");
        const QString evrakno = row.text("EVRAKNO"), aciklama = row.text("ACIKLAMA"), ref = row.text("REF"), saat = row.text("SAAT");
        if (!m_before.contains(m.idno)) {
            m_before.insert(m.idno, collectionSignature(m_db, m.idno));
            exec(m_db, QStringLiteral("DELETE FROM tahsilat_kalem WHERE idno = ?"), {m.idno});
        }
        exec(m_db,
             QStringLiteral("INSERT INTO tahsilat_kalem (idno, tarih, turu, cins, evrakno, vade, tutar, aciklama, ref, saat)"
                            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {m.idno, tarih.isEmpty() ? m.tarih : tarih, turu, cins, evrakno, vade, RoundMoney(*tutar), aciklama, ref, saat});
    }

    // Counts one result per movement, not per item, by comparing the saved signature with the
    // newly written items.
    void finish(QSqlDatabase db, ImportReport &report) override
    {
        for (auto it = m_before.cbegin(); it != m_before.cend(); ++it)
            ++(it.value().isEmpty() ? report.inserted : it.value() == collectionSignature(db, it.key()) ? report.unchanged : report.updated);
    }

private:
    QSqlDatabase m_db;
    QHash<qint64, QString> m_before;
};

} // namespace

// Each factory ignores the options and returns a sink bound to the given connection.
std::unique_ptr<RowSink> makeMovementSink(QSqlDatabase db, const ImportOptions &)
{
    return std::make_unique<MovementSink>(db);
}

std::unique_ptr<RowSink> makeInvoiceSink(QSqlDatabase db, const ImportOptions &)
{
    return std::make_unique<InvoiceSink>(db);
}

std::unique_ptr<RowSink> makeCollectionSink(QSqlDatabase db, const ImportOptions &)
{
    return std::make_unique<CollectionSink>(db);
}

} // namespace server::admin
