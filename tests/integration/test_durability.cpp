// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// What the server acknowledges stays: through a kill -9 in the middle of
// order sends, and through concurrent sends and basket changes of one
// account, made through one server or spread over two instances on one
// database (SQLite always; PostgreSQL in a scratch database of the cluster
// DALMIRO_TEST_PG names, tests/support/postgres.h).
#include "platform/dataset/dataset.h"
#include "platform/rpc/connection.h"
#include "platform/rpc/error.h"
#include "remote/proxim.h"
#include "server/store/error.h"
#include "server/store/store.h"
#include "support/postgres.h"
#include "support/serverfixture.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QTest>
#include <QTemporaryDir>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// The account's sign-in record, as the server gives it to the account's own
// (signed-in) connection.
TSonucBilgisi *signInOf(TServerMethods1Client &p, int carino)
{
    auto *b = new TSonucBilgisi;
    if (const TSonucBilgisi *found = p.BuyukGetir(ServerFixture::demoAccount(carino).ident))
        b->Kopyala(*found);
    return b;
}

void addToBasket(TServerMethods1Client &p, int carino, int stokno, double miktar)
{
    p.SepetEkle2(signInOf(p, carino), carino, stokno, QString(), QString(), miktar, 18.0, 1.0, 0.0, 5, 0, 0.0, 0.0, 0.0);
}

// Ticks every line of the basket; returns the basket's quantities by item.
QMap<int, double> tickAll(TServerMethods1Client &p, int carino)
{
    ds::DataSet basket;
    if (!basket.loadPacket(p.SepetVer2(carino)))
        throw rpc::Error(u"basket unreadable"_s);
    QMap<int, double> lines;
    for (int r = 0; r < basket.recordCount(); ++r) {
        p.SepetSecimGuncelle(basket.value(r, basket.fieldIndex(u"SIRANO"_s)).toInt(), 1);
        lines[basket.value(r, basket.fieldIndex(u"STOKNO"_s)).toInt()] = basket.value(r, basket.fieldIndex(u"MIKTAR"_s)).toDouble();
    }
    return lines;
}

// The server's database, opened the way the server opens it.
QSqlDatabase openStore(const QString &sqlitePath, const QString &pg)
{
    server::StoreConfig config;
    config.sqlitePath = sqlitePath;
    config.pgConnection = pg;
    server::store::closeThreadDatabase();
    server::store::configure(config);
    return server::store::database();
}

// The lines of the orders with this note: item → ordered quantity, and how
// many orders carry the note.
QMap<int, double> orderedWithNote(QSqlDatabase db, const QString &note, int *orders)
{
    *orders = server::store::scalar(db, u"SELECT COUNT(*) FROM siparis WHERE aciklama = ?"_s, {note}).toInt();
    QSqlQuery q = server::store::exec(db,
                                      u"SELECT l.stokno, l.miktar FROM siparis_satir l JOIN siparis s ON s.siparisno = l.siparisno"
                                      " WHERE s.aciklama = ?"_s,
                                      {note});
    QMap<int, double> lines;
    while (q.next())
        lines[q.value(0).toInt()] += q.value(1).toDouble();
    return lines;
}

} // namespace

class TestDurability : public QObject
{
    Q_OBJECT

    QString m_pgWhy;

private slots:
    void cleanup() { server::store::closeThreadDatabase(); }

    void commitsReachTheDiskBeforeTheyAreAcknowledged()
    {
        QTemporaryDir dir;
        QSqlDatabase db = openStore(dir.filePath(u"d.sqlite"_s), QString());
        // 2 = FULL: the write-ahead log is synced at every commit.
        QCOMPARE(server::store::scalar(db, u"PRAGMA synchronous"_s).toInt(), 2);
        QCOMPARE(server::store::scalar(db, u"PRAGMA journal_mode"_s).toString(), u"wal"_s);
    }

