// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "platform/dataset/dataset.h"

#include "platform/dataset/packet_p.h"

#include <QHash>
#include <QLocale>
#include <QTimeZone>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Qt::StringLiterals;

namespace ds {

namespace {

// Every Field a DataSet makes is a Column; the typed vectors live here so that
// the public header stays free of storage details.
class Column final : public Field
{
public:
    Column(QString name, FieldType type, int index) : Field(std::move(name), type, index) {}

    template<typename T>
    using Vector = packet::Vector<T>;

    // Row count of this column. appendNull, removeRow and clearRows keep it equal to the DataSet's
    // row count, and the typed vector of the column's type holds one slot per row.
    int rows = 0;
    // One bit per row: row r sits in byte r >> 3 at bit r & 7. For example, row 10 is byte 1, bit
    // 2. A null row still keeps its slot in the typed vector, so row indices line up across the
    // vectors.
    Vector<quint8> nulls;      // bit set = null
    Vector<qint32> i32;        // Integer
    Vector<qint64> i64;        // LargeInt; DateTime as ms since the epoch
    Vector<double> f64;        // Float, Currency
    Vector<quint8> b8;         // Boolean
    // A value is the slice start[r], len[r] of this one blob. Several rows may point at the same
    // slice, through shareText or a shared-text packet, so overwriting a value never touches its
    // old bytes in place.
    Vector<char> bytes;        // Text (UTF-8), Blob: every value's bytes in one blob
    Vector<quint32> start;     // Text, Blob: where a value begins in its blob
    Vector<quint32> len;       // Text, Blob: its length in units of the blob
    // Grows when a text or blob is overwritten, nulled, shared over or removed. storeBlob and
    // adopt use it to decide when to compact.
    size_t garbage = 0;             // blob units no row refers to any more

    // The row must lie in [0, rows). There is no bounds check here; Field::isNull does the range
    // check for the public accessors.
    bool nullAt(int row) const { return (nulls[size_t(row) >> 3] >> (row & 7)) & 1; }
    void setNull(int row, bool null)
    {
        quint8 &b = nulls[size_t(row) >> 3];
        const quint8 bit = quint8(1u << (row & 7));
        b = null ? quint8(b | bit) : quint8(b & ~bit);
    }

    // Adds a null row. Only the vector belonging to the column's type grows, by a zero
    // placeholder, so the vectors of the other types stay empty.
    void appendNull()
    {
        // A new byte of null bits is needed whenever the row count is a multiple of 8. With rows
        // == 8, the new row 8 starts byte 1.
        if ((rows & 7) == 0)
            nulls.push_back(0);
        ++rows;
        setNull(rows - 1, true);
        switch (m_type) {
        case FieldType::Integer: i32.push_back(0); break;
        case FieldType::LargeInt:
        case FieldType::DateTime: i64.push_back(0); break;
        case FieldType::Float:
        case FieldType::Currency: f64.push_back(0); break;
        case FieldType::Boolean: b8.push_back(0); break;
        case FieldType::Text:
        case FieldType::Blob:
            start.push_back(0);
            len.push_back(0);
            break;
        }
    }

    // The null bits need ceil(n / 8) bytes. For example, n = 20 reserves 3 bytes.
    void reserve(int n)
    {
        nulls.reserve((size_t(n) + 7) / 8);
        switch (m_type) {
        case FieldType::Integer: i32.reserve(n); break;
        case FieldType::LargeInt:
        case FieldType::DateTime: i64.reserve(n); break;
        case FieldType::Float:
        case FieldType::Currency: f64.reserve(n); break;
        case FieldType::Boolean: b8.reserve(n); break;
        case FieldType::Text:
        case FieldType::Blob:
            start.reserve(n);
            len.reserve(n);
            break;
        }
    }

    // Packed null bits cannot be erased, so every later bit is shifted down by one. This costs
    // time linear in the rows after the removed one.
    void removeRow(int row)
    {
        for (int r = row; r + 1 < rows; ++r)
            setNull(r, nullAt(r + 1));
        // Only the vector used by this type holds elements. The size check leaves the empty
        // vectors of other types alone.
        auto eraseAt = [row](auto &v) {
            if (size_t(row) < v.size())
                v.erase(v.begin() + row);
        };
        // The removed value's units stay in the blob and are only counted here. The next
        // compaction drops them.
        if (m_type == FieldType::Text || m_type == FieldType::Blob)
            garbage += len[size_t(row)];
        eraseAt(i32);
        eraseAt(i64);
        eraseAt(f64);
        eraseAt(b8);
        eraseAt(start);
        eraseAt(len);
        --rows;
        // Drops the trailing byte once the row count falls to a multiple of 8. For example, 9 rows
        // need 2 bytes and 8 rows need 1.
        nulls.resize((size_t(rows) + 7) / 8);
    }

    // Starts over with an empty column that keeps the name, type, index and display format. The
    // vectors, rows and garbage are all reset.
    void clearRows()
    {
        *this = Column(m_name, m_type, m_index, m_displayFormat);
    }

    QByteArrayView utf8(int row) const
    {
        return QByteArrayView(bytes.data() + start[size_t(row)], qsizetype(len[size_t(row)]));
    }
    QString text(int row) const { return QString::fromUtf8(utf8(row)); }

    // The new value is appended at the end of the blob and the old slice is counted as garbage. A
    // compaction runs only when garbage exceeds 4096 units and more than half the blob. For
    // example, a 10000-unit blob compacts with 6000 garbage but not with 4000.
    template<typename Unit, typename Blob>
    bool storeBlob(Blob &blob, int row, const Unit *data, size_t n)
    {
        garbage += len[size_t(row)];
        if (garbage > 4096 && garbage * 2 > blob.size())
            compact(blob);
        // start and len are 32-bit. On this refusal the row's start and len are left unchanged,
        // and the caller reports failure.
        if (blob.size() + n > std::numeric_limits<quint32>::max())
            return false;
        start[size_t(row)] = quint32(blob.size());
        len[size_t(row)] = quint32(n);
        blob.insert(blob.end(), data, data + n);
        return true;
    }

    /// Takes over the memory of a column that is being replaced, so that
    /// loading into it does not start from fresh pages.
    void adoptMemory(Column &old)
    {
        // Each vector is moved whatever the old column's type was. The loader then fills these
        // vectors to the packet's row count.
        nulls = std::move(old.nulls);
        start = std::move(old.start);
        len = std::move(old.len);
        switch (m_type) {
        case FieldType::Integer: i32 = std::move(old.i32); break;
        case FieldType::LargeInt:
        case FieldType::DateTime: i64 = std::move(old.i64); break;
        case FieldType::Float:
        case FieldType::Currency: f64 = std::move(old.f64); break;
        case FieldType::Boolean: b8 = std::move(old.b8); break;
        case FieldType::Text:
        case FieldType::Blob: bytes = std::move(old.bytes); break;
        }
    }

