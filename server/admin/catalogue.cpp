// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// Stock items from the ERP: the catalogue (upsert by code, items missing from
// a full catalogue made inactive) and the frequent price-and-stock update.
#include "server/admin/sinks.h"

#include "server/store/error.h"
#include "server/store/searchindex.h"
#include "server/store/sqlrows.h"
#include "server/store/store.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace server::admin {

using store::exec;

qint64 stockNumberOf(QSqlDatabase db, const QString &code)
{
    SqlRows q(db, QStringLiteral("SELECT stokno FROM stok WHERE kod_ara = ? ORDER BY stokno LIMIT 1"), {searchKey(code.trimmed())});
    return q.next() ? q.integer(0) : 0;
}

namespace {

enum class Field { Text, Number, Whole, Flag, Status };

// A file column and the stock column it writes; `fallback` for a new item
// whose file lacks the column.
struct StockColumn
{
    const char *header;
    const char *column;
    Field field;
    QVariant fallback;
};

const std::vector<StockColumn> &stockColumns()
{
    static const std::vector<StockColumn> columns = {
        {"BARKOD", "barkod", Field::Text, QString()},        {"BARKODNO", "barkodno", Field::Whole, 0},
        {"OEM1", "oem1", Field::Text, QString()},            {"OEM2", "oem2", Field::Text, QString()},
        {"OEM3", "oem3", Field::Text, QString()},            {"OEM4", "oem4", Field::Text, QString()},
        {"OEMNO", "oemno", Field::Text, QString()},          {"ADI", "adi", Field::Text, QString()},
        {"DIGERADI", "digeradi", Field::Text, QString()},    {"MARKA", "marka", Field::Text, QString()},
        {"MODEL", "model", Field::Text, QString()},          {"FINISHKOD", "finishkod", Field::Text, QString()},
        {"URETICIKODU", "ureticikodu", Field::Text, QString()}, {"ANAGRUP", "anagrup", Field::Text, QString()},
        {"ALTGRUP", "altgrup", Field::Text, QString()},      {"OZELKOD", "ozelkod", Field::Text, QString()},
        {"PKOD", "pkod", Field::Text, QString()},            {"DPKOD", "dpkod", Field::Text, QString()},
        {"BIRIM", "birim", Field::Text, QStringLiteral("ADET")},
        {"KDV", "kdv", Field::Number, 20.0},                 {"FIYAT", "fiyat", Field::Number, 0.0},
        {"KAMPANYALI", "kampanyali", Field::Flag, 0},        {"KAMPFIYAT", "kampfiyat", Field::Number, 0.0},
        {"DURUM", "durum", Field::Status, 0},                {"KALAN", "kalan", Field::Number, 0.0},
        {"ALINANSIPARIS", "alinansiparis", Field::Number, 0.0},
        {"VERILENSIPARIS", "verilensiparis", Field::Number, 0.0},
        {"YENI", "yeni", Field::Flag, 0},                    {"AKTIF", "aktif", Field::Flag, 1},
    };
    return columns;
}

template<typename T>
QVariant orNull(const std::optional<T> &v)
{
    return v ? QVariant::fromValue(*v) : QVariant();
}

// The value of one stock column from the row, checked. An empty cell of a
// number or flag is no value (null): an item keeps what it had, a new one
// takes the column's fallback. (An empty price is not zero.) An empty text
// empties the field.
QVariant valueOf(const Row &row, const StockColumn &c)
{
    switch (c.field) {
    case Field::Text:
        return row.text(c.header);
    case Field::Whole:
        return orNull(row.integer(c.header));
    case Field::Flag: {
        const auto v = row.flag(c.header);
        return v ? QVariant(*v ? 1 : 0) : QVariant();
    }
    case Field::Status: {
        const auto v = row.integer(c.header);
        if (v && (*v < 0 || *v > 5))
            throw RowError{QLatin1StringView(c.header), QStringLiteral("stok durumu 0 ile 5 arasında olmalı (%1)").arg(*v)};
        return orNull(v);
    }
    case Field::Number:
        break;
    }
    const QString name = QLatin1StringView(c.header);
    if (name == u"KDV")
        return orNull(row.number(c.header, 0, 100));
    if (name == u"FIYAT" || name == u"KAMPFIYAT")
        return orNull(row.number(c.header, 0, 1e12));
    return orNull(row.number(c.header, -1e12, 1e12));
}

// A list of texts as one bound value, for "column " + textIn(): a JSON array
// for SQLite's json_each, an array literal for PostgreSQL.
QString textIn()
{
    return store::config().isPostgres() ? QStringLiteral("= ANY (CAST(? AS TEXT[]))")
                                        : QStringLiteral("IN (SELECT value FROM json_each(?))");
}

QString textList(const QStringList &texts)
{
    if (!store::config().isPostgres())
        return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact));
    QString list = QStringLiteral("{");
    for (const QString &t : texts) {
        if (list.size() > 1)
            list += u',';
        QString e = t;
        e.replace(u'\\', QStringLiteral("\\\\"));
        e.replace(u'"', QStringLiteral("\\\""));
        list += u'"' + e + u'"';
    }
    return list + u'}';
}