    // Group commit: each acknowledged commit had its log synced by a sync
    // that began after the commit was written (a sync already running when
    // it was written does not cover it); a failed sync acknowledges nothing.
    void groupCommitAcknowledgesOnlyAfterALaterSync()
    {
        QTemporaryDir dir;
        QSqlDatabase db = openStore(dir.filePath(u"g.sqlite"_s), QString());
        server::store::exec(db, u"CREATE TABLE t (n INTEGER)"_s);
        enum Kind { Written, SyncBegin, SyncEnd, SyncFailed, Acknowledged, Refused };
        struct Event
        {
            Kind kind;
            quint64 n;
        };
        std::mutex m;
        std::vector<Event> events;
        auto note = [&](Kind kind, quint64 n) {
            std::lock_guard<std::mutex> lock(m);
            events.push_back({kind, n});
        };
        static thread_local quint64 t_commit = 0;
        std::atomic<int> syncs{0};
        server::store::SyncObserver observer;
        observer.written = [&](quint64 c) {
            t_commit = c;
            note(Written, c);
        };
        observer.syncing = [&](quint64 upTo) {
            note(SyncBegin, upTo);
            // A slow disk: commits pile up while this sync runs. Every fifth
            // sync fails.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return ++syncs % 5 != 0;
        };
        observer.synced = [&](quint64 upTo, bool ok) { note(ok ? SyncEnd : SyncFailed, upTo); };
        server::store::setSyncObserver(observer);
        std::vector<std::thread> writers;
        for (int w = 0; w < 6; ++w) {
            writers.emplace_back([&, w] {
                for (int i = 0; i < 15; ++i) {
                    try {
                        QSqlDatabase own = server::store::database();
                        server::store::Transaction t(own);
                        server::store::exec(own, u"INSERT INTO t (n) VALUES (?)"_s, {w * 100 + i});
                        t.commit();
                        note(Acknowledged, t_commit);
                    } catch (const server::ServerError &) {
                        note(Refused, t_commit);
                    }
                }
                server::store::closeThreadDatabase();
            });
        }
        for (std::thread &w : writers)
            w.join();
        server::store::setSyncObserver({});

        // Syncs run one at a time: pair each begin with the end after it.
        int acknowledged = 0, refused = 0;
        for (size_t a = 0; a < events.size(); ++a) {
            if (events[a].kind != Acknowledged && events[a].kind != Refused)
                continue;
            const quint64 c = events[a].n;
            size_t written = 0;
            while (written < a && !(events[written].kind == Written && events[written].n == c))
                ++written;
            QVERIFY2(written < a, "commit acknowledged before it was written");
            if (events[a].kind == Refused) {
                ++refused;
                continue;
            }
            ++acknowledged;
            bool covered = false;
            for (size_t b = written + 1; b < a && !covered; ++b) {
                if (events[b].kind != SyncBegin || events[b].n < c)
                    continue;
                size_t e = b + 1;
                while (e < events.size() && events[e].kind != SyncEnd && events[e].kind != SyncFailed)
                    ++e;
                covered = e < a && events[e].kind == SyncEnd;
            }
            QVERIFY2(covered, qPrintable(u"commit %1 acknowledged without a sync begun after it"_s.arg(c)));
        }
        QVERIFY(refused > 0);
        QCOMPARE(acknowledged + refused, 6 * 15);
    }

    // A connection whose sync level could not be set back to FULL after a
    // transaction is not used again: the next use opens a fresh one.
    void aConnectionLeftWeakerIsReplaced()
    {
        QTemporaryDir dir;
        QSqlDatabase db = openStore(dir.filePath(u"w.sqlite"_s), QString());
        server::store::exec(db, u"CREATE TABLE t (n INTEGER)"_s);
        const QString first = db.connectionName();
        server::store::SyncObserver observer;
        observer.setSynchronous = [](QLatin1StringView pragma) { return !pragma.endsWith(QLatin1StringView("FULL")); };
        server::store::setSyncObserver(observer);
        {
            server::store::Transaction t(db);
            server::store::exec(db, u"INSERT INTO t (n) VALUES (1)"_s);
            t.commit();
        }
        server::store::setSyncObserver({});
        QCOMPARE(server::store::scalar(db, u"PRAGMA synchronous"_s).toInt(), 1); // left at NORMAL
        QSqlDatabase again = server::store::database();
        QVERIFY(again.connectionName() != first);
        QCOMPARE(server::store::scalar(again, u"PRAGMA synchronous"_s).toInt(), 2);
        QCOMPARE(server::store::scalar(again, u"SELECT COUNT(*) FROM t"_s).toInt(), 1);
    }

