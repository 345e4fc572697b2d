// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// Start-up timings against a local dalmiro-server:
//   ProcessStartToSignInPainted: from starting the dalmiro process to the
//     sign-in dialog's first paint (offscreen; the client reports the paint
//     and ends when DALMIRO_STARTUP_PROBE is set).
//   GirisToStartupDone: from pressing "Giriş" in the real sign-in dialog to
//     the end of the main window's start-up loading chain (address lookup,
//     account query, role rules, labels, band, banner, counts).
// Goals: 0.5 s and 1 s.
#include "benchenv.h"
#include "deployment.h"
#include "mainwindow/Unit1.h"
#include "platform/os/workstation.h"
#include "platform/ui/messagedialog.h"
#include "signin/girisformu.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

QString binDir()
{
    return QCoreApplication::applicationDirPath();
}

// Resolves the client relative to the benchmark's own directory, so it relies on the build tree
// placing the client in ../src next to the bench directory.
QString clientBinary()
{
    return QDir(binDir()).absoluteFilePath(QStringLiteral("../src/dalmiro"));
}

QString serverBinary()
{
    const QString fromEnv = qEnvironmentVariable("DALMIRO_SERVER_BIN");
    // An empty DALMIRO_SERVER_BIN counts as unset and falls back to ../server/dalmiro-server
    // beside this program.
    return fromEnv.isEmpty() ? QDir(binDir()).absoluteFilePath(QStringLiteral("../server/dalmiro-server")) : fromEnv;
}

// Listening on port 0 makes the OS pick a free loopback port. The listener closes when probe is
// destroyed, so the server can bind the number afterwards. If listening fails, serverPort() gives
// 0.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A demo server of the benchmark's own, with this workstation registered.
struct DemoServer
{
    QTemporaryDir dir;
    QProcess process;
    quint16 port = 0;
    quint16 webPort = 0;

    // Works in two steps. An admin run seeds the demo database and registers this workstation as
    // user DEMO with customer 1005, and it must exit with code 0 within 60 s. Then the listening
    // server starts on two fresh ports. On a false return the process is left running; the
    // destructor stops it.
    bool start()
    {
        const QString db = dir.filePath(QStringLiteral("bench.sqlite"));
        QProcess admin;
        admin.start(serverBinary(), {QStringLiteral("--database"), db, QStringLiteral("--demo"), QStringLiteral("--register"),
                                     os::workstationId(), QStringLiteral("--user"), QStringLiteral("DEMO"), QStringLiteral("--password"),
                                     QStringLiteral("DEMO123"), QStringLiteral("--customer"), QStringLiteral("1005")});
        if (!admin.waitForFinished(60000) || admin.exitCode() != 0)
            return false;
        port = freePort();
        webPort = freePort();
        process.start(serverBinary(), {QStringLiteral("--listen"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                                       QString::number(port), QStringLiteral("--web-port"), QString::number(webPort),
                                       QStringLiteral("--web-tls-port"), QStringLiteral("-1"),
                                       QStringLiteral("--database"), db});
        QDeadlineTimer deadline(30000);
        // Polls until a TCP connect succeeds or 30 s pass, with each round waiting up to 100 ms
        // for the connect and then sleeping 50 ms. Only a reachable server makes the global
        // deployment settings point at loopback, so the client code in this process talks to this
        // server.
        while (!deadline.hasExpired()) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port);
            if (probe.waitForConnected(100)) {
                Deployment &d = deployment();
                d.publicHost = d.lanAddress = d.ipServiceHost = d.updateHost = QStringLiteral("127.0.0.1");
                d.serverPort = QString::number(port);
                d.webPort = webPort;
                return true;
            }
            QThread::msleep(50);
        }
        return false;
    }

    ~DemoServer()
    {
        process.terminate();
        // terminate() asks the server to quit; kill() follows only when it is still running after
        // 5 s.
        if (!process.waitForFinished(5000))
            process.kill();
    }
};