// The ERP's rows a thousand at a time: the items they name and the codes they
// might collide with are read in one statement each, a row that changes
// nothing is not written, new items go in and changed ones are updated in
// bulk. (Row by row, PostgreSQL spent most of an import on round trips.)
constexpr int Batch = 1000;

BulkRows::Type bulkType(Field f)
{
    return f == Field::Text ? BulkRows::Text : f == Field::Number ? BulkRows::Real : BulkRows::Integer;
}

// A value as the database gave it back, as the file's value would be bound.
QVariant stored(SqlRows &q, int column, Field f)
{
    if (f == Field::Text)
        return q.text(column);
    if (f == Field::Number)
        return q.real(column);
    return q.integer(column);
}

bool same(const QVariant &a, const QVariant &b, Field f)
{
    if (f == Field::Text)
        return a.toString() == b.toString();
    if (f == Field::Number)
        return a.toDouble() == b.toDouble();
    return a.toLongLong() == b.toLongLong();
}

// One row of a batch, checked as far as the row alone tells.
struct Pending
{
    qint64 line = 0;
    QStringList fields;
    QString kod, key, code, barkod, barcode;
    std::vector<QVariant> values; // per column of the file; null: keep
};

struct Existing
{
    qint64 stokno = 0;
    std::vector<QVariant> values; // the file's columns as stored
    QString kod, barkod;
    int aktif = 1;
};

class StockBatches : public RowSink
{
public:
    StockBatches(QSqlDatabase db, bool prices, bool full) : m_db(db), m_prices(prices), m_full(full) {}

    void begin(QSqlDatabase db, ImportReport &) override
    {
        m_next = store::scalar(db, QStringLiteral("SELECT COALESCE(MAX(stokno), 0) + 1 FROM stok")).toLongLong();
    }

    void row(const Row &row, ImportReport &report) override
    {
        if (m_columns.empty() && !m_prepared)
            prepare(row);
        Pending p;
        p.line = row.line();
        p.kod = row.required("KOD");
        p.key = searchKey(p.kod);
        p.code = codeKey(p.kod);
        if (const auto it = m_lines.constFind(p.key); it != m_lines.cend())
            throw RowError{QStringLiteral("KOD"), QStringLiteral("%1 kodu dosyada %2. satırda da var").arg(p.kod).arg(*it)};
        for (const StockColumn *c : m_columns)
            p.values.push_back(valueOf(row, *c));
        if (m_campaignAt >= 0 && p.values[m_campaignAt].toInt() == 1 && m_campaignPriceAt >= 0
            && p.values[m_campaignPriceAt].isValid() && p.values[m_campaignPriceAt].toDouble() <= 0)
            throw RowError{QStringLiteral("KAMPFIYAT"), QStringLiteral("kampanyalı stokun kampanya fiyatı 0'dan büyük olmalı")};
        if (!m_prices) {
            p.barkod = row.has("BARKOD") ? row.text("BARKOD") : QString();
            p.barcode = codeKey(p.barkod);
            if (const auto it = m_fileBarcodes.constFind(p.code); it != m_fileBarcodes.cend() && it->second != p.key)
                throw RowError{QStringLiteral("KOD"), QStringLiteral("%1 kodu dosyada %2. satırdaki stokun barkodu").arg(p.kod).arg(it->first)};
            if (!p.barcode.isEmpty() && p.barcode != p.code) {
                if (const auto it = m_fileCodes.constFind(p.barcode); it != m_fileCodes.cend())
                    throw RowError{QStringLiteral("BARKOD"),
                                   QStringLiteral("%1 barkodu dosyada %2. satırdaki stokun kodu").arg(p.barkod).arg(*it)};
            }
            m_fileCodes.insert(p.code, p.line);
            if (!p.barcode.isEmpty())
                m_fileBarcodes.insert(p.barcode, {p.line, p.key});
        }
        m_lines.insert(p.key, p.line);
        p.fields = row.fields();
        m_batch.push_back(std::move(p));
        if (int(m_batch.size()) >= Batch)
            flush(report);
    }

