// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "support/serverfixture.h"

#include "deployment.h"
#include "platform/rpc/connection.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QMutex>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

// Read on every call; start and startWithoutDemo check it first and fail before making a temporary
// folder.
QString serverBinary()
{
    return QProcessEnvironment::systemEnvironment().value(QStringLiteral("DALMIRO_SERVER_BIN"));
}

// Seeding once per test program and copying the file afterwards keeps each
// start well under a second.
QString seededTemplate(QString *error)
{
    // Function statics: the template folder and path live for the whole test program and are
    // shared by every fixture. The first successful call sets path and later calls return it at
    // once; a failed seeding leaves path empty, so the next call tries again.
    static QTemporaryDir dir;
    static QString path;
    if (!path.isEmpty())
        return path;
    const QString candidate = dir.filePath(QStringLiteral("template.sqlite"));
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(serverBinary(), {QStringLiteral("--database"), candidate, QStringLiteral("--init"), QStringLiteral("--demo")});
    // Seeding gets two minutes; on timeout or a nonzero exit code, the merged output and the
    // process error go into *error.
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        *error = QStringLiteral("seeding failed: ") + QString::fromUtf8(p.readAll()) + p.errorString();
        return QString();
    }
    // The --init run closed the database, folding its write-ahead log into
    // the file, so a plain copy is complete.
    path = candidate;
    return path;
}

// One demo account: its number, the user and password it signs in with, and its customer type.
struct DemoUser
{
    int carino;
    const char *user;
    const char *password;
    int customerType;
};

// Entry i holds customer type i+1 for the first five entries; accountOfType indexes the table by
// that order.
const DemoUser DemoUsers[] = {
    {1001, "PAZARLAMA1", "PAZAR123", 1}, {1002, "PAZARLAMA2", "PAZAR123", 2}, {1003, "KAYALAR", "KAYALAR123", 3},
    {1004, "YORDAM", "YORDAM123", 4},    {1005, "DEMO", "DEMO123", 5},          {1006, "BORCLU", "BORCLU123", 5},
};

} // namespace

ServerFixture::ServerFixture() = default;

ServerFixture::~ServerFixture()
{
    // A destroyed fixture always ends its server the same way stop() does.
    stop();
}

QString ServerFixture::databasePath() const
{
    // Empty until a start has made the folder; every start makes a new folder, so the paths change
    // between starts but not across restart().
    return m_dir ? m_dir->filePath(QStringLiteral("dalmiro.sqlite")) : QString();
}

QString ServerFixture::filesDir() const
{
    return m_dir ? m_dir->filePath(QStringLiteral("files")) : QString();
}

bool ServerFixture::start(const QStringList &extraArgs)
{
    // Ends a server still running from an earlier start before its folder is replaced; clearing
    // m_log makes log() cover this start only.
    stop();
    m_log.clear();
    if (serverBinary().isEmpty()) {
        m_log = QStringLiteral("DALMIRO_SERVER_BIN is not set");
        return false;
    }
    // Replacing m_dir deletes the previous temporary folder together with its database.
    m_dir = std::make_unique<QTemporaryDir>();
    QString error;
    const QString templ = seededTemplate(&error);
    if (templ.isEmpty()) {
        m_log = error;
        return false;
    }
    // QFile::copy fails when the target exists; the new folder is empty, so it does not.
    if (!QFile::copy(templ, databasePath())) {
        m_log = QStringLiteral("cannot copy the seeded database");
        return false;
    }
    m_extraArgs = extraArgs;
    // Port 0 for all three lets the server choose free ports; launch reads the chosen numbers back
    // from its output.
    return launch(0, 0, 0);
}

bool ServerFixture::startWithoutDemo(const QStringList &extraArgs)
{
    stop();
    m_log.clear();
    if (serverBinary().isEmpty()) {
        m_log = QStringLiteral("DALMIRO_SERVER_BIN is not set");
        return false;
    }
    m_dir = std::make_unique<QTemporaryDir>();
    QProcess init;
    init.setProcessChannelMode(QProcess::MergedChannels);
    // Runs --init without --demo straight into the fixture's own file, with one minute allowed;
    // the shared template is not used.
    init.start(serverBinary(), {QStringLiteral("--database"), databasePath(), QStringLiteral("--init")});
    if (!init.waitForFinished(60000) || init.exitCode() != 0) {
        m_log = QStringLiteral("init failed: ") + QString::fromUtf8(init.readAll()) + init.errorString();
        return false;
    }
    m_extraArgs = extraArgs;
    return launch(0, 0, 0);
}