    /// Text of a version 1 packet (UTF-16, offsets in code units) made UTF-8.
    void takeUtf16(const Vector<char16_t> &utf16)
    {
        // Each row gets its own UTF-8 copy, in row order. Rows that shared one UTF-16 slice no
        // longer share bytes afterwards.
        bytes.clear();
        for (size_t r = 0; r < start.size(); ++r) {
            const QByteArray u = QStringView(utf16.data() + start[r], qsizetype(len[r])).toUtf8();
            start[r] = quint32(bytes.size());
            len[r] = quint32(u.size());
            bytes.insert(bytes.end(), u.begin(), u.end());
        }
    }

    // Builds a blob holding only referenced slices, in row order, then swaps it in. Null rows set
    // through setValue have len 0 and copy nothing.
    template<typename Blob>
    void compact(Blob &blob)
    {
        // Rows that share a text go on sharing it.
        QHash<quint64, quint32> moved;
        Blob packed;
        // Reserves the live size, guarding against garbage exceeding the blob size so the unsigned
        // subtraction cannot wrap.
        packed.reserve(garbage < blob.size() ? blob.size() - garbage : 0);
        for (int r = 0; r < rows; ++r) {
            // The key is start in the high 32 bits and len in the low 32 bits. For example, start
            // 100 with len 5 gives (100 << 32) | 5. Rows with an equal key are pointed at the
            // single new copy.
            const quint64 key = quint64(start[size_t(r)]) << 32 | len[size_t(r)];
            const auto done = moved.constFind(key);
            if (done != moved.cend()) {
                start[size_t(r)] = *done;
                continue;
            }
            const auto from = blob.begin() + start[size_t(r)];
            start[size_t(r)] = quint32(packed.size());
            moved.insert(key, start[size_t(r)]);
            packed.insert(packed.end(), from, from + len[size_t(r)]);
        }
        blob.swap(packed);
        garbage = 0;
    }

    /// Units the rows refer to, counted once per row (shared ones included).
    size_t referencedUnits() const
    {
        // A slice shared by n rows counts n times, which is what the per-row packet form writes.
        size_t units = 0;
        for (quint32 n : len)
            units += n;
        return units;
    }

private:
    // Used only by clearRows, so that emptying a column keeps its display format.
    Column(QString name, FieldType type, int index, QString format)
        : Field(std::move(name), type, index)
    {
        m_displayFormat = std::move(format);
    }
};

// Every Field the DataSet creates is a Column, so this cast is how the Field methods reach the
// storage.
const Column &col(const Field *f) { return *static_cast<const Column *>(f); }

// The default locale's decimal point and digits are kept, but thousands grouping is turned off.
// For example, a C-locale 1234.5 prints as "1234.5" rather than "1,234.5".
QLocale plainLocale()
{
    QLocale loc;
    loc.setNumberOptions(loc.numberOptions() | QLocale::OmitGroupSeparator);
    return loc;
}

QString plainFloat(double v)
{
    // The shortest form that reads back to the same double. For example, 0.1 gives "0.1" rather
    // than "0.100000".
    return plainLocale().toString(v, 'f', QLocale::FloatingPointShortest);
}

QString dateTimeText(const QDateTime &dt, const QString &format)
{
    if (!format.isEmpty())
        return dt.toString(format);
    // A value at exactly 00:00 shows as the date alone. Any other time of day adds HH:mm:ss.
    if (dt.time() == QTime(0, 0))
        return dt.toString(u"dd.MM.yyyy"_s);
    return dt.toString(u"dd.MM.yyyy HH:mm:ss"_s);
}

// Day numbers as the transfer records carry them count from 30 December 1899.
const QDate kDayZero(1899, 12, 30);

std::optional<double> toDouble(const QVariant &v)
{
    bool ok = false;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        double d = QLocale().toDouble(s, &ok);
        if (!ok)
            d = QLocale::c().toDouble(s, &ok);
        return ok ? std::optional<double>(d) : std::nullopt;
    }
    if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate)
        return std::nullopt;
    const double d = v.toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

std::optional<qint64> toInt64(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        // The limit keeps the rounded value inside qint64, whose maximum is about 9.22e18. llround
        // sends halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
        if (!std::isfinite(d) || std::abs(d) > 9.2e18)
            return std::nullopt;
        return qint64(std::llround(d));
    }
    case QMetaType::QString: {
        bool ok = false;
        const QString s = v.toString().trimmed();
        qint64 n = s.toLongLong(&ok);
        if (!ok)
            n = QLocale().toLongLong(s, &ok);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    }
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    default: {
        bool ok = false;
        const qint64 n = v.toLongLong(&ok);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    }
    }
}

std::optional<qint64> toMSecs(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.isValid() ? std::optional<qint64>(dt.toMSecsSinceEpoch()) : std::nullopt;
    }
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        // A bare date stands for the start of that day in local time.
        return d.isValid() ? std::optional<qint64>(d.startOfDay().toMSecsSinceEpoch()) : std::nullopt;
    }
    case QMetaType::QString: {
        const QString s = v.toString().trimmed();
        // The dotted forms are tried from the most to the least detailed, then ISO 8601 with
        // milliseconds. Anything else gives no value.
        for (const QString &f : {u"dd.MM.yyyy HH:mm:ss"_s, u"dd.MM.yyyy HH:mm"_s, u"dd.MM.yyyy"_s}) {
            const QDateTime dt = QDateTime::fromString(s, f);
            if (dt.isValid())
                return dt.toMSecsSinceEpoch();
        }
        QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
        if (dt.isValid())
            return dt.toMSecsSinceEpoch();
        return std::nullopt;
    }
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong: {
        // Numbers are day counts from kDayZero, with the fraction as time of day. For example,
        // 2.25 is two days later at 06:00. For -0.25, floor gives -1 and the 0.75 left over is
        // 18:00 on the day before. Other numeric types such as UInt or Float fall to default and
        // give no value.
        const double days = v.toDouble();
        // The 3e6-day limit keeps addDays and the later cast well inside range.
        if (!std::isfinite(days) || std::abs(days) > 3e6)
            return std::nullopt;
        const double whole = std::floor(days);
        const QDateTime dt = kDayZero.addDays(qint64(whole)).startOfDay()
                                 .addMSecs(qint64(std::llround((days - whole) * 86400000.0)));
        return dt.toMSecsSinceEpoch();
    }
    default:
        return std::nullopt;
    }
}

} // namespace

