// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

// The columnar packet form of a result set (docs/dataset-packet.md): writer
// and a bounds-checked reader. Private to the dataset layer.

#include "platform/dataset/largepages.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <vector>

namespace ds::packet {

inline constexpr char kMagic[4] = {'D', 'S', 'P', 'K'};
/// Version 1 carries text as UTF-16 (still read); version 2, written now, as UTF-8.
inline constexpr quint8 kVersionUtf16 = 1;
inline constexpr quint8 kVersion = 2;
/// The wire type of a Text column whose rows share their texts.
inline constexpr quint8 kSharedText = 8;
inline constexpr size_t kLargePage = 2u * 1024 * 1024;
/// Column storage from this size on is aligned for large pages.
inline constexpr size_t kLargeColumn = 2u * 1024 * 1024;

/// Leaves resized elements uninitialised: a column read from a packet is
/// overwritten at once, so zeroing it first would only cost time.
template<typename T>
struct DefaultInitAllocator : std::allocator<T>
{
    template<typename U>
    struct rebind
    {
        using other = DefaultInitAllocator<U>;
    };
    using std::allocator<T>::allocator;
    /// Large columns start on a large-page boundary so that all but their
    /// last partial large page can be backed by large pages.
    T *allocate(size_t n)
    {
        const size_t bytes = n * sizeof(T);
        if (n > std::numeric_limits<size_t>::max() / sizeof(T) || bytes < kLargeColumn)
            return std::allocator<T>::allocate(n);
        void *p = std::aligned_alloc(kLargePage, (bytes + kLargePage - 1) & ~(kLargePage - 1));
        if (!p)
            throw std::bad_alloc();
        preferLargePages(p, bytes);
        return static_cast<T *>(p);
    }
    void deallocate(T *p, size_t n)
    {
        if (n * sizeof(T) < kLargeColumn)
            std::allocator<T>::deallocate(p, n);
        else
            std::free(p);
    }
    template<typename U>
    void construct(U *p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void *>(p)) U;
    }
    template<typename U, typename... Args>
    void construct(U *p, Args &&...args)
    {
        ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }
};

template<typename T>
using Vector = std::vector<T, DefaultInitAllocator<T>>;

class Writer
{
public:
    /// Sizes the output once: growing a packet of tens of megabytes by
    /// appends copies it over and over into fresh memory.
    void reserve(size_t bytes)
    {
        m_out.reserve(qsizetype(bytes));
        if (bytes >= kLargeBuffer)
            preferLargePages(m_out.data(), bytes);
    }
    void header(int fields, int rows);
    void fieldDef(quint8 type, const QString &name);
    void bytes(const void *data, size_t n) { m_out.append(static_cast<const char *>(data), qsizetype(n)); }
    template<typename T>
    void units(const T *data, size_t n)
    {
        static_assert(std::is_arithmetic_v<T>);
        if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN || sizeof(T) == 1) {
            bytes(data, n * sizeof(T));
        } else {
            for (size_t i = 0; i < n; ++i)
                put(data[i]);
        }
    }
    template<typename V>
    void array(const V &v)
    {
        units(v.data(), v.size());
    }
    void varint(quint64 v)
    {
        char b[10];
        int n = 0;
        do {
            b[n++] = char((v & 0x7f) | (v > 0x7f ? 0x80 : 0));
            v >>= 7;
        } while (v);
        m_out.append(b, n);
    }
    /// Each row's length in bytes (a varint), then the packed bytes of every row.
    template<typename Blob, typename Offsets>
    void blobColumn(const Blob &blob, const Offsets &start, const Offsets &len)
    {
        quint32 at = 0;
        bool inOrder = true; // rows follow one another in the blob: one copy will do
        for (size_t r = 0; r < start.size(); ++r) {
            inOrder = inOrder && start[r] == at;
            at += len[r];
            varint(len[r]);
        }
        if (inOrder) {
            bytes(blob.data(), at);
            return;
        }
        for (size_t r = 0; r < start.size(); ++r)
            bytes(blob.data() + start[r], len[r]);
    }
    /// Float and Currency: in hundredths as zigzag varints when every value is
    /// exactly some hundredths (prices, amounts, rates, quantities: nearly
    /// always, and a third of the size), else as plain doubles.
    template<typename Get>
    void floatColumn(size_t n, Get value)
    {
        bool cents = true;
        for (size_t i = 0; cents && i < n; ++i)
            cents = isHundredths(value(i));
        put<quint8>(cents ? 1 : 0);
        for (size_t i = 0; i < n; ++i) {
            const double v = value(i);
            if (cents) {
                const qint64 c = std::llround(v * 100.0);
                varint((quint64(c) << 1) ^ quint64(c >> 63));
            } else {
                put(v);
            }
        }
    }
    static bool isHundredths(double v)
    {
        if (!(std::abs(v) < 1e15))
            return false;
        const double back = double(std::llround(v * 100.0)) / 100.0;
        return std::memcmp(&back, &v, sizeof v) == 0; // -0.0 stays a double
    }
    /// Rows that share their texts: each row's start and length, then the
    /// blob with every text once.
    template<typename Blob, typename Offsets>
    void sharedColumn(const Blob &blob, const Offsets &start, const Offsets &len)
    {
        for (quint32 x : start)
            varint(x);
        for (quint32 x : len)
            varint(x);
        varint(blob.size());
        array(blob);
    }
    static size_t varintSize(quint64 v)
    {
        size_t n = 1;
        while (v >>= 7)
            ++n;
        return n;
    }
    QByteArray take() { return std::move(m_out); }

