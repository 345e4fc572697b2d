// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// Orders out to the ERP (CSV or JSON, each once) and their progress back
// (status, delivered quantities per line, a note for the dealer).
#include "server/admin/orderflow.h"

#include "server/admin/sinks.h"
#include "server/methods/orders.h"
#include "server/store/error.h"
#include "server/store/sqlrows.h"
#include "server/store/store.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>

#include <cstdio>

namespace server::admin {

using store::exec;
using store::scalar;

// Returns one list built on first use and shared by every caller. ProgressSink accepts a DURUM
// value only when it matches one of these entries, and it stores that entry's own spelling.
const QStringList &orderStatuses()
{
    static const QStringList statuses = {QStringLiteral("Alındı"), QStringLiteral("Görüldü"), QStringLiteral("Onaylandı"),
                                         QStringLiteral("Parçalı Hazırlandı"), QStringLiteral("Hazırlandı"),
                                         QStringLiteral("Sevk Edildi")};
    return statuses;
}

namespace {

// The select in exportOrders returns these 16 columns first, in this order. The JSON writer names
// each order's fields from this array by position, so adding, removing or reordering a name here
// means changing the select to match.
const char *const HeaderColumns[] = {"SIPARISNO", "TARIH", "DURUM", "CARINO", "CARIKOD", "CARIADI", "TESLIM", "KARGO",
                                     "KARGOFIRMA", "VEREN", "ACIKLAMA", "SATICINOTU", "TOPLAM", "INDIRIM", "VERGI", "NET"};
// These 20 names follow the 16 header columns, so they cover select columns 16 to 35 in order. The
// JSON writer maps LineColumns[i] to column 16 + i, and KAMPANYA (i = 11) ends up as column 27.
const char *const LineColumns[] = {"SATIRNO", "STOKKODU", "STOKADI", "BIRIM", "MIKTAR", "BIRIMFIYAT", "IND1", "IND2",
                                   "IND3", "IND4", "KDV", "KAMPANYA", "TUTAR", "INDIRIMTUTAR", "NETBIRIMFIYAT",
                                   "NETTUTAR", "VERGITUTARI", "TESLIMEDILEN", "KALAN", "FIYATVEREN"};

// Formats a number to two decimals and drops the fraction when it is exactly ".00". With
// Decimal::Comma it swaps the point for a comma. For example, 12.5 becomes "12.50", or "12,50"
// with a comma, and 3.0 becomes "3".
QString numberText(double v, Decimal decimal)
{
    QString t = QString::number(v, 'f', 2);
    if (t.endsWith(QLatin1StringView(".00")))
        t.chop(3);
    if (decimal == Decimal::Comma)
        t.replace(u'.', u',');
    return t;
}

} // namespace

// Every step runs inside the transaction t. It picks the order numbers, streams them to the output
// in batches, and sets their aktarim stamp. The transaction commits only after the output is
// flushed, so a throw at any step leaves every order unmarked.
ExportResult exportOrders(QSqlDatabase db, const ExportOptions &o)
{
    ExportResult result;
    store::Transaction t(db);
    // Which orders: taken here, within the transaction, so that two exports
    // at once never hand out the same order (the second waits for the first).
    QStringList where;
    QVariantList binds;
    // An empty aktarim means the order has never been exported. Setting again drops this filter,
    // so orders that were already stamped are picked up too.
    if (!o.again)
        where << QStringLiteral("aktarim = ''");
    if (!o.from.isEmpty()) {
        where << QStringLiteral("tarih >= ?");
        binds << o.from;
    }
    if (!o.to.isEmpty()) {
        where << QStringLiteral("tarih < ?");
        // The upper bound is exclusive and moved one day later, so tarih values carrying a time on
        // the last day still match. If to is day D, the condition becomes tarih < D+1.
        binds << QDate::fromString(o.to, Qt::ISODate).addDays(1).toString(Qt::ISODate);
    }
    if (o.order) {
        where << QStringLiteral("siparisno = ?");
        binds << o.order;
    }
    std::vector<qint64> numbers;
    {
        // Order numbers are collected in ascending order. The JSON grouping below relies on this,
        // and so does the batch split, because rows of one order must stay together.
        SqlRows q(db, QStringLiteral("SELECT siparisno FROM siparis%1 ORDER BY siparisno%2")
                          .arg(where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")),
                               store::config().isPostgres() ? QStringLiteral(" FOR UPDATE") : QString()),
                  binds);
        while (q.next())
            numbers.push_back(q.integer(0));
    }
    result.orders = int(numbers.size());
    // When nothing matches, the function returns before any file is opened, so no empty file is
    // created and nothing is marked.
    if (numbers.empty())
        return result;

    // This one stamp is taken before writing and is stored in aktarim for every exported order.
    const QString stamp = QDateTime::currentDateTime().toString(Qt::ISODate);
    QString path = o.output;
    if (path.isEmpty())
        path = QStringLiteral("siparisler-%1.%2")
                   .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")), o.json ? QStringLiteral("json")
                                                                                                          : QStringLiteral("csv"));
    result.file = path;
    QSaveFile file(path);
    QFile out;
    QIODevice *device = nullptr;
    // In a dry run device stays null, so write() silently discards everything while the rows and
    // lines are still counted.
    if (o.dryRun) {
        device = nullptr;
    } else if (path == u"-") {
        if (!out.open(stdout, QIODevice::WriteOnly))
            throw ServerError(QStringLiteral("Standart çıktıya yazılamıyor."));
        device = &out;
    } else {
        if (!file.open(QIODevice::WriteOnly))
            throw ServerError(QStringLiteral("%1 yazılamıyor: %2").arg(path, file.errorString()));
        device = &file;
    }
    // Any short write throws. The throw leaves the transaction uncommitted and the QSaveFile
    // uncommitted, so neither the mark nor a partial file is kept.
    auto write = [&](const QByteArray &bytes) {
        if (device && device->write(bytes) != bytes.size())
            throw ServerError(QStringLiteral("%1 yazılamadı: %2").arg(path, device->errorString()));
    };
    QStringList header;
    for (const char *c : HeaderColumns)
        header << QLatin1StringView(c);
    for (const char *c : LineColumns)
        header << QLatin1StringView(c);
    // With comma decimals the field separator is ';', so the separator never clashes with the
    // decimal comma inside numbers.
    const QChar sep = o.decimal == Decimal::Comma ? u';' : u',';
    if (!o.json) {
        // CSV output begins with this fixed byte prefix, followed by a header row of all 36 names.
        // JSON output opens an array instead.
        write("\xEF\xBB\xBF");
        write(csvLine(header, sep).toUtf8());
    } else {
        write("[\n");
    }
    const QString select = QStringLiteral(
        "SELECT s.siparisno, s.tarih, s.durum, s.carino, COALESCE(m.carikod, ''), COALESCE(m.cariadi, ''),"
        " COALESCE(t.adi, ''), COALESCE(kc.adi, ''), COALESCE(kf.adi, ''), COALESCE(u.adi, ''), s.aciklama, s.satici_notu,"
        " s.toplam, s.indirim, s.vergi, s.net,"
        " l.idno, st.kod, st.adi, st.birim, l.miktar, l.birimfiyat, l.ind1, l.ind2, l.ind3, l.ind4, l.kdv, l.k, l.tutar,"
        " l.indirimtutar, l.netbirimfiyat, l.nettutar, l.vergitutari, l.teslimedilen, l.kalan, COALESCE(fu.adi, '')"
        " FROM siparis s JOIN siparis_satir l ON l.siparisno = s.siparisno JOIN stok st ON st.stokno = l.stokno"
        " LEFT JOIN musteri m ON m.carino = s.carino LEFT JOIN teslim t ON t.id = s.teslimid"
        " LEFT JOIN kargo_cinsi kc ON kc.id = s.kargoid LEFT JOIN kargo_firma kf ON kf.id = s.kargoyeni"
        " LEFT JOIN kullanici u ON u.sirano = s.verenid LEFT JOIN kullanici fu ON fu.sirano = l.fiyatveren"
        " WHERE s.siparisno ");
    bool firstOrder = true;
    // The order numbers are queried in slices of at most 500. For example, 1234 orders give the
    // slices 0–499, 500–999 and 1000–1233. A slice always holds whole orders, so each order's
    // lines come back in one query.
    for (size_t from = 0; from < numbers.size(); from += 500) {
        const std::vector<qint64> batch(numbers.begin() + qsizetype(from),
                                        numbers.begin() + qsizetype(std::min(numbers.size(), from + 500)));
        // The lines come from an inner join on siparis_satir. An order without lines therefore
        // produces no rows: it is missing from the file, yet it is still counted in result.orders
        // and stamped below.
        SqlRows q(db, select + store::inIdList() + QStringLiteral(" ORDER BY s.siparisno, l.idno"), {store::idList(batch)});
        qint64 current = -1;
        QJsonObject order;
        QJsonArray lines;
        // Writes the order that has been collecting, with its SATIRLAR array, as one compact JSON
        // object. The separator before it is "  " for the very first order across all batches and
        // ",\n  " after that.
        auto flushOrder = [&]() {
            if (current < 0)
                return;
            order.insert(QStringLiteral("SATIRLAR"), lines);
            write((firstOrder ? QByteArray("  ") : QByteArray(",\n  ")) + QJsonDocument(order).toJson(QJsonDocument::Compact));
            firstOrder = false;
            lines = QJsonArray();
        };
        while (q.next()) {
            ++result.lines;
            if (o.json) {
                // A change in SIPARISNO starts a new order object. This only works because the
                // rows are sorted by s.siparisno.
                if (q.integer(0) != current) {
                    flushOrder();
                    current = q.integer(0);
                    order = QJsonObject();
                    for (int i = 0; i < 16; ++i) {
                        const QString name = QLatin1StringView(HeaderColumns[i]);
                        // SIPARISNO and CARINO are written as integers and TOPLAM to NET as reals.
                        // Every other header field is written as text.
                        if (i == 0 || i == 3)
                            order.insert(name, q.integer(i));
                        else if (i >= 12)
                            order.insert(name, q.real(i));
                        else
                            order.insert(name, q.text(i));
                    }
                }
                QJsonObject line;
                for (int i = 0; i < 20; ++i) {
                    const QString name = QLatin1StringView(LineColumns[i]);
                    const int c = 16 + i;
                    // SATIRNO and KAMPANYA are written as integers, STOKKODU to BIRIM and
                    // FIYATVEREN as text, and every quantity, price and discount as a real.
                    if (i == 0 || i == 11)
                        line.insert(name, q.integer(c));
                    else if (i <= 3 || i == 19)
                        line.insert(name, q.text(c));
                    else
                        line.insert(name, q.real(c));
                }
                lines.append(line);
                continue;
            }
            QStringList fields;
            for (int i = 0; i < 36; ++i) {
                // CSV numeric columns go through numberText so they follow the chosen decimal
                // form. Column 27 (KAMPANYA) and column 16 (SATIRNO) are written as their raw
                // text.
                const bool number = (i >= 12 && i <= 15) || (i >= 20 && i <= 34 && i != 27);
                fields << (number ? numberText(q.real(i), o.decimal) : q.text(i));
            }
            write(csvLine(fields, sep).toUtf8());
        }
        // The last order of each batch is written here, because flushOrder only fires when the
        // next order number appears. current starts over at -1 in each batch.
        if (o.json)
            flushOrder();
    }
    if (o.json)
        write("\n]\n");
    if (o.dryRun)
        return result;
    // All exported orders are marked in one statement, before the commit, so the mark and the
    // output succeed or fail together.
    exec(db, QStringLiteral("UPDATE siparis SET aktarim = ? WHERE siparisno ") + store::inIdList(), {stamp, store::idList(numbers)});
    if (device == &out)
        out.flush();
    // The file is written out (and synced) under a temporary name first; the
    // mark commits only then; the file takes its name after.
    if (device == &file && !file.flush())
        throw ServerError(QStringLiteral("%1 yazılamadı: %2").arg(path, file.errorString()));
    t.commit();
    // The commit has already happened, so a failed rename cannot be rolled back. The error message
    // tells the operator how to fetch the same orders again.
    if (device == &file && !file.commit())
        throw ServerError(QStringLiteral("Siparişler aktarıldı olarak işaretlendi ama %1 kaydedilemedi (%2); aynı siparişleri"
                                         " --yeniden --tarih ile tekrar alın.")
                              .arg(path, file.errorString()));
    return result;
}

