// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// Stock items from the ERP: the catalogue (upsert by code, items missing from
// a full catalogue made inactive) and the frequent price-and-stock update.
#include "server/admin/sinks.h"

#include "server/store/error.h"
#include "server/store/searchindex.h"
#include "server/store/sqlrows.h"
#include "server/store/store.h"

#include <QHash>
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

// "column = COALESCE(?, column)" and its change test, for a value that may
// be null (keep).
QString setKeeping(const char *column, Field f)
{
    return f == Field::Text ? QStringLiteral("%1 = ?").arg(QLatin1StringView(column))
                            : QStringLiteral("%1 = COALESCE(?, %1)").arg(QLatin1StringView(column));
}
QString changes(const char *column, Field f)
{
    return f == Field::Text ? QStringLiteral("%1 %2 ?").arg(QLatin1StringView(column), differs())
                            : QStringLiteral("%1 %2 COALESCE(?, %1)").arg(QLatin1StringView(column), differs());
}

// Whether another item (not `self`) has `key` as its barcode (or, with
// wantCode, as its code), by the index's exact codes (current for every item
// this import has not touched; the ones it touched are checked in memory).
qint64 otherHolding(QSqlDatabase db, const QString &key, qint64 self, bool wantCode)
{
    SqlRows q(db,
              QStringLiteral("SELECT s.stokno, s.kod, s.barkod FROM stok_kodlari k JOIN stok s ON s.stokno = k.stokno"
                             " WHERE k.kod = ?"),
              {key});
    while (q.next()) {
        if (q.integer(0) != self && codeKey(q.text(wantCode ? 1 : 2)) == key)
            return q.integer(0);
    }
    return 0;
}

class StockSink : public RowSink
{
public:
    StockSink(QSqlDatabase db, const ImportOptions &o) : m_db(db), m_full(o.fullCatalogue) {}

    void begin(QSqlDatabase db, ImportReport &) override
    {
        m_next = store::scalar(db, QStringLiteral("SELECT COALESCE(MAX(stokno), 0) + 1 FROM stok")).toLongLong();
    }

    void row(const Row &row, ImportReport &report) override
    {
        if (m_insert.isEmpty())
            prepare(row);
        const QString kod = row.required("KOD");
        const QString key = searchKey(kod);
        const QString code = codeKey(kod);
        if (const auto it = m_lines.constFind(key); it != m_lines.cend())
            throw RowError{QStringLiteral("KOD"), QStringLiteral("%1 kodu dosyada %2. satırda da var").arg(kod).arg(*it)};
        // Checked before anything is written: the whole row or nothing.
        std::vector<QVariant> values;
        for (const StockColumn *c : m_present)
            values.push_back(valueOf(row, *c));
        const qint64 existing = stockNumberOf(m_db, kod);
        const QString barkod = row.has("BARKOD") ? row.text("BARKOD") : QString();
        if (!existing) {
            for (const char *needed : {"ADI", "FIYAT", "KDV"}) {
                if (!row.has(needed) || row.text(needed).isEmpty())
                    throw RowError{QLatin1StringView(needed), QStringLiteral("yeni stok (%1) için gerekli").arg(kod)};
            }
        }
        if (const auto it = m_fileBarcodes.constFind(code); it != m_fileBarcodes.cend() && it->second != key)
            throw RowError{QStringLiteral("KOD"), QStringLiteral("%1 kodu dosyada %2. satırdaki stokun barkodu").arg(kod).arg(it->first)};
        if (const qint64 other = otherHolding(m_db, code, existing, false); other && !m_touched.contains(other))
            throw RowError{QStringLiteral("KOD"), QStringLiteral("%1 kodu başka bir stokun (%2) barkodu").arg(kod).arg(other)};
        const QString barcode = codeKey(barkod);
        if (!barcode.isEmpty() && barcode != code) {
            if (const auto it = m_fileCodes.constFind(barcode); it != m_fileCodes.cend())
                throw RowError{QStringLiteral("BARKOD"), QStringLiteral("%1 barkodu dosyada %2. satırdaki stokun kodu").arg(barkod).arg(*it)};
            if (const qint64 other = otherHolding(m_db, barcode, existing, true); other && !m_touched.contains(other))
                throw RowError{QStringLiteral("BARKOD"), QStringLiteral("%1 barkodu başka bir stokun (%2) kodu").arg(barkod).arg(other)};
        }
        if (row.has("KAMPANYALI") && values[m_campaignAt].toInt() == 1 && m_campaignPriceAt >= 0
            && values[m_campaignPriceAt].toDouble() <= 0)
            throw RowError{QStringLiteral("KAMPFIYAT"), QStringLiteral("kampanyalı stokun kampanya fiyatı 0'dan büyük olmalı")};

        // Written.
        m_lines.insert(key, row.line());
        m_fileCodes.insert(code, row.line());
        if (!barcode.isEmpty())
            m_fileBarcodes.insert(barcode, {row.line(), key});
        qint64 stokno = existing;
        if (!existing) {
            stokno = m_next++;
            QVariantList binds{stokno, kod, key};
            for (const StockColumn &c : stockColumns()) {
                const int at = indexOf(c);
                binds << (at >= 0 && values[at].isValid() ? values[at] : c.fallback);
            }
            binds << searchKey(barkod);
            store::execPrepared(m_db, m_insert, binds).finish();
            ++report.inserted;
        } else {
            QVariantList binds{kod, key};
            if (row.has("BARKOD"))
                binds << searchKey(barkod);
            for (const QVariant &v : values)
                binds << v;
            binds << stokno << kod;
            for (const QVariant &v : values)
                binds << v;
            QSqlQuery &q = store::execPrepared(m_db, m_update, binds);
            if (q.numRowsAffected() > 0)
                ++report.updated;
            else
                ++report.unchanged;
            q.finish();
        }
        m_touched.insert(stokno);
        m_seen.push_back(stokno);
    }

