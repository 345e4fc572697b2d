// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// Start-up timings against a local dalmiro-server:
//   ProcessStartToSignInPainted: from starting the dalmiro process to the
//     sign-in dialog's first paint (offscreen; the client reports the paint
//     and ends when DALMIRO_STARTUP_PROBE is set).
//   GirisToStartupDone: from pressing "Giriş" in the real sign-in dialog to
//     the end of the main window's start-up loading chain (address lookup,
//     account query, role rules, labels, band, banner, counts).
// Goals: 0.5 s and 1 s.
#include "benchsupport.h"
#include "mainwindow/Unit1.h"
#include "platform/os/workstation.h"
#include "platform/ui/messagedialog.h"
#include "signin/girisformu.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

QString binDir()
{
    return QCoreApplication::applicationDirPath();
}

QString clientBinary()
{
    return QDir(binDir()).absoluteFilePath(QStringLiteral("../src/dalmiro"));
}

// A demo server of the benchmark's own, with this workstation registered.
struct DemoServer
{
    QTemporaryDir dir;
    benchsupport::BenchServer process;

    bool start()
    {
        const QString db = dir.filePath(QStringLiteral("bench.sqlite"));
        return benchsupport::BenchServer::admin(db, {QStringLiteral("--register"), os::workstationId(),
                                                     QStringLiteral("--user"), QStringLiteral("DEMO"),
                                                     QStringLiteral("--password"), QStringLiteral("DEMO123"),
                                                     QStringLiteral("--customer"), QStringLiteral("1005")})
               && process.start(db);
    }
};

DemoServer *server()
{
    static std::unique_ptr<DemoServer> s = [] {
        auto d = std::make_unique<DemoServer>();
        return d->start() ? std::move(d) : nullptr;
    }();
    return s.get();
}

void ProcessStartToSignInPainted(benchmark::State &state)
{
    if (!server()) {
        state.SkipWithError("dalmiro-server did not start");
        return;
    }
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
        while (!painted && client.waitForReadyRead(10000))
            painted = client.readAll().contains("signin-painted");
        const double seconds = clock.nsecsElapsed() / 1e9;
        client.waitForFinished(5000);
        if (!painted) {
            state.SkipWithError("the sign-in dialog was not painted");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void GirisToStartupDone(benchmark::State &state)
{
    if (!server()) {
        state.SkipWithError("dalmiro-server did not start");
        return;
    }
    // A message during sign-in means the run failed; say which.
    ui::setMessageAnswerer([](const ui::MessageRecord &m) {
        qWarning("message: %s", qPrintable(m.text));
        return int(ui::mrOk);
    });
    for (auto _ : state) {
        QElapsedTimer clock;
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
        TForm1 window;
        ui::setModalHook({});
        if (!window.signedIn()) {
            state.SkipWithError("sign-in failed");
            return;
        }
        QDeadlineTimer deadline(20000);
        while (!window.startupDone() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double seconds = clock.nsecsElapsed() / 1e9;
        if (!window.startupDone()) {
            state.SkipWithError("the start-up chain did not finish");
            return;
        }
        state.SetIterationTime(seconds);
    }
    ui::setMessageAnswerer({});
}

} // namespace

BENCHMARK(ProcessStartToSignInPainted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(GirisToStartupDone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv)
{
    // A private home: the sign-in dialog writes its remember-me file there.
    static QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    benchsupport::Application app(argc, argv);
    return app.run("bench_startup", true, {});
}
