// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "benchsupport.h"

#include "deployment.h"
#include "mainwindow/Unit1.h"
#include "platform/ui/messagedialog.h"
#include "support/mainwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>

namespace benchsupport {

// An empty DALMIRO_SERVER_BIN counts as unset. The fallback is relative to the benchmark
// executable's own directory, so /build/bench gives /build/bench/../server/dalmiro-server.
QString serverBinary()
{
    const QString fromEnv = qEnvironmentVariable("DALMIRO_SERVER_BIN");
    return fromEnv.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../server/dalmiro-server")
                             : fromEnv;
}

quint16 freePort()
{
    QTcpServer probe;
    // Port 0 lets the system pick a free port. The listener closes when probe is destroyed on
    // return, and a failed listen leaves serverPort() at 0.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

qint64 resident()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = statm.readAll().split(' ');
    // The second field of statm is the resident page count: 25600 pages of 4096 bytes give
    // 104857600. A short or unreadable file gives 0.
    return parts.size() > 1 ? parts[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

double cpuSeconds(qint64 pid)
{
    QFile stat(pid ? QStringLiteral("/proc/%1/stat").arg(pid) : QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // The fields after the command name, which may hold blanks itself.
    const QByteArray line = stat.readAll();
    // lastIndexOf finds the name's closing parenthesis even when the name contains ')'. After ')
    // ', fields[0] is the state, so fields[11] and fields[12] are utime and stime in clock ticks.
    // For example, 250 + 50 ticks at 100 per second give 3.0 seconds.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    // done runs at least once, even when ms is 0, and the time-out is checked only after it fails.
    // Each pass handles up to 20 ms of events, then sleeps 2 ms.
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

BenchServer::~BenchServer()
{
    m_process.terminate();
    // terminate() asks the server to stop with SIGTERM. It is killed only if it has not exited
    // after 5 seconds.
    if (!m_process.waitForFinished(5000))
        m_process.kill();
}

bool BenchServer::admin(const QString &db, const QStringList &args)
{
    QProcess p;
    p.start(serverBinary(), QStringList{QStringLiteral("--database"), db} + args);
    // True only on a normal exit with code 0 within ten minutes. A failed start, a crash, a
    // non-zero code or a time-out all give false.
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool BenchServer::start(const QString &db, const QStringList &extraArgs, int timeoutMs,
                        const QProcessEnvironment &environment)
{
    port = freePort();
    webPort = freePort();
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(serverBinary(), QStringList{QStringLiteral("--database"), db, QStringLiteral("--listen"),
                                                QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                                                QString::number(port), QStringLiteral("--web-port"),
                                                QString::number(webPort), QStringLiteral("--web-tls-port"),
                                                QStringLiteral("-1")}
                                        + extraArgs);
    if (!m_process.waitForStarted()) {
        error = QStringLiteral("the server did not start: ") + serverBinary();
        return false;
    }
    // The probe also ends the wait once the server has exited, so a crash at start-up does not sit
    // out the whole time-out. The state check below tells the two outcomes apart.
    const bool up = waitFor([this] {
        if (m_process.state() != QProcess::Running)
            return true;
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        return probe.waitForConnected(200);
    }, timeoutMs);
    if (!up || m_process.state() != QProcess::Running) {
        error = QStringLiteral("the server did not listen");
        return false;
    }
    // The deployment is pointed at loopback and this server's ports only once the server listens.
    Deployment &d = deployment();
    d.publicHost = d.lanAddress = d.ipServiceHost = d.updateHost = QStringLiteral("127.0.0.1");
    d.serverPort = QString::number(port);
    d.webPort = webPort;
    return true;
}

std::unique_ptr<TForm1> signedInWindow(const QString &ident, QString *error)
{
    // Every message is printed to stderr and answered Ok, so no dialog waits for input during a
    // benchmark.
    ui::setMessageAnswerer([](const ui::MessageRecord &m) {
        std::fprintf(stderr, "message: %s\n", qPrintable(m.text));
        return int(ui::mrOk);
    });
    std::unique_ptr<TForm1> window = testsupport::newWindowSignedInAs(ident);
    // error must not be null: it is written on each failure path.
    if (!window->signedIn()) {
        *error = QStringLiteral("sign-in failed");
        return nullptr;
    }
    testsupport::showAndWaitForStartup(*window);
    window->resize(1440, 860);
    if (!window->startupDone()) {
        *error = QStringLiteral("start-up chain did not finish");
        return nullptr;
    }
    return window;
}

Application::Application(int &argc, char **argv)
{
    // This must come before the QApplication is created. An explicitly set QT_QPA_PLATFORM is
    // kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    m_app = std::make_unique<QApplication>(argc, argv);
    // QApplication takes argc by reference and removes the options it knows. Google Benchmark then
    // parses its flags from what remains.
    benchmark::Initialize(&argc, argv);
}

// The destructor is defined here, where QApplication is a complete type, as the unique_ptr's
// deleter needs.
Application::~Application() = default;

int Application::run(const char *name, bool started, const QString &why)
{
    // A failed environment runs no benchmark. It prints the name and the reason and gives exit
    // code 1.
    if (!started) {
        std::fprintf(stderr, "%s: %s\n", name, qPrintable(why));
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace benchsupport
