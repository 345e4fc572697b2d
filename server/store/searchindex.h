// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace server {

/// The words of a search text as the index keeps them: upper case with
/// Turkish letters folded (searchKey), split at blanks, punctuation at either
/// end dropped; words with neither a letter nor a digit are left out.
QStringList searchWords(const QString &text);
/// A code's key: searchKey with blanks, dots, dashes and slashes removed.
QString codeKey(const QString &text);

/// The stock search index (docs/server.md, "Search"): per item its name
/// words and code keys, word and suffix vocabularies, and a trigram index of
/// the codes (FTS5 on SQLite, pg_trgm on PostgreSQL). Triggers on `stok`
/// queue every changed item; the queue is worked off before each search, so
/// whoever changes the stock, the index follows.
namespace searchindex {

/// Creates the index tables and triggers; an existing catalogue without an
/// index (an older database) is queued for indexing.
void create(QSqlDatabase db);
/// Indexes the queued items inside the caller's transaction; returns how
/// many. progress, when given, is called every 50,000 items.
int indexQueued(QSqlDatabase db, const std::function<void(int)> &progress = {});
/// indexQueued in a transaction of its own when anything is queued (cheap
/// otherwise).
void catchUp(QSqlDatabase db, const std::function<void(int)> &progress = {});
/// The stock numbers matching text, best first: items whose code, barcode or
/// OEM number is exactly the text, then by code. At most limit.
std::vector<qint64> find(QSqlDatabase db, const QString &text, int limit);

} // namespace searchindex

/// Rows written many at a time: on PostgreSQL one statement of unnest()ed
/// arrays per 5,000 rows (a statement per row costs a round trip each), on
/// SQLite one cached statement stepped per row. insert() adds rows; update()
/// sets the other columns of the row whose first column has the value given.
/// A null value (not a null text) is SQL NULL. flush() before reading back.
class BulkRows
{
public:
    enum Type { Text, Integer, Real };
    static BulkRows insert(QSqlDatabase db, const char *table, std::initializer_list<std::pair<const char *, Type>> columns);
    static BulkRows update(QSqlDatabase db, const char *table, std::initializer_list<std::pair<const char *, Type>> columns);
    BulkRows(QSqlDatabase db, const QString &table, const std::vector<std::pair<QString, Type>> &columns, bool update);
    BulkRows(BulkRows &&) = default;
    ~BulkRows();
    void add(const QVariantList &values);
    void flush();

private:
    BulkRows(QSqlDatabase db, const char *table, std::initializer_list<std::pair<const char *, Type>> columns, bool update);
    QSqlDatabase m_db;
    bool m_update;
    QString m_sql;
    std::vector<Type> m_types;
    std::vector<QString> m_arrays;
    int m_rows = 0;
};

/// Writes the folded text the customer search looks in (code, name, contact,
/// place, groups, tax number, telephone, e-mail) for every customer that has
/// none yet. Run after customers were added.
void writeCustomerSearchKeys(QSqlDatabase db);

} // namespace server
