// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// bench_import: dalmiro-admin's imports as a distributor runs them, timed
// from outside (the process, start to exit): a full catalogue into an empty
// database with its search index, the same catalogue again (the nightly run
// that changes nothing), 1,000-row price-and-stock updates; then a dealer's
// searches against a running server, first alone, then while updates run
// back to back (p50/p95/p99). SQLite by default, PostgreSQL with --pg.
//
//   bench_import [--items 100000] [--runs 3] [--pg "CONNECTION"] [--work DIR]
//                [--clients 4] [--seconds 15]
//
// bench/import.sh makes a private PostgreSQL cluster for --pg and runs both.
#include "platform/dataset/dataset.h"
#include "platform/rpc/connection.h"
#include "platform/rpc/error.h"
#include "remote/proxim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>
#include <thread>

namespace {

// Returns the first three fields of /proc/loadavg (the 1, 5 and 15 minute averages), or "?" when
// that file cannot be opened; it is printed around each phase to show how busy the machine was.
QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(u' ', 0, 2) : QStringLiteral("?");
}

// Flushes after each line so that progress appears at once even when stdout goes to a pipe or a
// file, where it is otherwise block-buffered.
void say(const QString &text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

const char *const Parts[] = {"FREN BALATASI ÖN", "FREN BALATASI ARKA", "FREN DİSKİ ÖN", "YAĞ FİLTRESİ", "HAVA FİLTRESİ",
                             "POLEN FİLTRESİ", "YAKIT FİLTRESİ", "DEBRİYAJ SETİ", "AMORTİSÖR ÖN SAĞ", "AMORTİSÖR ARKA",
                             "TRİGER SETİ", "SU POMPASI", "BUJİ TAKIMI", "ROTİL SOL", "ROT BAŞI SAĞ", "SALINCAK ALT SOL",
                             "RADYATÖR", "TERMOSTAT", "SİLECEK SÜPÜRGESİ 600MM", "ŞARJ DİNAMOSU", "MARŞ MOTORU",
                             "V KAYIŞI", "EGZOZ SUSTURUCU ARKA", "STOP LAMBASI SAĞ"};
const char *const Brands[] = {"DALMERA", "KORVEX", "FRENTAS", "NORSIL", "TEKPAR", "VORTAN", "EZMIRA", "BALKORA"};
const char *const Models[] = {"TALVI 1.4", "NORRA 1.6 D", "KESTRE 2.0", "AMVEL 1.2", "RUZEN 1.5", "ORVIA 1.3"};

// A catalogue as an ERP writes it: ";" and decimal commas, UTF-8.
void writeCatalogue(const QString &path, int items)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    // The seed is fixed, so the same item count gives the same file every time; this is why main
    // reuses an existing katalog-N.csv.
    std::mt19937 rng(20261213);
    f.write("KOD;BARKOD;OEM1;OEM2;ADI;DIGERADI;MARKA;MODEL;ANAGRUP;BIRIM;KDV;FIYAT;KAMPANYALI;KAMPFIYAT;YENI;DURUM;KALAN\n");
    for (int i = 1; i <= items; ++i) {
        const char *part = Parts[rng() % std::size(Parts)];
        const char *brand = Brands[rng() % std::size(Brands)];
        const char *model = Models[rng() % std::size(Models)];
        const int price = 1000 + int(rng() % 250000);
        // The fields follow the header; take i=42. KOD is ZB-0000042 and BARKOD is 8697000000042.
        // The four-argument arg fills %7 to %10 with part, model, brand and the part's first word,
        // giving ADI, DIGERADI (part plus model), MARKA, MODEL and ANAGRUP. OEM2 is UK-42 only for
        // multiples of 3. A price of 123456 is written 1234,56. Every 11th item is on campaign at
        // price/120 with ,50 appended, every 17th is new, and DURUM is i mod 6.
        const QString line = QStringLiteral("ZB-%1;869%2;%3 %4 %5;%6;%7;%7 %8;%9;%8;%10;ADET;20;%11,%12;%13;%14;%15;%16;%17\n")
                                 .arg(i, 7, 10, QChar(u'0'))
                                 .arg(qint64(7000000000LL + i), 10, 10, QChar(u'0'))
                                 .arg(100 + rng() % 900)
                                 .arg(100 + rng() % 900)
                                 .arg(10 + rng() % 90)
                                 .arg(i % 3 ? QString() : QStringLiteral("UK-%1").arg(i))
                                 .arg(QString::fromUtf8(part), QLatin1StringView(model), QLatin1StringView(brand),
                                      QString::fromUtf8(part).section(u' ', 0, 0))
                                 .arg(price / 100)
                                 .arg(price % 100, 2, 10, QChar(u'0'))
                                 .arg(i % 11 == 0 ? 1 : 0)
                                 .arg(i % 11 == 0 ? QStringLiteral("%1,50").arg(price / 120) : QStringLiteral("0"))
                                 .arg(i % 17 == 0 ? 1 : 0)
                                 .arg(i % 6)
                                 .arg(rng() % 250);
        f.write(line.toUtf8());
    }
}

