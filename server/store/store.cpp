// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/store/store.h"

#include "server/metrics/metrics.h"
#include "server/store/error.h"

#include <QAtomicInteger>
#include <QHash>
#include <QSqlError>
#include <QSqlDriver>
#include <QSqlRecord>
#include <QStringList>
#include <QThread>

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

namespace server {

namespace {

StoreConfig g_config;
QAtomicInteger<quint64> g_connectionCounter;

struct RawStatement
{
    sqlite3_stmt *stmt = nullptr;
    bool inUse = false;
};

struct ThreadConnection
{
    QString name;
    bool weak = false; // its synchronous=FULL could not be set back: not to be used again
    QHash<QString, QSqlQuery> prepared;
    QHash<QString, RawStatement> raw; // SqlRows' statements on a SQLite connection
    void forgetStatements()
    {
        prepared.clear();
        for (const RawStatement &r : std::as_const(raw))
            sqlite3_finalize(r.stmt);
        raw.clear();
    }
    void close();
    ~ThreadConnection() { close(); }
};

thread_local ThreadConnection t_connection;

// Connections open in any thread, so that the process waits for its threads
// to close theirs before it ends (the SQL drivers go with it).
std::mutex g_openMutex;
std::condition_variable g_allClosed;
int g_open = 0;

void ThreadConnection::close()
{
    weak = false;
    if (name.isEmpty())
        return;
    forgetStatements();
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
    name.clear();
    std::lock_guard<std::mutex> lock(g_openMutex);
    if (--g_open == 0)
        g_allClosed.notify_all();
}

sqlite3 *sqliteHandle(QSqlDatabase db)
{
    const QVariant handle = db.driver()->handle();
    return *static_cast<sqlite3 *const *>(handle.constData());
}

// SQLite lets one writer in at a time; the others, left to its busy handler,
// sleep in growing steps of up to 100 ms and try again, so under load a write
// waited seconds for a lock that was free most of that time, and some ran out
// of their time-out. This process's writers wait for each other here instead
// and meet the busy handler only for another process's writer. A plain mutex,
// not a queue: handing the turn to a thread that still has to be scheduled
// leaves the lock idle meanwhile, which on a busy machine cost more than the
// writes themselves.
//
// (Per database file: tests and benchmarks open several in one process.)

// Group commit. With synchronous=FULL every commit syncs the write-ahead log
// itself, inside the write lock, so writers queued behind one sync each
// (4 ms on a busy disk, most of a write's time in the lock). A transaction
// here commits without the sync (synchronous=NORMAL, which still syncs
// around checkpoints), leaves the write lock, and waits for one sync of the
// log that started after its commit: whoever finds no sync running starts
// one for every commit written so far, and the others wait for it. Nothing
// is acknowledged before its log frames are on disk, as with FULL (the unix
// VFS overwrites sectors power-safely, so FULL adds no padding either).
store::SyncObserver g_syncObserver;

class GroupSync
{
public:
    quint64 written()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_written;
        if (g_syncObserver.written)
            g_syncObserver.written(m_written);
        return m_written;
    }
    void waitDurable(quint64 commit, sqlite3 *lite)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (m_synced < commit) {
            if (m_syncing) {
                m_done.wait(lock);
                continue;
            }
            m_syncing = true;
            const quint64 upTo = m_written;
            lock.unlock();
            int rc = SQLITE_OK;
            if (g_syncObserver.syncing && !g_syncObserver.syncing(upTo))
                rc = SQLITE_IOERR_FSYNC;
            if (rc == SQLITE_OK) {
                const auto started = std::chrono::steady_clock::now();
                rc = syncLog(lite);
                metrics::synced(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
            }
            if (g_syncObserver.synced)
                g_syncObserver.synced(upTo, rc == SQLITE_OK);
            lock.lock();
            m_syncing = false;
            if (rc == SQLITE_OK)
                m_synced = std::max(m_synced, upTo);
            m_done.notify_all();
            if (rc != SQLITE_OK)
                throw ServerError(QStringLiteral("Veritabanı hatası: kayıt diske yazılamadı (%1).").arg(QString::fromUtf8(sqlite3_errstr(rc))),
                                  QStringLiteral("EDatabaseError"));
        }
    }

private:
    // The log is one file: a sync through this connection's handle covers
    // what every connection wrote to it.
    static int syncLog(sqlite3 *lite)
    {
        sqlite3_file *log = nullptr;
        const int rc = sqlite3_file_control(lite, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log);
        if (rc != SQLITE_OK)
            return rc;
        if (!log || !log->pMethods)
            return SQLITE_IOERR_FSYNC;
        return log->pMethods->xSync(log, SQLITE_SYNC_NORMAL);
    }

