// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/net/handshake.h"

#include "platform/rpc/frame.h"
#include "server/rpc/dispatcher.h"

namespace server {

Greeting greet(const QCborValue &request, const QHostAddress &address)
{
    Greeting g;
    const QCborMap hello = request.toMap();
    // A missing key, or a request that is not a map, reads as an empty string and fails the check
    // below.
    const auto text = [&hello](const char *key) { return hello.value(QLatin1StringView(key)).toString(); };
    // Both strings must match exactly. The error reply goes back to the client, and problem is
    // only for the log.
    if (text("hello") != QLatin1StringView("dalmiro-rpc") || text("context") != QLatin1StringView("datasnap/")) {
        g.problem = QStringLiteral("bad handshake");
        g.reply = Dispatcher::errorReply(QStringLiteral("EBadRequest"),
                                         QStringLiteral("Bağlantı el sıkışması geçersiz (\"dalmiro-rpc\", bağlam \"datasnap/\" bekleniyordu)."));
        return g;
    }
    // A missing or non-integer version reads as 0, so it is refused and logged as "protocol
    // version 0".
    const qint64 version = hello.value(QStringLiteral("version")).toInteger();
    if (version != rpc::ProtocolVersion) {
        g.problem = QStringLiteral("protocol version %1").arg(version);
        g.reply = Dispatcher::errorReply(
            QStringLiteral("EBadRequest"),
            QStringLiteral("Protokol sürümü uyuşmuyor: program sürüm %1, sunucu sürüm %2 kullanıyor. Lütfen programın güncel"
                           " sürümünü kurun.")
                .arg(version)
                .arg(rpc::ProtocolVersion));
        return g;
    }
    // Workstation, user and password are taken as sent, possibly empty; nothing here verifies
    // them.
    g.identity = ConnectionIdentity(text("workstation"), text("user"), text("password"), address);
    g.accepted = true;
    // An accepted reply echoes the greeting and the server's protocol version. A refused one
    // carries only the error reply.
    g.reply.insert(QStringLiteral("hello"), QStringLiteral("dalmiro-rpc"));
    g.reply.insert(QStringLiteral("version"), rpc::ProtocolVersion);
    return g;
}

} // namespace server