// 1,000 items of the catalogue with new prices and quantities (variant n).
void writeUpdate(const QString &path, int items, int n)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    f.write("KOD;FIYAT;DURUM;KALAN\n");
    // Both the seed and the starting offset depend on n, so each of the six variants touches other
    // items with other values.
    std::mt19937 rng(unsigned(n) * 7919u);
    for (int k = 0; k < 1000; ++k) {
        // Distinct items (the stride is prime), spread over the catalogue.
        const int i = 1 + int((qint64(n) * 104729 + qint64(k) * 7919) % items);
        // The price runs from 10 to 2009 with n mod 100 as its cents, so variant 0 writes ,00; the
        // quantity is rng mod 250 plus n.
        f.write(QStringLiteral("ZB-%1;%2,%3;%4;%5\n")
                    .arg(i, 7, 10, QChar(u'0'))
                    .arg(10 + rng() % 2000)
                    .arg(n % 100, 2, 10, QChar(u'0'))
                    .arg(rng() % 6)
                    .arg(rng() % 250 + n)
                    .toUtf8());
    }
}

// Holds the paths to both programs and the store arguments (--database FILE or --pg CONNECTION),
// which go in front of every command so that each call reaches the same database.
struct Tool
{
    QString admin, server;
    QStringList store;
};

// Runs a program to its end; seconds of wall clock, negative on failure.
double timed(const QString &program, const QStringList &args, QString *output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    // A run counts as failed when it does not end within an hour, crashes, or exits non-zero;
    // merged channels put its error output into the report, and the caller gets -1 and stops.
    if (!p.waitForFinished(3600 * 1000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        say(QStringLiteral("FAILED: %1 %2\n%3").arg(program, args.join(u' '), QString::fromUtf8(p.readAll())));
        return -1;
    }
    if (output)
        *output = QString::fromUtf8(p.readAll());
    return double(t.nsecsElapsed()) / 1e9;
}

bool freshDatabase(const Tool &tool, const QString &pg, const QString &sqlite)
{
    if (pg.isEmpty()) {
        // For SQLite, the database file and its -wal and -shm companions are deleted, so nothing
        // of the previous run remains.
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(sqlite + suffix);
    } else {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("reset"));
        // The connection string is split on spaces into key=value pairs; only host, dbname, user,
        // port and password are used, and other keys are ignored.
        for (const QString &part : pg.split(u' ', Qt::SkipEmptyParts)) {
            const QString k = part.section(u'=', 0, 0), v = part.section(u'=', 1);
            if (k == u"host")
                db.setHostName(v);
            else if (k == u"dbname")
                db.setDatabaseName(v);
            else if (k == u"user")
                db.setUserName(v);
            else if (k == u"port")
                db.setPort(v.toInt());
            else if (k == u"password")
                db.setPassword(v);
        }
        if (!db.open()) {
            say(QStringLiteral("PostgreSQL: %1").arg(db.lastError().text()));
            return false;
        }
        QSqlQuery q(db);
        q.exec(QStringLiteral("SET client_min_messages TO WARNING"));
        // CASCADE drops every table, index and sequence in public, and the schema is then
        // recreated empty for the server's --init; lowering client_min_messages hides the notices
        // the drop prints.
        if (!q.exec(QStringLiteral("DROP SCHEMA public CASCADE")) || !q.exec(QStringLiteral("CREATE SCHEMA public"))) {
            say(QStringLiteral("PostgreSQL: %1").arg(q.lastError().text()));
            return false;
        }
        // The query and the handle are released before removeDatabase, because Qt warns while any
        // QSqlDatabase copy still refers to the connection.
        q = QSqlQuery();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("reset"));
    }
    // Both stores end the same way: the server's --init builds the schema, and a failure there
    // fails the whole preparation.
    return timed(tool.server, tool.store + QStringList{QStringLiteral("--init")}) >= 0;
}