    void finish(QSqlDatabase db, ImportReport &report) override
    {
        flush(report);
        if (m_prices)
            return;
        if (m_full && report.rejected.empty()) {
            // Never deleted: orders, invoices and baskets refer to them. No
            // longer new or on campaign, so the lists drop them too.
            const QString notSeen = store::config().isPostgres()
                                        ? QStringLiteral("NOT EXISTS (SELECT 1 FROM unnest(CAST(? AS BIGINT[])) AS g (n)"
                                                         " WHERE g.n = stok.stokno)")
                                        : QStringLiteral("stokno NOT IN (SELECT value FROM json_each(?))");
            QSqlQuery q = exec(db, QStringLiteral("UPDATE stok SET aktif = 0, yeni = 0, kampanyali = 0 WHERE aktif = 1 AND ") + notSeen,
                               {store::idList(m_seen)});
            report.deactivated = q.numRowsAffected();
        } else if (m_full) {
            report.notes << QStringLiteral("Reddedilen satırlar olduğu için dosyada olmayan stoklar pasifleştirilmedi.");
        }
        // The index is current when the import commits.
        searchindex::indexQueued(db);
        // PostgreSQL plans by its statistics, which trail a large change by
        // a minute or more: the dealers' searches and the next import would
        // be planned for the catalogue as it was.
        if (store::config().isPostgres() && report.inserted + report.updated + report.deactivated >= 10000)
            exec(db, QStringLiteral("ANALYZE stok, stok_ara, stok_kelime, stok_kodlari, kelime, kelime_ek"));
    }

private:
    void prepare(const Row &row)
    {
        m_prepared = true;
        for (const StockColumn &c : stockColumns()) {
            if (row.has(c.header))
                m_columns.push_back(&c);
        }
        if (m_prices && m_columns.empty())
            throw ServerError(QStringLiteral("Fiyat dosyasında KOD'dan başka sütun yok (FIYAT, DURUM, KALAN, ...)."),
                              QStringLiteral("EBadRequest"));
        for (size_t i = 0; i < m_columns.size(); ++i) {
            if (QLatin1StringView(m_columns[i]->header) == u"KAMPANYALI")
                m_campaignAt = int(i);
            if (QLatin1StringView(m_columns[i]->header) == u"KAMPFIYAT")
                m_campaignPriceAt = int(i);
        }
        QStringList select;
        for (const StockColumn *c : m_columns)
            select << QLatin1StringView(c->column);
        m_select = QStringLiteral("SELECT kod_ara, stokno, kod, barkod, aktif%1 FROM stok WHERE kod_ara ")
                       .arg(select.isEmpty() ? QString() : QStringLiteral(", ") + select.join(QStringLiteral(", ")))
                   + textIn() + QStringLiteral(" ORDER BY stokno");
    }

    void reject(ImportReport &report, const Pending &p, const QString &column, const QString &why)
    {
        report.rejected.push_back({report.file, p.line, column, why, p.fields});
    }

