// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/methods/readysearch.h"

#include "server/store/searchindex.h"
#include "server/store/sqlrows.h"

#include <QHash>

#include <cstring>
#include <mutex>

namespace server::ready {

namespace {

// About a dozen results of 5,000 rows: the frequent three-letter searches
// of a large catalogue.
constexpr size_t Budget = 96u << 20;

// One kept result. keep() uses database and stamp to drop results made before a newer stamp. used
// holds the g_clock value of the entry's last find or keep, and the smallest value is evicted
// first.
struct Entry
{
    QString database;
    qint64 stamp = 0;
    std::shared_ptr<const Rows> rows;
    quint64 used = 0;
};

// g_mutex guards the three values below. g_bytes is kept equal to the sum of rows->bytes() over
// every entry.
std::mutex g_mutex;
QHash<QString, Entry> g_entries;
size_t g_bytes = 0;
quint64 g_clock = 0;

// Newlines separate the parts, so database "a" with key "bc" and database "ab" with key "c" get
// different keys, provided neither part contains a newline.
QString entryKey(const QString &database, const QString &key, int limit)
{
    return database + u'\n' + key + u'\n' + QString::number(limit);
}

void put(char *&at, const void *value, size_t n)
{
    std::memcpy(at, value, n);
    at += n;
}

} // namespace

// A null cell reads as 0. memcpy is used because cells sit at any byte offset in the buffer and
// may not be aligned.
qint64 Row::integer(int column) const
{
    qint64 v = 0;
    if (!isNull(column))
        std::memcpy(&v, m_cell[column], sizeof v);
    return v;
}

double Row::real(int column) const
{
    double v = 0;
    if (!isNull(column))
        std::memcpy(&v, m_cell[column], sizeof v);
    return v;
}

// A text cell is a 4-byte length followed by that many UTF-8 bytes. The view points into the Rows
// buffer, so it is valid only while that Rows lives. A null cell gives an empty view.
QByteArrayView Row::utf8(int column) const
{
    if (isNull(column))
        return {};
    quint32 n = 0;
    std::memcpy(&n, m_cell[column], sizeof n);
    return QByteArrayView(m_cell[column] + sizeof n, qsizetype(n));
}

// The first pass sizes the row so the buffer grows once: one null mark per column, 8 bytes per
// number, and 4 plus the length per text. Null cells take only their mark. Example: an Integer and
// a Text holding "abc" take 2 + 8 + 4 + 3 = 17 bytes.
void Rows::append(const SqlRows &q)
{
    const size_t columns = m_kinds.size();
    size_t size = columns;
    for (size_t c = 0; c < columns; ++c) {
        if (q.isNull(int(c)))
            continue;
        size += m_kinds[c] == Kind::Text ? sizeof(quint32) + size_t(q.utf8(int(c)).size()) : 8;
    }
    // Records where this row starts so that read() can reach any row directly.
    m_starts.push_back(quint32(m_data.size()));
    const size_t start = m_data.size();
    m_data.resize(start + size);
    char *at = m_data.data() + start;
    for (size_t c = 0; c < columns; ++c)
        *at++ = q.isNull(int(c)) ? 1 : 0;
    for (size_t c = 0; c < columns; ++c) {
        if (q.isNull(int(c)))
            continue;
        switch (m_kinds[c]) {
        case Kind::Integer: {
            const qint64 v = q.integer(int(c));
            put(at, &v, sizeof v);
            break;
        }
        case Kind::Real: {
            const double v = q.real(int(c));
            put(at, &v, sizeof v);
            break;
        }
        case Kind::Text: {
            const QByteArrayView text = q.utf8(int(c));
            const quint32 n = quint32(text.size());
            put(at, &n, sizeof n);
            put(at, text.data(), size_t(n));
            break;
        }
        }
    }
}

// Skips the null marks of every column and then walks the values in order. Only the first 32
// columns are read into Row, to match its fixed arrays.
void Rows::read(int r, Row *row) const
{
    const size_t columns = std::min<size_t>(m_kinds.size(), 32);
    const char *at = m_data.data() + m_starts[size_t(r)];
    for (size_t c = 0; c < columns; ++c)
        row->m_null[c] = at[c] != 0;
    at += m_kinds.size();
    for (size_t c = 0; c < columns; ++c) {
        if (row->m_null[c])
            continue;
        row->m_cell[c] = at;
        if (m_kinds[c] == Kind::Text) {
            quint32 n = 0;
            std::memcpy(&n, at, sizeof n);
            at += sizeof n + n;
        } else {
            at += 8;
        }
    }
}

// Texts over 40 characters are refused before being split. "vida" gives its folded form; "m8 vida"
// has two words and "ab" is too short, so both give empty text, which means the text is not kept.
QString keyOf(const QString &text)
{
    if (text.size() > 40)
        return {};
    const QStringList words = searchWords(text);
    if (words.size() != 1 || words[0].size() < 3 || words[0].size() > 5)
        return {};
    return words[0];
}

// A stamp that differs either way counts as a miss. A hit refreshes used, so the
// least-recently-used eviction in keep() spares it.
std::shared_ptr<const Rows> find(const QString &database, const QString &key, int limit, qint64 stamp)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto it = g_entries.find(entryKey(database, key, limit));
    if (it == g_entries.end() || it->stamp != stamp)
        return {};
    it->used = ++g_clock;
    return it->rows;
}

// A result over a quarter of Budget (24 MiB) is never kept, so one search cannot push out most of
// the others. A smaller one always fits once the eviction loop below has run.
void keep(const QString &database, const QString &key, int limit, qint64 stamp, std::shared_ptr<const Rows> rows)
{
    const size_t bytes = rows->bytes();
    if (bytes > Budget / 4)
        return;
    std::lock_guard<std::mutex> lock(g_mutex);
    // Entries of an older stamp are of no more use to anyone.
    for (auto it = g_entries.begin(); it != g_entries.end();) {
        if (it->database == database && it->stamp < stamp) {
            g_bytes -= it->rows->bytes();
            it = g_entries.erase(it);
        } else {
            ++it;
        }
    }
    const QString k = entryKey(database, key, limit);
    // Replaces the same key only when the stored stamp is not newer; a result of an equal stamp is
    // overwritten.
    if (const auto old = g_entries.find(k); old != g_entries.end()) {
        if (old->stamp > stamp)
            return; // someone kept a newer one meanwhile
        g_bytes -= old->rows->bytes();
        g_entries.erase(old);
    }
    // Each round scans every entry for the smallest used value and drops it, until the new rows
    // fit or nothing is left.
    while (g_bytes + bytes > Budget && !g_entries.isEmpty()) {
        auto oldest = g_entries.begin();
        for (auto it = g_entries.begin(); it != g_entries.end(); ++it) {
            if (it->used < oldest->used)
                oldest = it;
        }
        g_bytes -= oldest->rows->bytes();
        g_entries.erase(oldest);
    }
    g_entries.insert(k, Entry{database, stamp, std::move(rows), ++g_clock});
    g_bytes += bytes;
}

// g_clock is left as it is; used values are only compared with each other.
void clear()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_entries.clear();
    g_bytes = 0;
}

} // namespace server::ready
