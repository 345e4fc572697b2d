// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// Backups of a live SQLite database, restoring one, and moving a SQLite
// database into PostgreSQL.
#include "server/admin/maintenance.h"

#include "server/store/error.h"
#include "server/store/searchindex.h"
#include "server/store/store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

namespace server::admin {

namespace {

// The error carries no code, unlike the "EBadRequest" and "EConflict" errors raised elsewhere.
ServerError failure(const QString &text)
{
    return ServerError(text);
}

// A raw SQLite connection, closed when it goes.
class Lite
{
public:
    Lite(const QString &path, int flags)
    {
        // SQLite usually hands back a handle even when opening fails, and that handle carries the
        // message. A null handle means the handle itself could not be allocated. Because the
        // constructor throws, the destructor will not run, so the handle is closed here.
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr) != SQLITE_OK) {
            const QString why = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("bellek yok");
            sqlite3_close(m_db);
            m_db = nullptr;
            throw failure(QStringLiteral("%1 açılamadı: %2").arg(path, why));
        }
        // The connection waits up to ten seconds on a lock held by a running server before it
        // reports busy.
        sqlite3_busy_timeout(m_db, 10000);
    }
    ~Lite() { sqlite3_close(m_db); }
    // Copying is forbidden because two copies would close the same handle twice.
    Lite(const Lite &) = delete;
    Lite &operator=(const Lite &) = delete;
    sqlite3 *handle() const { return m_db; }
    QString error() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }
    /// The first column of the first row of a statement, as text.
    QString text(const char *sql) const
    {
        sqlite3_stmt *stmt = nullptr;
        QString out;
        // Failing to prepare, getting no row, or reading a NULL all give an empty result, and
        // callers cannot tell these cases apart except through error().
        if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            out = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        return out;
    }

private:
    sqlite3 *m_db = nullptr;
};

// The file must be a sound database this server made.
void checkDatabase(const QString &path)
{
    const Lite db(path, SQLITE_OPEN_READWRITE);
    // Only the first row of the check is read. That row is "ok" for a sound file; otherwise it is
    // the first problem reported.
    const QString check = db.text("PRAGMA integrity_check");
    if (check != u"ok")
        throw failure(QStringLiteral("%1 bütünlük denetiminden geçmedi: %2").arg(path, check.isEmpty() ? db.error() : check));
    if (db.text("SELECT deger FROM ayar WHERE anahtar = 'version'").isEmpty())
        throw failure(QStringLiteral("%1 bu sunucunun bir veritabanı değil (ayar tablosunda sürüm yok).").arg(path));
}

// A new, empty file only its owner may read, to be filled and renamed.
QString startFile(const QString &target)
{
    // A backup or restore never overwrites anything. A leftover "-wal" file also blocks the name,
    // because SQLite would join it to a new file of that name.
    if (QFileInfo::exists(target) || QFileInfo::exists(target + QStringLiteral("-wal")))
        throw failure(QStringLiteral("%1 zaten var; yeni bir dosya adı verin.").arg(target));
    const QString dir = QFileInfo(target).absolutePath();
    if (!QFileInfo(dir).isDir())
        throw failure(QStringLiteral("%1 klasörü yok.").arg(dir));
    // The process id keeps two runs aimed at the same target from sharing a temporary file.
    // NewOnly still refuses a file that appears between the removal and the open.
    const QString temp = target + QStringLiteral(".yarim-%1").arg(::getpid());
    QFile::remove(temp);
    QFile f(temp);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw failure(QStringLiteral("%1 yazılamıyor: %2").arg(temp, f.errorString()));
    // Owner-only permissions are set while the file is still empty, before any data is in it.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return temp;
}

void syncPath(const QString &path, int flags)
{
    // The same helper syncs both a regular file and, with O_DIRECTORY, its folder. Syncing the
    // folder makes the rename itself durable.
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        if (fd >= 0)
            ::close(fd);
        throw failure(QStringLiteral("%1 diske yazılamadı.").arg(path));
    }
    ::close(fd);
}