namespace {

// Progress from the ERP: one row per order line delivered (or per order, for
// its status and note alone).
class ProgressSink : public RowSink
{
public:
    explicit ProgressSink(QSqlDatabase db) : m_db(db) {}

    // Validates one ERP row completely before it changes anything. A RowError names the column at
    // fault. The row is then counted as updated if any statement actually altered a value, and as
    // unchanged otherwise.
    void row(const Row &row, ImportReport &report) override
    {
        const auto siparisno = row.integer("SIPARISNO");
        if (!siparisno)
            throw RowError{QStringLiteral("SIPARISNO"), QStringLiteral("boş olamaz")};
        if (!scalar(m_db, QStringLiteral("SELECT 1 FROM siparis WHERE siparisno = ?"), {*siparisno}).isValid())
            throw RowError{QStringLiteral("SIPARISNO"), QStringLiteral("%1 numaralı sipariş yok").arg(*siparisno)};
        const QString durum = row.text("DURUM");
        QString status;
        for (const QString &s : orderStatuses()) {
            // Matching goes through headerKey on both sides, so the ERP's DURUM only has to match
            // the way that function folds text. The stored value is the entry from orderStatuses.
            if (headerKey(s) == headerKey(durum))
                status = s;
        }
        if (!durum.isEmpty() && status.isEmpty())
            throw RowError{QStringLiteral("DURUM"), QStringLiteral("\"%1\" bilinen bir durum değil (%2)").arg(durum, orderStatuses().join(QStringLiteral(", ")))};
        const QString note = row.text("NOT");
        // The line: by its number, or by the item's code within the order.
        qint64 line = row.integer("SATIRNO").value_or(0);
        const QString code = row.text("STOKKODU");
        // When a SATIRNO is given, it must belong to this order. For an unknown idno, scalar
        // returns an invalid value whose toLongLong is 0, so the check fails.
        if (line) {
            if (scalar(m_db, QStringLiteral("SELECT siparisno FROM siparis_satir WHERE idno = ?"), {line}).toLongLong() != *siparisno)
                throw RowError{QStringLiteral("SATIRNO"), QStringLiteral("%1 numaralı satır %2 numaralı siparişte yok").arg(line).arg(*siparisno)};
        } else if (!code.isEmpty()) {
            // When only STOKKODU is given, exactly one line of the order must carry that item,
            // compared through searchKey against kod_ara. If there are two or more such lines, the
            // row must name the line with SATIRNO.
            SqlRows q(m_db,
                      QStringLiteral("SELECT l.idno FROM siparis_satir l JOIN stok s ON s.stokno = l.stokno"
                                     " WHERE l.siparisno = ? AND s.kod_ara = ?"),
                      {*siparisno, searchKey(code)});
            int found = 0;
            while (q.next()) {
                line = q.integer(0);
                ++found;
            }
            if (found == 0)
                throw RowError{QStringLiteral("STOKKODU"), QStringLiteral("%1 kodlu stok %2 numaralı siparişte yok").arg(code).arg(*siparisno)};
            if (found > 1)
                throw RowError{QStringLiteral("STOKKODU"), QStringLiteral("%1 kodlu stok siparişte %2 satırda var; SATIRNO ile belirtin").arg(code).arg(found)};
        }
        // A delivered quantity and a line must come together. A row without a line may only set
        // the status and the note.
        const auto delivered = row.number("TESLIMEDILEN", 0, 1e9);
        if (line && !delivered)
            throw RowError{QStringLiteral("TESLIMEDILEN"), QStringLiteral("satır belirtilince teslim edilen miktar gerekli")};
        if (!line && delivered)
            throw RowError{QStringLiteral("TESLIMEDILEN"), QStringLiteral("hangi satır? SATIRNO ya da STOKKODU gerekli")};
        if (line) {
            // m_lines remembers every line this sink has already updated, mapped to its position
            // in the file. A second row for the same line is refused and the message points to the
            // first row.
            if (const auto it = m_lines.constFind(line); it != m_lines.cend())
                throw RowError{QStringLiteral("SATIRNO"), QStringLiteral("bu satır dosyada %1. satırda da var").arg(*it)};
            const double miktar = scalar(m_db, QStringLiteral("SELECT miktar FROM siparis_satir WHERE idno = ?"), {line}).toDouble();
            // The 1e-9 allowance lets a delivered amount equal to miktar pass despite
            // floating-point error.
            if (*delivered > miktar + 1e-9)
                throw RowError{QStringLiteral("TESLIMEDILEN"),
                               QStringLiteral("teslim edilen (%1) sipariş miktarından (%2) fazla").arg(*delivered).arg(miktar)};
        }
        if (status.isEmpty() && note.isEmpty() && !line)
            throw RowError{QStringLiteral("DURUM"), QStringLiteral("satırda ne durum, ne not, ne teslimat var")};

        bool changed = false;
        if (!status.isEmpty())
            changed |= exec(m_db, QStringLiteral("UPDATE siparis SET durum = ? WHERE siparisno = ? AND durum <> ?"),
                            {status, *siparisno, status}).numRowsAffected() > 0;
        if (!note.isEmpty())
            changed |= exec(m_db, QStringLiteral("UPDATE siparis SET bizim_mesaj = ? WHERE siparisno = ? AND bizim_mesaj <> ?"),
                            {note, *siparisno, note}).numRowsAffected() > 0;
        if (line) {
            m_lines.insert(line, row.line());
            SqlRows before(m_db, QStringLiteral("SELECT teslimedilen, kalan, stokhar_no, birimfiyat, ind1 FROM siparis_satir WHERE idno = ?"),
                           {line});
            before.next();
            const double was = before.real(0), wasOpen = before.real(1), price = before.real(3), ind = before.real(4);
            // The line is only touched when the delivered amount really differs. Sending the same
            // TESLIMEDILEN again writes nothing and reserves no movement number.
            if (std::abs(was - *delivered) > 1e-9) {
                // A new movement number: a dealer looking at the old open
                // balance is told it changed meanwhile.
                const qint64 movement = reserveMovementNumbers(m_db, 1).front();
                // kalan is recomputed as miktar minus the delivered amount. The miktar >= ? guard,
                // together with the check on the affected row count, refuses the update if the
                // line shrank after the earlier check.
                QSqlQuery u = exec(m_db,
                                   QStringLiteral("UPDATE siparis_satir SET teslimedilen = ?, kalan = miktar - ?, stokhar_no = ?"
                                                  " WHERE idno = ? AND miktar >= ?"),
                                   {*delivered, *delivered, movement, line, *delivered});
                if (u.numRowsAffected() != 1)
                    throw ServerError(QStringLiteral("%1 numaralı sipariş satırı bu sırada değişti.").arg(line));
                // Writes one audit row per delivery change. It holds the old kalan and reads the
                // new kalan back from the line just updated. The price and ind1 are recorded
                // unchanged as both old and new, and kullanici is 0.
                exec(m_db,
                     QStringLiteral("INSERT INTO bakiye_hareket (stokhar_no, idno, islem, eski_kalan, yeni_kalan, eski_fiyat,"
                                    " yeni_fiyat, eski_ind, yeni_ind, kullanici, zaman) VALUES (?, ?, ?, ?,"
                                    " (SELECT kalan FROM siparis_satir WHERE idno = ?), ?, ?, ?, ?, 0, ?)"),
                     {movement, line, QStringLiteral("Teslimat"), wasOpen, line, price, price, ind, ind,
                      QDateTime::currentDateTime().toString(Qt::ISODate)});
                changed = true;
            }
        }
        if (changed)
            ++report.updated;
        else
            ++report.unchanged;
    }

private:
    // This is the connection all validation and writes go through. They run inside whatever
    // transaction the importer holds on it.
    QSqlDatabase m_db;
    QHash<qint64, qint64> m_lines;
};

} // namespace

// The options are ignored, so every progress import behaves the same way.
std::unique_ptr<RowSink> makeProgressSink(QSqlDatabase db, const ImportOptions &)
{
    return std::make_unique<ProgressSink>(db);
}

} // namespace server::admin
