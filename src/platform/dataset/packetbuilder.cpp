// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "platform/dataset/packetbuilder.h"

#include "platform/dataset/packet_p.h"

#include <QHash>
#include <QtEndian>

#include <stdexcept>

namespace ds {

namespace {

// Gives the bytes one row's value takes in a column: 4 for Integer, 8 for LargeInt, Float,
// Currency and DateTime, 1 for Boolean. A result of 0 marks Text and Blob, which keep their bytes
// in a shared blob indexed by offsets instead.
int widthOf(FieldType type)
{
    switch (type) {
    case FieldType::Integer: return 4;
    case FieldType::LargeInt:
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::DateTime: return 8;
    case FieldType::Boolean: return 1;
    case FieldType::Text:
    case FieldType::Blob: return 0;
    }
    return 0;
}

// One field's buffers, each already laid out the way finish() writes it.
struct Column
{
    QString name;
    FieldType type;
    int width;
    packet::Vector<quint8> nulls;    // bit set = null, as in the packet
    packet::Vector<char> values;     // fixed-size values, little-endian
    // Row r's bytes are blob[offsets[r], offsets[r + 1]). For example, offsets 0, 3, 3, 7 mean
    // rows of 3, 0 and 4 bytes.
    packet::Vector<quint32> offsets; // Text, Blob: rows + 1 offsets
    packet::Vector<char> blob;       // Text (UTF-8), Blob
};

} // namespace

struct PacketBuilder::Private
{
    std::vector<Column> columns;
    // Keys are case-folded names, mapped to column indices.
    QHash<QString, int> byName;
    int rows = 0;

