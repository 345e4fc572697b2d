// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include "server/config/settingsfile.h"
#include "server/mail/delivery.h"

#include <QCommandLineOption>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <functional>
#include <vector>

class QCommandLineParser;
class QCoreApplication;

namespace server {

/// The options of running as a service: --config FILE, --check-config,
/// --metrics-allow, --pg-password-file.
QList<QCommandLineOption> serviceOptions();

/// The command line with the settings file's values before it (the command
/// line overrides them), when --config names one.
struct Settings
{
    QStringList commandLine; ///< as given, program name first
    QStringList arguments;   ///< what the parser reads
    config::File file;       ///< empty without --config
    QSet<QString> onCommandLine; ///< the options the command line gave
    bool hasFile() const { return !file.path.isEmpty(); }
};
/// False with the problems (each naming the file's line and key) when the
/// file cannot be read or holds a bad line or value.
bool loadSettings(const QStringList &commandLine, const QList<QCommandLineOption> &options, Settings *settings,
                  std::vector<config::Problem> *problems);

/// Checks beyond each value's form, once the values are parsed: the mail
/// settings as a whole, the monitoring addresses, the PostgreSQL password
/// file; each problem names the key (and the file's line when it came from
/// there).
std::vector<config::Problem> checkServing(const QCommandLineParser &parser, const Settings &settings);

/// The delivery settings and who may read /health and /metrics, from parsed
/// options (checked by checkServing first).
mail::DeliverySettings mailSettings(const QCommandLineParser &parser);
void applyMonitoring(const QCommandLineParser &parser);
/// The PostgreSQL connection with the password of --pg-password-file.
QString pgConnection(const QCommandLineParser &parser);

/// --check-config: every problem, or the effective settings (secrets
/// masked); the exit code (0, or 2 with problems).
int checkConfig(const QCommandLineParser &parser, const QList<QCommandLineOption> &options, const Settings &settings);

/// Every option's effective value, to tell what a reload changed.
QHash<QString, QString> snapshot(const QCommandLineParser &parser, const QList<QCommandLineOption> &options);

/// Runs \a reload on the event loop at every SIGHUP.
void reloadOnHangup(QCoreApplication &app, std::function<void()> reload);

/// A reload: the settings file read again; what can change (mail, the
/// monitoring addresses) applied, what cannot logged as waiting for a
/// restart. A file with problems changes nothing (they are logged).
/// \a current is the last applied snapshot, updated.
void reloadSettings(const QStringList &commandLine, const QList<QCommandLineOption> &options,
                    QHash<QString, QString> *current, mail::MailDelivery &mailer);

} // namespace server
