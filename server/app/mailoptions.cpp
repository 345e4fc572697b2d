// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/app/mailoptions.h"

#include "server/config/settingsfile.h"

#include <QCommandLineParser>

namespace server {

namespace {

// Builds an option that takes a value when `value` names one, with `fallback` as its default, and
// otherwise a plain flag; every mail option below passes a value name.
QCommandLineOption option(const char *name, const QString &text, const char *value = nullptr, const QString &fallback = {})
{
    return value ? QCommandLineOption(QLatin1StringView(name), text, QLatin1StringView(value), fallback)
                 : QCommandLineOption(QLatin1StringView(name), text);
}

} // namespace

QList<QCommandLineOption> mailOptions()
{
    // A default-constructed settings object supplies both the defaults quoted in the help texts
    // and the options' default values, so the two always agree.
    const mail::DeliverySettings d;
    // mail-host, mail-user, mail-password, mail-password-file, mail-from, mail-to and mail-ca-file
    // have no default, so they read as empty unless given; mail-tls defaults to starttls.
    return {
        option("mail-host", QStringLiteral("The distributor's mail relay that delivers the outbox (request mails, notices); none: no mail is sent."),
               "HOST"),
        option("mail-port", QStringLiteral("Its port (default 587; 465 with --mail-tls tls)."), "N", QString::number(d.smtp.port)),
        option("mail-tls", QStringLiteral("starttls (default, required of the relay), tls (from the first byte) or none (a relay on this machine only)."),
               "MODE", QStringLiteral("starttls")),
        option("mail-user", QStringLiteral("User name at the relay (none: no authentication)."), "NAME"),
        option("mail-password", QStringLiteral("Password at the relay (better: --mail-password-file)."), "PW"),
        option("mail-password-file", QStringLiteral("File whose first line is the password at the relay."), "FILE"),
        option("mail-from", QStringLiteral("Sender address of the mails."), "ADDRESS"),
        option("mail-to", QStringLiteral("Address of the distributor's staff, where request mails go."), "ADDRESS"),
        option("mail-ca-file", QStringLiteral("Certificate authorities (PEM) to check the relay's certificate with, instead of the system's."),
               "FILE"),
        option("mail-timeout", QStringLiteral("Seconds one mail may take (default %1).").arg(d.smtp.timeoutSeconds), "S",
               QString::number(d.smtp.timeoutSeconds)),
        option("mail-poll", QStringLiteral("Milliseconds between looks at the outbox (default %1).").arg(d.pollMs), "MS",
               QString::number(d.pollMs)),
        option("mail-retry-first", QStringLiteral("Seconds before the second attempt at a mail; each further wait doubles (default %1).")
                                       .arg(d.retryFirstSeconds),
               "S", QString::number(d.retryFirstSeconds)),
        option("mail-retry-max", QStringLiteral("Longest wait between attempts, in seconds (default %1).").arg(d.retryMaxSeconds), "S",
               QString::number(d.retryMaxSeconds)),
        option("mail-give-up", QStringLiteral("Hours after which an undelivered mail is marked failed (default %1).").arg(d.giveUpHours),
               "H", QString::number(d.giveUpHours)),
    };
}

// Copies every option into a fresh settings object, then checks in order the TLS mode, the
// password file and finally mail::settingsProblem on the SMTP part; the first failure goes into
// *problem, which must not be null, and the settings filled so far are still returned.
mail::DeliverySettings mailSettingsFrom(const QCommandLineParser &p, mail::SettingsProblem *problem)
{
    *problem = {};
    mail::DeliverySettings d;
    mail::SmtpSettings &s = d.smtp;
    s.host = p.value(QStringLiteral("mail-host")).trimmed();
    // Port and timeout are taken as given; a non-numeric value makes toInt return 0, and unlike
    // the poll and retry values below they are not clamped here.
    s.port = p.value(QStringLiteral("mail-port")).toInt();
    s.user = p.value(QStringLiteral("mail-user"));
    s.password = p.value(QStringLiteral("mail-password"));
    s.from = p.value(QStringLiteral("mail-from")).trimmed();
    s.staff = p.value(QStringLiteral("mail-to")).trimmed();
    s.caFile = p.value(QStringLiteral("mail-ca-file"));
    s.timeoutSeconds = p.value(QStringLiteral("mail-timeout")).toInt();
    // Floors: poll at least 100 ms, first retry at least 1 s, give-up at least 1 hour; a
    // non-numeric value parses as 0 and so lands on the floor.
    d.pollMs = std::max(100, p.value(QStringLiteral("mail-poll")).toInt());
    d.retryFirstSeconds = std::max(1, p.value(QStringLiteral("mail-retry-first")).toInt());
    // Relies on retryFirstSeconds being clamped already on the line above: with --mail-retry-first
    // 30 and --mail-retry-max 10 the maximum becomes 30, and with both 0 both become 1.
    d.retryMaxSeconds = std::max(d.retryFirstSeconds, p.value(QStringLiteral("mail-retry-max")).toInt());
    d.giveUpHours = std::max(1, p.value(QStringLiteral("mail-give-up")).toInt());
    // An unknown mode returns at once, so the password file is not read and settingsProblem is not
    // consulted; the problem's key is the option name, which lets callers place it at a
    // settings-file line.
    if (!mail::securityFrom(p.value(QStringLiteral("mail-tls")), &s.security)) {
        *problem = {QStringLiteral("mail-tls"), QStringLiteral("starttls, tls ya da none olmalı")};
        return d;
    }
    const QString passwordFile = p.value(QStringLiteral("mail-password-file"));
    QString why;
    // When a password file is given, its secret overwrites any --mail-password value already in
    // s.password; on failure readSecret's reason becomes the message.
    if (!passwordFile.isEmpty() && !config::readSecret(passwordFile, &s.password, &why)) {
        *problem = {QStringLiteral("mail-password-file"), why};
        return d;
    }
    *problem = mail::settingsProblem(s);
    return d;
}

} // namespace server
