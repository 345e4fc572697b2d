// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "benchenv.h"

#include "mainwindow/Unit1.h"
#include "platform/rpc/connection.h"
#include "platform/ui/messagedialog.h"
#include "remote/proxim.h"
#include "remote/signinidentity.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace bench {

namespace {

// Port 0 lets the system pick a free loopback port. The listener closes as probe goes out of
// scope, leaving only the number for --port.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

qint64 statusValue(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // Lines read like "VmRSS:   12345 kB". After the key and trimming, the first token is the
        // size in kB, so 12345 gives 12641280 bytes. A missing key or an unreadable file gives 0.
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

} // namespace

qint64 residentBytes()
{
    return statusValue("VmRSS:");
}

qint64 peakResidentBytes()
{
    return statusValue("VmHWM:");
}

void resetPeakResident()
{
    // Writing 5 to clear_refs resets the peak resident size, so VmHWM counts from now. If the file
    // cannot be opened, the peak stays as it was.
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

double cpuSeconds(qint64 pid)
{
    QFile stat(pid ? QStringLiteral("/proc/%1/stat").arg(pid) : QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // utime and stime are the 14th and 15th fields; the command name before
    // them may hold blanks itself.
    const QByteArray line = stat.readAll();
    // After ') ' the list starts at the third field, so indices 11 and 12 are the 14th and 15th
    // fields. Their tick sum is divided by the tick rate: 250 + 50 at 100 per second give 3.0 s.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

namespace {
// Set by any failing benchmark and never cleared, so a single failure makes the whole run exit
// with 1.
std::atomic<bool> g_failed{false};
} // namespace

void fail(benchmark::State &state, const QString &why)
{
    g_failed = true;
    std::fprintf(stderr, "FAILED: %s\n", qPrintable(why));
    state.SkipWithError(qPrintable(why));
}

int exitCode()
{
    return g_failed ? 1 : 0;
}

benchmark::internal::Benchmark *withMinMax(benchmark::internal::Benchmark *b)
{
    // Each statistic receives the per-repetition values: 3.2, 2.9 and 3.5 give min 2.9 and max
    // 3.5. The returned pointer lets further settings be chained.
    return b
        ->ComputeStatistics("min", [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); })
        ->ComputeStatistics("max", [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); });
}

bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    // done runs at least once, even when ms is 0. Each pass handles up to 20 ms of events, then
    // sleeps 2 ms.
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

bool Environment::start(const QString &database, int items, const QProcessEnvironment &extra,
                        const std::function<bool(const QString &)> &prepare, const QStringList &seedArgs)
{
    QString bin = qEnvironmentVariable("DALMIRO_SERVER_BIN");
    if (bin.isEmpty())
        bin = QCoreApplication::applicationDirPath() + QStringLiteral("/../server/dalmiro-server");
    // Without a database path, the file lives in the temporary dir and is seeded on every run. A
    // named file is seeded only when it does not exist yet.
    const QString db = database.isEmpty() ? dir.filePath(QStringLiteral("bench.sqlite")) : database;
    if (!QFileInfo::exists(db)) {
        std::fprintf(stderr, "seeding a catalogue of %d items...\n", items);
        QProcess init;
        init.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        init.start(bin, QStringList{QStringLiteral("--database"), db, QStringLiteral("--size"), QString::number(items),
                                    QStringLiteral("--init"), QStringLiteral("--demo")}
                            + seedArgs);
        // Seeding may take up to ten minutes. A time-out or a non-zero exit code ends start()
        // before the server is run.
        if (!init.waitForFinished(600000) || init.exitCode() != 0) {
            error = QStringLiteral("seeding failed: ") + bin;
            return false;
        }
    }
    // prepare runs on every start, whether or not the database was just seeded, before the server
    // opens the file.
    if (prepare && !prepare(db)) {
        error = QStringLiteral("preparing the database failed");
        return false;
    }
    port = freePort();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Keys in extra override the same keys of the system environment.
    env.insert(extra);
    server.setProcessEnvironment(env);
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(bin, {QStringLiteral("--database"), db, QStringLiteral("--port"), QString::number(port),
                       QStringLiteral("--web-port"), QStringLiteral("-1"), QStringLiteral("--listen"),
                       QStringLiteral("127.0.0.1")});
    if (!server.waitForStarted()) {
        error = QStringLiteral("server did not start: ") + bin;
        return false;
    }
    // The server gets up to three minutes to accept a loopback connection, and each probe waits at
    // most 200 ms.
    const bool up = waitFor([this] {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        return probe.waitForConnected(200);
    }, 180000);
    if (!up) {
        error = QStringLiteral("server did not listen");
        return false;
    }

    const quint16 p = port;
    // The runner captures copies of workstation, user, password and customer, so these must be set
    // before start(). Later changes do not reach it.
    TForm1::setSignInRunner([p, ident = workstation, name = user, secret = password,
                             carino = customer](rpc::Connection &bagim, TSonucBilgisi &Bilgim) {
        bagim.setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
        bagim.setParam(QStringLiteral("Port"), QString::number(p));
        PresentWorkstation(bagim, ident);
        // The workstation is presented on bagim, while the credentials go only on the clone, which
        // is opened for the BuyukGetir look-up.
        auto con = bagim.clone();
        PresentCredentials(*con, ident, name, secret);
        con->open();
        TServerMethods1Client proxy(con.get());
        if (TSonucBilgisi *found = proxy.BuyukGetir(ident)) {
            Bilgim.Kopyala(*found);
            PresentSignIn(bagim, *found);
        }
        Bilgim.setDisip(QStringLiteral("127.0.0.1"));
        // With customer 0, CARINO is left as the look-up set it.
        if (carino > 0)
            Bilgim.setCARINO(carino);
        return int(ui::mrOk);
    });
    ui::setMessageAnswerer([](const ui::MessageRecord &m) {
        std::fprintf(stderr, "message: %s\n", qPrintable(m.text));
        return int(ui::mrOk);
    });
    // The opening announcements are not what is measured.
    ui::setModalHook([](QDialog *) { return std::optional<int>(ui::mrCancel); });
    // The runner is set only for this window's construction and is cleared right after it.
    window = std::make_unique<TForm1>();
    TForm1::setSignInRunner({});
    if (!window->signedIn()) {
        error = QStringLiteral("sign-in failed");
        return false;
    }
    window->resize(1440, 860);
    window->show();
    if (!waitFor([this] { return window->startupDone(); }, 30000)) {
        error = QStringLiteral("start-up chain did not finish");
        return false;
    }
    return true;
}

Environment::~Environment()
{
    // The window is destroyed first, while its server still runs. The server then gets SIGTERM,
    // and a kill if it has not exited after 5 seconds.
    window.reset();
    server.terminate();
    if (!server.waitForFinished(5000))
        server.kill();
}

} // namespace bench