    std::mutex m_mutex;
    std::condition_variable m_done;
    quint64 m_written = 0;
    quint64 m_synced = 0;
    bool m_syncing = false;
};

thread_local bool t_writing = false; // a second transaction here would wait for itself

// A statement without values or rows (BEGIN, COMMIT), straight to SQLite.
void run(QSqlDatabase db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(sqliteHandle(db), sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const QString reason = QString::fromUtf8(error ? error : "?");
        sqlite3_free(error);
        throw ServerError(QStringLiteral("Veritabanı hatası: %1").arg(reason), QStringLiteral("EDatabaseError"));
    }
}

void setSynchronous(QSqlDatabase db, const char *pragma)
{
    if (g_syncObserver.setSynchronous && !g_syncObserver.setSynchronous(QLatin1StringView(pragma)))
        throw ServerError(QStringLiteral("Veritabanı hatası: %1 uygulanamadı.").arg(QLatin1StringView(pragma)),
                          QStringLiteral("EDatabaseError"));
    run(db, pragma);
}

} // namespace

namespace store {

void applyConnectionString(QSqlDatabase &db, const QString &text)
{
    QStringList options;
    for (const QString &part : text.split(u' ', Qt::SkipEmptyParts)) {
        const QString key = part.section(u'=', 0, 0).trimmed();
        const QString value = part.section(u'=', 1);
        if (key == QLatin1StringView("host") || key == QLatin1StringView("hostaddr"))
            db.setHostName(value);
        else if (key == QLatin1StringView("dbname"))
            db.setDatabaseName(value);
        else if (key == QLatin1StringView("user"))
            db.setUserName(value);
        else if (key == QLatin1StringView("password"))
            db.setPassword(value);
        else if (key == QLatin1StringView("port"))
            db.setPort(value.toInt());
        else
            options << part;
    }
    db.setConnectOptions(options.join(u';'));
}

// The one schema, written once with the few words SQLite and PostgreSQL spell
// differently left as placeholders.
QString dialect(QString sql)
{
    const bool pg = g_config.isPostgres();
    sql.replace(QLatin1StringView("%PK%"), pg ? QLatin1StringView("BIGSERIAL PRIMARY KEY") : QLatin1StringView("INTEGER PRIMARY KEY"));
    sql.replace(QLatin1StringView("%BLOB%"), pg ? QLatin1StringView("BYTEA") : QLatin1StringView("BLOB"));
    sql.replace(QLatin1StringView("%KEY%"), pg ? QLatin1StringView("TEXT COLLATE \"C\"") : QLatin1StringView("TEXT"));
    sql.replace(QLatin1StringView("%WITHOUT_ROWID%"), pg ? QLatin1StringView("") : QLatin1StringView(" WITHOUT ROWID"));
    return sql;
}

} // namespace store

namespace store {

void setSyncObserver(const SyncObserver &observer)
{
    g_syncObserver = observer;
}

void configure(const StoreConfig &config)
{
    g_config = config;
}

const StoreConfig &config()
{
    return g_config;
}

QSqlDatabase database()
{
    if (!t_connection.name.isEmpty()) {
        QSqlDatabase db = QSqlDatabase::database(t_connection.name, false);
        if (db.isOpen() && !t_connection.weak)
            return db;
        db = QSqlDatabase();
        t_connection.close();
    }
    const QString name = QStringLiteral("dalmiro-%1").arg(++g_connectionCounter);
    QSqlDatabase db = QSqlDatabase::addDatabase(g_config.isPostgres() ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), name);
    if (g_config.isPostgres()) {
        applyConnectionString(db, g_config.pgConnection);
    } else {
        db.setDatabaseName(g_config.sqlitePath);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    }
    if (!db.open()) {
        const QString reason = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw ServerError(QStringLiteral("Veritabanı açılamadı: %1").arg(reason), QStringLiteral("EDatabaseError"));
    }
    t_connection.name = name;
    {
        std::lock_guard<std::mutex> lock(g_openMutex);
        ++g_open;
    }
    if (g_config.isPostgres()) {
        // "already exists, skipping" notices on every start are noise.
        exec(db, QStringLiteral("SET client_min_messages TO WARNING"));
    } else {
        exec(db, QStringLiteral("PRAGMA journal_mode=WAL"));
        // A commit is on disk before it is acknowledged ("Siparişiniz
        // Gönderildi !"), also through a power failure; NORMAL would only
        // survive a crash of the server itself.
        exec(db, QStringLiteral("PRAGMA synchronous=FULL"));
        exec(db, QStringLiteral("PRAGMA foreign_keys=ON"));
        // No memory map: a reader drops its mapping whenever another
        // connection has committed, and faulting the pages in again cost
        // more than reading them (a fault took 13-22 us here, about 40 a
        // call under load, nearly half the server's CPU). Pages are copied
        // from the system's file cache into the connection's own instead.
        exec(db, QStringLiteral("PRAGMA mmap_size=0"));
    }
    return db;
}

