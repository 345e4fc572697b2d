// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

class QCommandLineParser;

namespace server::config {

/// The settings file (/etc/dalmiro/server.conf): one "key = value" a line,
/// every key the name of a command-line option, the command line overriding
/// the file. Lines starting with '#' or ';' are comments; "[section]" lines
/// only group (the keys stay the options' names). Read line by line with Qt
/// so that every problem names its line.

/// Something wrong in the file or a value, as "FILE:LINE: key: message".
struct Problem
{
    QString file;
    int line = 0;
    QString key;
    QString message;
    QString text() const;
};

/// How a key's value is checked and shown.
enum class Kind {
    Flag,        ///< true/false (yes/no, 1/0, evet/hayır, on/off)
    Number,      ///< a whole number in [min, max]
    Text,
    Choice,      ///< one of the choices ("a|b|c")
    File,        ///< a file that must be readable (certificates, secrets)
    Secret,      ///< shown masked
    Connection,  ///< a PostgreSQL connection string: its password= shown masked
    Addresses,   ///< addresses and networks ("127.0.0.1 10.0.0.0/8")
    CommandOnly, ///< an action or a one-off: not in the file
};

struct Rule
{
    Kind kind = Kind::Text;
    qint64 min = 0, max = 0;
    QString choices;
    bool reloadable = false; ///< a reload (SIGHUP) applies it without a restart
};

/// The rule of an option: the server's table, or by its form (no value: a
/// flag; a whole-number default: a number; else text).
Rule ruleFor(const QCommandLineOption &option);

/// Why a value breaks its rule, or empty.
QString checkValue(const Rule &rule, const QString &value);

struct Entry
{
    QString key, value;
    int line = 0;
};

struct File
{
    QString path;
    std::vector<Entry> entries;
    const Entry *find(const QString &key) const;
};

/// Reads the file's lines; problems for lines that are no "key = value" and
/// for keys given twice. False when the file cannot be read.
bool read(const QString &path, File *file, std::vector<Problem> *problems);

/// The command-line arguments that stand for the file ("--key=value"; a true
/// flag as "--key"), each entry checked against its option and rule:
/// unknown keys, command-only keys and bad values are problems.
QStringList arguments(const File &file, const QList<QCommandLineOption> &options, std::vector<Problem> *problems);

/// The first line of a file holding a secret (a password); false with the
/// reason when it cannot be read.
bool readSecret(const QString &path, QString *secret, QString *problem);

/// A secret file others than its owner and group may read (a warning).
bool readableByOthers(const QString &path);

/// A connection string with its password shown as ****.
QString maskConnection(const QString &connection);
/// A connection string with this password (replacing any it had).
QString withPassword(const QString &connection, const QString &password);

/// The effective settings, one "key = value" a line with where each came
/// from (the file's line, the command line, the default), secrets masked.
QString effective(const QCommandLineParser &parser, const QList<QCommandLineOption> &options, const File &file,
                  const QSet<QString> &onCommandLine);

} // namespace server::config