    void killedWhileOrdersAreSentKeepsEveryAcknowledgedOrder()
    {
        ServerFixture server;
        QVERIFY2(server.start(), qPrintable(server.log()));
        const int carino = 1003;
        struct Order
        {
            QString note;
            QMap<int, double> lines;
        };
        std::mutex lock;
        std::vector<Order> acknowledged;
        std::atomic<int> sent{0};
        auto sender = std::async(std::launch::async, [&] {
            auto c = server.connectionAs(ServerFixture::demoAccount(carino));
            try {
                c->open();
                TServerMethods1Client p(c.get());
                for (int i = 0;; ++i) {
                    for (int k = 0; k < 3; ++k)
                        addToBasket(p, carino, 100 + (3 * i + k) % 1800, k + 1);
                    Order order{u"kill-%1"_s.arg(i), tickAll(p, carino)};
                    if (p.SiparisKaydet(signInOf(p, carino), carino, 1, 3, order.note, 5, 3)) {
                        std::lock_guard<std::mutex> guard(lock);
                        acknowledged.push_back(order);
                    }
                    ++sent;
                }
            } catch (const rpc::Error &) {
                // The server is gone.
            }
        });
        // Kill it in the middle of the stream of sends, not between two.
        QTRY_VERIFY_WITH_TIMEOUT(sent >= 8, 20000);
        server.kill();
        sender.get();
        QVERIFY(acknowledged.size() >= 8);

        QVERIFY2(server.restart(), qPrintable(server.log()));
        server.stop();
        QSqlDatabase db = openStore(server.databasePath(), QString());
        QCOMPARE(server::store::scalar(db, u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
        for (const Order &order : acknowledged) {
            int orders = 0;
            QCOMPARE(orderedWithNote(db, order.note, &orders), order.lines);
            QCOMPARE(orders, 1);
        }
        // An order in flight at the kill is there whole or not at all.
        // (The demo history of the account has orders of its own.)
        const int all = server::store::scalar(db, u"SELECT COUNT(*) FROM siparis WHERE carino = ? AND aciklama LIKE 'kill-%'"_s,
                                              {carino})
                            .toInt();
        const int lines = server::store::scalar(db, u"SELECT COUNT(*) FROM siparis_satir l JOIN siparis s"
                                                    " ON s.siparisno = l.siparisno WHERE s.carino = ?"
                                                    " AND s.aciklama LIKE 'kill-%'"_s,
                                                {carino})
                              .toInt();
        QVERIFY(all == int(acknowledged.size()) || all == int(acknowledged.size()) + 1);
        QCOMPARE(lines, 3 * all);
    }

    void concurrentWritesOfOneAccount_data()
    {
        QTest::addColumn<QString>("pg");
        QTest::addColumn<int>("instances");
        const QString pg = scratchPostgres(u"durability"_s, &m_pgWhy);
        QTest::newRow("SQLite") << QString() << 1;
        QTest::newRow("SQLite, two instances") << QString() << 2;
        QTest::newRow("PostgreSQL") << pg << 1;
        QTest::newRow("PostgreSQL, two instances") << pg << 2;
    }

    void concurrentWritesOfOneAccount()
    {
        QFETCH(QString, pg);
        QFETCH(int, instances);
        if (QByteArray(QTest::currentDataTag()).startsWith("PostgreSQL") && pg.isEmpty())
            POSTGRES_UNAVAILABLE(m_pgWhy);
        // Instances beside the first serve its database: nothing but the
        // database is shared between them.
        std::vector<std::unique_ptr<ServerFixture>> servers;
        for (int i = 0; i < instances; ++i) {
            QStringList args = pg.isEmpty() ? QStringList() : QStringList{u"--pg"_s, pg, u"--demo"_s};
            if (i > 0 && pg.isEmpty())
                args << u"--database"_s << servers.front()->databasePath();
            servers.push_back(std::make_unique<ServerFixture>());
            QVERIFY2(servers.back()->start(args), qPrintable(servers.back()->log()));
        }
        const ServerFixture &server = *servers.front();
        const int carino = 1004;
        const QString run = QString::number(QDateTime::currentMSecsSinceEpoch());
        auto c = server.connectionAs(ServerFixture::demoAccount(carino));
        c->open();
        TServerMethods1Client p(c.get());
        p.SepetHepsiniSil(signInOf(p, carino));

        // Four sends of one ticked basket at once: one order, every line in it.
        for (int stokno : {31, 32, 33})
            addToBasket(p, carino, stokno, 2);
        const QMap<int, double> basket = tickAll(p, carino);
        const QString note = u"together-"_s + run;
        // Thread t calls through instance t modulo their number.
        const auto parallel = [&servers, carino](int threads, const std::function<int(TServerMethods1Client &)> &work) {
            std::vector<std::future<int>> results;
            for (int t = 0; t < threads; ++t) {
                const ServerFixture *through = servers[size_t(t) % servers.size()].get();
                results.push_back(std::async(std::launch::async, [through, &work, carino] {
                    auto own = through->connectionAs(ServerFixture::demoAccount(carino));
                    own->open();
                    TServerMethods1Client proxy(own.get());
                    return work(proxy);
                }));
            }
            int sum = 0;
            for (auto &r : results)
                sum += r.get();
            return sum;
        };
        const int accepted = parallel(4, [&](TServerMethods1Client &proxy) {
            try {
                return proxy.SiparisKaydet(signInOf(proxy, carino), carino, 1, 3, note, 5, 3) ? 1 : 0;
            } catch (const rpc::Error &) {
                return 0; // told the basket changed under it: not an order
            }
        });
        QCOMPARE(accepted, 1);
        // Whichever instance took it, every instance lists it.
        for (const auto &s : servers) {
            auto other = s->connectionAs(ServerFixture::demoAccount(carino));
            other->open();
            TServerMethods1Client q(other.get());
            ds::DataSet orders;
            orders.copyFrom(*q.OncekiSiparisler(carino));
            int withNote = 0;
            for (int r = 0; r < orders.recordCount(); ++r)
                withNote += orders.value(r, orders.fieldIndex(u"VERENINNOTU"_s)).toString() == note ? 1 : 0;
            QCOMPARE(withNote, 1);
        }

        // Adds of one item at once: one line with every quantity.
        parallel(4, [&](TServerMethods1Client &proxy) {
            for (int i = 0; i < 5; ++i)
                addToBasket(proxy, carino, 40, 1);
            return 0;
        });
        ds::DataSet lines;
        QVERIFY(lines.loadPacket(p.SepetVer2(carino)));
        QCOMPARE(lines.recordCount(), 1);
        QCOMPARE(lines.value(0, lines.fieldIndex(u"MIKTAR"_s)).toDouble(), 20.0);

        // Adding to a ticked line while it is being sent (through the other
        // instance when there are two): what was added is in the order or
        // still in the basket, never lost.
        tickAll(p, carino);
        const QString racing = u"racing-"_s + run;
        std::atomic<int> role{0};
        parallel(2, [&](TServerMethods1Client &proxy) {
            if (role++ == 0)
                return proxy.SiparisKaydet(signInOf(proxy, carino), carino, 1, 3, racing, 5, 3) ? 1 : 0;
            for (int i = 0; i < 10; ++i)
                addToBasket(proxy, carino, 40, 1);
            return 0;
        });
        QVERIFY(lines.loadPacket(p.SepetVer2(carino)));
        const double left = lines.recordCount() ? lines.value(0, lines.fieldIndex(u"MIKTAR"_s)).toDouble() : 0.0;

        QSqlDatabase db = openStore(server.databasePath(), pg);
        int orders = 0;
        QCOMPARE(orderedWithNote(db, note, &orders), basket);
        QCOMPARE(orders, 1);
        QCOMPARE(orderedWithNote(db, racing, &orders).value(40) + left, 30.0);
        QCOMPARE(orders, 1);
    }
};

QTEST_GUILESS_MAIN(TestDurability)
#include "test_durability.moc"
