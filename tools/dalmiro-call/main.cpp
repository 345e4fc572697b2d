// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// dalmiro-call: calls one remote method by name and prints the outcome as JSON.
#include "platform/dataset/dataset.h"
#include "platform/rpc/connection.h"
#include "platform/rpc/error.h"
#include "platform/rpc/marshal.h"
#include "platform/rpc/stream.h"
#include "remote/catalogue.h"
#include "remote/proxim.h"

#include <QCborMap>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cstdio>
#include <optional>

namespace {

// Leaves main() through the normal return path, so Qt shuts down in order.
struct ExitCode
{
    // The process exit status that fail() carries up to main(). Bad command-line input uses 2,
    // while server, data and file failures use the default 1.
    int code;
};

// Prints the message to stderr and throws ExitCode. Because main() catches it, even a call made
// deep inside run() unwinds normally and main() returns the code. [[noreturn]] lets callers skip a
// return after the call.
[[noreturn]] void fail(const QString &text, int code = 1)
{
    std::fputs(qPrintable(text + u'\n'), stderr);
    throw ExitCode{code};
}

QJsonValue recordToJson(const rpc::Record *record)
{
    // A missing record becomes JSON null instead of being passed to marshalRecord.
    if (!record)
        return QJsonValue::Null;
    return rpc::marshalRecord(record).toJsonValue();
}

// Builds {"columns":[{"name","type"},...],"rows":[[...],...]}. Each row is an array in field
// order, so row values line up by index with the columns. For example, two fields and three
// records give 2 column objects and 3 arrays of 2 values.
QJsonObject rowsToJson(const ds::DataSet &set)
{
    QJsonArray columns;
    for (int f = 0; f < set.fieldCount(); ++f)
        columns.append(QJsonObject{{QStringLiteral("name"), set.field(f)->name()},
                                   {QStringLiteral("type"), ds::fieldTypeName(set.field(f)->type())}});
    QJsonArray rows;
    for (int r = 0; r < set.recordCount(); ++r) {
        QJsonArray row;
        for (int f = 0; f < set.fieldCount(); ++f) {
            const QVariant v = set.value(r, f);
            // Byte-array values are written as base64 text so that each cell stays a plain JSON
            // string.
            if (v.typeId() == QMetaType::QByteArray)
                row.append(QString::fromLatin1(v.toByteArray().toBase64()));
            else
                row.append(QJsonValue::fromVariant(v));
        }
        rows.append(row);
    }
    return QJsonObject{{QStringLiteral("columns"), columns}, {QStringLiteral("rows"), rows}};
}

// A JSON value as it was typed: "abc" with its quotes, 1.5, null.
QString jsonText(const QJsonValue &value)
{
    // QJsonDocument serialises only arrays and objects, so the value is wrapped in a one-element
    // array. Slicing off the first and last characters strips the brackets: ["abc"] gives "abc"
    // with its quotes, and [1.5] gives 1.5.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.sliced(1, array.size() - 2));
}

// A sign-in record argument: JSON (fields with or without their F), "null",
// or a workstation identifier whose registered record the server gives.
std::unique_ptr<TSonucBilgisi> signInFrom(const QString &arg, rpc::Connection &connection)
{
    // Only the exact lowercase text "null" yields no record, and the parameter is then sent as a
    // null object.
    if (arg == QLatin1StringView("null"))
        return nullptr;
    auto record = std::make_unique<TSonucBilgisi>();
    // Leading whitespace is ignored when deciding. Text starting with '{' is parsed as JSON, and
    // anything else is treated as a workstation identifier.
    if (arg.trimmed().startsWith(u'{')) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(arg.toUtf8(), &error);
        // Both unparsable text and valid JSON that is not an object (an array, say) end here with
        // exit code 2.
        if (!doc.isObject())
            fail(QStringLiteral("Oturum bilgisi JSON olarak okunamadı: %1").arg(error.errorString()), 2);
        const QJsonObject o = doc.object();
        const rpc::RecordMeta &meta = record->meta();
        for (auto it = o.begin(); it != o.end(); ++it) {
            // Each key is looked up first as written and then with an F prefix. So "CARINO"
            // matches a field named FCARINO, and "FCARINO" matches directly without gaining a
            // second F.
            QString name = it.key();
            if (meta.indexOf(QLatin1StringView(name.toLatin1())) < 0)
                name.prepend(u'F');
            const int index = meta.indexOf(QLatin1StringView(name.toLatin1()));
            // The message repeats the key as the user typed it, not the F-prefixed form.
            if (index < 0)
                fail(QStringLiteral("Oturum bilgisinde %1 diye bir alan yok.").arg(it.key()), 2);
            // The same kinds the server accepts: a value of another kind is
            // refused here rather than sent as 0 or "".
            const rpc::FieldType type = meta.fields[size_t(index)].type;
            // The JSON value goes through CBOR into the field's own type. An empty optional means
            // the kinds do not match, for example text given for a whole-number field.
            const std::optional<QVariant> value = rpc::fieldFromCbor(type, QCborValue::fromJsonValue(it.value()));
            if (!value)
                fail(QStringLiteral("Oturum bilgisindeki %1 alanı %2 olmalı; verilen: %3")
                         .arg(it.key(), rpc::fieldKindText(type), jsonText(it.value())),
                     2);
            record->setValue(index, *value);
        }
        return record;
    }
    // Asks the server, over the same connection, for the record registered to this identifier. The
    // result is copied into the record that this function returns and owns.
    TServerMethods1Client proxy(&connection);
    TSonucBilgisi *found = proxy.BuyukGetir(arg);
    if (!found)
        fail(QStringLiteral("%1 için oturum bilgisi alınamadı.").arg(arg));
    record->Kopyala(*found);
    return record;
}