QString fieldTypeName(FieldType type)
{
    switch (type) {
    case FieldType::Integer: return u"Integer"_s;
    case FieldType::LargeInt: return u"LargeInt"_s;
    case FieldType::Float: return u"Float"_s;
    case FieldType::Currency: return u"Currency"_s;
    case FieldType::Text: return u"Text"_s;
    case FieldType::DateTime: return u"DateTime"_s;
    case FieldType::Boolean: return u"Boolean"_s;
    case FieldType::Blob: return u"Blob"_s;
    }
    // Reached only for a value outside the enum.
    return {};
}

// ---------------------------------------------------------------- Field

Field::Field(QString name, FieldType type, int index)
    : m_name(std::move(name)), m_type(type), m_index(index)
{
}

Field::~Field() = default;

bool Field::isNumeric() const
{
    return m_type == FieldType::Integer || m_type == FieldType::LargeInt || m_type == FieldType::Float
           || m_type == FieldType::Currency;
}

// Out-of-range rows count as null. That way every accessor below returns its empty value for them,
// including row -1 from a FieldRef on a set with no current row.
bool Field::isNull(int row) const
{
    const Column &c = col(this);
    return row < 0 || row >= c.rows || c.nullAt(row);
}

QVariant Field::value(int row) const
{
    if (isNull(row))
        return {};
    const Column &c = col(this);
    const auto r = size_t(row);
    switch (m_type) {
    case FieldType::Integer: return c.i32[r];
    case FieldType::LargeInt: return qlonglong(c.i64[r]);
    case FieldType::Float:
    case FieldType::Currency: return c.f64[r];
    case FieldType::Text: return c.text(row);
    // Stored milliseconds come back as a local QDateTime.
    case FieldType::DateTime: return QDateTime::fromMSecsSinceEpoch(c.i64[r]);
    case FieldType::Boolean: return bool(c.b8[r]);
    case FieldType::Blob: return asBytes(row);
    }
    return {};
}

QString Field::asString(int row) const
{
    if (isNull(row))
        return {};
    const Column &c = col(this);
    const auto r = size_t(row);
    switch (m_type) {
    case FieldType::Integer: return QString::number(c.i32[r]);
    case FieldType::LargeInt: return QString::number(c.i64[r]);
    case FieldType::Float:
    case FieldType::Currency: return plainFloat(c.f64[r]);
    case FieldType::Text: return c.text(row);
    case FieldType::DateTime: return dateTimeText(QDateTime::fromMSecsSinceEpoch(c.i64[r]), {});
    case FieldType::Boolean: return c.b8[r] ? u"True"_s : u"False"_s;
    case FieldType::Blob: return QString::fromUtf8(asBytes(row));
    }
    return {};
}

// Null and out-of-range rows give 0. Text that does not parse also gives 0.
double Field::asFloat(int row) const
{
    if (isNull(row))
        return 0;
    const Column &c = col(this);
    const auto r = size_t(row);
    switch (m_type) {
    case FieldType::Integer: return c.i32[r];
    case FieldType::LargeInt: return double(c.i64[r]);
    case FieldType::Float:
    case FieldType::Currency: return c.f64[r];
    case FieldType::Boolean: return c.b8[r];
    case FieldType::Text: return toDouble(asString(row)).value_or(0);
    case FieldType::DateTime:
        // The inverse of toMSecs' numeric branch: milliseconds after the start of kDayZero, in
        // days. For example, noon two days later gives 2.5.
        return double(kDayZero.startOfDay().msecsTo(QDateTime::fromMSecsSinceEpoch(c.i64[r])))
               / 86400000.0;
    case FieldType::Blob: return 0;
    }
    return 0;
}

qint64 Field::asLargeInt(int row) const
{
    if (isNull(row))
        return 0;
    const Column &c = col(this);
    const auto r = size_t(row);
    switch (m_type) {
    case FieldType::Integer: return c.i32[r];
    case FieldType::LargeInt: return c.i64[r];
    case FieldType::Float:
    // Rounds to nearest through toInt64, so 2.5 gives 3. Values beyond about ±9.2e18 give 0.
    case FieldType::Currency: return toInt64(c.f64[r]).value_or(0);
    case FieldType::Boolean: return c.b8[r];
    case FieldType::Text: return toInt64(asString(row)).value_or(0);
    // The qint64 cast truncates the day count toward zero, so 2.75 days gives 2.
    case FieldType::DateTime: return qint64(asFloat(row));
    case FieldType::Blob: return 0;
    }
    return 0;
}

bool Field::asBoolean(int row) const
{
    if (isNull(row))
        return false;
    // Text is true only for "true" in any case or exactly "1". The text is not trimmed, so " 1" is
    // false. Other types are true when asFloat is nonzero, so a Blob is always false.
    if (m_type == FieldType::Text) {
        const QString s = col(this).text(row);
        return s.compare(u"true", Qt::CaseInsensitive) == 0 || s == u"1";
    }
    return asFloat(row) != 0;
}

QDateTime Field::asDateTime(int row) const
{
    if (isNull(row))
        return {};
    // DateTime goes straight to toMSecs. Other types pass value(): Text is parsed as a date string
    // and Integer or LargeInt become day counts. Float and Currency arrive as Double and are also
    // day counts. Boolean yields an invalid QDateTime.
    const auto ms = toMSecs(m_type == FieldType::DateTime ? QVariant(QDateTime::fromMSecsSinceEpoch(
                                                                col(this).i64[size_t(row)]))
                                                          : value(row));
    return ms ? QDateTime::fromMSecsSinceEpoch(*ms) : QDateTime();
}

qint64 Field::asMSecsSinceEpoch(int row) const
{
    // Any other type, and any null row, gives 0, which is the same as the epoch itself.
    if (m_type != FieldType::DateTime || isNull(row))
        return 0;
    return col(this).i64[size_t(row)];
}

QByteArray Field::asBytes(int row) const
{
    if (isNull(row))
        return {};
    const Column &c = col(this);
    if (m_type == FieldType::Blob)
        return QByteArray(c.bytes.data() + c.start[size_t(row)], qsizetype(c.len[size_t(row)]));
    // Any type other than Blob gives the UTF-8 of asString.
    return asString(row).toUtf8();
}