void closeThreadDatabase()
{
    t_connection.close();
}

void waitForThreadDatabases()
{
    std::unique_lock<std::mutex> lock(g_openMutex);
    if (!g_allClosed.wait_for(lock, std::chrono::seconds(10), [] { return g_open == 0; }))
        qWarning("%d database connections still open at exit", g_open);
}

namespace {

// A null QString would bind as SQL NULL; texts are never NULL here.
QVariant boundValue(const QVariant &v)
{
    return v.typeId() == QMetaType::QString && v.toString().isNull() ? QVariant(QStringLiteral("")) : v;
}

} // namespace

QSqlQuery exec(QSqlDatabase db, const QString &sql, const QVariantList &binds)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (binds.isEmpty()) {
        // Statements without values run directly: PostgreSQL cannot prepare DDL.
        if (!q.exec(sql))
            throw ServerError(QStringLiteral("Veritabanı hatası: %1").arg(q.lastError().text()), QStringLiteral("EDatabaseError"));
        return q;
    }
    if (!q.prepare(sql))
        throw ServerError(QStringLiteral("Veritabanı hatası: %1").arg(q.lastError().text()), QStringLiteral("EDatabaseError"));
    for (const QVariant &v : binds)
        q.addBindValue(boundValue(v));
    if (!q.exec())
        throw ServerError(QStringLiteral("Veritabanı hatası: %1").arg(q.lastError().text()), QStringLiteral("EDatabaseError"));
    return q;
}

QSqlQuery &execPrepared(QSqlDatabase db, const QString &sql, const QVariantList &binds)
{
    if (db.connectionName() != t_connection.name)
        throw ServerError(QStringLiteral("Veritabanı bağlantısı bu iş parçacığına ait değil."), QStringLiteral("EServerError"));
    auto it = t_connection.prepared.find(sql);
    if (it == t_connection.prepared.end()) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            throw ServerError(QStringLiteral("Veritabanı hatası: %1").arg(q.lastError().text()), QStringLiteral("EDatabaseError"));
        it = t_connection.prepared.insert(sql, q);
    }
    QSqlQuery &q = *it;
    q.finish();
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, boundValue(binds[i]));
    if (!q.exec())
        throw ServerError(QStringLiteral("Veritabanı hatası: %1").arg(q.lastError().text()), QStringLiteral("EDatabaseError"));
    return q;
}

QString idList(const std::vector<qint64> &ids)
{
    QString list;
    list.reserve(qsizetype(ids.size()) * 8 + 2);
    list += g_config.isPostgres() ? u'{' : u'[';
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i)
            list += u',';
        list += QString::number(ids[i]);
    }
    list += g_config.isPostgres() ? u'}' : u']';
    return list;
}

QString inIdList()
{
    return g_config.isPostgres() ? QStringLiteral("= ANY (CAST(? AS BIGINT[]))")
                                 : QStringLiteral("IN (SELECT value FROM json_each(?))");
}

sqlite3_stmt *sqliteStatement(QSqlDatabase db, const QString &sql, bool *own)
{
    sqlite3 *lite = sqliteHandle(db);
    // A statement still being read (two cursors of the same text at once)
    // gets a private copy that its reader finalises.
    const bool cached = db.connectionName() == t_connection.name;
    auto it = cached ? t_connection.raw.find(sql) : t_connection.raw.end();
    if (it != t_connection.raw.end() && !it->inUse) {
        it->inUse = true;
        *own = false;
        return it->stmt;
    }
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(lite, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK) {
        const QString reason = QString::fromUtf8(sqlite3_errmsg(lite));
        sqlite3_finalize(stmt);
        throw ServerError(QStringLiteral("Veritabanı hatası: %1").arg(reason), QStringLiteral("EDatabaseError"));
    }
    *own = !cached || it != t_connection.raw.end();
    if (!*own)
        t_connection.raw.insert(sql, RawStatement{stmt, true});
    return stmt;
}

void releaseSqliteStatement(sqlite3_stmt *stmt)
{
    for (RawStatement &r : t_connection.raw) {
        if (r.stmt == stmt) {
            r.inUse = false;
            return;
        }
    }
}

QVariant scalar(QSqlDatabase db, const QString &sql, const QVariantList &binds)
{
    // A look-up with values on this thread's connection reuses its prepared
    // statement (parsing cost more than the look-up); it is read at once and
    // finished, so no caller ever sees the shared query.
    if (!binds.isEmpty() && db.connectionName() == t_connection.name) {
        QSqlQuery &q = execPrepared(db, sql, binds);
        const QVariant value = q.next() ? q.value(0) : QVariant();
        q.finish();
        return value;
    }
    QSqlQuery q = exec(db, sql, binds);
    return q.next() ? q.value(0) : QVariant();
}