    void finish(QSqlDatabase db, ImportReport &report) override
    {
        if (m_full && report.rejected.empty()) {
            // Never deleted: orders, invoices and baskets refer to them. No
            // longer new or on campaign, so the lists drop them too.
            const QString seen = store::idList(m_seen);
            const QString notSeen = store::config().isPostgres()
                                        ? QStringLiteral("NOT EXISTS (SELECT 1 FROM unnest(CAST(? AS BIGINT[])) AS g (n)"
                                                         " WHERE g.n = stok.stokno)")
                                        : QStringLiteral("stokno NOT IN (SELECT value FROM json_each(?))");
            QSqlQuery q = exec(db, QStringLiteral("UPDATE stok SET aktif = 0, yeni = 0, kampanyali = 0 WHERE aktif = 1 AND ") + notSeen,
                               {seen});
            report.deactivated = q.numRowsAffected();
        } else if (m_full) {
            report.notes << QStringLiteral("Reddedilen satırlar olduğu için dosyada olmayan stoklar pasifleştirilmedi.");
        }
        // The index is current when the import commits.
        searchindex::indexQueued(db);
    }

private:
    int indexOf(const StockColumn &c) const
    {
        for (size_t i = 0; i < m_present.size(); ++i) {
            if (m_present[i] == &c)
                return int(i);
        }
        return -1;
    }