QString Field::displayText(int row) const
{
    if (isNull(row))
        return {};
    const Column &c = col(this);
    const auto r = size_t(row);
    switch (m_type) {
    case FieldType::Integer:
    case FieldType::LargeInt:
        // A format pattern goes through formatNumber as a double. Without one, the plain decimal
        // text is shown.
        return m_displayFormat.isEmpty() ? asString(row) : formatNumber(double(asLargeInt(row)), m_displayFormat);
    case FieldType::Float:
        return m_displayFormat.isEmpty() ? plainFloat(c.f64[r]) : formatNumber(c.f64[r], m_displayFormat);
    case FieldType::Currency:
        // Money shows grouped with two decimals unless told otherwise.
        return formatNumber(c.f64[r], m_displayFormat.isEmpty() ? u"#,##0.00"_s : m_displayFormat);
    case FieldType::DateTime:
        return dateTimeText(QDateTime::fromMSecsSinceEpoch(c.i64[r]), m_displayFormat);
    case FieldType::Blob:
        return u"(BLOB)"_s;
    case FieldType::Text:
    case FieldType::Boolean:
        return asString(row);
    }
    return {};
}

// ---------------------------------------------------------------- DataSet

// Field names compare case-insensitively; this is the key they are found by.
static QString nameKey(const QString &name) { return name.toCaseFolded(); }

// Holds the fields plus cursor and edit state. fields[i]->index() equals i, which the name index
// and adopt rely on.
struct DataSet::Private
{
    std::vector<std::unique_ptr<Column>> fields;
    // Field index by nameKey(): a lookup costs the same with 35 fields as
    // with 32,000, and so does checking a packet's names for repeats.
    QHash<QString, int> byName;
    // Shared row count. It is kept equal to every column's rows.
    int rows = 0;
    // The current row, or -1 when there is none.
    int cur = -1;
    // Set by navigation. eof() and bof() also report true whenever there are no rows.
    bool eof = true;
    bool bof = true;
    bool active = false;
    bool editing = false;
    // Values of the current row taken by edit(). cancel() writes them back.
    std::vector<QVariant> editSnapshot;
    // Nesting depth of disableControls calls.
    int disabled = 0;

    Column &column(int i) { return *fields[size_t(i)]; }

    // Rebuilds the name index from scratch. The names must already be unique case-insensitively,
    // or later entries overwrite earlier ones in the index.
    void setFields(std::vector<std::unique_ptr<Column>> newFields)
    {
        fields = std::move(newFields);
        byName.clear();
        byName.reserve(qsizetype(fields.size()));
        for (const auto &f : fields)
            byName.insert(nameKey(f->name()), f->index());
    }
};

DataSet::DataSet(QObject *parent) : QObject(parent), d(std::make_unique<Private>()) {}

DataSet::~DataSet() = default;

int DataSet::addField(const QString &name, FieldType type)
{
    const int index = int(d->fields.size());
    // Unnamed or repeated columns (joins, expressions) get a unique name
    // rather than shadowing one another.
    QString unique = name.isEmpty() ? u"COLUMN%1"_s.arg(index + 1) : name;
    // fieldIndex ignores case, so "tutar" collides with "TUTAR". A repeated "TUTAR" becomes
    // "TUTAR_1", then "TUTAR_2". An empty name at index 4 becomes "COLUMN5", or if that is taken,
    // "COLUMN1", "COLUMN2" and so on.
    for (int n = 1; fieldIndex(unique) >= 0; ++n)
        unique = (name.isEmpty() ? u"COLUMN"_s : name + u'_') + QString::number(n);
    auto column = std::make_unique<Column>(unique, type, index);
    column->reserve(d->rows);
    // Existing rows get nulls in the new column, so every column keeps the same row count.
    for (int r = 0; r < d->rows; ++r)
        column->appendNull();
    d->byName.insert(nameKey(unique), index);
    d->fields.push_back(std::move(column));
    if (d->rows > 0)
        emit reset();
    return index;
}

int DataSet::fieldCount() const { return int(d->fields.size()); }

Field *DataSet::field(int i) const
{
    // Gives null for any out-of-range index, including the -1 that fieldIndex returns for an
    // unknown name.
    return i >= 0 && i < fieldCount() ? d->fields[size_t(i)].get() : nullptr;
}

int DataSet::fieldIndex(const QString &name) const
{
    return d->byName.value(nameKey(name), -1);
}

Field *DataSet::findField(const QString &name) const { return field(fieldIndex(name)); }

// An unknown name only logs a warning. The returned FieldRef holds a null field, and its getters
// then yield empty values.
FieldRef DataSet::FieldByName(const QString &name)
{
    Field *f = findField(name);
    if (!f)
        qWarning("ds::DataSet: no field named %s", qUtf8Printable(name));
    return FieldRef(this, f);
}

// Unlike close and emptyDataSet, this also drops the fields themselves.
void DataSet::clear()
{
    d->setFields({});
    d->rows = 0;
    d->cur = -1;
    d->eof = d->bof = true;
    d->active = false;
    d->editing = false;
    emit reset();
    emit currentChanged(-1);
}

bool DataSet::active() const { return d->active; }

void DataSet::open()
{
    // A second open leaves the cursor where it is.
    if (d->active)
        return;
    d->active = true;
    d->cur = d->rows > 0 ? 0 : -1;
    d->eof = d->bof = d->rows == 0;
    emit reset();
    emit currentChanged(d->cur);
}

// Keeps the fields and their display formats but drops every row and leaves the set inactive.
void DataSet::close()
{
    for (auto &f : d->fields)
        f->clearRows();
    d->rows = 0;
    d->cur = -1;
    d->eof = d->bof = true;
    d->active = false;
    d->editing = false;
    emit reset();
    emit currentChanged(-1);
}

int DataSet::recordCount() const { return d->rows; }

// Appending also activates the set. The cursor moves to row 0 only if there was no current row;
// otherwise it stays put.
int DataSet::appendRow()
{
    d->active = true;
    for (auto &f : d->fields)
        f->appendNull();
    const int row = d->rows++;
    emit rowAppended(row);
    if (d->cur < 0) {
        d->cur = 0;
        d->eof = d->bof = false;
        emit currentChanged(0);
    }
    return row;
}