struct FileWriters
{
    std::mutex writer;
    GroupSync log;
};

static FileWriters &writersOf(QSqlDatabase db)
{
    static std::mutex lock;
    static std::map<QString, std::unique_ptr<FileWriters>> files;
    std::lock_guard<std::mutex> guard(lock);
    std::unique_ptr<FileWriters> &w = files[db.databaseName()];
    if (!w)
        w = std::make_unique<FileWriters>();
    return *w;
}

// Any number the other users of the database do not take for their own.
constexpr qint64 StartupLockKey = 0x64616c6d69726f; // "dalmiro"

StartupLock::StartupLock(QSqlDatabase db)
    : m_db(db)
{
    if (g_config.isPostgres())
        exec(m_db, QStringLiteral("SELECT pg_advisory_lock(?)"), {StartupLockKey});
}

StartupLock::~StartupLock()
{
    if (!g_config.isPostgres())
        return;
    // A connection that failed meanwhile has lost the lock with its session.
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT pg_advisory_unlock(?)"));
    q.addBindValue(StartupLockKey);
    q.exec();
}

Transaction::Transaction(QSqlDatabase db)
    : m_db(db)
{
    if (g_config.isPostgres()) {
        if (!m_db.transaction())
            throw ServerError(QStringLiteral("Veritabanı hatası: %1").arg(m_db.lastError().text()), QStringLiteral("EDatabaseError"));
        return;
    }
    // SQLite: the write lock is taken up front, so two writers wait for each
    // other instead of failing when a read turns into a write.
    if (t_writing)
        throw ServerError(QStringLiteral("Veritabanı hatası: iç içe işlem açılamaz."), QStringLiteral("EDatabaseError"));
    m_writers = &writersOf(m_db);
    // The sync level is the connection's own: set before the turn is taken
    // and after it is given back, so the turn holds only the transaction.
    t_writing = m_writing = true;
    try {
        setSynchronous(m_db, "PRAGMA synchronous=NORMAL");
    } catch (...) {
        t_writing = m_writing = false;
        restoreSynchronous();
        throw;
    }
    m_writers->writer.lock();
    m_holdsTurn = true;
    try {
        run(m_db, "BEGIN IMMEDIATE");
    } catch (...) {
        endWriting();
        throw;
    }
}

void Transaction::lockAccount(int carino)
{
    // SQLite's write transactions run one at a time already (BEGIN IMMEDIATE).
    if (g_config.isPostgres())
        exec(m_db, QStringLiteral("SELECT carino FROM musteri WHERE carino = ? FOR UPDATE"), {carino});
}

Transaction::~Transaction()
{
    if (m_done)
        return;
    if (g_config.isPostgres()) {
        m_db.rollback();
        return;
    }
    sqlite3_exec(sqliteHandle(m_db), "ROLLBACK", nullptr, nullptr, nullptr);
    endWriting();
}

void Transaction::commit()
{
    const auto started = std::chrono::steady_clock::now();
    const auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); };
    if (g_config.isPostgres()) {
        if (!m_db.commit())
            throw ServerError(QStringLiteral("Veritabanı hatası: %1").arg(m_db.lastError().text()), QStringLiteral("EDatabaseError"));
        m_done = true;
        metrics::committed(seconds());
        return;
    }
    run(m_db, "COMMIT");
    m_done = true;
    const quint64 commit = m_writers->log.written();
    endWriting();
    m_writers->log.waitDurable(commit, sqliteHandle(m_db));
    metrics::committed(seconds());
}

void Transaction::endWriting()
{
    if (!m_writing)
        return;
    t_writing = m_writing = false;
    if (m_holdsTurn) {
        m_holdsTurn = false;
        m_writers->writer.unlock();
    }
    restoreSynchronous();
}

void Transaction::restoreSynchronous()
{
    // The connection's own statements outside a transaction sync as before; a
    // connection left at NORMAL would acknowledge writes that are not on disk,
    // so it is closed and opened afresh on its next use.
    try {
        setSynchronous(m_db, "PRAGMA synchronous=FULL");
    } catch (const ServerError &) {
        if (m_db.connectionName() == t_connection.name)
            t_connection.weak = true;
    }
}

} // namespace store

QString searchKey(const QString &text)
{
    QString key;
    key.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'ğ': case u'Ğ': key += u'G'; break;
        case u'ü': case u'Ü': key += u'U'; break;
        case u'ş': case u'Ş': key += u'S'; break;
        case u'ö': case u'Ö': key += u'O'; break;
        case u'ç': case u'Ç': key += u'C'; break;
        case u'ı': case u'İ': case u'i': key += u'I'; break;
        default: key += c.toUpper();
        }
    }
    return key;
}

} // namespace server
