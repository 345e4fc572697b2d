// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The distributor's operations on a live server's database, as
// dalmiro-admin does them: a backup taken while a dealer sends orders and
// restored into a new file holds every order acknowledged before it; a
// SQLite database moved into PostgreSQL answers a signed-in dealer exactly
// as it did, presents the same certificate, and takes new orders.
#include "platform/dataset/dataset.h"
#include "platform/rpc/connection.h"
#include "platform/rpc/error.h"
#include "remote/proxim.h"
#include "server/store/store.h"
#include "support/direct.h"
#include "support/postgres.h"
#include "support/serverfixture.h"

#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <future>
#include <mutex>

using testsupport::Direct;
using namespace Qt::StringLiterals;

namespace {

// The outcome of one child process: its exit code and everything it wrote to stdout and stderr.
struct Run
{
    // Stays -1 unless the process finished within the wait and exited normally, so a crash or a
    // hang never passes a check for 0, 1 or 3.
    int code = -1;
    QString out;
};

Run run(const QString &program, const QStringList &args)
{
    QProcess p;
    // Merged channels keep stdout and stderr in one stream, in the order written, so a failing
    // assertion can print all of it.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    Run r;
    // Waits up to 300000 ms (five minutes). After a timeout or an abnormal exit the output is
    // still read, so whatever was printed can be shown.
    if (p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit)
        r.code = p.exitCode();
    r.out = QString::fromUtf8(p.readAll());
    return r;
}

// The admin program comes from DALMIRO_ADMIN_BIN. If that variable is unset the program name is
// empty, the process cannot start, and the code stays -1.
Run admin(const QStringList &args)
{
    return run(qEnvironmentVariable("DALMIRO_ADMIN_BIN"), args);
}

// Closes this thread's store connection, configures the store for the given SQLite path or
// PostgreSQL connection, and returns the database handle.
QSqlDatabase openStore(const QString &sqlitePath, const QString &pg = {})
{
    server::StoreConfig config;
    config.sqlitePath = sqlitePath;
    config.pgConnection = pg;
    server::store::closeThreadDatabase();
    server::store::configure(config);
    return server::store::database();
}

// Each call allocates a fresh object and fills it from what BuyukGetir returns for the demo
// account's ident. When that returns null, the object is left default-constructed.
TSonucBilgisi *signInOf(TServerMethods1Client &p, int carino)
{
    auto *b = new TSonucBilgisi;
    if (const TSonucBilgisi *found = p.BuyukGetir(ServerFixture::demoAccount(carino).ident))
        b->Kopyala(*found);
    return b;
}

// Three items into the basket, every line ticked; the quantities by item.
QMap<int, double> fillBasket(TServerMethods1Client &p, int carino, int seed)
{
    // Item numbers are 100 + (3 * seed + k) % 1800, which stays within 100..1899. Seed 2 gives
    // items 106, 107 and 108 with quantities 1, 2 and 3, and neighbouring seeds give different
    // items.
    for (int k = 0; k < 3; ++k)
        p.SepetEkle2(signInOf(p, carino), carino, 100 + (3 * seed + k) % 1800, QString(), QString(), k + 1, 18.0, 1.0, 0.0, 5, 0,
                     0.0, 0.0, 0.0);
    ds::DataSet basket;
    // A packet that cannot be loaded throws rpc::Error; the backup test's sender counts it as a
    // failure instead of ending its loop.
    if (!basket.loadPacket(p.SepetVer2(carino)))
        throw rpc::Error(u"basket unreadable"_s);
    QMap<int, double> lines;
    for (int r = 0; r < basket.recordCount(); ++r) {
        p.SepetSecimGuncelle(basket.value(r, basket.fieldIndex(u"SIRANO"_s)).toInt(), 1);
        // The map is keyed by STOKNO. If the basket held one item on two lines, only the last
        // line's quantity would be kept.
        lines[basket.value(r, basket.fieldIndex(u"STOKNO"_s)).toInt()] = basket.value(r, basket.fieldIndex(u"MIKTAR"_s)).toDouble();
    }
    return lines;
}

// Stores the number of orders with this note in *orders. Their lines are summed by item, so
// callers also check that the count is 1.
QMap<int, double> orderedWithNote(QSqlDatabase db, const QString &note, int *orders)
{
    *orders = server::store::scalar(db, u"SELECT COUNT(*) FROM siparis WHERE aciklama = ?"_s, {note}).toInt();
    QSqlQuery q = server::store::exec(
        db, u"SELECT l.stokno, l.miktar FROM siparis_satir l JOIN siparis s ON s.siparisno = l.siparisno WHERE s.aciklama = ?"_s,
        {note});
    QMap<int, double> lines;
    while (q.next())
        lines[q.value(0).toInt()] += q.value(1).toDouble();
    return lines;
}

// Every row and column of a result set, as text to compare.
QString dump(const ds::DataSet &set)
{
    // Output is a header line of field names, then one line per record, with cells joined by '|'.
    QStringList rows;
    QStringList names;
    for (int f = 0; f < set.fieldCount(); ++f)
        names << set.field(f)->name();
    rows << names.join(u'|');
    for (int r = 0; r < set.recordCount(); ++r) {
        QStringList cells;
        for (int f = 0; f < set.fieldCount(); ++f)
            cells << set.value(r, f).toString();
        rows << cells.join(u'|');
    }
    return rows.join(u'\n');
}

QString dumpPacket(const QByteArray &packet)
{
    ds::DataSet set;
    // A packet that cannot be loaded still yields text, so the comparison of views shows the
    // difference instead of stopping.
    return set.loadPacket(packet) ? dump(set) : u"(unreadable)"_s;
}

// What the demo dealer sees of its account: orders with one's lines, basket,
// open balances, statement, a search, documents.
QStringList whatTheDealerSees(const ServerFixture &server)
{
    const int carino = ServerFixture::DealerAccount;
    Direct dealer(server, ServerFixture::demoAccount(carino));
    auto p = dealer.proxy();
    QStringList seen;
    seen << dump(*p->OncekiSiparisler(carino));
    ds::DataSet orders;
    // The order list is fetched a second time and copied into a dataset, so that the IDNO in row 0
    // can be read for the detail call below.
    orders.copyFrom(*p->OncekiSiparisler(carino));
    const int newest = orders.value(0, orders.fieldIndex(u"IDNO"_s)).toInt();
    seen << dump(*p->SiparisAyrintisi2(carino, newest));
    seen << dumpPacket(p->SepetVer2(carino));
    seen << dump(*p->BakiyelerVer2(carino));
    seen << dump(*p->CariEkstreVer(carino));
    seen << dumpPacket(p->StokAraGetir(u"FREN"_s, dealer.copy().release()));
    seen << dump(*p->DosyaListesi2());
    // Each view has a fixed position: 0 is the orders and 5 is the search.
    // sqliteMovedToPostgresAnswersTheSame checks both by index.
    return seen;
}

} // namespace