bool DataSet::setValue(int row, int field, const QVariant &v)
{
    if (row < 0 || row >= d->rows || field < 0 || field >= fieldCount())
        return false;
    Column &c = d->column(field);
    const auto r = size_t(row);
    // For text and blob, the old slice becomes garbage and len is zeroed, so compaction copies
    // nothing for this row.
    if (!v.isValid() || v.isNull()) {
        if (c.type() == FieldType::Text || c.type() == FieldType::Blob) {
            c.garbage += c.len[r];
            c.len[r] = 0;
        }
        c.setNull(row, true);
        emit valueChanged(row, field);
        return true;
    }
    bool ok = true;
    switch (c.type()) {
    case FieldType::Integer: {
        const auto n = toInt64(v);
        // For example, 3000000000 is refused here, being outside qint32.
        ok = n && *n >= std::numeric_limits<qint32>::min() && *n <= std::numeric_limits<qint32>::max();
        if (ok)
            c.i32[r] = qint32(*n);
        break;
    }
    case FieldType::LargeInt: {
        const auto n = toInt64(v);
        if ((ok = n.has_value()))
            c.i64[r] = *n;
        break;
    }
    case FieldType::Float:
    case FieldType::Currency: {
        const auto x = toDouble(v);
        if ((ok = x.has_value()))
            c.f64[r] = *x;
        break;
    }
    case FieldType::DateTime: {
        const auto ms = toMSecs(v);
        if ((ok = ms.has_value()))
            c.i64[r] = *ms;
        break;
    }
    case FieldType::Boolean:
        if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            // Only true, false, 1 and 0 are accepted, in any case after trimming. Non-string
            // values use QVariant::toBool.
            ok = s.compare(u"true"_s, Qt::CaseInsensitive) == 0 || s.compare(u"false"_s, Qt::CaseInsensitive) == 0
                 || s == u"1"_s || s == u"0"_s;
            if (ok)
                c.b8[r] = s.compare(u"true"_s, Qt::CaseInsensitive) == 0 || s == u"1"_s;
        } else {
            c.b8[r] = v.toBool();
        }
        break;
    case FieldType::Text: {
        const QByteArray s = v.toString().toUtf8();
        ok = c.storeBlob(c.bytes, row, s.constData(), size_t(s.size()));
        break;
    }
    case FieldType::Blob: {
        const QByteArray b = v.typeId() == QMetaType::QString ? v.toString().toUtf8() : v.toByteArray();
        ok = c.storeBlob(c.bytes, row, b.constData(), size_t(b.size()));
        break;
    }
    }
    // On refusal the stored value and its null bit stay as they were, and no signal is emitted.
    if (!ok) {
        qWarning("ds::DataSet: value %s does not fit field %s", qUtf8Printable(v.toString()),
                 qUtf8Printable(c.name()));
        return false;
    }
    c.setNull(row, false);
    emit valueChanged(row, field);
    return true;
}

// The typed setters below skip conversion. A field of the wrong type returns false without a
// warning.
bool DataSet::setInteger(int row, int field, qint32 value)
{
    if (row < 0 || row >= d->rows || field < 0 || field >= fieldCount())
        return false;
    Column &c = d->column(field);
    if (c.type() != FieldType::Integer)
        return false;
    c.i32[size_t(row)] = value;
    c.setNull(row, false);
    emit valueChanged(row, field);
    return true;
}

bool DataSet::setFloat(int row, int field, double value)
{
    if (row < 0 || row >= d->rows || field < 0 || field >= fieldCount())
        return false;
    Column &c = d->column(field);
    if (c.type() != FieldType::Float && c.type() != FieldType::Currency)
        return false;
    c.f64[size_t(row)] = value;
    c.setNull(row, false);
    emit valueChanged(row, field);
    return true;
}

bool DataSet::setDateTime(int row, int field, qint64 msecsSinceEpoch)
{
    if (row < 0 || row >= d->rows || field < 0 || field >= fieldCount())
        return false;
    Column &c = d->column(field);
    if (c.type() != FieldType::DateTime)
        return false;
    c.i64[size_t(row)] = msecsSinceEpoch;
    c.setNull(row, false);
    emit valueChanged(row, field);
    return true;
}

bool DataSet::setText(int row, int field, QStringView value)
{
    if (row < 0 || row >= d->rows || field < 0 || field >= fieldCount())
        return false;
    Column &c = d->column(field);
    if (c.type() != FieldType::Text)
        return false;
    const QByteArray utf8 = value.toUtf8();
    if (!c.storeBlob(c.bytes, row, utf8.constData(), size_t(utf8.size())))
        return false;
    c.setNull(row, false);
    emit valueChanged(row, field);
    return true;
}

// Points row at sourceRow's slice without copying bytes and copies its null state. compact keeps
// the two rows sharing one copy.
bool DataSet::shareText(int row, int field, int sourceRow)
{
    if (row < 0 || row >= d->rows || sourceRow < 0 || sourceRow >= d->rows || field < 0 || field >= fieldCount())
        return false;
    Column &c = d->column(field);
    if (c.type() != FieldType::Text)
        return false;
    if (row == sourceRow)
        return true;
    // The row's previous slice is no longer referenced by it.
    c.garbage += c.len[size_t(row)];
    c.start[size_t(row)] = c.start[size_t(sourceRow)];
    c.len[size_t(row)] = c.len[size_t(sourceRow)];
    c.setNull(row, c.nullAt(sourceRow));
    emit valueChanged(row, field);
    return true;
}

QVariant DataSet::value(int row, int field) const
{
    const Field *f = this->field(field);
    return f ? f->value(row) : QVariant();
}

// Emits rowAboutToBeRemoved, removes the row from every column, then clamps the cursor.
void DataSet::deleteRow(int row)
{
    if (row < 0 || row >= d->rows)
        return;
    emit rowAboutToBeRemoved(row);
    for (auto &f : d->fields)
        f->removeRow(row);
    --d->rows;
    d->editing = false;
    emit rowRemoved(row);
    // With 5 rows and cur 4, deleting row 4 leaves cur 3. With cur 2, deleting row 0 keeps cur 2,
    // now the former row 3, so currentChanged still fires. Deleting a row after the cursor emits
    // nothing. Removing the last row leaves cur -1.
    const int cur = std::min(d->cur, d->rows - 1);
    d->eof = d->bof = d->rows == 0;
    if (cur != d->cur || row <= cur) {
        d->cur = cur;
        emit currentChanged(cur);
    }
}

// Like close, but the set stays active.
void DataSet::emptyDataSet()
{
    for (auto &f : d->fields)
        f->clearRows();
    d->rows = 0;
    d->cur = -1;
    d->eof = d->bof = true;
    d->editing = false;
    emit reset();
    emit currentChanged(-1);
}

// Applies only to the existing fields. A field added later sizes itself from the current row count
// in addField.
void DataSet::reserve(int rows)
{
    for (auto &f : d->fields)
        f->reserve(rows);
}

int DataSet::recNo() const { return d->cur; }

// Out-of-range rows clamp: 99 on 10 rows gives 9, and -5 gives 0. eof and bof are cleared even
// when the row does not change.
void DataSet::setRecNo(int row)
{
    if (d->rows == 0)
        return;
    row = std::clamp(row, 0, d->rows - 1);
    d->eof = d->bof = false;
    if (row == d->cur)
        return;
    d->cur = row;
    emit currentChanged(row);
}