// The checked copy gets its name only once it is on disk, so a name never
// stands for half a copy.
CopyReport finishFile(const QString &temp, const QString &target, const QElapsedTimer &timer)
{
    // Side files left by closed connections are removed so that only the single database file
    // takes the target name.
    QFile::remove(temp + QStringLiteral("-wal"));
    QFile::remove(temp + QStringLiteral("-shm"));
    syncPath(temp, O_RDONLY);
    // The temporary file sits in the target's own folder, so the rename does not cross
    // filesystems. The target is either absent or a complete, synced copy.
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0)
        throw failure(QStringLiteral("%1 adı verilemedi.").arg(target));
    syncPath(QFileInfo(target).absolutePath(), O_RDONLY | O_DIRECTORY);
    return {target, QFileInfo(target).size(), timer.elapsed()};
}

// Every page of from into the file at to, in one read of one snapshot:
// writers of a database in WAL mode go on meanwhile.
void copyPages(const Lite &from, const QString &to)
{
    const Lite into(to, SQLITE_OPEN_READWRITE);
    // The backup API with a step of -1 copies every page in one step, so the copy comes from a
    // single read snapshot.
    sqlite3_backup *backup = sqlite3_backup_init(into.handle(), "main", from.handle(), "main");
    if (!backup)
        throw failure(QStringLiteral("Yedekleme başlatılamadı: %1").arg(into.error()));
    int rc = SQLITE_OK;
    // A busy or locked source is retried every 100 ms for up to 600 tries, about a minute. Any
    // other result ends the loop, and only SQLITE_DONE counts as success.
    for (int tries = 0; tries < 600; ++tries) {
        rc = sqlite3_backup_step(backup, -1);
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
            break;
        QThread::msleep(100);
    }
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        throw failure(QStringLiteral("Yedekleme tamamlanamadı: %1").arg(QString::fromUtf8(sqlite3_errstr(rc))));
}

template<typename F>
CopyReport intoNewFile(const QString &target, F fill)
{
    // The timer starts before the temporary file is made, so the reported time includes filling,
    // checking and syncing.
    QElapsedTimer timer;
    timer.start();
    const QString temp = startFile(target);
    try {
        fill(temp);
        checkDatabase(temp);
        return finishFile(temp, target, timer);
    } catch (...) {
        QFile::remove(temp);
        QFile::remove(temp + QStringLiteral("-wal"));
        QFile::remove(temp + QStringLiteral("-shm"));
        throw;
    }
}

} // namespace

CopyReport backupSqlite(const QString &database, const QString &target, bool compact)
{
    if (!QFileInfo::exists(database))
        throw failure(QStringLiteral("%1 veritabanı yok.").arg(database));
    return intoNewFile(target, [&](const QString &temp) {
        const Lite source(database, SQLITE_OPEN_READWRITE);
        if (!compact) {
            copyPages(source, temp);
            return;
        }
        sqlite3_stmt *stmt = nullptr;
        // VACUUM INTO accepts a target that is absent or empty, which is why startFile's empty
        // file is acceptable. SQLITE_TRANSIENT makes SQLite copy the path bytes, because the
        // QByteArray goes out of scope after this block.
        int rc = sqlite3_prepare_v2(source.handle(), "VACUUM INTO ?", -1, &stmt, nullptr);
        if (rc == SQLITE_OK) {
            const QByteArray path = QFile::encodeName(temp);
            sqlite3_bind_text(stmt, 1, path.constData(), int(path.size()), SQLITE_TRANSIENT);
            rc = sqlite3_step(stmt);
        }
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE)
            throw failure(QStringLiteral("VACUUM INTO başarısız: %1").arg(source.error()));
    });
}

CopyReport restoreSqlite(const QString &backup, const QString &target)
{
    if (!QFileInfo::exists(backup))
        throw failure(QStringLiteral("%1 yedeği yok.").arg(backup));
    // The backup is checked before copying, and the copy is checked again inside intoNewFile.
    // Because the target must not exist yet, a restore writes a new file and never writes over a
    // database in use.
    checkDatabase(backup);
    return intoNewFile(target, [&](const QString &temp) {
        const Lite source(backup, SQLITE_OPEN_READWRITE);
        copyPages(source, temp);
    });
}

