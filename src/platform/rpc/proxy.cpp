// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "platform/rpc/proxy.h"

#include "platform/rpc/connection.h"
#include "platform/rpc/error.h"

namespace rpc {

// The catalogue is held by reference, so it must outlive the proxy. A null connection is refused
// before any command can be made.
ProxyBase::ProxyBase(Connection *connection, bool instanceOwner, const MethodCatalogue &catalogue)
    : m_connection(connection)
    , FInstanceOwner(instanceOwner)
    , m_catalogue(catalogue)
{
    if (!connection)
        throw Error(QString::fromUtf16(UsageErrorClass),
                    QStringLiteral("Connection cannot be nil.  Make sure the connection has been opened."));
}

ProxyBase::~ProxyBase() = default;

ServerMethodCommand &ProxyBase::command(const QString &methodName)
{
    // Unknown names throw rpc.UsageError before any command is created.
    const int index = m_catalogue.indexOf(methodName);
    if (index < 0)
        throw Error(QString::fromUtf16(UsageErrorClass), QStringLiteral("Bilinmeyen sunucu yöntemi: %1").arg(methodName));
    // Commands are cached by catalogue index. The first use creates one on this proxy's
    // connection, and later calls return that same command.
    auto &slot = m_commands[index];
    if (!slot)
        slot = std::make_unique<ServerMethodCommand>(*m_connection, m_catalogue.at(index));
    return *slot;
}

void ProxyBase::consume(Record *v)
{
    // Only an instance owner frees the object; otherwise the caller keeps ownership.
    if (FInstanceOwner)
        delete v;
}

} // namespace rpc
