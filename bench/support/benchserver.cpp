// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "benchserver.h"

#include "mainwindow/Unit1.h"
#include "platform/rpc/connection.h"
#include "platform/ui/messagedialog.h"
#include "remote/proxim.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <unistd.h>

#include <cstdio>

namespace benchsupport {

namespace {

// The workstation whose record the sign-in runner below looks up.
const QString kWorkstation = QStringLiteral("DEMO-1005");

// Port 0 lets the system pick a free loopback port, which is released when probe is destroyed on
// return.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = statm.readAll().split(' ');
    // The second field of statm counts resident pages: 25600 pages of 4096 bytes give 104857600
    // bytes. An unreadable or short file gives 0.
    return parts.size() > 1 ? parts[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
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

bool Environment::start(const char *databaseVariable, const QStringList &seedArgs,
                        const QProcessEnvironment &serverEnvironment)
{
    QString bin = qEnvironmentVariable("DALMIRO_SERVER_BIN");
    if (bin.isEmpty())
        bin = QCoreApplication::applicationDirPath() + QStringLiteral("/../server/dalmiro-server");
    // The caller names the environment variable that holds the database path. When it is unset or
    // empty, big.sqlite in the temporary dir is used, which lasts only for this run.
    QString db = qEnvironmentVariable(databaseVariable);
    if (db.isEmpty())
        db = dir.filePath(QStringLiteral("big.sqlite"));
    port = freePort();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(serverEnvironment);
    server.setProcessEnvironment(env);
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // seedArgs go to the server process itself, with no separate seeding run beforehand.
    server.start(bin, QStringList{QStringLiteral("--database"), db, QStringLiteral("--port"), QString::number(port),
                                  QStringLiteral("--web-port"), QStringLiteral("-1"), QStringLiteral("--listen"),
                                  QStringLiteral("127.0.0.1")}
                          + seedArgs);
    if (!server.waitForStarted()) {
        error = QStringLiteral("server did not start: ") + bin;
        return false;
    }
    std::fprintf(stderr, "seeding/starting the server (%s)...\n", qPrintable(seedArgs.join(u' ')));
    // The wait allows ten minutes, since any seeding happens inside the server before it accepts a
    // connection.
    const bool up = waitFor([this] {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        return probe.waitForConnected(200);
    }, 600000);
    if (!up) {
        error = QStringLiteral("server did not listen");
        return false;
    }

    const quint16 p = port;
    // Only the port is captured. The clone is opened, and the record BuyukGetir returns for
    // kWorkstation is copied into Bilgim when it is non-null.
    TForm1::setSignInRunner([p](rpc::Connection &bagim, TSonucBilgisi &Bilgim) {
        bagim.setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
        bagim.setParam(QStringLiteral("Port"), QString::number(p));
        auto con = bagim.clone();
        con->open();
        TServerMethods1Client proxy(con.get());
        if (TSonucBilgisi *found = proxy.BuyukGetir(kWorkstation))
            Bilgim.Kopyala(*found);
        Bilgim.setDisip(QStringLiteral("127.0.0.1"));
        return int(ui::mrOk);
    });
    ui::setMessageAnswerer([](const ui::MessageRecord &m) {
        std::fprintf(stderr, "message: %s\n", qPrintable(m.text));
        return int(ui::mrOk);
    });
    window = std::make_unique<TForm1>();
    // The runner is cleared right after the window's construction, the one use it is set for.
    TForm1::setSignInRunner({});
    if (!window->signedIn()) {
        error = QStringLiteral("sign-in failed");
        return false;
    }
    window->resize(1440, 860);
    window->show();
    // The window gets up to 30 seconds for its start-up chain, with events processed while it
    // waits.
    if (!waitFor([this] { return window->startupDone(); }, 30000)) {
        error = QStringLiteral("start-up chain did not finish");
        return false;
    }
    return true;
}

Environment::~Environment()
{
    // The window is destroyed before the server is stopped. The server gets SIGTERM, then a kill
    // after 5 seconds without an exit.
    window.reset();
    server.terminate();
    if (!server.waitForFinished(5000))
        server.kill();
}

} // namespace benchsupport
