// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/rpc/dispatcher.h"

#include "platform/rpc/marshal.h"
#include "remote/catalogue.h"
#include "server/metrics/metrics.h"
#include "server/rpc/access.h"

#include <QCborArray>
#include <QSqlError>

#include <chrono>
#include <cstdio>

namespace server {

namespace {

// Routes each incoming request to its registered handler. answer looks the command up in the
// catalogue, checks the parameter count and each value's kind, applies the access table, then runs
// the handler on a Call and builds the reply from its values. handle wraps answer, timing it,
// recording the method and error class in the metrics, and writing the server's own failures to
// stderr. Every failure comes back as a reply map whose "error" entry holds a class and a Turkish
// message, never as an exception. A catalogued method with no added handler answers ENotAvailable.
bool kindMatches(const rpc::ParamDef &p, const QCborValue &v)
{
    // Out parameters are accepted before the type switch, so an out slot may hold a value of any
    // kind.
    if (p.direction == rpc::Direction::Out)
        return true; // whatever the caller sent in an out slot is ignored
    switch (p.type) {
    case rpc::ValueType::Text: return v.isString();
    // Int needs a CBOR integer within 32 bits: 2147483648 is refused here though Int64 takes it,
    // so Call::intArg's narrowing cast never truncates.
    case rpc::ValueType::Int: return v.isInteger() && v.toInteger() >= INT_MIN && v.toInteger() <= INT_MAX;
    case rpc::ValueType::Int64: return v.isInteger();
    case rpc::ValueType::Double: return v.isDouble() || v.isInteger();
    case rpc::ValueType::Bool: return v.isBool();
    // Null stands for a missing object; Call::signIn turns it into nullptr.
    case rpc::ValueType::Object: return v.isNull() || v.isMap();
    case rpc::ValueType::Callback: return v.isNull();
    // A type with no case refuses every value, so such a request fails as EBadRequest.
    default: return false;
    }
}

} // namespace

Dispatcher::Dispatcher() = default;

void Dispatcher::add(const QString &method, Handler handler)
{
    // insert replaces an earlier handler of the same name, so the last add for a method wins.
    m_handlers.insert(method, std::move(handler));
}

void Dispatcher::add(std::initializer_list<std::pair<const char *, Handler>> handlers)
{
    for (const auto &[name, handler] : handlers)
        add(QLatin1StringView(name), handler);
}

QCborMap Dispatcher::errorReply(const QString &className, const QString &message)
{
    QCborMap error;
    error.insert(QStringLiteral("class"), className);
    error.insert(QStringLiteral("message"), message);
    QCborMap reply;
    reply.insert(QStringLiteral("error"), error);
    return reply;
}

QCborMap Dispatcher::handle(const QCborValue &request, QSqlDatabase db, const Caller &caller, ResultStream *stream) const
{
    const auto started = std::chrono::steady_clock::now();
    const QCborMap reply = answer(request, db, caller, stream);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const QString command = request.toMap().value(QStringLiteral("command")).toString();
    // Only catalogued names reach the metrics, stripped of the 16-character "TServerMethods1."
    // prefix; every other command is counted as "(bilinmeyen)", so arbitrary client text never
    // becomes a metric label.
    const QString method = command.startsWith(QLatin1StringView("TServerMethods1.")) && remote::catalogue().find(command)
                               ? command.mid(16)
                               : QStringLiteral("(bilinmeyen)");
    const QCborMap error = reply.value(QStringLiteral("error")).toMap();
    const QString errorClass = error.value(QStringLiteral("class")).toString();
    metrics::callAnswered(method, errorClass, seconds);
    // The server's own failures are worth a line in the log, with who met them;
    // refusals and bad input are the callers' and only counted.
    if (errorClass == u"EDatabaseError" || errorClass == u"EServerError") {
        // Workstation and user name are cut to 64 characters and the message, its whitespace
        // collapsed by simplified, to 300, so one failed call writes one bounded log line.
        const QByteArray line = QStringLiteral("dalmiro-server: %1 %2 (istasyon %3, kullanıcı %4): %5: %6\n")
                                    .arg(caller.address.isNull() ? QStringLiteral("-") : caller.address.toString(), method,
                                         caller.workstation.isEmpty() ? QStringLiteral("-") : caller.workstation.left(64),
                                         caller.userName.isEmpty() ? QStringLiteral("-") : caller.userName.left(64), errorClass,
                                         error.value(QStringLiteral("message")).toString().simplified().left(300))
                                    .toUtf8();
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    }
    return reply;
}

QCborMap Dispatcher::answer(const QCborValue &request, QSqlDatabase db, const Caller &caller, ResultStream *stream) const
{
    const QCborMap map = request.toMap();
    const QString command = map.value(QStringLiteral("command")).toString();
    const rpc::MethodDef *method = command.startsWith(QLatin1StringView("TServerMethods1."))
                                       ? remote::catalogue().find(command)
                                       : nullptr;
    if (!method)
        return errorReply(QStringLiteral("EBadRequest"), QStringLiteral("Bilinmeyen komut: \"%1\"").arg(command.left(200)));
    const QCborValue paramsValue = map.value(QStringLiteral("params"));
    const QCborArray params = paramsValue.toArray();
    // A params value that is not an array is refused even for a method without parameters, because
    // toArray would give an empty array that passes the count check.
    if (!paramsValue.isArray() || params.size() != qsizetype(method->params.size()))
        return errorReply(QStringLiteral("EBadRequest"),
                          QStringLiteral("%1: %2 parametre bekleniyordu, %3 geldi.")
                              .arg(command)
                              .arg(method->params.size())
                              .arg(params.size()));
    // Checking stops at the first mismatch; the reported index is zero-based.
    for (size_t i = 0; i < method->params.size(); ++i) {
        const rpc::ParamDef &p = method->params[i];
        if (!kindMatches(p, params.at(qsizetype(i))))
            return errorReply(QStringLiteral("EBadRequest"),
                              QStringLiteral("%1: %2. parametre (%3) %4 türünde olmalı.")
                                  .arg(command)
                                  .arg(i)
                                  .arg(p.name, rpc::valueTypeName(p.type)));
    }
    // Access comes first: even whether a method is there is told only to
    // those who may call it.
    try {
        // checkAccess assumes the kinds already match, so it must come after the loop above.
        checkAccess(*method, params, caller, db);
    } catch (const ServerError &e) {
        return errorReply(e.className(), e.message());
    }
    const auto handler = m_handlers.constFind(method->name);
    if (handler == m_handlers.cend())
        return errorReply(QStringLiteral("ENotAvailable"),
                          QStringLiteral("%1 yöntemi bu sunucuda henüz kullanılamıyor.").arg(method->name));
    // Call keeps references to method and caller, so it must not outlive this call of answer.
    Call call(*method, params, db, caller);
    try {
        (*handler)(call);
    } catch (const ServerError &e) {
        return errorReply(e.className(), e.message());
    } catch (const std::exception &e) {
        // Any other standard exception becomes EServerError, which handle then logs with the
        // caller's identity.
        return errorReply(QStringLiteral("EServerError"),
                          QStringLiteral("%1 çalışırken hata oluştu: %2").arg(method->name, QString::fromUtf8(e.what())));
    }
    QCborMap reply;
    reply.insert(QStringLiteral("values"), call.values());
    // The stream is handed over only when handle's caller passed somewhere to put it.
    if (call.hasStream() && stream)
        *stream = call.takeStream();
    return reply;
}

} // namespace server
