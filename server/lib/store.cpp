// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/lib/store.h"

#include "server/lib/call.h"
#include "server/lib/orders.h"
#include "server/lib/salesrep.h"
#include "server/lib/stocksearch.h"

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
class GroupSync
{
public:
    quint64 written()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return ++m_written;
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
            const int rc = syncLog(lite);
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

void setSynchronous(QSqlDatabase db, const char *pragma)
{
    char *error = nullptr;
    if (sqlite3_exec(sqliteHandle(db), pragma, nullptr, nullptr, &error) != SQLITE_OK) {
        const QString reason = QString::fromUtf8(error ? error : "?");
        sqlite3_free(error);
        throw ServerError(QStringLiteral("Veritabanı hatası: %1").arg(reason), QStringLiteral("EDatabaseError"));
    }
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

namespace {

const char *const Schema[] = {
    "CREATE TABLE IF NOT EXISTS ayar (anahtar TEXT PRIMARY KEY, deger TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS dosya (ad TEXT PRIMARY KEY, veri %BLOB% NOT NULL)",
    "CREATE TABLE IF NOT EXISTS satici (saticino INTEGER PRIMARY KEY, adi TEXT NOT NULL, mail TEXT NOT NULL,"
    " telefon TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS musteri (carino INTEGER PRIMARY KEY, carikod TEXT NOT NULL, cariadi TEXT NOT NULL,"
    " musteritipi INTEGER NOT NULL, aktif INTEGER NOT NULL, saticino INTEGER NOT NULL,"
    " adres1 TEXT NOT NULL, adres2 TEXT NOT NULL, ilce TEXT NOT NULL, sehir TEXT NOT NULL, ulke TEXT NOT NULL,"
    " tel1 TEXT NOT NULL, tel2 TEXT NOT NULL, gsm TEXT NOT NULL, fax1 TEXT NOT NULL, fax2 TEXT NOT NULL,"
    " email TEXT NOT NULL, vergidairesi TEXT NOT NULL, vergino TEXT NOT NULL, yetkili TEXT NOT NULL,"
    " anagrup TEXT NOT NULL, altgrup TEXT NOT NULL, ozelkod TEXT NOT NULL,"
    " isk1 DOUBLE PRECISION NOT NULL, isk2 DOUBLE PRECISION NOT NULL, isk3 DOUBLE PRECISION NOT NULL,"
    " isk4 DOUBLE PRECISION NOT NULL, tlborc DOUBLE PRECISION NOT NULL, tlalacak DOUBLE PRECISION NOT NULL,"
    " siparis_red TEXT NOT NULL, vade INTEGER NOT NULL DEFAULT 30, ara TEXT NOT NULL DEFAULT '')",
    // saticino: the sales representative a user of a representative account
    // stands for; the accounts of that representative's portfolio are theirs.
    "CREATE TABLE IF NOT EXISTS kullanici (sirano %PK%, adi TEXT NOT NULL, sifre TEXT NOT NULL,"
    " mail TEXT NOT NULL, carino INTEGER NOT NULL, saticino INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE IF NOT EXISTS istasyon (bilgisayarid TEXT PRIMARY KEY, kullanici INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS stok (stokno INTEGER PRIMARY KEY, kod TEXT NOT NULL, kod_ara %KEY% NOT NULL,"
    " barkod TEXT NOT NULL, barkod_ara %KEY% NOT NULL, barkodno INTEGER NOT NULL,"
    " oem1 TEXT NOT NULL, oem2 TEXT NOT NULL, oem3 TEXT NOT NULL, oem4 TEXT NOT NULL, oemno TEXT NOT NULL,"
    " adi TEXT NOT NULL, digeradi TEXT NOT NULL, marka TEXT NOT NULL, model TEXT NOT NULL,"
    " finishkod TEXT NOT NULL, ureticikodu TEXT NOT NULL, anagrup TEXT NOT NULL, altgrup TEXT NOT NULL,"
    " ozelkod TEXT NOT NULL, pkod TEXT NOT NULL, dpkod TEXT NOT NULL, birim TEXT NOT NULL,"
    " kdv DOUBLE PRECISION NOT NULL, fiyat DOUBLE PRECISION NOT NULL, kampanyali INTEGER NOT NULL,"
    " kampfiyat DOUBLE PRECISION NOT NULL, durum INTEGER NOT NULL, kalan DOUBLE PRECISION NOT NULL,"
    " alinansiparis DOUBLE PRECISION NOT NULL, verilensiparis DOUBLE PRECISION NOT NULL,"
    " yeni INTEGER NOT NULL, resimvar INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS stok_kod ON stok (kod_ara)",
    "CREATE INDEX IF NOT EXISTS musteri_satici ON musteri (saticino)",
    // A representative's portfolio: the accounts the server assigns to each
    // sales representative (a customer may have more than one).
    "CREATE TABLE IF NOT EXISTS portfoy (saticino INTEGER NOT NULL, carino INTEGER NOT NULL,"
    " PRIMARY KEY (saticino, carino))",
    "CREATE TABLE IF NOT EXISTS stok_resim (stokno INTEGER PRIMARY KEY, resim %BLOB% NOT NULL)",
    "CREATE TABLE IF NOT EXISTS sepet (sirano %PK%, carino INTEGER NOT NULL, stokno INTEGER NOT NULL,"
    " miktar DOUBLE PRECISION NOT NULL, kdv DOUBLE PRECISION NOT NULL, birimfiyat DOUBLE PRECISION NOT NULL,"
    " ind1 DOUBLE PRECISION NOT NULL, ind2 DOUBLE PRECISION NOT NULL, ind3 DOUBLE PRECISION NOT NULL,"
    " ind4 DOUBLE PRECISION NOT NULL, k INTEGER NOT NULL, verenid INTEGER NOT NULL, sec INTEGER NOT NULL,"
    " tarih TEXT NOT NULL, fiyatveren INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX IF NOT EXISTS sepet_carino ON sepet (carino)",
    "CREATE TABLE IF NOT EXISTS teslim (id INTEGER PRIMARY KEY, adi TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS siparis (siparisno %PK%, carino INTEGER NOT NULL, tarih TEXT NOT NULL,"
    " teslimid INTEGER NOT NULL, kargoid INTEGER NOT NULL, kargoyeni INTEGER NOT NULL, aciklama TEXT NOT NULL,"
    " verenid INTEGER NOT NULL, durum TEXT NOT NULL, bizim_mesaj TEXT NOT NULL, satici_notu TEXT NOT NULL,"
    " toplam DOUBLE PRECISION NOT NULL, indirim DOUBLE PRECISION NOT NULL, vergi DOUBLE PRECISION NOT NULL,"
    " net DOUBLE PRECISION NOT NULL)",
    "CREATE INDEX IF NOT EXISTS siparis_carino ON siparis (carino)",
    // The representatives' status board counts a portfolio's orders by
    // status, and their reports take a date range.
    "CREATE INDEX IF NOT EXISTS siparis_durum ON siparis (carino, durum)",
    "CREATE INDEX IF NOT EXISTS siparis_tarih ON siparis (tarih)",
    "CREATE TABLE IF NOT EXISTS siparis_satir (idno %PK%, siparisno INTEGER NOT NULL, stokno INTEGER NOT NULL,"
    " miktar DOUBLE PRECISION NOT NULL, birimfiyat DOUBLE PRECISION NOT NULL,"
    " ind1 DOUBLE PRECISION NOT NULL, ind2 DOUBLE PRECISION NOT NULL, ind3 DOUBLE PRECISION NOT NULL,"
    " ind4 DOUBLE PRECISION NOT NULL, kdv DOUBLE PRECISION NOT NULL, k INTEGER NOT NULL,"
    " tutar DOUBLE PRECISION NOT NULL, indirimtutar DOUBLE PRECISION NOT NULL,"
    " netbirimfiyat DOUBLE PRECISION NOT NULL, vergitutari DOUBLE PRECISION NOT NULL,"
    " nettutar DOUBLE PRECISION NOT NULL, kalan DOUBLE PRECISION NOT NULL, durum INTEGER NOT NULL,"
    " teslimedilen DOUBLE PRECISION NOT NULL DEFAULT 0, ilkfiyat DOUBLE PRECISION NOT NULL DEFAULT 0,"
    " stokhar_no BIGINT NOT NULL DEFAULT 0, fiyatveren INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX IF NOT EXISTS siparis_satir_no ON siparis_satir (siparisno)",
    // Orders after sending: cargo kinds and carriers, the item index of the
    // order movements, each balance change with what it replaced, and the
    // counter the lines' movement numbers come from.
    "CREATE TABLE IF NOT EXISTS kargo_cinsi (id INTEGER PRIMARY KEY, adi TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS kargo_firma (id INTEGER PRIMARY KEY, adi TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS siparis_satir_stok ON siparis_satir (stokno)",
    "CREATE TABLE IF NOT EXISTS bakiye_hareket (sirano %PK%, stokhar_no BIGINT NOT NULL, idno BIGINT NOT NULL,"
    " islem TEXT NOT NULL, eski_kalan DOUBLE PRECISION NOT NULL, yeni_kalan DOUBLE PRECISION NOT NULL,"
    " eski_fiyat DOUBLE PRECISION NOT NULL, yeni_fiyat DOUBLE PRECISION NOT NULL,"
    " eski_ind DOUBLE PRECISION NOT NULL, yeni_ind DOUBLE PRECISION NOT NULL, kullanici INTEGER NOT NULL,"
    " zaman TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS sayac (ad TEXT PRIMARY KEY, deger BIGINT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS duyuru (sirano INTEGER PRIMARY KEY, baslik TEXT NOT NULL, arama TEXT NOT NULL,"
    " resim %BLOB% NOT NULL)",
    "CREATE TABLE IF NOT EXISTS giden_posta (id %PK%, idsi TEXT NOT NULL, baslik TEXT NOT NULL,"
    " konu TEXT NOT NULL, alanlar TEXT NOT NULL, zaman TEXT NOT NULL)",
    // Documents every dealer may download: the description the list shows, the
    // path it had on the distributor's side (its extension tells the kind),
    // the file name it is saved under, and its bytes.
    "CREATE TABLE IF NOT EXISTS belge (sirano INTEGER PRIMARY KEY, aciklama TEXT NOT NULL, dosyayol TEXT NOT NULL,"
    " adi TEXT NOT NULL, veri %BLOB% NOT NULL)",
    // The account's movements, in statement order by date and number; each
    // invoice, collection and card payment hangs off its movement's idno.
    "CREATE TABLE IF NOT EXISTS cari_hareket (idno %PK%, carino INTEGER NOT NULL, tarih TEXT NOT NULL,"
    " turadi TEXT NOT NULL, evrak TEXT NOT NULL, borc DOUBLE PRECISION NOT NULL,"
    " alacak DOUBLE PRECISION NOT NULL, kur TEXT NOT NULL, aciklama TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS cari_hareket_carino ON cari_hareket (carino, tarih, idno)",
    "CREATE TABLE IF NOT EXISTS fatura (idno INTEGER PRIMARY KEY, carino INTEGER NOT NULL, evrakno TEXT NOT NULL,"
    " tarih TEXT NOT NULL, tipi TEXT NOT NULL, vade INTEGER NOT NULL, saticiadi TEXT NOT NULL,"
    " siparisno INTEGER NOT NULL, siparistarihi TEXT NOT NULL, irsaliyeno TEXT NOT NULL,"
    " irsaliyetarihi TEXT NOT NULL, toplam DOUBLE PRECISION NOT NULL, indirim DOUBLE PRECISION NOT NULL,"
    " matrah DOUBLE PRECISION NOT NULL, kdvtutar DOUBLE PRECISION NOT NULL, kdvdahil DOUBLE PRECISION NOT NULL)",
    "CREATE TABLE IF NOT EXISTS fatura_satir (sirano %PK%, idno INTEGER NOT NULL, stokno INTEGER NOT NULL,"
    " miktar DOUBLE PRECISION NOT NULL, birimfiyat DOUBLE PRECISION NOT NULL, ind1 DOUBLE PRECISION NOT NULL,"
    " ind2 DOUBLE PRECISION NOT NULL, ind3 DOUBLE PRECISION NOT NULL, ind4 DOUBLE PRECISION NOT NULL,"
    " kdv DOUBLE PRECISION NOT NULL, tutar DOUBLE PRECISION NOT NULL, indirimtutar DOUBLE PRECISION NOT NULL,"
    " netbirimfiyat DOUBLE PRECISION NOT NULL, nettutar DOUBLE PRECISION NOT NULL,"
    " vergitutari DOUBLE PRECISION NOT NULL, aciklama TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS fatura_satir_idno ON fatura_satir (idno)",
    "CREATE TABLE IF NOT EXISTS tahsilat_kalem (sirano %PK%, idno INTEGER NOT NULL, tarih TEXT NOT NULL,"
    " turu TEXT NOT NULL, cins TEXT NOT NULL, evrakno TEXT NOT NULL, vade TEXT NOT NULL,"
    " tutar DOUBLE PRECISION NOT NULL, aciklama TEXT NOT NULL, ref TEXT NOT NULL, saat TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS tahsilat_kalem_idno ON tahsilat_kalem (idno)",
    // A card payment taken on the payment page; anahtar is the form's one-time
    // key, so a form sent twice finds the payment it already made.
    "CREATE TABLE IF NOT EXISTS sanalpos (sirano %PK%, idno INTEGER NOT NULL UNIQUE, carino INTEGER NOT NULL,"
    " tutar DOUBLE PRECISION NOT NULL, kart TEXT NOT NULL, sahibi TEXT NOT NULL, zaman TEXT NOT NULL,"
    " anahtar TEXT NOT NULL UNIQUE, pdf %BLOB% NOT NULL)",
};

// Columns that came after the first databases were made: added to an older
// database on start, then filled by the statement given (if any).
struct AddedColumn
{
    const char *table, *column, *definition, *fill;
};
const AddedColumn AddedColumns[] = {
    // A representative account's users stand for that account's representative.
    {"kullanici", "saticino", "INTEGER NOT NULL DEFAULT 0",
     "UPDATE kullanici SET saticino = (SELECT m.saticino FROM musteri m WHERE m.carino = kullanici.carino)"
     " WHERE carino IN (SELECT carino FROM musteri WHERE musteritipi IN (1, 2))"},
    // Who set a basket or order line's price when it is not the server's (0).
    {"sepet", "fiyatveren", "INTEGER NOT NULL DEFAULT 0", nullptr},
    {"siparis_satir", "fiyatveren", "INTEGER NOT NULL DEFAULT 0", nullptr},
    // A customer's payment term in days, and the folded text a
    // representative's customer search looks in (written by the server).
    {"musteri", "vade", "INTEGER NOT NULL DEFAULT 30", nullptr},
    {"musteri", "ara", "TEXT NOT NULL DEFAULT ''", nullptr},
};

bool hasTable(QSqlDatabase db, const QString &table)
{
    return g_config.isPostgres()
               ? store::scalar(db, QStringLiteral("SELECT 1 FROM information_schema.tables WHERE table_name = ?"), {table})
                     .isValid()
               : store::scalar(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), {table})
                     .isValid();
}

bool hasColumn(QSqlDatabase db, const QString &table, const QString &column)
{
    return g_config.isPostgres()
               ? store::scalar(db, QStringLiteral("SELECT 1 FROM information_schema.columns WHERE table_name = ? AND column_name = ?"),
                               {table, column})
                     .isValid()
               : store::scalar(db, QStringLiteral("SELECT 1 FROM pragma_table_info(?) WHERE name = ?"), {table, column}).isValid();
}

} // namespace

namespace store {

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
        if (db.isOpen())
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
        // Pages are read through one shared map rather than copied into each
        // connection's small cache: a large search touches thousands.
        exec(db, QStringLiteral("PRAGMA mmap_size=4294967296"));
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
    QSqlQuery q = exec(db, sql, binds);
    return q.next() ? q.value(0) : QVariant();
}

void createSchema(QSqlDatabase db)
{
    const bool hadPortfolio = hasTable(db, QStringLiteral("portfoy"));
    for (const char *statement : Schema)
        exec(db, dialect(QString::fromLatin1(statement)));
    // An older database's portfolios: each customer its own representative's.
    if (!hadPortfolio)
        exec(db, QStringLiteral("INSERT INTO portfoy (saticino, carino) SELECT saticino, carino FROM musteri"
                                " WHERE musteritipi NOT IN (1, 2) AND saticino > 0"));
    // A basket holds one line per item, which a unique index keeps true under
    // concurrent adds; lines that an older database holds twice are merged
    // into the first before the index is made.
    const bool hasLineIndex =
        scalar(db,
               g_config.isPostgres() ? QStringLiteral("SELECT 1 FROM pg_indexes WHERE indexname = ?")
                                     : QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"),
               {QStringLiteral("sepet_satir")})
            .isValid();
    if (!hasLineIndex) {
        Transaction t(db);
        exec(db, QStringLiteral("UPDATE sepet SET miktar = (SELECT SUM(d.miktar) FROM sepet d WHERE d.carino = sepet.carino"
                                " AND d.stokno = sepet.stokno) WHERE sirano IN (SELECT MIN(sirano) FROM sepet"
                                " GROUP BY carino, stokno HAVING COUNT(*) > 1)"));
        exec(db, QStringLiteral("DELETE FROM sepet WHERE sirano NOT IN (SELECT MIN(sirano) FROM sepet GROUP BY carino, stokno)"));
        exec(db, QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS sepet_satir ON sepet (carino, stokno)"));
        t.commit();
    }
    upgradeOrderTables(db);
    searchindex::create(db);
    for (const AddedColumn &c : AddedColumns) {
        const QString table = QLatin1StringView(c.table);
        if (hasColumn(db, table, QLatin1StringView(c.column)))
            continue;
        exec(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, QLatin1StringView(c.column), QLatin1StringView(c.definition)));
        if (c.fill)
            exec(db, QString::fromLatin1(c.fill));
    }
    writeCustomerSearchKeys(db);
}

bool isInitialised(QSqlDatabase db)
{
    return scalar(db, QStringLiteral("SELECT deger FROM ayar WHERE anahtar = ?"), {QStringLiteral("version")}).isValid();
}

bool isSeeded(QSqlDatabase db)
{
    return scalar(db, QStringLiteral("SELECT deger FROM ayar WHERE anahtar = ?"), {QStringLiteral("seed")}).isValid();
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
    m_writers->writer.lock();
    t_writing = m_writing = true;
    try {
        setSynchronous(m_db, "PRAGMA synchronous=NORMAL");
        exec(m_db, QStringLiteral("BEGIN IMMEDIATE"));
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
    QSqlQuery q(m_db);
    q.exec(QStringLiteral("ROLLBACK"));
    endWriting();
}

void Transaction::commit()
{
    if (g_config.isPostgres()) {
        if (!m_db.commit())
            throw ServerError(QStringLiteral("Veritabanı hatası: %1").arg(m_db.lastError().text()), QStringLiteral("EDatabaseError"));
        m_done = true;
        return;
    }
    exec(m_db, QStringLiteral("COMMIT"));
    m_done = true;
    const quint64 commit = m_writers->log.written();
    endWriting();
    m_writers->log.waitDurable(commit, sqliteHandle(m_db));
}

void Transaction::endWriting()
{
    if (!m_writing)
        return;
    t_writing = m_writing = false;
    // The connection's own statements outside a transaction sync as before.
    try {
        setSynchronous(m_db, "PRAGMA synchronous=FULL");
    } catch (const ServerError &) {
        // The next transaction sets it again; a failing connection is closed.
    }
    m_writers->writer.unlock();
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
