// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// Running as a service: the settings file under the command line, their
// check, and a reload on SIGHUP of what can change while serving.
#include "server/app/service.h"

#include "server/app/mailoptions.h"
#include "server/app/systemd.h"
#include "server/web/monitoring.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QSocketNotifier>

#include <algorithm>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace server {

namespace {

// The whole prefixed line goes out in one fwrite and is flushed at once, so it shows up
// immediately and in one piece.
void log(const QString &text)
{
    const QByteArray line = (QStringLiteral("dalmiro-server: ") + text + u'\n').toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

// --config FILE or --config=FILE, read before the parser: the file's values
// go into what the parser reads.
QString configPath(const QStringList &commandLine)
{
    // Index 0 is the program name and is skipped. The first --config wins, and a trailing --config
    // with nothing after it is ignored.
    for (int i = 1; i < commandLine.size(); ++i) {
        const QString &a = commandLine[i];
        if (a == u"--config" && i + 1 < commandLine.size())
            return commandLine[i + 1];
        // "--config=" is 9 characters, so "--config=/etc/x.conf" yields "/etc/x.conf".
        if (a.startsWith(QLatin1StringView("--config=")))
            return a.mid(9);
    }
    return QString();
}

// A problem with a key's value, placed at the file's line when it came from there.
config::Problem problemAt(const Settings &settings, const QString &key, const QString &message)
{
    if (settings.hasFile() && !settings.onCommandLine.contains(key)) {
        if (const config::Entry *e = settings.file.find(key))
            return {settings.file.path, e->line, key, message};
    }
    return {QString(), 0, key, message};
}

// Self-pipe: [0] is the read end watched by the event loop, [1] the write end used by the signal
// handler; -1 means the pipe is not created yet.
int s_hangup[2] = {-1, -1};

// Runs in signal context, so it does only a one-byte write(2). The write end is non-blocking, so a
// full pipe drops the byte rather than blocking, and the result is discarded.
void onHangup(int)
{
    if (s_hangup[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(s_hangup[1], &byte, 1);
    }
}

} // namespace

QList<QCommandLineOption> serviceOptions()
{
    return {
        QCommandLineOption(QStringLiteral("config"),
                           QStringLiteral("Settings file (INI, e.g. /etc/dalmiro/server.conf): every option of this list as a"
                                          " key of the same name; the command line overrides it."),
                           QStringLiteral("FILE")),
        QCommandLineOption(QStringLiteral("check-config"),
                           QStringLiteral("Check the settings (the file and the command line), print the effective ones with"
                                          " secrets masked, and exit: 0 when they are good, 2 with each problem's line and key.")),
        QCommandLineOption(QStringLiteral("metrics-allow"),
                           QStringLiteral("Addresses and networks that may read /health and /metrics on the web side"
                                          " (default loopback: \"127.0.0.1 ::1\")."),
                           QStringLiteral("LIST"), QStringLiteral("127.0.0.1 ::1")),
        QCommandLineOption(QStringLiteral("pg-password-file"),
                           QStringLiteral("File whose first line is the PostgreSQL password (instead of password= in --pg)."),
                           QStringLiteral("FILE")),
    };
}

// A throwaway parser reads the raw command line only to record which options were set there, by
// first name; that set later decides where problems are placed and what the effective listing
// reports. Without --config the arguments are the command line itself.
bool loadSettings(const QStringList &commandLine, const QList<QCommandLineOption> &options, Settings *settings,
                  std::vector<config::Problem> *problems)
{
    settings->commandLine = commandLine;
    settings->file = {};
    settings->onCommandLine.clear();
    {
        QCommandLineParser given;
        given.addOptions(options);
        given.parse(commandLine);
        for (const QCommandLineOption &o : options) {
            if (given.isSet(o.names().first()))
                settings->onCommandLine.insert(o.names().first());
        }
    }
    const QString path = configPath(commandLine);
    if (path.isEmpty()) {
        settings->arguments = commandLine;
        return true;
    }
    // On a read failure this returns false and leaves settings->arguments as it was.
    if (!config::read(path, &settings->file, problems))
        return false;
    const QStringList fromFile = config::arguments(settings->file, options, problems);
    // File values go between the program name and the real arguments, so the command line comes
    // later. A file with mail-port=465 and a command line with --mail-port 2525 give [prog,
    // --mail-port, 465, --mail-port, 2525], and QCommandLineParser::value returns the last, 2525.
    settings->arguments = QStringList{commandLine.value(0)} + fromFile + commandLine.mid(1);
    // The stable sort orders problems by line while keeping the found order within one line. The
    // result is true only when the vector is empty, including any problems it held before the
    // call.
    std::stable_sort(problems->begin(), problems->end(), [](const config::Problem &a, const config::Problem &b) { return a.line < b.line; });
    return problems->empty();
}

// Collects every problem rather than stopping at the first: at most one from the mail settings,
// then the allow list, then the PostgreSQL password file.
std::vector<config::Problem> checkServing(const QCommandLineParser &p, const Settings &settings)
{
    std::vector<config::Problem> problems;
    mail::SettingsProblem mailProblem;
    mailSettingsFrom(p, &mailProblem);
    if (!mailProblem.message.isEmpty())
        problems.push_back(problemAt(settings, mailProblem.key, mailProblem.message));
    AllowList allowed;
    QString bad;
    if (!parseAllowList(p.value(QStringLiteral("metrics-allow")), &allowed, &bad))
        problems.push_back(problemAt(settings, QStringLiteral("metrics-allow"), QStringLiteral("\"%1\" bir adres ya da ağ değil").arg(bad)));
    const QString pgFile = p.value(QStringLiteral("pg-password-file"));
    // The three password-file checks are exclusive, so only the first that applies is reported:
    // unreadable, containing whitespace, or given without --pg.
    if (!pgFile.isEmpty()) {
        QString secret, why;
        if (!config::readSecret(pgFile, &secret, &why))
            problems.push_back(problemAt(settings, QStringLiteral("pg-password-file"), why));
        else if (secret.contains(QRegularExpression(QStringLiteral("\\s"))))
            // The connection string is split at blanks.
            problems.push_back(problemAt(settings, QStringLiteral("pg-password-file"),
                                         QStringLiteral("şifrede boşluk var; PostgreSQL şifresi boşluksuz olmalı")));
        else if (p.value(QStringLiteral("pg")).isEmpty())
            problems.push_back(problemAt(settings, QStringLiteral("pg-password-file"), QStringLiteral("pg verilmeden anlamsız")));
    }
    return problems;
}

// Drops any problem; reloadSettings calls this only after checkServing reported none.
mail::DeliverySettings mailSettings(const QCommandLineParser &p)
{
    mail::SettingsProblem ignored;
    return mailSettingsFrom(p, &ignored);
}

// An unparsable list leaves the monitoring allow list that was already set in place.
void applyMonitoring(const QCommandLineParser &p)
{
    AllowList allowed;
    QString bad;
    if (parseAllowList(p.value(QStringLiteral("metrics-allow")), &allowed, &bad))
        setMonitoringAllowed(allowed);
}

QString pgConnection(const QCommandLineParser &p)
{
    const QString connection = p.value(QStringLiteral("pg"));
    const QString file = p.value(QStringLiteral("pg-password-file"));
    QString password, why;
    // Falls back to the plain --pg string when there is no connection, no file, or the file cannot
    // be read. The read error is dropped here, since checkServing reports it.
    if (connection.isEmpty() || file.isEmpty() || !config::readSecret(file, &password, &why))
        return connection;
    return config::withPassword(connection, password);
}

// With problems, each is logged and 2 is returned without printing settings. Otherwise stdout gets
// only the effective settings, while warnings and the confirmation go to stderr.
int checkConfig(const QCommandLineParser &p, const QList<QCommandLineOption> &options, const Settings &settings)
{
    const std::vector<config::Problem> problems = checkServing(p, settings);
    for (const config::Problem &problem : problems)
        log(problem.text());
    if (!problems.empty())
        return 2;
    std::fputs(qPrintable(config::effective(p, options, settings.file, settings.onCommandLine) + u'\n'), stdout);
    // A secret file readable by others only draws a warning and does not change the exit code.
    for (const char *secret : {"pg-password-file", "mail-password-file"}) {
        const QString path = p.value(QLatin1StringView(secret));
        if (!path.isEmpty() && config::readableByOthers(path))
            std::fputs(qPrintable(QStringLiteral("uyarı: %1 (%2) herkesçe okunabiliyor; chmod 0640 ile yalnızca servise bırakın.\n")
                                      .arg(QLatin1StringView(secret), path)),
                       stderr);
    }
    std::fputs("Ayarlar geçerli.\n", stderr);
    return 0;
}

// Gives each option a comparable string: flags become "0" or "1", and valued options become all
// their values joined with U+001F. Repeated values and their order therefore count as changes.
QHash<QString, QString> snapshot(const QCommandLineParser &p, const QList<QCommandLineOption> &options)
{
    QHash<QString, QString> values;
    for (const QCommandLineOption &o : options) {
        const QString name = o.names().first();
        values.insert(name, o.valueName().isEmpty() ? QString::number(p.isSet(name)) : p.values(name).join(u'\x1f'));
    }
    return values;
}

void reloadOnHangup(QCoreApplication &app, std::function<void()> reload)
{
    // The pipe is created only once. If creation fails, no SIGHUP handler is installed at all.
    if (s_hangup[0] < 0 && ::pipe2(s_hangup, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = onHangup;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes system calls that SIGHUP interrupts instead of failing them with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGHUP, &action, nullptr);
    // The notifier is parented to app, which owns it.
    auto *notifier = new QSocketNotifier(s_hangup[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [reload = std::move(reload)] {
        char bytes[16];
        // Drains every pending byte, so several SIGHUPs arriving before the loop runs cause a
        // single reload. Because the read end is non-blocking, the loop ends when read returns -1.
        while (::read(s_hangup[0], bytes, sizeof bytes) > 0) {
        }
        reload();
    });
}

// Tells systemd it is reloading, then repeats the whole load from the original command line so the
// file is read afresh. Any problem keeps the running settings and reports ready with a status; the
// caller's snapshot is updated only for applied options.
void reloadSettings(const QStringList &commandLine, const QList<QCommandLineOption> &options, QHash<QString, QString> *current,
                    mail::MailDelivery &mailer)
{
    systemd::reloading();
    Settings settings;
    std::vector<config::Problem> problems;
    QCommandLineParser p;
    p.addOptions(options);
    if (loadSettings(commandLine, options, &settings, &problems)) {
        if (!p.parse(settings.arguments))
            problems.push_back({settings.file.path, 0, QString(), p.errorText()});
        else
            problems = checkServing(p, settings);
    }
    if (!problems.empty()) {
        for (const config::Problem &problem : problems)
            log(QStringLiteral("yeniden yükleme: %1").arg(problem.text()));
        log(QStringLiteral("ayarlar yeniden yüklenmedi; öncekiler geçerli"));
        systemd::ready(QStringLiteral("ayarlar yeniden yüklenemedi (günlüğe bakın)"));
        return;
    }
    const QHash<QString, QString> now = snapshot(p, options);
    QStringList applied, waiting;
    // Each option is compared with the current snapshot. Options of kind CommandOnly are never
    // reported; changed reloadable ones count as applied, and the others as waiting for a restart.
    for (const QCommandLineOption &o : options) {
        const QString name = o.names().first();
        if (now.value(name) == current->value(name))
            continue;
        const config::Rule rule = config::ruleFor(o);
        if (rule.kind == config::Kind::CommandOnly)
            continue;
        (rule.reloadable ? applied : waiting) << name;
    }
    // The mail settings and the allow list are reapplied on every successful reload, whether or
    // not their options changed.
    mailer.setSettings(mailSettings(p));
    applyMonitoring(p);
    // Only what was applied counts as current: a later reload tells again
    // what still waits for a restart.
    for (const QString &name : std::as_const(applied))
        current->insert(name, now.value(name));
    log(applied.isEmpty() ? QStringLiteral("ayarlar yeniden yüklendi; değişen yok")
                          : QStringLiteral("ayarlar yeniden yüklendi: %1").arg(applied.join(QStringLiteral(", "))));
    if (!waiting.isEmpty())
        log(QStringLiteral("yeniden başlatınca geçerli olacak: %1").arg(waiting.join(QStringLiteral(", "))));
    // Reports ready again after every successful reload, including one with nothing changed.
    systemd::ready(QStringLiteral("ayarlar yeniden yüklendi"));
}

} // namespace server