namespace {

// Tables the server makes from others: the search index and its queue are
// made anew in the new database from the stock rows.
bool isDerived(const QString &table)
{
    // Besides the search tables, every SQLite-internal table such as sqlite_sequence or
    // sqlite_stat1 is skipped by its prefix.
    static const QSet<QString> index = {QStringLiteral("stok_ara"), QStringLiteral("stok_kelime"), QStringLiteral("kelime"),
                                        QStringLiteral("kelime_ek"), QStringLiteral("stok_kodlari"), QStringLiteral("stok_degisen")};
    return index.contains(table) || table.startsWith(u"stok_kodara") || table.startsWith(u"sqlite_");
}

// A value as the PostgreSQL column takes it (SQLite keeps what it was given,
// whatever the column's declared type).
QVariant asColumn(const QVariant &v, const QSqlField &field, const QString &table)
{
    if (v.isNull())
        return v;
    // Conversion follows the PostgreSQL column's type. For example, the text "12" in an integer
    // column becomes 12, while "abc" fails. The message shows at most 40 characters of the value.
    // Types not listed pass through unchanged.
    switch (field.metaType().id()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::QByteArray:
        return v.toByteArray();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        if (!ok)
            throw failure(QStringLiteral("%1.%2: \"%3\" bir tam sayı değil.").arg(table, field.name(), v.toString().left(40)));
        return n;
    }
    case QMetaType::Double: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok)
            throw failure(QStringLiteral("%1.%2: \"%3\" bir sayı değil.").arg(table, field.name(), v.toString().left(40)));
        return d;
    }
    default:
        return v;
    }
}

qint64 copyTable(QSqlDatabase source, QSqlDatabase target, const QString &table)
{
    QStringList columns;
    {
        // The columns are taken in SQLite's declared order, and the SELECT below uses that same
        // list, so q.value(i) and fields[i] always refer to the same column.
        QSqlQuery q = store::exec(source, QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"), {table});
        while (q.next())
            columns << q.value(0).toString();
    }
    const QSqlRecord into = target.record(table);
    if (into.isEmpty())
        throw failure(QStringLiteral("%1 tablosu PostgreSQL'de yok; kaynak bu sunucudan yeni bir sürümle yazılmış olabilir.").arg(table));
    std::vector<QSqlField> fields;
    for (const QString &c : std::as_const(columns)) {
        // The name is lowered because PostgreSQL stores unquoted identifiers in lower case.
        const int i = into.indexOf(c.toLower());
        if (i < 0)
            throw failure(QStringLiteral("%1.%2 sütunu PostgreSQL'de yok.").arg(table, c));
        fields.push_back(into.field(i));
    }
    // Many rows a statement: one round trip per row would make a large
    // catalogue take hours.
    const int perStatement = std::max(1, std::min(500, 30000 / int(columns.size())));
    const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, columns.join(QStringLiteral(", ")));
    const QString one = QStringLiteral("(") + QStringList(columns.size(), QStringLiteral("?")).join(u',') + u')';
    QString full;
    qint64 rows = 0;
    QVariantList binds;
    int pending = 0;
    auto flush = [&] {
        if (pending == 0)
            return;
        // The text of a full-size statement is built once and reused. Only the last, shorter batch
        // builds its own text.
        if (pending == perStatement && full.isEmpty())
            full = head + QStringList(perStatement, one).join(u',');
        store::exec(target, pending == perStatement ? full : head + QStringList(pending, one).join(u','), binds);
        binds.clear();
        pending = 0;
    };
    QSqlQuery q(source);
    // Reading forward-only keeps the driver from caching every row of a large table.
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")), table)))
        throw failure(QStringLiteral("%1 okunamadı: %2").arg(table, q.lastError().text()));
    while (q.next()) {
        for (int i = 0; i < int(fields.size()); ++i)
            binds << asColumn(q.value(i), fields[size_t(i)], table);
        ++rows;
        if (++pending == perStatement)
            flush();
    }
    flush();
    return rows;
}

} // namespace