// QCommandLineParser takes "-1" for an option. The arguments are sorted
// before it sees them: options (with the value of those that take one) go
// first, then "--" and every value, a negative number included, in order.
QStringList withValuesLast(const QStringList &arguments, const QList<QCommandLineOption> &options)
{
    // Matches a dash followed by a digit, or by a dot and a digit. "-1", "-0.5" and "-.5" count as
    // values, while "-abc" and "--port" do not.
    static const QRegularExpression negativeNumber(QStringLiteral("^-(\\d|\\.\\d)"));
    auto takesValue = [&options](const QString &arg) {
        // Strips one or two leading dashes: "--port" gives "port" and "-H" gives "H". Only options
        // declared with a value name report true, so --list never swallows the next argument.
        const QString name = arg.section(u'-', arg.startsWith(QLatin1StringView("--")) ? 2 : 1);
        for (const QCommandLineOption &o : options) {
            if (!o.valueName().isEmpty() && o.names().contains(name))
                return true;
        }
        return false;
    };
    // The program name stays first, as QCommandLineParser expects.
    QStringList front{arguments.value(0)};
    QStringList values;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        // An explicit "--" ends option handling. Everything after it is kept as a value in its
        // original order.
        if (a == QLatin1StringView("--")) {
            values += arguments.mid(i + 1);
            break;
        }
        // A lone "-", any argument not starting with '-', and negative numbers are all values.
        if (a.size() < 2 || !a.startsWith(u'-') || negativeNumber.match(a).hasMatch()) {
            values << a;
            continue;
        }
        front << a;
        // "--port 9091" carries its value along, while "--port=9091" already holds it. If the
        // option is the last argument, nothing is taken, and the parser is left to report the
        // missing value.
        if (!a.contains(u'=') && takesValue(a) && i + 1 < arguments.size())
            front << arguments[++i];
    }
    // For example, [prog, SepetSecimGuncelle, -1, --port, 9091, 0] becomes [prog, --port, 9091,
    // --, SepetSecimGuncelle, -1, 0].
    return front << QStringLiteral("--") << values;
}

} // namespace