private:
    template<typename T>
    void put(T x)
    {
        char b[sizeof(T)];
        std::memcpy(b, &x, sizeof(T));
        if constexpr (Q_BYTE_ORDER != Q_LITTLE_ENDIAN)
            std::reverse(b, b + sizeof(T));
        m_out.append(b, sizeof(T));
    }
    QByteArray m_out;
};

/// Every read checks the bytes that remain before it allocates, so garbled
/// counts cannot make it allocate more than the packet's own size.
class Reader
{
public:
    explicit Reader(const QByteArray &in) : m_p(in.constData()), m_end(in.constData() + in.size()) {}

    bool header(quint32 &fields, quint32 &rows, quint8 &version);
    bool fieldDef(quint8 &type, QString &name);
    bool atEnd() const { return m_p == m_end; }
    size_t remaining() const { return size_t(m_end - m_p); }

    template<typename V>
    bool array(V &v, size_t n)
    {
        using T = typename V::value_type;
        if (n > remaining() / sizeof(T))
            return false;
        v.resize(n);
        if (n)
            std::memcpy(v.data(), m_p, n * sizeof(T));
        if constexpr (Q_BYTE_ORDER != Q_LITTLE_ENDIAN && sizeof(T) > 1) {
            for (T &x : v) {
                char *b = reinterpret_cast<char *>(&x);
                std::reverse(b, b + sizeof(T));
            }
        }
        m_p += n * sizeof(T);
        return true;
    }

