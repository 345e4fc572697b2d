// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QByteArrayView>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <memory>

namespace ds {
class PacketBuilder;
}

namespace server {

/// Runs one statement on a store connection and reads its rows as typed
/// values, with no QVariant per value: SQLite's and libpq's own calls on the
/// connection the Qt driver opened. Text comes as the database's UTF-8, which
/// is what data packets carry, so a text column is copied once and never
/// converted. Values are bound as with store::exec (bound parameters only,
/// "?" placeholders); every failure throws ServerError (EDatabaseError).
///
///     SqlRows q(db, u"SELECT kod, fiyat FROM stok WHERE stokno = ?"_s, {7});
///     while (q.next())
///         use(q.utf8(0), q.real(1));
class SqlRows
{
public:
    SqlRows(QSqlDatabase db, const QString &sql, const QVariantList &binds = {});
    ~SqlRows();
    SqlRows(const SqlRows &) = delete;
    SqlRows &operator=(const SqlRows &) = delete;

    /// Moves to the next row; false after the last.
    bool next();
    int columnCount() const;
    bool isNull(int column) const;
    qint64 integer(int column) const;
    double real(int column) const;
    /// Valid until the next call of next().
    QByteArrayView utf8(int column) const;
    QString text(int column) const { return QString::fromUtf8(utf8(column)); }

private:
    struct Private;
    std::unique_ptr<Private> d;
};

/// A BLOB read piece by piece, so that a large value never sits whole in the
/// server's memory: on SQLite in place (incremental BLOB I/O, `key` being the
/// table's rowid, as an INTEGER PRIMARY KEY is); elsewhere fetched once. A
/// reader that found no such row (or a null value) has size 0.
class BlobReader
{
public:
    BlobReader(QSqlDatabase db, const char *table, const char *column, const char *keyColumn, qint64 key);
    ~BlobReader();
    BlobReader(const BlobReader &) = delete;
    BlobReader &operator=(const BlobReader &) = delete;

    qint64 size() const;
    /// The bytes of [offset, offset + n), valid until the next read; empty
    /// when the value cannot be read (the row changed meanwhile).
    QByteArrayView read(qint64 offset, qint64 n);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

/// Writes the first count columns of the current row into the newest row of
/// rows, field i from column i, each as its field's type (a database NULL
/// stays null). For handlers whose SELECT lists the result's columns in order.
void copyValues(const SqlRows &q, ds::PacketBuilder &rows, int count);

} // namespace server