std::vector<TableCount> moveToPostgres(const QString &sqlitePath, const QString &pgConnection,
                                       const std::function<void(const TableCount &)> &progress)
{
    if (!QFileInfo::exists(sqlitePath))
        throw failure(QStringLiteral("%1 veritabanı yok.").arg(sqlitePath));
    // The source brought up to this version first, as the server's start would.
    {
        StoreConfig config;
        config.sqlitePath = sqlitePath;
        store::configure(config);
        {
            QSqlDatabase db = store::database();
            const store::StartupLock lock(db);
            store::createSchema(db);
            if (!store::isInitialised(db))
                throw failure(QStringLiteral("%1 kurulmamış bir veritabanı.").arg(sqlitePath));
        }
        store::closeThreadDatabase();
    }
    const QString sourceName = QStringLiteral("tasi-kaynak");
    std::vector<TableCount> counts;
    {
        // A separately named connection keeps the source open after the store is switched to
        // PostgreSQL. The connection is removed only after this scope ends, so no handle to it
        // remains.
        QSqlDatabase source = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), sourceName);
        source.setDatabaseName(sqlitePath);
        source.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        if (!source.open())
            throw failure(QStringLiteral("%1 açılamadı: %2").arg(sqlitePath, source.lastError().text()));
        // One snapshot of the source for the whole copy: a server still
        // writing to it changes nothing of what is copied.
        store::exec(source, QStringLiteral("BEGIN"));
        QStringList tables;
        {
            QSqlQuery q = store::exec(source, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
            while (q.next()) {
                if (!isDerived(q.value(0).toString()))
                    tables << q.value(0).toString();
            }
        }

        StoreConfig config;
        config.pgConnection = pgConnection;
        store::configure(config);
        QSqlDatabase target = store::database();
        {
            const store::StartupLock lock(target);
            store::createSchema(target);
        }
        // (Making the schema writes a setting or two: the database is taken
        // as empty while it was never initialised and holds no data.)
        for (const char *table : {"musteri", "kullanici", "stok", "siparis", "giden_posta"}) {
            // Emptiness is judged by the target being uninitialised and by each of these five
            // tables having no row. Either test failing stops the move before anything is copied.
            if (store::isInitialised(target)
                || store::scalar(target, QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(QLatin1StringView(table))).isValid())
                throw ServerError(QStringLiteral("Hedef PostgreSQL veritabanı boş değil (kurulmuş ya da kayıtları var); taşıma yalnızca"
                                                 " boş bir veritabanına yapılır."),
                                  QStringLiteral("EConflict"));
        }
        // Every table, the sequence resets and the search index are written before the single
        // commit.
        store::Transaction t(target);
        for (const QString &table : std::as_const(tables)) {
            // What making the schema wrote (settings, counters) gives way to the source's.
            store::exec(target, QStringLiteral("DELETE FROM %1").arg(table));
            // Progress is reported once per table, after that table has been copied.
            counts.push_back({table, copyTable(source, target, table)});
            if (progress)
                progress(counts.back());
        }
        // Numbers given from here on follow the copied ones.
        QSqlQuery serial = store::exec(target, QStringLiteral("SELECT table_name, column_name FROM information_schema.columns"
                                                              " WHERE table_schema = current_schema() AND column_default LIKE 'nextval(%'"));
        std::vector<std::pair<QString, QString>> serials;
        while (serial.next())
            serials.emplace_back(serial.value(0).toString(), serial.value(1).toString());
        // Each column whose default takes nextval gets a sequence reset with is_called false, so
        // the next value is MAX+1. For example, a highest value of 41 gives 42 next, and an empty
        // table gives 1.
        for (const auto &[table, column] : serials)
            store::exec(target,
                        QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), COALESCE((SELECT MAX(%2) FROM %1), 0) + 1, false)")
                            .arg(table, column),
                        {table, column});
        // One sequence serves three sources, so it is set to the largest of them and never below
        // 1. The two-argument setval marks that value as used, so a highest value of 57 gives 58
        // next.
        store::exec(target, QStringLiteral("SELECT setval('stokhar_sira', GREATEST(1, (SELECT COALESCE(MAX(stokhar_no), 0) FROM siparis_satir),"
                                           " (SELECT COALESCE(MAX(stokhar_no), 0) FROM bakiye_hareket),"
                                           " (SELECT COALESCE(MAX(deger), 0) FROM sayac WHERE ad = 'stokhar')))"));
        // The stock rows queued themselves for the index as they came in.
        searchindex::indexQueued(target);
        t.commit();
        // Planner statistics are gathered after the commit, once the copied rows are visible. The
        // source's read snapshot is held until then.
        store::exec(target, QStringLiteral("ANALYZE"));
        store::exec(source, QStringLiteral("COMMIT"));
        source.close();
    }
    QSqlDatabase::removeDatabase(sourceName);
    return counts;
}

} // namespace server::admin