// After moving, bof is set, so bof() is true right after first() on a non-empty set.
void DataSet::first()
{
    setRecNo(0);
    d->bof = true;
    d->eof = d->rows == 0;
}

void DataSet::last()
{
    setRecNo(d->rows - 1);
    d->eof = true;
    d->bof = d->rows == 0;
}

// At the last row, next sets eof without moving. With 3 rows, first, next, next and next visit
// rows 0, 1 and 2, then report eof.
void DataSet::next()
{
    if (d->rows == 0 || d->cur >= d->rows - 1) {
        d->eof = true;
        return;
    }
    setRecNo(d->cur + 1);
}

void DataSet::prior()
{
    // At row 0, or with no current row, only bof is set.
    if (d->cur <= 0) {
        d->bof = true;
        return;
    }
    setRecNo(d->cur - 1);
}

bool DataSet::eof() const { return d->eof || d->rows == 0; }

bool DataSet::bof() const { return d->bof || d->rows == 0; }

// Scans from row 0 and makes the first match current. A null or invalid value matches only null
// rows. When nothing matches, the cursor does not move.
bool DataSet::locate(const QString &fieldName, const QVariant &value)
{
    const Field *f = findField(fieldName);
    if (!f)
        return false;
    const Column &c = col(f);
    const bool wantNull = !value.isValid() || value.isNull();
    for (int r = 0; r < d->rows; ++r) {
        bool match = false;
        if (wantNull || c.nullAt(r)) {
            match = wantNull && c.nullAt(r);
        } else {
            switch (c.type()) {
            case FieldType::Integer:
            case FieldType::LargeInt: {
                // The wanted value is converted first, so "42" or 42.0 match a stored 42.
                const auto n = toInt64(value);
                match = n && *n == f->asLargeInt(r);
                break;
            }
            case FieldType::Float:
            case FieldType::Currency: {
                const auto x = toDouble(value);
                match = x && *x == c.f64[size_t(r)];
                break;
            }
            case FieldType::Text:
                // Text compares exactly and case-sensitively. DateTime, Boolean and Blob compare
                // as QVariants.
                match = c.text(r) == value.toString();
                break;
            default:
                match = f->value(r) == value;
                break;
            }
        }
        if (match) {
            setRecNo(r);
            return true;
        }
    }
    return false;
}

// Does nothing when there is no current row. Values keep being written directly through setValue;
// only the snapshot allows undoing them.
void DataSet::edit()
{
    if (d->cur < 0)
        return;
    d->editing = true;
    d->editSnapshot.clear();
    for (const auto &f : d->fields)
        d->editSnapshot.push_back(f->value(d->cur));
}

// The values were already written, so posting only drops the snapshot.
void DataSet::post()
{
    d->editing = false;
    d->editSnapshot.clear();
}

void DataSet::cancel()
{
    if (!d->editing)
        return;
    d->editing = false;
    // Each field is written back through setValue, which emits valueChanged once per field.
    for (int i = 0; i < int(d->editSnapshot.size()) && i < fieldCount(); ++i)
        setValue(d->cur, i, d->editSnapshot[size_t(i)]);
    d->editSnapshot.clear();
}

bool DataSet::editing() const { return d->editing; }

void DataSet::disableControls() { ++d->disabled; }

// Calls nest: after two disables, the first enable keeps controls disabled and the second emits
// controlsEnabled once. An enable at depth 0 is ignored.
void DataSet::enableControls()
{
    if (d->disabled == 0)
        return;
    if (--d->disabled == 0)
        emit controlsEnabled();
}

bool DataSet::controlsDisabled() const { return d->disabled > 0; }

// ---------------------------------------------------------------- packets

QByteArray DataSet::toPacket() const
{
    const size_t rows = size_t(d->rows);
    // A first pass estimates the packet size so the writer reserves once. The second pass writes
    // the header, all field definitions, then each column as null bits followed by values.
    size_t size = 16;
    // A text column whose rows share their texts goes in the shared form
    // when that is the smaller one.
    std::vector<bool> shared(d->fields.size(), false);
    for (const auto &f : d->fields) {
        // Three bytes plus the UTF-8 name, capped at 0xFFFF bytes, plus the null bits.
        size += 3 + size_t(f->name().toUtf8().left(0xFFFF).size()) + (rows + 7) / 8;
        switch (f->type()) {
        case FieldType::Integer: size += rows * 4; break;
        case FieldType::LargeInt:
        case FieldType::DateTime: size += rows * 8; break;
        case FieldType::Float:
        case FieldType::Currency: size += 1 + rows * 10; break; // at most: reserving touches no memory
        case FieldType::Boolean: size += rows; break;
        case FieldType::Text:
        case FieldType::Blob: {
            size_t lengths = 0;
            for (quint32 n : f->len)
                lengths += n < 0x80 ? 1 : n < 0x4000 ? 2 : n < 0x200000 ? 3 : 5;
            const size_t packed = lengths + f->referencedUnits();
            size_t whole = packet::Writer::varintSize(f->bytes.size()) + f->bytes.size();
            for (size_t r = 0; r < rows; ++r)
                whole += packet::Writer::varintSize(f->start[r]) + packet::Writer::varintSize(f->len[r]);
            // Only Text may take the shared form; Blob always goes per row.
            shared[size_t(f->index())] = f->type() == FieldType::Text && whole < packed;
            size += shared[size_t(f->index())] ? whole : packed;
            break;
        }
        }
    }
    packet::Writer w;
    w.reserve(size);
    w.header(fieldCount(), d->rows);
    for (const auto &f : d->fields)
        w.fieldDef(shared[size_t(f->index())] ? packet::kSharedText : quint8(f->type()), f->name());
    for (const auto &f : d->fields) {
        const Column &c = *f;
        w.bytes(c.nulls.data(), c.nulls.size());
        switch (c.type()) {
        case FieldType::Integer: w.array(c.i32); break;
        case FieldType::LargeInt:
        case FieldType::DateTime: w.array(c.i64); break;
        case FieldType::Float:
        case FieldType::Currency: w.floatColumn(c.f64.size(), [&c](size_t i) { return c.f64[i]; }); break;
        case FieldType::Boolean: w.bytes(c.b8.data(), c.b8.size()); break;
        case FieldType::Text:
            if (shared[size_t(c.index())]) {
                w.sharedColumn(c.bytes, c.start, c.len);
                break;
            }
            // Unshared text uses the same per-row blob layout as Blob.
            [[fallthrough]];
        case FieldType::Blob: w.blobColumn(c.bytes, c.start, c.len); break;
        }
    }
    return w.take();
}