    // Checks the write, then clears the newest row's null bit and returns its column. On a bad
    // field, a wrong kind or no rows it returns nullptr, so the write is dropped.
    Column *last(int field, bool ok)
    {
        Q_ASSERT(ok && rows > 0 && field >= 0 && field < int(columns.size()));
        if (!ok || rows == 0 || field < 0 || field >= int(columns.size()))
            return nullptr;
        Column &c = columns[size_t(field)];
        const size_t r = size_t(rows - 1);
        // For example, with rows = 10 the newest row is r = 9, which is bit 1 of byte 1.
        c.nulls[r >> 3] &= quint8(~(1u << (r & 7)));
        return &c;
    }
    template<typename T>
    void put(int field, bool ok, T value)
    {
        // The width must equal sizeof(T), so each column accepts only values of its own size.
        if (Column *c = last(field, ok && field < int(columns.size()) && columns[size_t(field)].width == sizeof(T))) {
            const T le = qToLittleEndian(value);
            // Row r's value starts at byte r * sizeof(T).
            std::memcpy(c->values.data() + size_t(rows - 1) * sizeof(T), &le, sizeof(T));
        }
    }
    void putBlob(int field, FieldType type, const char *data, size_t n)
    {
        Column *c = last(field, field >= 0 && field < int(columns.size()) && columns[size_t(field)].type == type);
        if (!c)
            return;
        const size_t r = size_t(rows - 1);
        // Only the newest row is ever written, so its bytes are the tail of blob and truncating to
        // its start drops them.
        c->blob.resize(c->offsets[r]); // a second write to the row replaces the first
        // Offsets are quint32, so the check runs before anything is appended.
        if (c->blob.size() + n > std::numeric_limits<quint32>::max())
            throw std::length_error("data packet column over 4 GB");
        c->blob.insert(c->blob.end(), data, data + n);
        c->offsets[r + 1] = quint32(c->blob.size());
    }
    FieldType typeOf(int field) const
    {
        // An unknown field reads as Blob, which no fixed-size setter accepts.
        return field >= 0 && field < int(columns.size()) ? columns[size_t(field)].type : FieldType::Blob;
    }
};

PacketBuilder::PacketBuilder() : d(std::make_unique<Private>()) {}

PacketBuilder::~PacketBuilder() = default;

int PacketBuilder::addField(const QString &name, FieldType type)
{
    Q_ASSERT(d->rows == 0 && !name.isEmpty() && fieldIndex(name) < 0);
    // Variable-length columns start with one offset of 0, so they always hold rows + 1 offsets.
    Column c{name, type, widthOf(type), {}, {}, {}, {}};
    if (c.width == 0)
        c.offsets.push_back(0);
    // Case folding makes "Kod" and "KOD" the same name.
    d->byName.insert(name.toCaseFolded(), int(d->columns.size()));
    d->columns.push_back(std::move(c));
    return int(d->columns.size()) - 1;
}

int PacketBuilder::fieldCount() const { return int(d->columns.size()); }

FieldType PacketBuilder::fieldType(int field) const { return d->typeOf(field); }

int PacketBuilder::fieldIndex(const QString &name) const { return d->byName.value(name.toCaseFolded(), -1); }

int PacketBuilder::rowCount() const { return d->rows; }

void PacketBuilder::reserve(int rows)
{
    for (Column &c : d->columns) {
        // The bitmap needs ceil(rows / 8) bytes; for example, 10 rows need 2.
        c.nulls.reserve((size_t(rows) + 7) / 8);
        if (c.width)
            c.values.reserve(size_t(rows) * size_t(c.width));
        else
            c.offsets.reserve(size_t(rows) + 1);
    }
}

void PacketBuilder::clearRows()
{
    for (Column &c : d->columns) {
        c.nulls.clear();
        c.values.clear();
        c.blob.clear();
        // Variable-length columns keep their leading 0 offset.
        c.offsets.resize(c.width ? 0 : 1);
    }
    d->rows = 0;
}

void PacketBuilder::appendRow()
{
    const size_t r = size_t(d->rows++);
    for (Column &c : d->columns) {
        // Every eighth row starts a fresh bitmap byte.
        if ((r & 7) == 0)
            c.nulls.push_back(0);
        c.nulls[r >> 3] |= quint8(1u << (r & 7));
        // A fixed-size column gets a zeroed value. A variable-length column repeats the last
        // offset, so the new row is 0 bytes long.
        if (c.width)
            c.values.resize(c.values.size() + size_t(c.width), 0);
        else
            c.offsets.push_back(c.offsets.back());
    }
}

// The column's type picks the stored width: Integer keeps the low 32 bits and Boolean stores 1 or
// 0. Any other type passes ok = false and the write is dropped.
void PacketBuilder::setInteger(int field, qint64 value)
{
    switch (d->typeOf(field)) {
    case FieldType::Integer: d->put(field, true, qint32(value)); break;
    case FieldType::LargeInt: d->put(field, true, qint64(value)); break;
    case FieldType::Boolean: d->put(field, true, quint8(value != 0)); break;
    default: d->put(field, false, qint32(0)); break;
    }
}

void PacketBuilder::setFloat(int field, double value)
{
    const FieldType t = d->typeOf(field);
    // A double is 8 bytes, matching both Float and Currency.
    d->put(field, t == FieldType::Float || t == FieldType::Currency, value);
}

void PacketBuilder::setDateTime(int field, qint64 msecsSinceEpoch)
{
    d->put(field, d->typeOf(field) == FieldType::DateTime, msecsSinceEpoch);
}

void PacketBuilder::setText(int field, QStringView value)
{
    // The text is converted to UTF-8 here; the QByteArrayView overload copies its bytes without
    // conversion.
    const QByteArray utf8 = value.toUtf8();
    d->putBlob(field, FieldType::Text, utf8.constData(), size_t(utf8.size()));
}

void PacketBuilder::setText(int field, QByteArrayView utf8)
{
    d->putBlob(field, FieldType::Text, utf8.data(), size_t(utf8.size()));
}

void PacketBuilder::setBytes(int field, QByteArrayView bytes)
{
    d->putBlob(field, FieldType::Blob, bytes.data(), size_t(bytes.size()));
}

void PacketBuilder::setNull(int field)
{
    // Bad input is dropped here without asserting.
    if (d->rows == 0 || field < 0 || field >= fieldCount())
        return;
    Column &c = d->columns[size_t(field)];
    const size_t r = size_t(d->rows - 1);
    c.nulls[r >> 3] |= quint8(1u << (r & 7));
    if (c.width) {
        // Sets the null bit again and clears the row's bytes the same way putBlob does before a
        // rewrite.
        std::memset(c.values.data() + r * size_t(c.width), 0, size_t(c.width));
    } else {
        c.blob.resize(c.offsets[r]);
        c.offsets[r + 1] = c.offsets[r];
    }
}

QByteArray PacketBuilder::finish()
{
    // Gives an upper bound on the packet's size, so one reserve covers the whole write.
    size_t size = 16;
    for (const Column &c : d->columns) // at most: reserving touches no memory
        size += 3 + size_t(c.name.toUtf8().size()) + c.nulls.size() + c.values.size() * 2 + 1 + c.offsets.size() * 5
                + c.blob.size();
    packet::Writer w;
    w.reserve(size);
    // Writes the header, then every field definition, then each column's null bitmap followed by
    // its values.
    w.header(fieldCount(), d->rows);
    for (const Column &c : d->columns)
        w.fieldDef(quint8(c.type), c.name);
    for (const Column &c : d->columns) {
        w.bytes(c.nulls.data(), c.nulls.size());
        if (c.type == FieldType::Float || c.type == FieldType::Currency) {
            // Float and Currency values are read back from their little-endian bytes and handed to
            // floatColumn by row index.
            w.floatColumn(size_t(d->rows), [&c](size_t i) { return qFromLittleEndian<double>(c.values.data() + i * 8); });
        } else if (c.width) {
            w.bytes(c.values.data(), c.values.size());
        } else {
            // Each row's length is the difference of its offsets, so 0, 3, 3, 7 gives 3, 0, 4,
            // followed by the blob.
            for (int r = 0; r < d->rows; ++r)
                w.varint(c.offsets[size_t(r) + 1] - c.offsets[size_t(r)]);
            w.bytes(c.blob.data(), c.blob.size());
        }
    }
    // Fields go too, so a reused builder needs addField again.
    d = std::make_unique<Private>();
    return w.take();
}

} // namespace ds