bool ServerFixture::restart()
{
    // Needs the folder of an earlier start; it relaunches with the ports read at the last launch,
    // so connections configured before still point at it.
    if (!m_dir)
        return false;
    stop();
    return launch(m_port, m_webPort, m_webTlsPort);
}

bool ServerFixture::launch(quint16 port, quint16 webPort, quint16 webTlsPort)
{
    // The previous QProcess is replaced; every caller has already stopped or never had one.
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->start(serverBinary(), QStringList{QStringLiteral("--database"), databasePath(), QStringLiteral("--files"),
                                                 filesDir(), QStringLiteral("--listen"), host(), QStringLiteral("--port"),
                                                 QString::number(port), QStringLiteral("--web-port"),
                                                 QString::number(webPort), QStringLiteral("--web-tls-port"),
                                                 QString::number(webTlsPort), QStringLiteral("--exit-on-stdin-close")}
                                         + m_extraArgs);
    // Example: "listening on port 41234, web port 41235" gives 41234 and 41235; with "web side
    // off" capture 2 is empty and webPort becomes 0, as does webTlsPort when no secure line has
    // been seen.
    static const QRegularExpression listening(QStringLiteral("listening on port (\\d+), (?:web port (\\d+)|web side off)"));
    static const QRegularExpression secure(QStringLiteral("secure web port (\\d+)"));
    // Only this launch's output counts: after a restart the log still holds
    // the previous process's "listening" line.
    const qsizetype from = m_log.size();
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        // Waits with the time left, at least 1 ms; a process that has exited ends the loop early,
        // otherwise polling continues until the 60 s deadline.
        if (!m_process->waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) {
            if (m_process->state() == QProcess::NotRunning)
                break;
            continue;
        }
        m_log += QString::fromUtf8(m_process->readAll());
        const QRegularExpressionMatch m = listening.match(m_log, from);
        if (m.hasMatch()) {
            m_port = quint16(m.captured(1).toUInt());
            m_webPort = quint16(m.captured(2).toUInt());
            m_webTlsPort = quint16(secure.match(m_log, from).captured(1).toUInt());
            return true;
        }
    }
    // On timeout or exit the last output joins the log and the process is killed, so the caller
    // finds the reason in log().
    m_log += QString::fromUtf8(m_process->readAll());
    kill();
    return false;
}