    // The statements for this file's columns: an insert with every column, an
    // update of those the file has that changes only a row that differs.
    void prepare(const Row &row)
    {
        QStringList insertColumns{QStringLiteral("stokno"), QStringLiteral("kod"), QStringLiteral("kod_ara")};
        for (const StockColumn &c : stockColumns()) {
            insertColumns << QLatin1StringView(c.column);
            if (row.has(c.header))
                m_present.push_back(&c);
        }
        insertColumns << QStringLiteral("barkod_ara") << QStringLiteral("resimvar");
        QStringList marks;
        for (int i = 0; i < insertColumns.size() - 1; ++i)
            marks << QStringLiteral("?");
        marks << QStringLiteral("0");
        m_insert = QStringLiteral("INSERT INTO stok (%1) VALUES (%2)").arg(insertColumns.join(u','), marks.join(u','));
        QStringList sets{QStringLiteral("kod = ?"), QStringLiteral("kod_ara = ?")};
        if (row.has("BARKOD"))
            sets << QStringLiteral("barkod_ara = ?");
        QStringList changed{QStringLiteral("kod %1 ?").arg(differs())};
        for (const StockColumn *c : m_present) {
            sets << setKeeping(c->column, c->field);
            changed << changes(c->column, c->field);
        }
        // An item in a catalogue file is sold again unless AKTIF says otherwise.
        if (!row.has("AKTIF")) {
            sets << QStringLiteral("aktif = 1");
            changed << QStringLiteral("aktif <> 1");
        }
        m_update = QStringLiteral("UPDATE stok SET %1 WHERE stokno = ? AND (%2)").arg(sets.join(u','), changed.join(QStringLiteral(" OR ")));
        for (size_t i = 0; i < m_present.size(); ++i) {
            if (QLatin1StringView(m_present[i]->header) == u"KAMPANYALI")
                m_campaignAt = int(i);
            if (QLatin1StringView(m_present[i]->header) == u"KAMPFIYAT")
                m_campaignPriceAt = int(i);
        }
    }

    QSqlDatabase m_db;
    bool m_full;
    qint64 m_next = 1;
    std::vector<const StockColumn *> m_present;
    int m_campaignAt = -1;
    int m_campaignPriceAt = -1;
    QString m_insert, m_update;
    QHash<QString, qint64> m_lines; // item key -> line in the file
    QHash<QString, qint64> m_fileCodes; // code key -> line
    QHash<QString, std::pair<qint64, QString>> m_fileBarcodes; // barcode key -> line, item key
    QSet<qint64> m_touched;
    std::vector<qint64> m_seen;
};

// The ERP's price-and-stock file: only items that exist, only what changed.
class PriceSink : public RowSink
{
public:
    explicit PriceSink(QSqlDatabase db) : m_db(db) {}

    void row(const Row &row, ImportReport &report) override
    {
        if (m_update.isEmpty())
            prepare(row);
        const QString kod = row.required("KOD");
        const QString key = searchKey(kod);
        if (const auto it = m_lines.constFind(key); it != m_lines.cend())
            throw RowError{QStringLiteral("KOD"), QStringLiteral("%1 kodu dosyada %2. satırda da var").arg(kod).arg(*it)};
        QVariantList values;
        for (const StockColumn *c : m_present)
            values << valueOf(row, *c);
        const qint64 stokno = stockNumberOf(m_db, kod);
        if (!stokno)
            throw RowError{QStringLiteral("KOD"), QStringLiteral("%1 kodlu stok yok (önce stok dosyası yüklenmeli)").arg(kod)};
        m_lines.insert(key, row.line());
        QVariantList binds = values;
        binds << stokno;
        binds += values;
        QSqlQuery &q = store::execPrepared(m_db, m_update, binds);
        if (q.numRowsAffected() > 0)
            ++report.updated;
        else
            ++report.unchanged;
        q.finish();
    }

private:
    void prepare(const Row &row)
    {
        QStringList sets, changed;
        for (const StockColumn &c : stockColumns()) {
            if (!row.has(c.header))
                continue;
            m_present.push_back(&c);
            sets << setKeeping(c.column, c.field);
            changed << changes(c.column, c.field);
        }
        if (sets.isEmpty())
            throw ServerError(QStringLiteral("Fiyat dosyasında KOD'dan başka sütun yok (FIYAT, DURUM, KALAN, ...)."),
                              QStringLiteral("EBadRequest"));
        m_update = QStringLiteral("UPDATE stok SET %1 WHERE stokno = ? AND (%2)").arg(sets.join(u','), changed.join(QStringLiteral(" OR ")));
    }

    QSqlDatabase m_db;
    std::vector<const StockColumn *> m_present;
    QString m_update;
    QHash<QString, qint64> m_lines;
};

} // namespace

std::unique_ptr<RowSink> makeStockSink(QSqlDatabase db, const ImportOptions &options)
{
    return std::make_unique<StockSink>(db, options);
}

std::unique_ptr<RowSink> makePriceSink(QSqlDatabase db, const ImportOptions &)
{
    return std::make_unique<PriceSink>(db);
}

} // namespace server::admin