class TestOperations : public QObject
{
    Q_OBJECT

    QString m_pgWhy;

private slots:
    // Runs after each test function, so a store handle opened by openStore does not carry over
    // into the next test.
    void cleanup() { server::store::closeThreadDatabase(); }

    // Same test twice: once as a plain backup, once with --sikistir.
    void backupDuringOrdersRestoresThem_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::newRow("online backup") << false;
        QTest::newRow("VACUUM INTO") << true;
    }

    void backupDuringOrdersRestoresThem()
    {
        QFETCH(bool, compact);
        ServerFixture server;
        QVERIFY2(server.start(), qPrintable(server.log()));
        const int carino = 1003;
        struct Order
        {
            QString note;
            QMap<int, double> lines;
        };
        // Guards `acknowledged`, which the sender thread appends to while the test thread reads
        // it.
        std::mutex lock;
        std::vector<Order> acknowledged;
        std::atomic<bool> stop{false};
        std::atomic<int> failures{0};
        // The sender uses its own connection and keeps placing orders until `stop` is set. Notes
        // run yedek-0, yedek-1 and so on, with a seed equal to the loop index.
        auto sender = std::async(std::launch::async, [&] {
            auto c = server.connectionAs(ServerFixture::demoAccount(carino));
            c->open();
            TServerMethods1Client p(c.get());
            for (int i = 0; !stop; ++i) {
                try {
                    Order order{u"yedek-%1"_s.arg(i), fillBasket(p, carino, i)};
                    // An order is recorded only after SiparisKaydet reports success, so every
                    // recorded order was acknowledged by the server.
                    if (p.SiparisKaydet(signInOf(p, carino), carino, 1, 3, order.note, 5, 3)) {
                        std::lock_guard<std::mutex> guard(lock);
                        acknowledged.push_back(order);
                    }
                } catch (const rpc::Error &) {
                    // rpc::Error from the server or from fillBasket is counted, not rethrown, so
                    // the thread survives; the test later requires the count to be 0.
                    ++failures;
                }
            }
        });
        const auto count = [&] {
            std::lock_guard<std::mutex> guard(lock);
            return acknowledged.size();
        };
        QTRY_VERIFY_WITH_TIMEOUT(count() >= 5, 30000);
        std::vector<Order> before;
        {
            std::lock_guard<std::mutex> guard(lock);
            // Snapshot taken under the lock before the backup starts. Orders acknowledged later
            // may or may not be in the backup, so only these are checked.
            before = acknowledged;
        }
        QTemporaryDir dir;
        const QString backup = dir.filePath(u"yedek.sqlite"_s);
        QStringList args{u"--database"_s, server.databasePath(), u"yedek"_s, backup};
        if (compact)
            args << u"--sikistir"_s;
        // The backup runs against the live file while the server is up and the sender is still
        // placing orders.
        const Run made = admin(args);
        QVERIFY2(made.code == 0, qPrintable(made.out));
        // The dealer went on ordering through the backup.
        const size_t atBackup = count();
        // Three further acknowledgements after the backup returned show that ordering carried on.
        QTRY_VERIFY_WITH_TIMEOUT(count() >= atBackup + 3, 30000);
        stop = true;
        // get() waits for the thread and rethrows any exception other than rpc::Error.
        sender.get();
        QCOMPARE(failures.load(), 0);
        // The backup file must be readable by neither group nor others.
        QCOMPARE(QFileInfo(backup).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

        // A backup is never written over, and a restore needs a new file.
        QCOMPARE(admin(args).code, 1);
        // Restoring onto the path of the live database is refused with code 1.
        const Run intoLive = admin({u"--database"_s, server.databasePath(), u"geriyukle"_s, backup});
        QVERIFY2(intoLive.code == 1 && intoLive.out.contains(u"zaten var"_s), qPrintable(intoLive.out));
        const QString restored = dir.filePath(u"geri.sqlite"_s);
        const Run back = admin({u"--database"_s, restored, u"geriyukle"_s, backup});
        QVERIFY2(back.code == 0, qPrintable(back.out));

        QSqlDatabase db = openStore(restored);
        // integrity_check returns the single row "ok" only for an undamaged file.
        QCOMPARE(server::store::scalar(db, u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
        // Each order from the snapshot appears exactly once, with the same quantities per item.
        for (const Order &order : before) {
            int orders = 0;
            QCOMPARE(orderedWithNote(db, order.note, &orders), order.lines);
            QCOMPARE(orders, 1);
        }
        // Whatever else it holds is whole: every order it has has its lines.
        QCOMPARE(server::store::scalar(db, u"SELECT COUNT(*) FROM siparis s WHERE s.aciklama LIKE 'yedek-%' AND"
                                           " (SELECT COUNT(*) FROM siparis_satir l WHERE l.siparisno = s.siparisno) <> 3"_s)
                     .toInt(),
                 0);
        // The test's own handles on the restored file are dropped before a server is started on
        // it.
        db = QSqlDatabase();
        server::store::closeThreadDatabase();
        // A server on the restored file shows the dealer the orders.
        server.stop();
        ServerFixture again;
        QVERIFY2(again.start({u"--database"_s, restored}), qPrintable(again.log()));
        Direct dealer(again, ServerFixture::demoAccount(carino));
        ds::DataSet list;
        list.copyFrom(*dealer.proxy()->OncekiSiparisler(carino));
        // The last snapshot order is found by its note in what the dealer sees.
        QVERIFY(list.locate(u"VERENINNOTU"_s, before.back().note));
    }

    void restoreRefusesWhatIsNoDatabase()
    {
        QTemporaryDir dir;
        const QString junk = dir.filePath(u"bozuk.sqlite"_s);
        {
            QFile f(junk);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 8192 bytes of 'x' form no SQLite database, so the restore must fail.
            f.write(QByteArray(8192, 'x'));
        }
        const Run r = admin({u"--database"_s, dir.filePath(u"yeni.sqlite"_s), u"geriyukle"_s, junk});
        QCOMPARE(r.code, 1);
        QVERIFY(!QFileInfo::exists(dir.filePath(u"yeni.sqlite"_s)));
        // The directory still holds only the junk file: the restore left no target and no partial
        // file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"bozuk.sqlite"_s});
    }

    void sqliteMovedToPostgresAnswersTheSame()
    {
        // An empty result means PostgreSQL is unavailable; m_pgWhy holds the reason, which is
        // reported as the skip.
        const QString pg = scratchPostgres(u"tasi"_s, &m_pgWhy);
        if (pg.isEmpty())
            POSTGRES_UNAVAILABLE(m_pgWhy);
        ServerFixture lite;
        QVERIFY2(lite.start(), qPrintable(lite.log()));
        // Beyond the demo data: an order of today and a basket left open.
        {
            const int carino = ServerFixture::DealerAccount;
            auto c = lite.connectionAs(ServerFixture::demoAccount(carino));
            c->open();
            TServerMethods1Client p(c.get());
            // The seed 7 basket is ordered. The seed 9 basket is left open, so the basket view has
            // lines to compare.
            fillBasket(p, carino, 7);
            QVERIFY(p.SiparisKaydet(signInOf(p, carino), carino, 1, 3, u"taşınacak"_s, 5, 3));
            fillBasket(p, carino, 9);
        }
        const QStringList before = whatTheDealerSees(lite);
        lite.stop();
        // (Something to compare: the orders, the search's items.)
        QVERIFY(before[0].count(u'\n') >= 10);
        // Index 5 is the search for "FREN". Ten or more lines make the comparison meaningful.
        QVERIFY(before[5].count(u'\n') >= 10);

        const Run moved = admin({u"--database"_s, lite.databasePath(), u"tasi"_s, u"--hedef"_s, pg});
        QVERIFY2(moved.code == 0, qPrintable(moved.out));
        // The move's output lists siparis_satir, so the order lines were moved.
        QVERIFY2(moved.out.contains(u"siparis_satir: "_s), qPrintable(moved.out));
        // Only into an empty database: a second run changes nothing.
        const Run again = admin({u"--database"_s, lite.databasePath(), u"tasi"_s, u"--hedef"_s, pg});
        // The second run exits with 3 because the target is no longer empty.
        QVERIFY2(again.code == 3 && again.out.contains(u"boş değil"_s), qPrintable(again.out));

        // The same certificate: the clients' pin holds.
        const QString server = qEnvironmentVariable("DALMIRO_SERVER_BIN");
        const Run liteCert = run(server, {u"--database"_s, lite.databasePath(), u"--print-certificate"_s});
        const Run pgCert = run(server, {u"--pg"_s, pg, u"--print-certificate"_s});
        QVERIFY2(liteCert.code == 0 && liteCert.out.contains(u"SHA-256"_s), qPrintable(liteCert.out));
        // section(..., 1) keeps everything after the first "# SHA-256", so only the fingerprint
        // part is compared; differing lines before it are ignored.
        QCOMPARE(pgCert.out.section(u"# SHA-256"_s, 1), liteCert.out.section(u"# SHA-256"_s, 1));

        ServerFixture onPg;
        QVERIFY2(onPg.start({u"--pg"_s, pg}), qPrintable(onPg.log()));
        const QStringList after = whatTheDealerSees(onPg);
        // All seven views must match those taken on SQLite, one by one and in order.
        QCOMPARE(after.size(), before.size());
        for (int i = 0; i < before.size(); ++i)
            QCOMPARE(after[i], before[i]);

        // New orders take numbers after the moved ones.
        {
            const int carino = ServerFixture::DealerAccount;
            auto c = onPg.connectionAs(ServerFixture::demoAccount(carino));
            c->open();
            TServerMethods1Client p(c.get());
            // The first order takes the seed 9 basket left open before the move. The second takes
            // a new seed 11 basket.
            QVERIFY(p.SiparisKaydet(signInOf(p, carino), carino, 1, 3, u"PostgreSQL'de ilk"_s, 5, 3));
            fillBasket(p, carino, 11);
            QVERIFY(p.SiparisKaydet(signInOf(p, carino), carino, 1, 3, u"PostgreSQL'de ikinci"_s, 5, 3));
        }
        QSqlDatabase db = openStore(QString(), pg);
        // COUNT(*) counts null values but COUNT(DISTINCT ...) does not, so the difference is 0
        // only if every stokhar_no is present and none repeats.
        QCOMPARE(server::store::scalar(db, u"SELECT COUNT(*) - COUNT(DISTINCT stokhar_no) FROM siparis_satir"_s).toInt(), 0);
        // Both new orders must be numbered above the moved order "taşınacak".
        QVERIFY(server::store::scalar(db, u"SELECT MIN(siparisno) FROM siparis WHERE aciklama LIKE 'PostgreSQL%'"_s).toInt()
                > server::store::scalar(db, u"SELECT siparisno FROM siparis WHERE aciklama = 'taşınacak'"_s).toInt());
        // The search index was made there: a code finds its item.
        QVERIFY(server::store::scalar(db, u"SELECT COUNT(*) FROM stok_ara"_s).toInt()
                == server::store::scalar(db, u"SELECT COUNT(*) FROM stok WHERE aktif = 1"_s).toInt());
    }
};

QTEST_GUILESS_MAIN(TestOperations)
#include "test_operations.moc"