void ServerFixture::stop()
{
    if (!m_process)
        return;
    // A clean end is asked for first with 10 s allowed, then the process is killed with 5 s more.
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(10000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    // The remaining output is kept before the QProcess is destroyed, so log() still shows the
    // server's last lines after a stop.
    m_log += QString::fromUtf8(m_process->readAll());
    m_process.reset();
}

void ServerFixture::kill()
{
    if (!m_process)
        return;
    m_process->kill();
    m_process->waitForFinished(5000);
    m_log += QString::fromUtf8(m_process->readAll());
    m_process.reset();
}

bool ServerFixture::isRunning() const
{
    // Starting does not count, so pid() stays 0 until the process is running.
    return m_process && m_process->state() == QProcess::Running;
}

qint64 ServerFixture::pid() const
{
    return isRunning() ? m_process->processId() : 0;
}

QString ServerFixture::certificate()
{
    QString out;
    // The captured output is returned only when the admin run succeeded; it also fails without a
    // folder from a start.
    return runAdmin({QStringLiteral("--print-certificate")}, &out) ? out : QString();
}

QString ServerFixture::certificatePin()
{
    // Takes the 64 lowercase hex digits after "SHA-256: "; empty when certificate() is empty or
    // has no such line.
    static const QRegularExpression sha(QStringLiteral("SHA-256: ([0-9a-f]{64})"));
    return sha.match(certificate()).captured(1);
}

QString ServerFixture::log()
{
    // Drains what the server wrote since the last read, so repeated calls return a growing log.
    if (m_process)
        m_log += QString::fromUtf8(m_process->readAll());
    return m_log;
}

std::unique_ptr<rpc::Connection> ServerFixture::connection() const
{
    auto c = std::make_unique<rpc::Connection>();
    configure(*c);
    return c;
}

std::unique_ptr<rpc::Connection> ServerFixture::connectionAs(const Account &account) const
{
    auto c = connection();
    // These three parameters carry the identity; connection() alone sets only host and port.
    c->setParam(QStringLiteral("Workstation"), account.ident);
    c->setParam(QStringLiteral("UserName"), account.user);
    c->setParam(QStringLiteral("Password"), account.password);
    return c;
}

ServerFixture::Account ServerFixture::demoAccount(int carino)
{
    for (const DemoUser &u : DemoUsers) {
        if (u.carino == carino)
            return Account{QStringLiteral("DEMO-%1").arg(carino), QString::fromUtf8(u.user), QString::fromUtf8(u.password),
                           carino, u.customerType};
    }
    // A number outside the table gives an all-empty Account with carino 0.
    return Account{};
}

void ServerFixture::configure(rpc::Connection &connection) const
{
    connection.setParam(QStringLiteral("HostName"), host());
    connection.setParam(QStringLiteral("Port"), QString::number(m_port));
}

void ServerFixture::applyToDeployment() const
{
    // Writes into the shared deployment() object, so it affects everything read from it
    // afterwards; paymentPort takes the TLS web port.
    Deployment &d = deployment();
    d.publicHost = host();
    d.lanAddress = host();
    d.serverPort = QString::number(m_port);
    d.webPort = m_webPort;
    d.ipServiceHost = host();
    d.updateHost = host();
    d.paymentHost = host();
    d.paymentPort = m_webTlsPort;
}

int ServerFixture::accountOfType(int customerType)
{
    // Types 1-5 map to 1001-1005 through the table's order; any other type, e.g. 0 or 7, falls
    // back to DealerAccount, 1005.
    return customerType >= 1 && customerType <= 5 ? DemoUsers[customerType - 1].carino : DealerAccount;
}

ServerFixture::Account ServerFixture::registerWorkstation(const QString &ident, int customerType)
{
    const int carino = accountOfType(customerType);
    // Looks up the user and password of that number; accountOfType only yields numbers present in
    // the table.
    for (const DemoUser &u : DemoUsers) {
        if (u.carino == carino) {
            Account a = registerWorkstationFor(ident, carino, QString::fromUtf8(u.user), QString::fromUtf8(u.password));
            // registerWorkstationFor leaves customerType 0, so it is set here to the type asked
            // for, even when an out-of-range type fell back to 1005.
            a.customerType = customerType;
            return a;
        }
    }
    return Account{};
}

namespace {

// Registrations made by this process, shared by all fixtures and guarded by the mutex, so the
// static knownAccount can answer from any thread.
QMutex g_registeredMutex;
QHash<QString, ServerFixture::Account> g_registered;

} // namespace

ServerFixture::Account ServerFixture::registerWorkstationFor(const QString &ident, int carino, const QString &user,
                                                             const QString &password)
{
    Account a;
    // A failed admin run returns an empty Account and records nothing.
    if (!runAdmin({QStringLiteral("--register"), ident, QStringLiteral("--user"), user, QStringLiteral("--password"),
                   password, QStringLiteral("--customer"), QString::number(carino)}))
        return a;
    a.ident = ident;
    a.user = user;
    a.password = password;
    a.carino = carino;
    QMutexLocker lock(&g_registeredMutex);
    // insert replaces an earlier entry for the same ident, so the latest registration wins.
    g_registered.insert(ident, a);
    return a;
}

ServerFixture::Account ServerFixture::knownAccount(const QString &ident)
{
    {
        QMutexLocker lock(&g_registeredMutex);
        const auto it = g_registered.constFind(ident);
        if (it != g_registered.cend())
            return *it;
    }
    // Falls back to the demo table for "DEMO-<n>": "DEMO-1005" gives DEMO with DEMO123, while a
    // non-number after the prefix gives 0 and so an empty account.
    if (ident.startsWith(QLatin1StringView("DEMO-")))
        return demoAccount(ident.mid(5).toInt());
    // Any other ident comes back with no user or password.
    return Account{ident, {}, {}, 0, 0};
}

bool ServerFixture::runAdmin(const QStringList &args, QString *output)
{
    if (!m_dir)
        return false;
    QProcess p;
    // What is asked for is the standard output alone; warnings go to the log.
    p.setProcessChannelMode(output ? QProcess::SeparateChannels : QProcess::MergedChannels);
    p.start(serverBinary(), QStringList{QStringLiteral("--database"), databasePath()} + args);
    // Success needs the run to end within 30 s, exit normally and return code 0.
    const bool ok = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // Both channels go to the log; with merged channels everything arrives as standard output.
    m_log += text + QString::fromUtf8(p.readAllStandardError());
    if (output)
        *output = text;
    return ok;
}
