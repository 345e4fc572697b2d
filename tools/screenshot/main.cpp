// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// dalmiro-screenshot --out DIR [--server HOST:PORT | --demo] [NAME...]
// Renders the registered windows offscreen and writes DIR/NAME.png for each.
// With --demo it starts a dalmiro-server of its own on a fresh database and
// points the deployment values at it, so the windows fill from demo data.
#include "core/Dalmiro.h"
#include "deployment.h"
#include "platform/ui/messagedialog.h"
#include "screenshot/screenshots.h"
#include "windowkit/stockcolumns.h"

#include <QApplication>
#include <QLocale>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace {

// Lets queued work, loads and animations run for a while; a tool may do this,
// unlike a window.
void settle(const ui::Screenshot &shot, QWidget *widget, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (!shot.ready || shot.ready(widget))
            break;
        QThread::msleep(10);
    }
    // One more short round so that animations show a frame past their first.
    QDeadlineTimer extra(250);
    while (!extra.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QString serverBinary()
{
    const QString fromEnv = qEnvironmentVariable("DALMIRO_SERVER_BIN");
    if (!fromEnv.isEmpty())
        return fromEnv;
    const QDir here(QCoreApplication::applicationDirPath());
    for (const QString &candidate : {here.filePath(QStringLiteral("../../server/dalmiro-server")),
                                     here.filePath(QStringLiteral("dalmiro-server"))}) {
        if (QFileInfo(candidate).isExecutable())
            return QFileInfo(candidate).canonicalFilePath();
    }
    return QStandardPaths::findExecutable(QStringLiteral("dalmiro-server"));
}

// A demo server on loopback with a database of its own; false with a reason
// when it does not come up.
bool startDemoServer(QProcess &server, const QString &folder, ui::ScreenshotContext &context, QString *why)
{
    const QString binary = serverBinary();
    if (binary.isEmpty()) {
        *why = QStringLiteral("dalmiro-server not found (set DALMIRO_SERVER_BIN)");
        return false;
    }
    const quint16 port = freePort();
    const quint16 webPort = freePort();
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(binary, {QStringLiteral("--listen"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                          QString::number(port), QStringLiteral("--web-port"), QString::number(webPort),
                          QStringLiteral("--web-tls-port"), QStringLiteral("0"),
                          QStringLiteral("--database"), QDir(folder).filePath(QStringLiteral("demo.db")), QStringLiteral("--demo")});
    if (!server.waitForStarted(5000)) {
        *why = server.errorString();
        return false;
    }
    // Seeding a fresh database takes a moment; wait until the port answers.
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        if (server.state() != QProcess::Running) {
            *why = QStringLiteral("dalmiro-server ended early");
            return false;
        }
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        if (probe.waitForConnected(200)) {
            context.host = QStringLiteral("127.0.0.1");
            context.port = port;
            Deployment &d = deployment();
            d.publicHost = d.lanAddress = d.serverPublicIp = d.ipServiceHost = d.updateHost = context.host;
            d.serverPort = QString::number(port);
            d.webPort = webPort;
            return true;
        }
        QThread::msleep(200);
    }
    *why = QStringLiteral("dalmiro-server did not answer within a minute");
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The windows are rendered as the client starts them: the same process
    // settings (the web engine's sandbox as root), names, fonts and style.
    core::prepareProcess();
    QApplication app(argc, argv);
    core::setupApplication(app);
    // Windows are shown as a dealer sees them: Turkish number formats.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    QApplication::setApplicationName(QStringLiteral("dalmiro-screenshot"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders the client's windows to PNG files."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("out"), QStringLiteral("Folder for the PNG files."), QStringLiteral("dir")});
    parser.addOption({QStringLiteral("server"), QStringLiteral("Demo server to fill the windows from."),
                      QStringLiteral("host:port")});
    parser.addOption({QStringLiteral("demo"), QStringLiteral("Start a demo server of its own and fill the windows from it.")});
    parser.addOption({QStringLiteral("timeout"), QStringLiteral("Milliseconds to wait for a window to load."),
                      QStringLiteral("ms"), QStringLiteral("15000")});
    parser.addOption({QStringLiteral("list"), QStringLiteral("List the screenshots and exit.")});
    parser.addOption({QStringLiteral("width"),
                      QStringLiteral("Screen width in pixels: the large windows are rendered this wide and the grids "
                                     "lay out as on such a screen (1100, 1366, 1600, ...)."),
                      QStringLiteral("px")});
    parser.addPositionalArgument(QStringLiteral("names"), QStringLiteral("Screenshots to render (all if none)."),
                                 QStringLiteral("[NAME...]"));
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    const QList<ui::Screenshot> all = ui::screenshots();
    if (parser.isSet(QStringLiteral("list"))) {
        for (const ui::Screenshot &s : all)
            out << s.name << '\t' << s.title << '\n';
        return 0;
    }
    const QString dir = parser.value(QStringLiteral("out"));
    if (dir.isEmpty() || !QDir().mkpath(dir)) {
        err << "dalmiro-screenshot: --out DIR is required and must be writable\n";
        return 2;
    }

    ui::ScreenshotContext context;
    const QString server = parser.value(QStringLiteral("server"));
    if (!server.isEmpty()) {
        const qsizetype colon = server.lastIndexOf(QLatin1Char(':'));
        bool ok = false;
        context.host = server.left(colon);
        context.port = colon > 0 ? server.mid(colon + 1).toUShort(&ok) : 0;
        if (!ok || context.host.isEmpty()) {
            err << "dalmiro-screenshot: --server expects HOST:PORT\n";
            return 2;
        }
    }

    QProcess demo;
    QTemporaryDir demoFolder;
    if (parser.isSet(QStringLiteral("demo"))) {
        QString why;
        if (!demoFolder.isValid() || !startDemoServer(demo, demoFolder.path(), context, &why)) {
            err << "dalmiro-screenshot: cannot start the demo server: " << why << '\n';
            return 3;
        }
        err << "demo server on " << context.host << ':' << context.port << '\n';
    } else if (!context.host.isEmpty()) {
        Deployment &d = deployment();
        d.publicHost = d.lanAddress = context.host;
        d.serverPort = QString::number(context.port);
    }

    // The tool never waits in a modal loop: a dialog that a window opens on
    // its own (the opening announcements after sign-in) is answered with
    // Cancel; dialogs with pictures of their own are built by their factories.
    ui::setModalHook([](QDialog *) { return std::optional<int>(ui::mrCancel); });

    const QStringList wanted = parser.positionalArguments();
    for (const QString &name : wanted) {
        const bool known = std::any_of(all.cbegin(), all.cend(), [&](const ui::Screenshot &s) { return s.name == name; });
        if (!known) {
            err << "dalmiro-screenshot: no screenshot named " << name << " (see --list)\n";
            return 2;
        }
    }
    const int timeout = parser.value(QStringLiteral("timeout")).toInt();
    const int width = parser.value(QStringLiteral("width")).toInt();
    if (parser.isSet(QStringLiteral("width")) && width < 640) {
        err << "dalmiro-screenshot: --width expects a screen width of at least 640 pixels\n";
        return 2;
    }
    if (width > 0)
        stockcolumns::setScreenWidthOverride(width);
    int failures = 0;
    for (const ui::Screenshot &shot : all) {
        if (!wanted.isEmpty() && !wanted.contains(shot.name))
            continue;
        std::unique_ptr<QWidget> widget(shot.make(context));
        if (!widget) {
            err << shot.name << ": the factory built no window\n";
            ++failures;
            continue;
        }
        QSize size = shot.size.isValid() ? shot.size : widget->sizeHint().expandedTo(QSize(200, 100));
        // The windows that fill a screen are rendered as wide as the one asked for.
        if (width > 0 && shot.size.isValid() && shot.size.width() >= 1000)
            size.setWidth(width);
        widget->resize(size);
        widget->show();
        settle(shot, widget.get(), timeout);
        const QString file = QDir(dir).filePath(shot.name + QStringLiteral(".png"));
        if (!widget->grab().save(file)) {
            err << shot.name << ": cannot write " << file << '\n';
            ++failures;
            continue;
        }
        out << file << '\n';
    }
    if (demo.state() == QProcess::Running) {
        demo.terminate();
        if (!demo.waitForFinished(5000))
            demo.kill();
    }
    return failures ? 1 : 0;
}
