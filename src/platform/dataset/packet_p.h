// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

// The columnar packet form of a result set (docs/dataset-packet.md): writer
// and a bounds-checked reader. Private to the dataset layer.

#include "platform/dataset/largepages.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <vector>

namespace ds::packet {

inline constexpr char kMagic[4] = {'D', 'S', 'P', 'K'};
/// The wire type of a Text column whose rows share their texts.
inline constexpr quint8 kSharedText = 8;
inline constexpr quint8 kVersion = 1;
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
    /// Offsets (rows + 1, counted in units) then the packed units of every row.
    template<typename Blob, typename Offsets>
    void blobColumn(const Blob &blob, const Offsets &start, const Offsets &len)
    {
        quint32 at = 0;
        bool inOrder = true; // rows follow one another in the blob: one copy will do
        Vector<quint32> offsets;
        offsets.reserve(start.size() + 1);
        offsets.push_back(0);
        for (size_t r = 0; r < start.size(); ++r) {
            inOrder = inOrder && start[r] == at;
            offsets.push_back(at += len[r]);
        }
        array(offsets);
        if (inOrder) {
            units(blob.data(), at);
            return;
        }
        Blob packed;
        packed.reserve(at);
        for (size_t r = 0; r < start.size(); ++r)
            packed.insert(packed.end(), blob.begin() + start[r], blob.begin() + start[r] + len[r]);
        array(packed);
    }
    /// Rows that share their texts: each row's start and length, then the
    /// blob with every text once.
    template<typename Blob, typename Offsets>
    void sharedColumn(const Blob &blob, const Offsets &start, const Offsets &len)
    {
        array(start);
        array(len);
        put<quint32>(quint32(blob.size()));
        array(blob);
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

    bool header(quint32 &fields, quint32 &rows);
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

    template<typename Blob, typename Offsets>
    bool blobColumn(Blob &blob, Offsets &start, Offsets &len, quint32 rows)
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

    template<typename Blob, typename Offsets>
    bool sharedColumn(Blob &blob, Offsets &start, Offsets &len, quint32 rows)
    {
        quint32 units = 0;
        if (!array(start, rows) || !array(len, rows) || !get(units) || !array(blob, units))
            return false;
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

inline bool Reader::header(quint32 &fields, quint32 &rows)
{
    quint8 version = 0, flags = 0;
    quint16 reserved = 0;
    if (remaining() < 4 || std::memcmp(m_p, kMagic, 4) != 0)
        return false;
    m_p += 4;
    if (!get(version) || !get(flags) || !get(reserved) || !get(fields) || !get(rows))
        return false;
    // A field definition takes at least 3 bytes and every row at least one
    // bit per field; anything larger than the bytes at hand is garbled.
    return version == kVersion && rows <= 0x7FFFFFFF && fields <= remaining() / 3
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