    bool varint(quint64 &v)
    {
        v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (m_p == m_end)
                return false;
            const quint8 b = quint8(*m_p++);
            v |= quint64(b & 0x7f) << shift;
            if (!(b & 0x80))
                return true;
        }
        return false;
    }

    /// Version 2: each row's length as a varint, then the bytes.
    template<typename Blob, typename Offsets>
    bool blobColumn(Blob &blob, Offsets &start, Offsets &len, quint32 rows)
    {
        // Every length takes at least a byte.
        if (rows > remaining())
            return false;
        start.resize(rows);
        len.resize(rows);
        quint64 total = 0;
        for (quint32 r = 0; r < rows; ++r) {
            quint64 n = 0;
            if (!varint(n) || n > remaining() || total + n > std::numeric_limits<quint32>::max())
                return false;
            start[r] = quint32(total);
            len[r] = quint32(n);
            total += n;
        }
        return array(blob, size_t(total));
    }

    /// Version 1: rows + 1 offsets counted in units, then the units.
    template<typename Blob, typename Offsets>
    bool blobColumnOffsets(Blob &blob, Offsets &start, Offsets &len, quint32 rows)
    {
        if (!array(start, size_t(rows) + 1) || start[0] != 0)
            return false;
        len.resize(rows);
        for (quint32 r = 0; r < rows; ++r) {
            if (start[r + 1] < start[r])
                return false;
            len[r] = start[r + 1] - start[r];
        }
        const quint32 total = start[rows];
        start.pop_back();
        return array(blob, total);
    }

    /// Version 2 Float and Currency (see Writer::floatColumn).
    template<typename V>
    bool floatColumn(V &v, quint32 rows)
    {
        quint8 form = 0;
        if (!get(form) || form > 1)
            return false;
        if (form == 0)
            return array(v, rows);
        if (rows > remaining())
            return false;
        v.resize(rows);
        for (quint32 r = 0; r < rows; ++r) {
            quint64 z = 0;
            if (!varint(z))
                return false;
            const qint64 c = qint64(z >> 1) ^ -qint64(z & 1);
            v[r] = double(c) / 100.0;
        }
        return true;
    }

    /// A Text column in the shared form: each row's start and length, then
    /// the blob with every text once; version 2 writes the numbers as varints
    /// and counts bytes, version 1 wrote 32-bit numbers counting UTF-16 units.
    template<typename Blob, typename Offsets>
    bool sharedColumn(Blob &blob, Offsets &start, Offsets &len, quint32 rows, bool varints)
    {
        quint64 units = 0;
        if (varints) {
            if (rows > remaining() / 2)
                return false;
            start.resize(rows);
            len.resize(rows);
            for (Offsets *v : {&start, &len}) {
                for (quint32 r = 0; r < rows; ++r) {
                    quint64 x = 0;
                    if (!varint(x) || x > std::numeric_limits<quint32>::max())
                        return false;
                    (*v)[r] = quint32(x);
                }
            }
            if (!varint(units) || units > remaining() || !array(blob, size_t(units)))
                return false;
        } else {
            quint32 u = 0;
            if (!array(start, rows) || !array(len, rows) || !get(u) || !array(blob, u))
                return false;
            units = u;
        }
        for (quint32 r = 0; r < rows; ++r) {
            if (quint64(start[r]) + len[r] > units)
                return false;
        }
        return true;
    }

private:
    template<typename T>
    bool get(T &x)
    {
        if (remaining() < sizeof(T))
            return false;
        std::memcpy(&x, m_p, sizeof(T));
        if constexpr (Q_BYTE_ORDER != Q_LITTLE_ENDIAN) {
            char *b = reinterpret_cast<char *>(&x);
            std::reverse(b, b + sizeof(T));
        }
        m_p += sizeof(T);
        return true;
    }

    const char *m_p;
    const char *m_end;
};

inline void Writer::header(int fields, int rows)
{
    bytes(kMagic, 4);
    put<quint8>(kVersion);
    put<quint8>(0);
    put<quint16>(0);
    put<quint32>(quint32(fields));
    put<quint32>(quint32(rows));
}

inline void Writer::fieldDef(quint8 type, const QString &name)
{
    const QByteArray utf8 = name.toUtf8().left(0xFFFF);
    put<quint8>(type);
    put<quint16>(quint16(utf8.size()));
    bytes(utf8.constData(), size_t(utf8.size()));
}

inline bool Reader::header(quint32 &fields, quint32 &rows, quint8 &version)
{
    quint8 flags = 0;
    quint16 reserved = 0;
    if (remaining() < 4 || std::memcmp(m_p, kMagic, 4) != 0)
        return false;
    m_p += 4;
    if (!get(version) || !get(flags) || !get(reserved) || !get(fields) || !get(rows))
        return false;
    // A field definition takes at least 3 bytes and every row at least one
    // bit per field; anything larger than the bytes at hand is garbled.
    return (version == kVersion || version == kVersionUtf16) && rows <= 0x7FFFFFFF && fields <= remaining() / 3
           && (fields == 0 || rows / 8 <= remaining());
}

inline bool Reader::fieldDef(quint8 &type, QString &name)
{
    quint16 n = 0;
    if (!get(type) || !get(n) || n > remaining())
        return false;
    name = QString::fromUtf8(m_p, n);
    m_p += n;
    return true;
}

} // namespace ds::packet