int run(QCoreApplication &app);

int main(int argc, char *argv[])
{
    // The application object is created outside the try block. It is therefore still alive when
    // ExitCode is caught and is destroyed through the ordinary return.
    QCoreApplication app(argc, argv);
    try {
        return run(app);
    } catch (const ExitCode &e) {
        return e.code;
    }
}

int run(QCoreApplication &app)
{
    QCoreApplication::setApplicationName(QStringLiteral("dalmiro-call"));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Calls a remote method of TServerMethods1 and prints out values and the result as JSON.\n"
        "Give one argument per in-parameter, in order. A sign-in record is JSON ({\"CARINO\":1005,...}),\n"
        "null, or a workstation identifier (the server's record for it is used); a JSON field must have\n"
        "its kind (CARINO a whole number, ADI text, Varmi true or false).\n"
        "Negative numbers are values, not options (SepetSecimGuncelle -1 0); options may stand anywhere.\n"
        "Any other value that begins with '-' goes after --: EchoString -- -abc\n"
        "The server serves the identity the connection presents: none without --workstation (only the\n"
        "methods open to anyone), the workstation's sign-in and request methods with it, and its user's\n"
        "accounts with --user and --password as well.\n"
        "Use --list to see every method with its parameters."));
    p.addHelpOption();
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("Server host (default localhost)."), QStringLiteral("H"),
                                  QStringLiteral("localhost"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Server port (default 9090)."), QStringLiteral("P"),
                                  QStringLiteral("9090"));
    const QCommandLineOption save(QStringLiteral("save"), QStringLiteral("Write a stream result to this file."), QStringLiteral("FILE"));
    const QCommandLineOption list(QStringLiteral("list"), QStringLiteral("List the methods and exit."));
    const QCommandLineOption pin(QStringLiteral("pin"),
                                 QStringLiteral("Speak TLS and accept only this server certificate: its SHA-256, or a PEM file "
                                                "(dalmiro-server --print-certificate). Default: the build's deployment values."),
                                 QStringLiteral("SHA256|FILE"));
    
    const QCommandLineOption workstation(QStringLiteral("workstation"),
                                         QStringLiteral("Present this workstation identifier in the handshake."), QStringLiteral("ID"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Sign in as the workstation's user of this name."),
                                  QStringLiteral("NAME"));
    const QCommandLineOption password(QStringLiteral("password"), QStringLiteral("The user's password."), QStringLiteral("PW"));
    p.addOptions({host, port, save, list, pin, workstation, user, password});
    p.addPositionalArgument(QStringLiteral("METHOD"), QStringLiteral("Method name, e.g. StokAraGetir."));
    p.addPositionalArgument(QStringLiteral("ARG"), QStringLiteral("In-parameter values in order."), QStringLiteral("[ARG...]"));
    // The reordered list is parsed instead of the raw arguments, so negative numbers reach the
    // positional arguments intact.
    p.process(withValuesLast(QCoreApplication::arguments(), {host, port, save, list, pin, workstation, user, password}));

    const rpc::MethodCatalogue &cat = remote::catalogue();
    // Prints lines such as Name(a:Text, out b:Int) -> Type and exits without connecting. A
    // non-empty result class name is shown in place of the result's value type.
    if (p.isSet(list)) {
        for (int i = 0; i < cat.count(); ++i) {
            const rpc::MethodDef &m = cat.at(i);
            QStringList params;
            for (const rpc::ParamDef &d : m.params)
                params << (d.direction == rpc::Direction::Out ? QStringLiteral("out ") : QString()) + d.name + u':'
                              + rpc::valueTypeName(d.type);
            std::printf("%s(%s) -> %s\n", qPrintable(m.name), qPrintable(params.join(QStringLiteral(", "))),
                        qPrintable(m.resultClass.isEmpty() ? rpc::valueTypeName(m.result) : m.resultClass));
        }
        return 0;
    }
    const QStringList args = p.positionalArguments();
    // With no method name, the help text is shown and the process exits with code 2.
    if (args.isEmpty())
        p.showHelp(2);
    const rpc::MethodDef *method = cat.find(args.first());
    if (!method)
        fail(QStringLiteral("Bilinmeyen yöntem: %1 (--list yöntemleri gösterir)").arg(args.first()), 2);
    // Only In parameters take values from the command line. Out parameters are filled after the
    // call.
    int inCount = 0;
    for (const rpc::ParamDef &d : method->params)
        inCount += d.direction == rpc::Direction::In ? 1 : 0;
    // The first positional argument is the method name, so the values number one fewer than the
    // arguments.
    if (args.size() - 1 != inCount)
        fail(QStringLiteral("%1 %2 değer bekliyor, %3 verildi.").arg(method->name).arg(inCount).arg(args.size() - 1), 2);

    // This is checked before connecting, so a bad combination never reaches the server.
    if ((p.isSet(user) || p.isSet(password)) && !p.isSet(workstation))
        fail(QStringLiteral("--user ve --password yalnızca --workstation ile birlikte kullanılabilir."), 2);
    rpc::Connection connection;
    connection.setParam(QStringLiteral("HostName"), p.value(host));
    connection.setParam(QStringLiteral("Port"), p.value(port));
    // The --pin value is first tried as a file path. If the file opens, its text (a PEM
    // certificate) becomes the pin; otherwise the argument itself is used as the SHA-256.
    if (p.isSet(pin)) {
        QFile pem(p.value(pin));
        connection.setParam(QStringLiteral("TlsPins"),
                            pem.open(QIODevice::ReadOnly) ? QString::fromLatin1(pem.readAll()) : p.value(pin));
    }
    // These three are set even when their options are absent, in which case p.value() gives empty
    // strings.
    connection.setParam(QStringLiteral("Workstation"), p.value(workstation));
    connection.setParam(QStringLiteral("UserName"), p.value(user));
    connection.setParam(QStringLiteral("Password"), p.value(password));
    // Any rpc::Error thrown in this block becomes an exit with code 1 and the error's class and
    // message. An ExitCode thrown by fail() inside the block passes straight through to main().
    try {
        connection.open();
        rpc::ProxyBase proxy(&connection, true, cat);
        rpc::ServerMethodCommand &command = proxy.command(method->name);
        // next walks the positional values, starting at 1 to skip the method name. ord counts
        // every parameter, out ones included. So for (out a, in b), b is ord 1 but takes args[1].
        int next = 1;
        for (size_t i = 0; i < method->params.size(); ++i) {
            const rpc::ParamDef &d = method->params[i];
            const int ord = int(i);
            if (d.direction == rpc::Direction::Out) {
                // Out parameters are sent as nulls in their positions.
                command.setNull(ord);
                continue;
            }
            const QString a = args.at(next++);
            bool ok = true;
            switch (d.type) {
            case rpc::ValueType::Text: command.setText(ord, a); break;
            // toInt() clears ok for non-numeric or out-of-range text such as "abc", which leads to
            // the failure below.
            case rpc::ValueType::Int: command.setInt(ord, a.toInt(&ok)); break;
            case rpc::ValueType::Int64: command.setInt64(ord, a.toLongLong(&ok)); break;
            case rpc::ValueType::Double: command.setDouble(ord, a.toDouble(&ok)); break;
            case rpc::ValueType::Bool:
                // Only exact lowercase "true" or "false" is accepted. "1" or "True" sets ok to
                // false.
                ok = a == QLatin1StringView("true") || a == QLatin1StringView("false");
                command.setBool(ord, a == QLatin1StringView("true"));
                break;
            case rpc::ValueType::Object: {
                const std::unique_ptr<TSonucBilgisi> record = signInFrom(a, connection);
                command.setObject(ord, record.get());
                break;
            }
            // Any other parameter type still consumes its command-line value but is sent as null.
            default: command.setNull(ord); break;
            }
            // The failure message names the parameter and the rejected text, and the process exits
            // with code 2.
            if (!ok)
                fail(QStringLiteral("%1 parametresi için geçersiz değer: %2").arg(d.name, a), 2);
        }
        command.execute();

        // Out values are read back at the same ordinals as they were sent. Types without a case
        // here, objects for instance, are left out of "out".
        QJsonObject outValues;
        for (size_t i = 0; i < method->params.size(); ++i) {
            const rpc::ParamDef &d = method->params[i];
            if (d.direction != rpc::Direction::Out)
                continue;
            const int ord = int(i);
            switch (d.type) {
            case rpc::ValueType::Text: outValues.insert(d.name, command.text(ord)); break;
            case rpc::ValueType::Int: outValues.insert(d.name, command.intValue(ord)); break;
            case rpc::ValueType::Int64: outValues.insert(d.name, command.int64Value(ord)); break;
            case rpc::ValueType::Double: outValues.insert(d.name, command.doubleValue(ord)); break;
            case rpc::ValueType::Bool: outValues.insert(d.name, command.boolValue(ord)); break;
            default: break;
            }
        }
        QJsonObject output{{QStringLiteral("method"), method->name}, {QStringLiteral("out"), outValues}};
        // The result is read from the command at the method's result ordinal.
        const int r = method->resultOrdinal();
        QJsonValue result = QJsonValue::Null;
        // A result type of None, a null reader, or an unhandled type leaves "result" as JSON null.
        switch (method->result) {
        case rpc::ValueType::None: break;
        case rpc::ValueType::Text: result = command.text(r); break;
        case rpc::ValueType::Int: result = command.intValue(r); break;
        case rpc::ValueType::Bool: result = command.boolValue(r); break;
        case rpc::ValueType::Object: result = recordToJson(command.object(r)); break;
        case rpc::ValueType::JsonArray: result = command.jsonArray(r); break;
        case rpc::ValueType::Reader:
            if (ds::DataSet *rows = command.reader(r))
                result = rowsToJson(*rows);
            break;
        // The packet is decoded into a local DataSet, and an unreadable packet exits with code 1.
        case rpc::ValueType::DataPacket: {
            ds::DataSet rows;
            if (!rows.loadPacket(command.dataPacket(r)))
                fail(QStringLiteral("Veri paketi okunamadı."));
            result = rowsToJson(rows);
            break;
        }
        case rpc::ValueType::Stream:
            if (rpc::Stream *stream = command.stream(r)) {
                // The whole stream is read so that its size and SHA-256 hex can be reported in
                // place of the raw bytes.
                const QByteArray bytes = stream->readAll();
                QJsonObject s{{QStringLiteral("size"), qint64(bytes.size())},
                              {QStringLiteral("sha256"),
                               QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())}};
                // A short stream fails with code 1 before anything is saved.
                if (bytes.size() != stream->size())
                    fail(QStringLiteral("Akış eksik geldi: %1 / %2 bayt").arg(bytes.size()).arg(stream->size()));
                // --save takes effect only for stream results and is ignored for every other
                // result type.
                if (p.isSet(save)) {
                    QFile f(p.value(save));
                    // A write that stores fewer bytes than the stream holds counts as a failure,
                    // just as a failed open does.
                    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
                        fail(QStringLiteral("%1 yazılamadı: %2").arg(p.value(save), f.errorString()));
                    s.insert(QStringLiteral("saved"), p.value(save));
                }
                result = s;
            }
            break;
        default: break;
        }
        output.insert(QStringLiteral("result"), result);
        // Prints one indented JSON object holding "method", "out" and "result" to stdout.
        std::fputs(QJsonDocument(output).toJson(QJsonDocument::Indented).constData(), stdout);
    } catch (const rpc::Error &e) {
        fail(QStringLiteral("%1: %2").arg(e.className(), e.message()));
    }
    // Reached only when every step succeeded, because all failures leave through ExitCode.
    return 0;
}
