// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "platform/rpc/error.h"

namespace rpc {

Error::Error(const QString &message)
    : Error(QStringLiteral("rpc.Error"), message)
{
}

Error::Error(const QString &className, const QString &message)
    : m_className(className)
    , m_message(message)
    , m_what(message.toUtf8())
{
}

} // namespace rpc