bool DataSet::loadPacket(const QByteArray &bytes)
{
    packet::Reader rd(bytes);
    quint32 fieldCount = 0, rowCount = 0;
    quint8 version = 0;
    // The stock list loads one large result after another into the same set:
    // its columns' memory is reused, since fresh memory costs a page fault
    // per 4 KB on first touch, more than the copy into it.
    std::vector<std::unique_ptr<Column>> previous = std::move(d->fields);
    std::vector<std::unique_ptr<Column>> fields;
    std::vector<bool> sharedText;
    QHash<QString, int> byName;
    bool ok = rd.header(fieldCount, rowCount, version);
    // Each definition needs a known type code or the shared marker, and a non-empty name that does
    // not repeat another case-insensitively. Any failure stops the loop.
    for (quint32 i = 0; ok && i < fieldCount; ++i) {
        quint8 type = 0;
        QString name;
        ok = rd.fieldDef(type, name) && (type <= quint8(FieldType::Blob) || type == packet::kSharedText)
             && !name.isEmpty();
        const QString key = nameKey(name);
        ok = ok && !byName.contains(key);
        if (ok) {
            byName.insert(key, int(i));
            sharedText.push_back(type == packet::kSharedText);
            fields.push_back(std::make_unique<Column>(name, sharedText.back() ? FieldType::Text : FieldType(type),
                                                      int(i)));
            // Memory is taken by position, whatever the old column at that position held.
            if (i < previous.size())
                fields.back()->adoptMemory(*previous[i]);
        }
    }
    for (size_t i = 0; ok && i < fields.size(); ++i) {
        Column &c = *fields[i];
        // The loop stops at the first column that fails. The checks after it then reject the whole
        // packet.
        c.rows = int(rowCount);
        ok = rd.array(c.nulls, (size_t(rowCount) + 7) / 8);
        switch (c.type()) {
        case FieldType::Integer: ok = ok && rd.array(c.i32, rowCount); break;
        case FieldType::LargeInt:
        case FieldType::DateTime: ok = ok && rd.array(c.i64, rowCount); break;
        case FieldType::Float:
        case FieldType::Currency:
            // Version 1 packets store floats as a plain array; later versions use the float column
            // encoding.
            ok = ok && (version == packet::kVersionUtf16 ? rd.array(c.f64, rowCount) : rd.floatColumn(c.f64, rowCount));
            break;
        case FieldType::Boolean: ok = ok && rd.array(c.b8, rowCount); break;
        case FieldType::Text:
            if (version == packet::kVersionUtf16) {
                // Version 1 text is UTF-16 with offsets in code units. It is read into a separate
                // vector and then rebuilt as UTF-8.
                Column::Vector<char16_t> utf16;
                ok = ok
                     && (sharedText[i] ? rd.sharedColumn(utf16, c.start, c.len, rowCount, false)
                                       : rd.blobColumnOffsets(utf16, c.start, c.len, rowCount));
                if (ok)
                    c.takeUtf16(utf16);
                break;
            }
            ok = ok
                 && (sharedText[i] ? rd.sharedColumn(c.bytes, c.start, c.len, rowCount, true)
                                   : rd.blobColumn(c.bytes, c.start, c.len, rowCount));
            break;
        case FieldType::Blob:
            ok = ok && (version == packet::kVersionUtf16 ? rd.blobColumnOffsets(c.bytes, c.start, c.len, rowCount)
                                                           : rd.blobColumn(c.bytes, c.start, c.len, rowCount));
            break;
        }
    }
    // Leftover bytes fail the load. So do rows without any field.
    ok = ok && rd.atEnd() && (fieldCount > 0 || rowCount == 0);

    // On any failure the set ends with no fields, no rows and inactive. The previous columns are
    // gone in either case.
    if (!ok) {
        fields.clear();
        byName.clear();
    }
    d->fields = std::move(fields);
    d->byName = std::move(byName);
    d->rows = ok ? int(rowCount) : 0;
    d->active = ok;
    d->cur = d->rows > 0 ? 0 : -1;
    d->eof = d->bof = d->rows == 0;
    d->editing = false;
    emit reset();
    emit currentChanged(d->cur);
    return ok;
}

void DataSet::copyFrom(const DataSet &source)
{
    // Copying a set onto itself is a no-op. Otherwise a new Column is built from each source
    // column, and the source is left as it was.
    if (&source == this)
        return;
    std::vector<std::unique_ptr<Field>> fields;
    for (const auto &src : source.d->fields)
        fields.push_back(std::make_unique<Column>(*src));
    adopt(std::move(fields), source.d->rows);
}

void DataSet::takeOver(DataSet &source)
{
    if (&source == this)
        return;
    // The columns are moved out and the source is cleared, which also drops its fields and emits
    // its own reset.
    std::vector<std::unique_ptr<Field>> fields;
    for (auto &src : source.d->fields)
        fields.push_back(std::move(src));
    const int rows = source.d->rows;
    source.clear();
    adopt(std::move(fields), rows);
}

void DataSet::adopt(std::vector<std::unique_ptr<Field>> fields, int rows)
{
    // Same shape means the same field count, the same types and the same names ignoring case.
    bool sameShape = fieldCount() == int(fields.size());
    for (int i = 0; sameShape && i < fieldCount(); ++i) {
        sameShape = field(i)->type() == fields[size_t(i)]->type()
                    && field(i)->name().compare(fields[size_t(i)]->name(), Qt::CaseInsensitive) == 0;
    }
    for (auto &f : fields) {
        auto &c = static_cast<Column &>(*f);
        if (sameShape)
            c.setDisplayFormat(d->fields[size_t(c.index())]->displayFormat());
        // Dropping garbage here means an adopted blob holds only units that rows refer to.
        if (c.garbage > 0)
            c.compact(c.bytes);
    }
    std::vector<std::unique_ptr<Column>> columns;
    for (auto &f : fields)
        columns.emplace_back(static_cast<Column *>(f.release()));
    d->setFields(std::move(columns));
    d->rows = rows;
    d->active = true;
    // Like loadPacket, adopt leaves the set active with the cursor on the first row, or -1 when
    // empty.
    d->cur = d->rows > 0 ? 0 : -1;
    d->eof = d->bof = d->rows == 0;
    d->editing = false;
    emit reset();
    emit currentChanged(d->cur);
}

// ---------------------------------------------------------------- FieldRef