    void flush(ImportReport &report)
    {
        if (m_batch.empty())
            return;
        // The items the batch names, as they are now.
        QStringList keys;
        for (const Pending &p : m_batch)
            keys << p.key;
        QHash<QString, Existing> existing;
        {
            SqlRows q(m_db, m_select, {textList(keys)});
            while (q.next()) {
                const QString key = q.text(0);
                if (existing.contains(key))
                    continue; // two old items folded alike: the first is the one
                Existing e;
                e.stokno = q.integer(1);
                e.kod = q.text(2);
                e.barkod = q.text(3);
                e.aktif = int(q.integer(4));
                for (size_t i = 0; i < m_columns.size(); ++i)
                    e.values.push_back(stored(q, 5 + int(i), m_columns[i]->field));
                existing.insert(key, e);
            }
        }
        // Items elsewhere in the catalogue holding one of the batch's codes or
        // barcodes (by the index, current for every item this import has not
        // touched; those it touched were checked against the file).
        QMultiHash<QString, std::pair<qint64, std::pair<QString, QString>>> holders;
        if (!m_prices) {
            QStringList codes;
            for (const Pending &p : m_batch) {
                codes << p.code;
                if (!p.barcode.isEmpty())
                    codes << p.barcode;
            }
            // (The item's own columns by its key, one look-up each: a join
            // left to a planner without statistics read the whole catalogue
            // for every batch.)
            SqlRows q(m_db,
                      QStringLiteral("SELECT k.kod, k.stokno, (SELECT s.kod FROM stok s WHERE s.stokno = k.stokno),"
                                     " (SELECT s.barkod FROM stok s WHERE s.stokno = k.stokno) FROM stok_kodlari k WHERE k.kod ")
                          + textIn(),
                      {textList(codes)});
            while (q.next())
                holders.insert(q.text(0), {q.integer(1), {codeKey(q.text(2)), codeKey(q.text(3))}});
        }
        auto heldBy = [&](const QString &key, qint64 self, bool asCode) -> qint64 {
            for (auto it = holders.constFind(key); it != holders.cend() && it.key() == key; ++it) {
                const qint64 other = it->first;
                if (other != self && !m_touched.contains(other) && (asCode ? it->second.first : it->second.second) == key)
                    return other;
            }
            return 0;
        };

        std::vector<std::pair<QString, BulkRows::Type>> insertColumns{{QStringLiteral("stokno"), BulkRows::Integer},
                                                                      {QStringLiteral("kod"), BulkRows::Text},
                                                                      {QStringLiteral("kod_ara"), BulkRows::Text},
                                                                      {QStringLiteral("barkod_ara"), BulkRows::Text},
                                                                      {QStringLiteral("resimvar"), BulkRows::Integer}};
        for (const StockColumn &c : stockColumns())
            insertColumns.emplace_back(QLatin1StringView(c.column), bulkType(c.field));
        std::vector<std::pair<QString, BulkRows::Type>> updateColumns{{QStringLiteral("stokno"), BulkRows::Integer},
                                                                      {QStringLiteral("kod"), BulkRows::Text},
                                                                      {QStringLiteral("kod_ara"), BulkRows::Text},
                                                                      {QStringLiteral("aktif"), BulkRows::Integer}};
        const bool hasBarcode = !m_prices && std::any_of(m_columns.begin(), m_columns.end(),
                                                         [](const StockColumn *c) { return QLatin1StringView(c->header) == u"BARKOD"; });
        if (hasBarcode)
            updateColumns.emplace_back(QStringLiteral("barkod_ara"), BulkRows::Text);
        const int firstValue = int(updateColumns.size());
        int aktifAt = -1;
        for (size_t i = 0; i < m_columns.size(); ++i) {
            if (QLatin1StringView(m_columns[i]->header) == u"AKTIF")
                aktifAt = int(i);
            else
                updateColumns.emplace_back(QLatin1StringView(m_columns[i]->column), bulkType(m_columns[i]->field));
        }
        BulkRows inserts(m_db, QStringLiteral("stok"), insertColumns, false);
        BulkRows updates(m_db, QStringLiteral("stok"), updateColumns, true);
        Q_UNUSED(firstValue);

        for (const Pending &p : m_batch) {
            const auto found = existing.constFind(p.key);
            const qint64 self = found == existing.cend() ? 0 : found->stokno;
            if (m_prices && !self) {
                reject(report, p, QStringLiteral("KOD"), QStringLiteral("%1 kodlu stok yok (önce stok dosyası yüklenmeli)").arg(p.kod));
                continue;
            }
            if (!m_prices) {
                if (!self) {
                    bool missing = false;
                    for (const char *needed : {"ADI", "FIYAT", "KDV"}) {
                        const auto at = std::find_if(m_columns.begin(), m_columns.end(),
                                                     [&](const StockColumn *c) { return qstrcmp(c->header, needed) == 0; });
                        const QVariant v = at == m_columns.end() ? QVariant() : p.values[size_t(at - m_columns.begin())];
                        if (!missing && (!v.isValid() || (QLatin1StringView(needed) == u"ADI" && v.toString().isEmpty()))) {
                            reject(report, p, QLatin1StringView(needed), QStringLiteral("yeni stok (%1) için gerekli").arg(p.kod));
                            missing = true;
                        }
                    }
                    if (missing)
                        continue;
                }
                if (const qint64 other = heldBy(p.code, self, false)) {
                    reject(report, p, QStringLiteral("KOD"), QStringLiteral("%1 kodu başka bir stokun (%2) barkodu").arg(p.kod).arg(other));
                    continue;
                }
                if (!p.barcode.isEmpty() && p.barcode != p.code) {
                    if (const qint64 other = heldBy(p.barcode, self, true)) {
                        reject(report, p, QStringLiteral("BARKOD"),
                               QStringLiteral("%1 barkodu başka bir stokun (%2) kodu").arg(p.barkod).arg(other));
                        continue;
                    }
                }
            }
            if (!self) {
                const qint64 stokno = m_next++;
                QVariantList binds{stokno, p.kod, p.key, searchKey(p.barkod), 0};
                for (const StockColumn &c : stockColumns()) {
                    const auto at = std::find(m_columns.begin(), m_columns.end(), &c);
                    const QVariant v = at == m_columns.end() ? QVariant() : p.values[size_t(at - m_columns.begin())];
                    binds << (v.isValid() ? v : c.fallback);
                }
                inserts.add(binds);
                ++report.inserted;
                m_touched.insert(stokno);
                m_seen.push_back(stokno);
                continue;
            }
            // An item in a catalogue file is sold again unless AKTIF says
            // otherwise; the price file leaves it as it is.
            int aktif = found->aktif;
            if (aktifAt >= 0 && p.values[aktifAt].isValid())
                aktif = p.values[aktifAt].toInt();
            else if (!m_prices)
                aktif = 1;
            bool changed = aktif != found->aktif || (!m_prices && p.kod != found->kod);
            QVariantList binds{self, m_prices ? found->kod : p.kod, m_prices ? searchKey(found->kod) : p.key, aktif};
            if (hasBarcode)
                binds << searchKey(p.barkod);
            for (size_t i = 0; i < m_columns.size(); ++i) {
                const QVariant v = p.values[i].isValid() ? p.values[i] : found->values[i];
                if (int(i) == aktifAt)
                    continue;
                changed = changed || !same(v, found->values[i], m_columns[i]->field);
                binds << v;
            }
            if (changed) {
                updates.add(binds);
                ++report.updated;
            } else {
                ++report.unchanged;
            }
            m_touched.insert(self);
            m_seen.push_back(self);
        }
        inserts.flush();
        updates.flush();
        m_batch.clear();
    }

    QSqlDatabase m_db;
    bool m_prices;
    bool m_full;
    bool m_prepared = false;
    qint64 m_next = 1;
    std::vector<const StockColumn *> m_columns;
    int m_campaignAt = -1;
    int m_campaignPriceAt = -1;
    QString m_select;
    std::vector<Pending> m_batch;
    QHash<QString, qint64> m_lines;                               // item key -> line in the file
    QHash<QString, qint64> m_fileCodes;                           // code key -> line
    QHash<QString, std::pair<qint64, QString>> m_fileBarcodes;    // barcode key -> line, item key
    QSet<qint64> m_touched;
    std::vector<qint64> m_seen;
};

} // namespace

std::unique_ptr<RowSink> makeStockSink(QSqlDatabase db, const ImportOptions &options)
{
    return std::make_unique<StockBatches>(db, false, options.fullCatalogue);
}

std::unique_ptr<RowSink> makePriceSink(QSqlDatabase db, const ImportOptions &)
{
    return std::make_unique<StockBatches>(db, true, false);
}

} // namespace server::admin
