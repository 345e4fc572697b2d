// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <functional>
#include <vector>

struct sqlite3_stmt;

namespace server {

/// Where the data lives: one SQLite file (the default) or a PostgreSQL
/// database given by a libpq-style connection string
/// ("host=db dbname=dalmiro user=dalmiro password=...").
struct StoreConfig
{
    QString sqlitePath;
    QString pgConnection;
    bool isPostgres() const { return !pgConnection.isEmpty(); }
};

namespace store {

void configure(const StoreConfig &config);
const StoreConfig &config();

/// This thread's database connection, opened on first use (SQLite in WAL
/// mode). Throws ServerError when it cannot be opened.
QSqlDatabase database();
/// Closes this thread's connection (worker threads call it when they end).
void closeThreadDatabase();
/// Waits (up to 10 s) until every other thread's connection is closed: a
/// thread closes its own when it ends, which may be after the thread
/// object's wait() returned.
void waitForThreadDatabases();

/// Runs one statement with bound values; every failure becomes a
/// ServerError with a clear message.
QSqlQuery exec(QSqlDatabase db, const QString &sql, const QVariantList &binds = {});
/// Like exec, for hot statements: prepared once per thread connection and
/// reused. The query stays valid until the next call with the same text.
QSqlQuery &execPrepared(QSqlDatabase db, const QString &sql, const QVariantList &binds);
/// A prepared statement on this thread's SQLite connection for SqlRows,
/// kept until the connection closes; *own is set when the caller must
/// finalise it (the cached one is in use, or db is not this thread's).
sqlite3_stmt *sqliteStatement(QSqlDatabase db, const QString &sql, bool *own);
/// Hands a cached statement back (reset by the caller).
void releaseSqliteStatement(sqlite3_stmt *stmt);
/// The first column of the first row, or an invalid QVariant.
QVariant scalar(QSqlDatabase db, const QString &sql, const QVariantList &binds = {});

/// Points a QPSQL connection at a libpq-style connection string.
void applyConnectionString(QSqlDatabase &db, const QString &text);

/// A list of ids as one bound value, for "stokno " + inIdList(): JSON for
/// SQLite's json_each, an array literal for PostgreSQL.
QString idList(const std::vector<qint64> &ids);
/// "IN (...)" or "= ANY (...)" taking idList() as its one value.
QString inIdList();

/// A statement written once for both databases with the words they spell
/// differently as placeholders: %PK%, %BLOB%, %KEY% (text compared byte by
/// byte, for prefix ranges), %WITHOUT_ROWID%.
QString dialect(QString sql);
/// Creates the tables and indexes that do not exist yet, and adds the
/// columns an older database lacks.
void createSchema(QSqlDatabase db);
/// Replaces every password still stored in clear (an older database, rows a
/// tool wrote as typed) by its hash; the number of rows hashed.
int hashClearPasswords(QSqlDatabase db);
/// True once the database has been initialised (for production or with the
/// demo data).
bool isInitialised(QSqlDatabase db);
/// True when it holds the demo data set.
bool isSeeded(QSqlDatabase db);

/// Held while an instance sets its database up (schema, upgrades, demo data,
/// TLS identity, search index): instances starting together on one
/// PostgreSQL database take turns instead of creating the same tables and
/// rows at once. (An advisory lock of the connection; SQLite: nothing.)
class StartupLock
{
public:
    explicit StartupLock(QSqlDatabase db);
    ~StartupLock();
    StartupLock(const StartupLock &) = delete;
    StartupLock &operator=(const StartupLock &) = delete;

private:
    QSqlDatabase m_db;
};

/// A transaction that rolls back unless committed. Every write a caller is
/// told about goes through one: commit() returns once it is on disk. On
/// SQLite the writers of this process take turns in order and share the
/// syncs of the log (group commit).
class Transaction
{
public:
    explicit Transaction(QSqlDatabase db);
    ~Transaction();
    /// Makes every other transaction that locks the same account wait until
    /// this one ends, so that two basket or order writes of one account
    /// never interleave (two sends of one basket cannot both take its lines).
    void lockAccount(int carino);
    void commit();

private:
    void endWriting();
    void restoreSynchronous();

    QSqlDatabase m_db;
    bool m_done = false;
    bool m_writing = false; // SQLite: a write transaction of this thread
    bool m_holdsTurn = false; // SQLite: holds this process's writer turn
    struct FileWriters *m_writers = nullptr; // SQLite: the database file's writers
};

/// Test seam on SQLite's group commit (set while no transaction runs):
/// `written` sees each commit's number as it is written to the log, `syncing`
/// each sync of the log as it begins, covering the commits up to upTo (false:
/// the sync fails), `synced` each as it ends, `setSynchronous` each change of
/// a connection's sync level (false: it fails).
struct SyncObserver
{
    std::function<void(quint64 commit)> written;
    std::function<bool(quint64 upTo)> syncing;
    std::function<void(quint64 upTo, bool ok)> synced;
    std::function<bool(QLatin1StringView pragma)> setSynchronous;
};
void setSyncObserver(const SyncObserver &observer);

} // namespace store

/// Search key of a code or text: upper case, Turkish letters folded to their
/// plain Latin counterparts, blanks and separators kept.
QString searchKey(const QString &text);

} // namespace server