int FieldRef::row() const { return m_set ? m_set->recNo() : -1; }
// Each getter reads the set's current row at call time, so a FieldRef follows the cursor. A null
// field gives the type's empty value.
QVariant FieldRef::Value() const { return m_field ? m_field->value(row()) : QVariant(); }
QString FieldRef::AsString() const { return m_field ? m_field->asString(row()) : QString(); }
QString FieldRef::DisplayText() const { return m_field ? m_field->displayText(row()) : QString(); }
double FieldRef::AsFloat() const { return m_field ? m_field->asFloat(row()) : 0; }
int FieldRef::AsInteger() const { return m_field ? m_field->asInteger(row()) : 0; }
qint64 FieldRef::AsLargeInt() const { return m_field ? m_field->asLargeInt(row()) : 0; }
bool FieldRef::AsBoolean() const { return m_field && m_field->asBoolean(row()); }
QDateTime FieldRef::AsDateTime() const { return m_field ? m_field->asDateTime(row()) : QDateTime(); }
bool FieldRef::IsNull() const { return !m_field || m_field->isNull(row()); }

bool FieldRef::setValue(const QVariant &v)
{
    // Writes the current row. With no current row the index is -1, which DataSet::setValue
    // refuses.
    return m_field && m_set && m_set->setValue(row(), m_field->index(), v);
}

// ---------------------------------------------------------------- formats

namespace {

// One ';'-separated part of a number pattern. minInt counts the '0's before the point. maxDec
// counts the digit marks after the point. minDec is the position of the last '0' there. For
// example, "#,##0.00" gives group, minInt 1, minDec 2 and maxDec 2, while "0.0#" gives minInt 1,
// minDec 1 and maxDec 2.
struct Section
{
    QString prefix;
    QString suffix;
    bool hasNumber = false;
    bool group = false;
    int minInt = 0;
    int minDec = 0;
    int maxDec = 0;
};

Section parseSection(QStringView s)
{
    Section sec;
    enum { Before, Integer, Decimals, After } state = Before;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar ch = s[i];
        // Quoted text is literal. It goes to the prefix before the digits and to the suffix after
        // them. An unterminated quote takes the rest of the section.
        if (ch == u'"' || ch == u'\'') {
            const qsizetype end = s.indexOf(ch, i + 1);
            const QStringView lit = s.mid(i + 1, end < 0 ? -1 : end - i - 1);
            (state == Before ? sec.prefix : sec.suffix) += lit;
            if (state != Before)
                state = After;
            i = end < 0 ? s.size() : end;
            continue;
        }
        const bool digit = ch == u'#' || ch == u'0';
        // A ',' before any digit is plain prefix text. A ',' after the point does not turn on
        // grouping.
        if (state != After && (digit || ch == u'.' || (ch == u',' && state != Before))) {
            sec.hasNumber = true;
            if (state == Before)
                state = Integer;
            if (ch == u'.') {
                state = Decimals;
            } else if (ch == u',') {
                sec.group = sec.group || state == Integer;
            } else if (state == Integer) {
                sec.minInt += ch == u'0';
            } else {
                ++sec.maxDec;
                if (ch == u'0')
                    sec.minDec = sec.maxDec;
            }
            continue;
        }
        // The first other character after the digits ends the number. Later digit marks are then
        // taken as suffix text, so 0.00 "kg" gets the suffix " kg".
        if (state == Before) {
            sec.prefix += ch;
        } else {
            state = After;
            sec.suffix += ch;
        }
    }
    return sec;
}

// Formats the magnitude with maxDec decimals and trims trailing zeros down to minDec, dropping the
// point if none are left. It then removes a lone zero integer part when minInt is 0 and pads with
// zeros up to minInt. For example, "0.0#" turns 3.1 into "3.10" and then "3.1". Any minus sign
// goes before the prefix.
QString renderSection(const Section &sec, double v, bool minus)
{
    if (!sec.hasNumber)
        return sec.prefix + sec.suffix;
    QLocale loc;
    loc.setNumberOptions(sec.group ? (loc.numberOptions() & ~QLocale::OmitGroupSeparator)
                                   : (loc.numberOptions() | QLocale::OmitGroupSeparator));
    QString s = loc.toString(v, 'f', sec.maxDec);
    const QString point = loc.decimalPoint();
    const QString zero = loc.zeroDigit();
    qsizetype dot = s.indexOf(point);
    if (dot >= 0) {
        qsizetype decimals = s.size() - dot - point.size();
        while (decimals > sec.minDec && s.endsWith(zero)) {
            s.chop(zero.size());
            --decimals;
        }
        if (decimals == 0)
            s.truncate(dot);
    }
    dot = s.indexOf(point);
    const QString intPart = dot >= 0 ? s.left(dot) : s;
    // With "#.##", 0.25 renders as ".25".
    if (sec.minInt == 0 && intPart == zero)
        s.remove(0, intPart.size());
    // With "000", 5 becomes "005". intPart's size counts any group separators as digits.
    for (qsizetype digits = intPart.size(); digits < sec.minInt; ++digits)
        s.prepend(zero);
    return (minus ? loc.negativeSign() : QString()) + sec.prefix + s + sec.suffix;
}

// Splits only on ';' outside quotes. So 0;(0);"-" gives three sections, and a ';' inside "a;b"
// stays literal.
QList<QStringView> splitSections(QStringView pattern)
{
    QList<QStringView> out;
    qsizetype from = 0;
    QChar quote;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar ch = pattern[i];
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
        } else if (ch == u'"' || ch == u'\'') {
            quote = ch;
        } else if (ch == u';') {
            out.append(pattern.mid(from, i - from));
            from = i + 1;
        }
    }
    out.append(pattern.mid(from));
    return out;
}

} // namespace

// A value that rounds to zero at the positive section's decimals uses the third section if
// present: "0.00;(0.00);-" shows 0.004 as "-". A negative value uses a non-empty second section
// with its magnitude and no sign, so -5 under "0;(0)" shows "(5)". Otherwise the positive section
// is used, and a minus is added only when the rounded value is not zero.
QString formatNumber(double value, const QString &pattern)
{
    if (!std::isfinite(value))
        return plainFloat(value);
    const QList<QStringView> parts = splitSections(pattern);
    const Section positive = parseSection(parts[0]);
    // The zero test always uses the positive section's decimals, even when a negative or zero
    // section has different ones.
    const double scale = std::pow(10.0, positive.maxDec);
    const bool roundsToZero = std::abs(std::round(value * scale)) == 0;
    if (roundsToZero && parts.size() >= 3 && !parts[2].isEmpty())
        return renderSection(parseSection(parts[2]), 0, false);
    if (value < 0 && parts.size() >= 2 && !parts[1].isEmpty())
        return renderSection(parseSection(parts[1]), -value, false);
    return renderSection(positive, std::abs(value), value < 0 && !roundsToZero);
}

} // namespace ds
