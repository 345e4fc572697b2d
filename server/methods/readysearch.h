// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// Search results kept ready: what the most common searches (three to five
// letters of a name) find, as the catalogue's rows before any account's
// prices, so that the next dealer typing the same letters is answered from
// memory. Each entry carries the stock stamp it was made at (a counter the
// triggers on `stok` raise with every change, whoever makes it), so a
// change of any item, price or stock level retires every entry at once.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <memory>
#include <vector>

namespace ds {
class PacketBuilder;
}

namespace server {

class SqlRows;

namespace ready {

/// One row kept ready, read like SqlRows (the columns of the search's select).
class Row
{
public:
    bool isNull(int column) const { return m_null[size_t(column)]; }
    qint64 integer(int column) const;
    double real(int column) const;
    QByteArrayView utf8(int column) const;
    QString text(int column) const { return QString::fromUtf8(utf8(column)); }

private:
    friend class Rows;
    const char *m_cell[32] = {};
    bool m_null[32] = {};
};

/// The rows of one search in a compact buffer: per row its null marks, then
/// each value (numbers in 8 bytes, text as its length and UTF-8 bytes).
class Rows
{
public:
    enum class Kind : quint8 { Integer, Real, Text };
    explicit Rows(std::vector<Kind> kinds) : m_kinds(std::move(kinds)) {}

    void append(const SqlRows &q);
    int count() const { return int(m_starts.size()); }
    /// Reads row r into *row (valid while this lives).
    void read(int r, Row *row) const;
    size_t bytes() const { return m_data.size() + m_starts.size() * sizeof(quint32); }

private:
    std::vector<Kind> m_kinds;
    std::vector<char> m_data;
    std::vector<quint32> m_starts;
};

/// The key a search text is kept under: its one word (folded) when it is a
/// word of three to five characters; empty for any other text.
QString keyOf(const QString &text);

/// The rows kept for key in database (a name for the database: one process
/// may open several) at stamp, the cap of rows being part of the key; or
/// nothing.
std::shared_ptr<const Rows> find(const QString &database, const QString &key, int limit, qint64 stamp);
/// Keeps rows for key at stamp; the least recently used give way past the
/// memory budget.
void keep(const QString &database, const QString &key, int limit, qint64 stamp, std::shared_ptr<const Rows> rows);
/// Forgets everything (tests).
void clear();

} // namespace ready
} // namespace server