QString spread(std::vector<double> v, const char *unit, double scale)
{
    if (v.empty())
        return QStringLiteral("-");
    // Sorts its own copy. The median is v[size/2], the middle of an odd count and the upper middle
    // of an even one; for example, runs of 4.1, 5.0 and 4.3 s give 4.3. Every value is multiplied
    // by scale before it is printed.
    std::sort(v.begin(), v.end());
    return QStringLiteral("min %1 / median %2 / max %3 %4")
        .arg(v.front() * scale, 0, 'f', 2)
        .arg(v[v.size() / 2] * scale, 0, 'f', 2)
        .arg(v.back() * scale, 0, 'f', 2)
        .arg(QLatin1StringView(unit));
}

QString percentiles(std::vector<double> ms)
{
    if (ms.empty())
        return QStringLiteral("no searches");
    std::sort(ms.begin(), ms.end());
    // Uses the nearest-rank index floor(p·n), clamped to the last element: with 200 searches p95
    // is element 190 and p99 is element 198; with 10 searches p99 is element 9, the maximum.
    auto at = [&](double p) { return ms[std::min(ms.size() - 1, size_t(p * double(ms.size())))]; };
    return QStringLiteral("%1 searches, p50 %2 ms, p95 %3 ms, p99 %4 ms, max %5 ms")
        .arg(ms.size())
        .arg(at(0.50), 0, 'f', 1)
        .arg(at(0.95), 0, 'f', 1)
        .arg(at(0.99), 0, 'f', 1)
        .arg(ms.back(), 0, 'f', 1);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.addHelpOption();
    const QCommandLineOption itemsOpt(QStringLiteral("items"), QStringLiteral("catalogue size"), QStringLiteral("N"), QStringLiteral("100000"));
    const QCommandLineOption runsOpt(QStringLiteral("runs"), QStringLiteral("runs"), QStringLiteral("N"), QStringLiteral("3"));
    const QCommandLineOption pgOpt(QStringLiteral("pg"), QStringLiteral("PostgreSQL connection"), QStringLiteral("CONNECTION"));
    const QCommandLineOption workOpt(QStringLiteral("work"), QStringLiteral("work folder"), QStringLiteral("DIR"));
    const QCommandLineOption clientsOpt(QStringLiteral("clients"), QStringLiteral("searching dealers"), QStringLiteral("N"), QStringLiteral("4"));
    const QCommandLineOption secondsOpt(QStringLiteral("seconds"), QStringLiteral("seconds per search phase"), QStringLiteral("S"), QStringLiteral("15"));
    p.addOptions({itemsOpt, runsOpt, pgOpt, workOpt, clientsOpt, secondsOpt});
    p.process(app);
    const int items = p.value(itemsOpt).toInt();
    const int runs = p.value(runsOpt).toInt();
    const QString pg = p.value(pgOpt);
    QTemporaryDir temp;
    // Without --work the files go to a temporary folder that is removed at exit; with it they
    // stay, so a large catalogue is written once and reused.
    const QString work = p.isSet(workOpt) ? p.value(workOpt) : temp.path();
    QDir().mkpath(work);
    const QString bin = QCoreApplication::applicationDirPath() + QStringLiteral("/../server/");
    Tool tool{bin + QStringLiteral("dalmiro-admin"), bin + QStringLiteral("dalmiro-server"), {}};
    const QString sqlite = work + QStringLiteral("/import.sqlite");
    tool.store = pg.isEmpty() ? QStringList{QStringLiteral("--database"), sqlite} : QStringList{QStringLiteral("--pg"), pg};

    const QString catalogue = work + QStringLiteral("/katalog-%1.csv").arg(items);
    if (!QFile::exists(catalogue))
        writeCatalogue(catalogue, items);
    // The update files are rewritten on every start; variants 0 to 2 run in the timed runs, and 3
    // to 5 run during the busy search phase.
    for (int n = 0; n < 6; ++n)
        writeUpdate(work + QStringLiteral("/fiyat-%1.csv").arg(n), items, n);
    say(QStringLiteral("bench_import: %1 items, %2, %3 runs; catalogue %4 MB; load average %5")
            .arg(items)
            .arg(pg.isEmpty() ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL"))
            .arg(runs)
            .arg(QFileInfo(catalogue).size() / 1e6, 0, 'f', 1)
            .arg(loadAverage()));

    std::vector<double> first, again, update;
    // Each run starts from an empty store and then times a first load, the same file loaded again,
    // and three updates, each as a whole process.
    for (int run = 0; run < runs; ++run) {
        if (!freshDatabase(tool, pg, sqlite))
            return 1;
        const QString before = loadAverage();
        QString out;
        const double a = timed(tool.admin, tool.store + QStringList{QStringLiteral("yukle"), QStringLiteral("stok"), catalogue}, &out);
        const double b = timed(tool.admin, tool.store + QStringList{QStringLiteral("yukle"), QStringLiteral("stok"), catalogue});
        if (a < 0 || b < 0)
            return 1;
        first.push_back(a);
        again.push_back(b);
        QString times;
        for (int n = 0; n < 3; ++n) {
            const double u = timed(tool.admin, tool.store + QStringList{QStringLiteral("yukle"), QStringLiteral("fiyat"),
                                                                        work + QStringLiteral("/fiyat-%1.csv").arg(n)});
            if (u < 0)
                return 1;
            update.push_back(u);
            times += QStringLiteral(" %1").arg(u, 0, 'f', 2);
        }
        say(QStringLiteral("run %1: catalogue %2 s, again %3 s, updates%4 s (load average %5 -> %6)")
                .arg(run + 1)
                .arg(a, 0, 'f', 1)
                .arg(b, 0, 'f', 1)
                .arg(times, before, loadAverage()));
    }
    say(QStringLiteral("catalogue into an empty database, with its index: %1").arg(spread(first, "s", 1)));
    say(QStringLiteral("the same catalogue again (nothing changes): %1").arg(spread(again, "s", 1)));
    say(QStringLiteral("1,000-row price-and-stock update: %1").arg(spread(update, "s", 1)));

    // A dealer of its own, then searches against a running server.
    const QString dealerFile = work + QStringLiteral("/bayi.csv");
    {
        QFile f(dealerFile);
        f.open(QIODevice::WriteOnly);
        f.write("CARINO;CARIADI;MUSTERITIPI\n9001;ÖLÇÜM BAYİ;5\n");
    }
    // One dealer (customer 9001) and workstation OLCUM-1 with user OLCUM are registered, and the
    // search threads sign in with exactly these values.
    if (timed(tool.admin, tool.store + QStringList{QStringLiteral("yukle"), QStringLiteral("cari"), dealerFile}) < 0
        || timed(tool.server, tool.store + QStringList{QStringLiteral("--register"), QStringLiteral("OLCUM-1"), QStringLiteral("--user"),
                                                       QStringLiteral("OLCUM"), QStringLiteral("--password"), QStringLiteral("OLCUM1"),
                                                       QStringLiteral("--customer"), QStringLiteral("9001")})
               < 0)
        return 1;
    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    // Port 0 leaves the choice of port to the server; the actual port is read from its log below.
    server.start(tool.server, tool.store + QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--web-port"),
                                                       QStringLiteral("-1"), QStringLiteral("--listen"), QStringLiteral("127.0.0.1")});
    QString log;
    quint16 port = 0;
    static const QRegularExpression listening(QStringLiteral("listening on port (\\d+)"));
    // Polls the merged output in 100 ms steps, up to 600 times (about a minute), until "listening
    // on port N" appears; the whole log is matched again each time, so a line split across two
    // reads is still found.
    for (int i = 0; i < 600 && !port; ++i) {
        server.waitForReadyRead(100);
        log += QString::fromUtf8(server.readAll());
        port = quint16(listening.match(log).captured(1).toUInt());
    }
    if (!port) {
        say(QStringLiteral("server did not start: ") + log);
        return 1;
    }
    // What dealers type: codes and their beginnings, a barcode, an OEM
    // number's middle, a part name with a brand or a model, now and then a
    // common word alone (thousands of rows).
    const QStringList words = {QStringLiteral("ZB-0012345"), QStringLiteral("FİLTRE YAĞ NORSIL"),
                               QStringLiteral("AMORTİSÖR KORVEX"), QStringLiteral("ZB-00123"), QStringLiteral("ZB-0045"),
                               QStringLiteral("8697000004567"), QStringLiteral("BUJİ TALVI"), QStringLiteral("UK-333"),
                               QStringLiteral("RADYATÖR NORSIL KESTRE"), QStringLiteral("FREN")};
    const int clients = p.value(clientsOpt).toInt();
    const double seconds = p.value(secondsOpt).toDouble();
    // Runs the client search threads while meanwhile runs on the calling thread; once meanwhile
    // returns, stop is set and every thread is joined, so the phase lasts as long as meanwhile.
    // Returns all recorded latencies in milliseconds and the number of threads that hit an
    // rpc::Error.
    auto searchPhase = [&](const std::function<void(const std::atomic<bool> &)> &meanwhile) {
        std::vector<double> ms;
        std::mutex m;
        std::atomic<bool> stop{false};
        std::atomic<int> errors{0};
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c) {
            // Each thread opens its own connection and keeps its timings in mine; these are merged
            // into the shared ms under the mutex once, at the end.
            threads.emplace_back([&, c] {
                std::vector<double> mine;
                rpc::Connection con;
                con.setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
                con.setParam(QStringLiteral("Port"), QString::number(port));
                con.setParam(QStringLiteral("Workstation"), QStringLiteral("OLCUM-1"));
                con.setParam(QStringLiteral("UserName"), QStringLiteral("OLCUM"));
                con.setParam(QStringLiteral("Password"), QStringLiteral("OLCUM1"));
                // Starting the count at c offsets the word rotation, so the clients search for
                // different words at the same moment.
                int n = c;
                try {
                    con.open();
                    TServerMethods1Client proxy(&con);
                    TSonucBilgisi record;
                    // The record from BuyukGetir is kept, and a fresh heap copy of it goes with
                    // each search.
                    if (const TSonucBilgisi *b = proxy.BuyukGetir(QStringLiteral("OLCUM-1")))
                        record.Kopyala(*b);
                    while (!stop) {
                        auto *copy = new TSonucBilgisi;
                        copy->Kopyala(record);
                        // The timing covers both the call and the decoding of its packet into a
                        // DataSet.
                        const auto start = std::chrono::steady_clock::now();
                        ds::DataSet found;
                        found.loadPacket(proxy.StokAraGetir(words[n++ % words.size()], copy));
                        mine.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
                    }
                } catch (const rpc::Error &e) {
                    // An error ends that thread's searches, but the times it gathered before the
                    // error are still merged below.
                    ++errors;
                    say(QStringLiteral("search failed: ") + e.message());
                }
                std::lock_guard<std::mutex> lock(m);
                ms.insert(ms.end(), mine.begin(), mine.end());
            });
        }
        meanwhile(stop);
        stop = true;
        for (std::thread &t : threads)
            t.join();
        return std::make_pair(ms, errors.load());
    };
    const QString quietLoad = loadAverage();
    // In the quiet phase, meanwhile only sleeps, so the searches run alone for --seconds.
    const auto quiet = searchPhase([&](const std::atomic<bool> &) {
        std::this_thread::sleep_for(std::chrono::milliseconds(qint64(seconds * 1000)));
    });
    std::vector<double> busyUpdates;
    const auto busy = searchPhase([&](const std::atomic<bool> &) {
        QElapsedTimer t;
        t.start();
        // Updates run back to back until --seconds have passed; the last one can run past that, so
        // this phase may last longer than the quiet one. n starts at 3, so the files cycle through
        // 3, 4 and 5, and failed updates are left out of busyUpdates.
        for (int n = 3; t.elapsed() < qint64(seconds * 1000); ++n) {
            const double u = timed(tool.admin, tool.store + QStringList{QStringLiteral("yukle"), QStringLiteral("fiyat"),
                                                                        work + QStringLiteral("/fiyat-%1.csv").arg(3 + n % 3)});
            if (u >= 0)
                busyUpdates.push_back(u);
        }
    });
    // The server is stopped only after both phases, with ten seconds allowed for it to exit.
    server.terminate();
    server.waitForFinished(10000);
    say(QStringLiteral("search, %1 dealers, no update (load average %2): %3, %4 errors")
            .arg(clients)
            .arg(quietLoad, percentiles(quiet.first))
            .arg(quiet.second));
    say(QStringLiteral("search, %1 dealers, while %2 price updates ran back to back (load average %3): %4, %5 errors")
            .arg(clients)
            .arg(busyUpdates.size())
            .arg(loadAverage(), percentiles(busy.first))
            .arg(busy.second));
    say(QStringLiteral("the updates meanwhile: %1").arg(spread(busyUpdates, "s", 1)));
    return 0;
}
