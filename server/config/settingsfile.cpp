// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/config/settingsfile.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHostAddress>
#include <QRegularExpression>

namespace server::config {

namespace {

// Upper bound for counts and amounts in the table below; "size", "orders", "customers" and
// "payment-ceiling" are capped by it.
constexpr qint64 Big = 1'000'000'000;

// Pairs an option's name with its rule, so the table can be written as a plain array and then
// turned into a hash keyed by name.
struct NamedRule
{
    const char *name;
    Rule rule;
};

// Both bounds are inclusive in checkValue. For example, number(-1, 65535) accepts -1 but rejects
// -2 and 65536.
Rule number(qint64 min, qint64 max, bool reloadable = false)
{
    return {Kind::Number, min, max, {}, reloadable};
}

// A rule whose kind alone decides the check; min, max and choices stay unused.
Rule of(Kind kind, bool reloadable = false)
{
    return {kind, 0, 0, {}, reloadable};
}

// The choices are joined by '|'. checkValue splits them and compares the trimmed value exactly, so
// case matters: "TLS" fails "starttls|tls|none".
Rule choice(const char *choices, bool reloadable = false)
{
    return {Kind::Choice, 0, 0, QString::fromLatin1(choices), reloadable};
}

// The server's options that need more than their form tells. Options not
// named here are checked by their form.
const QHash<QString, Rule> &table()
{
    // Built once, on the first call, as a function-local static, so every ruleFor call shares the
    // same hash.
    static const QHash<QString, Rule> rules = [] {
        // Keys must be each option's first name, because ruleFor looks rules up by
        // names().first(). An option listed under another of its names falls back to its form.
        const NamedRule list[] = {
            // Actions and one-offs of the command line.
            {"help", of(Kind::CommandOnly)},
            {"help-all", of(Kind::CommandOnly)},
            {"config", of(Kind::CommandOnly)},
            {"check-config", of(Kind::CommandOnly)},
            {"init", of(Kind::CommandOnly)},
            {"register", of(Kind::CommandOnly)},
            {"user", of(Kind::CommandOnly)},
            {"password", of(Kind::CommandOnly)},
            {"customer", of(Kind::CommandOnly)},
            {"register-this-workstation", of(Kind::CommandOnly)},
            {"print-certificate", of(Kind::CommandOnly)},
            {"exit-on-stdin-close", of(Kind::CommandOnly)},
            {"dealers", of(Kind::CommandOnly)},
            // Where and what.
            {"port", number(0, 65535)},
            {"web-port", number(-1, 65535)},
            {"web-tls-port", number(-1, 65535)},
            {"pg", of(Kind::Connection)},
            {"pg-password-file", of(Kind::File)},
            {"plain-tcp", choice("loopback|yes|no")},
            {"size", number(1, Big)},
            {"orders", number(0, Big)},
            {"customers", number(0, Big)},
            // Limits.
            {"max-frame", number(1024, 1LL << 30)},
            {"max-connections", number(1, 1'000'000)},
            {"max-per-address", number(1, 1'000'000)},
            {"max-per-user", number(1, 1'000'000)},
            {"max-pending-bytes", number(1024, 1LL << 36)},
            {"idle-timeout", number(1, 86'400'000)},
            {"idle-unsigned-timeout", number(1, 86'400'000)},
            {"thread-expiry", number(1, 86'400'000)},
            {"max-web-connections", number(1, 1'000'000)},
            {"max-web-per-address", number(1, 1'000'000)},
            {"handshake-timeout", number(1, 3'600'000)},
            {"frame-timeout", number(1, 3'600'000)},
            {"password-memory", number(8, 4 * 1024 * 1024)},
            {"password-passes", number(1, 100)},
            {"signin-free", number(0, 1'000'000)},
            {"signin-free-address", number(0, 1'000'000)},
            {"signin-delay", number(1, 3'600'000)},
            {"signin-max-delay", number(1, 86'400'000)},
            {"requests-per-hour", number(1, 1'000'000)},
            {"requests-per-day", number(1, 1'000'000)},
            {"requests-per-address", number(1, 1'000'000)},
            {"payment-ceiling", number(1, Big)},
            // Mail and monitoring: a reload takes them.
            {"mail-host", of(Kind::Text, true)},
            {"mail-port", number(1, 65535, true)},
            {"mail-tls", choice("starttls|tls|none", true)},
            {"mail-user", of(Kind::Text, true)},
            {"mail-password", of(Kind::Secret, true)},
            {"mail-password-file", of(Kind::File, true)},
            {"mail-from", of(Kind::Text, true)},
            {"mail-to", of(Kind::Text, true)},
            {"mail-ca-file", of(Kind::File, true)},
            {"mail-timeout", number(1, 3600, true)},
            {"mail-poll", number(100, 3'600'000, true)},
            {"mail-retry-first", number(1, 86'400, true)},
            {"mail-retry-max", number(1, 7 * 86'400, true)},
            {"mail-give-up", number(1, 24 * 365, true)},
            {"metrics-allow", of(Kind::Addresses, true)},
        };
        // If a name appeared twice in list, insert would keep the later rule.
        QHash<QString, Rule> r;
        for (const NamedRule &n : list)
            r.insert(QLatin1StringView(n.name), n.rule);
        return r;
    }();
    return rules;
}

// Trimmed and lower-cased, so "YES" and " On " count as true; any other word gives nullopt, which
// checkValue reports. Empty text counts as true, so "key =" turns a flag on.
std::optional<bool> flagValue(const QString &text)
{
    const QString t = text.trimmed().toLower();
    if (t.isEmpty() || t == u"true" || t == u"yes" || t == u"1" || t == u"on" || t == u"evet")
        return true;
    if (t == u"false" || t == u"no" || t == u"0" || t == u"off" || t == u"hayır" || t == u"hayir")
        return false;
    return std::nullopt;
}

// Matches any of an option's names, not only the first. The pointer refers into options and is
// valid only while that list lives unchanged.
const QCommandLineOption *optionNamed(const QList<QCommandLineOption> &options, const QString &name)
{
    for (const QCommandLineOption &o : options) {
        if (o.names().contains(name))
            return &o;
    }
    return nullptr;
}

} // namespace

// Builds the prefix piece by piece, so missing parts drop out. {"a.conf", 3, "port", m} gives
// "a.conf:3: port: m", {"", 0, "port", m} gives "port: m", and with no file, line or key the
// message stands alone.
QString Problem::text() const
{
    QString where = file;
    if (line > 0)
        where += QStringLiteral(":%1").arg(line);
    if (!key.isEmpty())
        where += (where.isEmpty() ? QString() : QStringLiteral(": ")) + key;
    return where.isEmpty() ? message : where + QStringLiteral(": ") + message;
}

// The table wins. Otherwise an option without a value name is a flag, one whose first default
// parses as a whole number (for example "30") is an unbounded number, and anything else is text.
Rule ruleFor(const QCommandLineOption &option)
{
    const auto it = table().constFind(option.names().first());
    if (it != table().cend())
        return *it;
    if (option.valueName().isEmpty())
        return of(Kind::Flag);
    bool whole = false;
    // toLongLong is called only to set whole; the parsed number itself is discarded.
    if (!option.defaultValues().isEmpty())
        option.defaultValues().first().toLongLong(&whole);
    return whole ? number(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()) : of(Kind::Text);
}

// An empty result means the value passes; otherwise the text is the reason, ready for a Problem's
// message.
QString checkValue(const Rule &rule, const QString &value)
{
    switch (rule.kind) {
    case Kind::Flag:
        return flagValue(value) ? QString() : QStringLiteral("true ya da false olmalı, \"%1\" değil").arg(value);
    case Kind::Number: {
        bool ok = false;
        // Trimmed before parsing, so " 8080 " passes while "8080x" fails. A port of "70000"
        // against [0, 65535] gets the range message instead.
        const qint64 n = value.trimmed().toLongLong(&ok);
        if (!ok)
            return QStringLiteral("bir tam sayı olmalı, \"%1\" değil").arg(value);
        if (n < rule.min || n > rule.max)
            return QStringLiteral("%1 ile %2 arasında olmalı").arg(rule.min).arg(rule.max);
        return QString();
    }
    case Kind::Choice:
        return rule.choices.split(u'|').contains(value.trimmed())
                   ? QString()
                   : QStringLiteral("%1 olmalı, \"%2\" değil").arg(rule.choices.split(u'|').join(QStringLiteral(", ")), value);
    // Empty means unset and passes. Otherwise the file is opened to prove it is readable at check
    // time; f closes it when it goes out of scope.
    case Kind::File: {
        if (value.isEmpty())
            return QString();
        QFile f(value);
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("%1 okunamıyor: %2").arg(value, f.errorString());
        return QString();
    }
    case Kind::Addresses: {
        static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
        for (const QString &entry : value.split(separators, Qt::SkipEmptyParts)) {
            const bool ok = entry.contains(u'/') ? !QHostAddress::parseSubnet(entry).first.isNull() : !QHostAddress(entry).isNull();
            if (!ok)
                return QStringLiteral("\"%1\" bir adres ya da ağ (10.0.0.0/8) değil").arg(entry);
        }
        return QString();
    }
    // Any value fails, so such keys cannot come from the file; arguments turns this into a problem
    // for the entry.
    case Kind::CommandOnly:
        return QStringLiteral("yalnızca komut satırında verilir");
    // These kinds accept any text; Secret and Connection differ only in how effective shows them.
    case Kind::Text:
    case Kind::Secret:
    case Kind::Connection:
        return QString();
    }
    return QString();
}

// A linear search by exact key. The pointer is into entries and would not survive a later
// push_back, so read uses it only for its message before appending.
const Entry *File::find(const QString &key) const
{
    for (const Entry &e : entries) {
        if (e.key == key)
            return &e;
    }
    return nullptr;
}

// Resets file first, so an earlier read leaves no entries behind. Only an unreadable file returns
// false; bad lines and duplicates still return true, so callers must also look at problems.
bool read(const QString &path, File *file, std::vector<Problem> *problems)
{
    file->path = path;
    file->entries.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        problems->push_back({path, 0, {}, QStringLiteral("ayar dosyası okunamıyor: %1").arg(f.errorString())});
        return false;
    }
    static const QRegularExpression keyForm(QStringLiteral("^[a-z0-9][a-z0-9-]*$"));
    // Counts every physical line, comments and blanks included, so a problem names the line an
    // editor shows.
    int number = 0;
    while (!f.atEnd()) {
        ++number;
        QString line = QString::fromUtf8(f.readLine(1 << 16));
        // Without this, a UTF-8 byte order mark at the file's start would become part of the first
        // key and fail keyForm.
        if (number == 1 && line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';'))
            continue;
        // Section headers are skipped with no effect: a key under any section is the same key.
        if (line.startsWith(u'[') && line.endsWith(u']'))
            continue;
        // Splits at the first '=', so a value may itself hold '=', as a connection string like
        // "host=x dbname=y" does.
        const qsizetype eq = line.indexOf(u'=');
        const QString key = (eq < 0 ? line : line.left(eq)).trimmed();
        // Keys are lower-case letters, digits and '-', not starting with '-'. "Port = 1" and "-x =
        // 1" are problems, and the message quotes at most 80 characters of the line.
        if (eq < 0 || !keyForm.match(key).hasMatch()) {
            problems->push_back({path, number, {}, QStringLiteral("\"anahtar = değer\" biçiminde değil: %1").arg(line.left(80))});
            continue;
        }
        QString value = line.mid(eq + 1).trimmed();
        // A value may be quoted to keep blanks at its ends or a '#'.
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.mid(1, value.size() - 2);
        // The first occurrence of a key stays; each later one is a problem that names the first
        // one's line.
        if (const Entry *before = file->find(key)) {
            problems->push_back({path, number, key, QStringLiteral("ikinci kez verilmiş (ilki %1. satırda)").arg(before->line)});
            continue;
        }
        file->entries.push_back({key, value, number});
    }
    return true;
}

// Entries with problems are left out and the rest keep the file's order. For example, "port =
// 9000" gives "--port=9000", while a flag set to "no" gives nothing, since an absent flag is
// already false.
QStringList arguments(const File &file, const QList<QCommandLineOption> &options, std::vector<Problem> *problems)
{
    QStringList out;
    for (const Entry &e : file.entries) {
        const QCommandLineOption *option = optionNamed(options, e.key);
        if (!option) {
            problems->push_back({file.path, e.line, e.key, QStringLiteral("bilinmeyen ayar (dalmiro-server --help)")});
            continue;
        }
        const Rule rule = ruleFor(*option);
        const QString why = checkValue(rule, e.value);
        if (!why.isEmpty()) {
            problems->push_back({file.path, e.line, e.key, why});
            continue;
        }
        if (rule.kind == Kind::Flag) {
            // checkValue has just accepted this value, so flagValue yields true or false here,
            // never nullopt.
            if (*flagValue(e.value))
                out << QStringLiteral("--") + e.key;
        } else {
            out << QStringLiteral("--%1=%2").arg(e.key, e.value);
        }
    }
    return out;
}

// Takes only the first line, read up to 4095 bytes, with CR and LF removed, so an editor's
// trailing newline is not part of the secret. Other blanks are kept.
bool readSecret(const QString &path, QString *secret, QString *problem)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *problem = QStringLiteral("%1 okunamıyor: %2").arg(path, f.errorString());
        return false;
    }
    *secret = QString::fromUtf8(f.readLine(4096)).remove(u'\r').remove(u'\n');
    return true;
}

// Tests only the other-read bit; group read does not count.
bool readableByOthers(const QString &path)
{
    return QFileInfo(path).permissions() & QFileDevice::ReadOther;
}

// Replaces everything after "password=" up to the next blank. "host=db password=s3cret user=x"
// becomes "host=db password=**** user=x". The match is case-sensitive.
QString maskConnection(const QString &connection)
{
    static const QRegularExpression password(QStringLiteral("(password\\s*=\\s*)(\\S*)"));
    QString out = connection;
    return out.replace(password, QStringLiteral("\\1****"));
}

// Removes every existing password=… together with its leading blanks, then appends the new one.
// "host=db password=old" with "new" gives "host=db password=new".
QString withPassword(const QString &connection, const QString &password)
{
    static const QRegularExpression existing(QStringLiteral("\\s*password\\s*=\\s*\\S*"));
    QString out = connection;
    out.remove(existing);
    // The connection string is split at blanks: a password with one cannot be given this way.
    return out.trimmed() + QStringLiteral(" password=") + password;
}

// One line per option, in the order of options, with command-only options skipped. The source
// shown is the command line when onCommandLine holds the option's first name, else the file's
// line, else the default.
QString effective(const QCommandLineParser &parser, const QList<QCommandLineOption> &options, const File &file,
                  const QSet<QString> &onCommandLine)
{
    QStringList lines;
    for (const QCommandLineOption &o : options) {
        const QString name = o.names().first();
        const Rule rule = ruleFor(o);
        if (rule.kind == Kind::CommandOnly)
            continue;
        // A flag shows true or false from whether it is set, not from a value.
        QString value = rule.kind == Kind::Flag ? (parser.isSet(name) ? QStringLiteral("true") : QStringLiteral("false"))
                                                : parser.value(name);
        if (rule.kind == Kind::Secret && !value.isEmpty())
            value = QStringLiteral("****");
        if (rule.kind == Kind::Connection)
            value = maskConnection(value);
        QString from = QStringLiteral("varsayılan");
        if (onCommandLine.contains(name))
            from = QStringLiteral("komut satırı");
        else if (const Entry *e = file.find(name))
            from = QStringLiteral("%1:%2").arg(file.path).arg(e->line);
        // Pads "name = value" to 48 characters so the source comments line up; a longer pair
        // simply pushes its comment further right.
        lines << QStringLiteral("%1 = %2").arg(name, value).leftJustified(48) + QStringLiteral("  # ") + from
                     + (rule.reloadable ? QStringLiteral(", yeniden yüklenir") : QString());
    }
    return lines.join(u'\n');
}

} // namespace server::config