DemoServer *server()
{
    // The function-local static starts the server once, on first use, and both benchmarks share
    // it. A failed start is cached as null, so later calls never retry and every benchmark fails
    // at its first check.
    static std::unique_ptr<DemoServer> s = [] {
        auto d = std::make_unique<DemoServer>();
        return d->start() ? std::move(d) : nullptr;
    }();
    return s.get();
}

void ProcessStartToSignInPainted(benchmark::State &state)
{
    if (!server()) {
        bench::fail(state, QStringLiteral("dalmiro-server did not start"));
        return;
    }
    // The client runs as a separate process and inherits this environment plus the offscreen
    // platform and the probe flag. With the probe flag set, the client reports its first paint and
    // then ends.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("DALMIRO_STARTUP_PROBE"), QStringLiteral("1"));
    for (auto _ : state) {
        QProcess client;
        client.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        client.start(clientBinary(), {});
        bool painted = false;
        // Reading stops at the first chunk containing the marker, or when the client stays silent
        // for 10 s or exits.
        while (!painted && client.waitForReadyRead(10000))
            painted = client.readAll().contains("signin-painted");
        // The time is taken before waiting for the client to exit, so its shutdown is not
        // measured.
        const double seconds = clock.nsecsElapsed() / 1e9;
        client.waitForFinished(5000);
        if (!painted) {
            bench::fail(state, QStringLiteral("the sign-in dialog was not painted"));
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void GirisToStartupDone(benchmark::State &state)
{
    if (!server()) {
        bench::fail(state, QStringLiteral("dalmiro-server did not start"));
        return;
    }
    // A message during sign-in means the run failed; say which.
    ui::setMessageAnswerer([](const ui::MessageRecord &m) {
        qWarning("message: %s", qPrintable(m.text));
        return int(ui::mrOk);
    });
    for (auto _ : state) {
        QElapsedTimer clock;
        // Every modal dialog passes through this hook. Any dialog other than the sign-in form is
        // answered Cancel at once. For the sign-in form, a zero-delay timer on the dialog fills in
        // the credentials and clicks Button1 once events run, so the clock starts just before the
        // click.
        ui::setModalHook([&clock](QDialog *dialog) -> std::optional<int> {
            if (!qobject_cast<Tgirisform *>(dialog))
                return ui::mrCancel;
            QTimer::singleShot(0, dialog, [dialog, &clock] {
                dialog->findChild<QLineEdit *>(QStringLiteral("adi"))->setText(QStringLiteral("DEMO"));
                dialog->findChild<QLineEdit *>(QStringLiteral("sifre"))->setText(QStringLiteral("DEMO123"));
                clock.start();
                dialog->findChild<QPushButton *>(QStringLiteral("Button1"))->click();
            });
            return std::nullopt;
        });
        // Sign-in happens while the window is constructed, because signedIn() is checked straight
        // afterwards with no other call.
        TForm1 window;
        if (!window.signedIn()) {
            ui::setModalHook({});
            bench::fail(state, QStringLiteral("sign-in failed"));
            return;
        }
        // The opening announcements at the end of the chain are closed by
        // the hook, as any window but the sign-in.
        QDeadlineTimer deadline(20000);
        // Events are pumped in 5 ms slices for up to 20 s until the start-up chain reports done.
        while (!window.startupDone() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ui::setModalHook({});
        // The time is read after the hook is cleared, and even on a timeout, where it is discarded
        // by the failure below.
        const double seconds = clock.nsecsElapsed() / 1e9;
        if (!window.startupDone()) {
            bench::fail(state, QStringLiteral("the start-up chain did not finish"));
            return;
        }
        state.SetIterationTime(seconds);
    }
    ui::setMessageAnswerer({});
}

} // namespace

// Manual time reports only the measured span, not the whole iteration, across 10 iterations each.
BENCHMARK(ProcessStartToSignInPainted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(GirisToStartupDone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv)
{
    // A private home: the sign-in dialog writes its remember-me file there.
    static QTemporaryDir home;
    // HOME and XDG_CONFIG_HOME are set before QApplication is created. The static directory lives
    // until the process exits, so the path stays valid through every benchmark.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    // The offscreen platform is only a default; a platform the caller already chose is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return bench::exitCode();
}
