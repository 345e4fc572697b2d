// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include "server/rpc/call.h"

#include <QCborMap>
#include <QHash>

#include <functional>
#include <initializer_list>
#include <utility>

namespace server {

using Handler = std::function<void(Call &)>;

/// Routes a request to the handler of its method after checking the command
/// text, the number of parameters and each parameter's kind against the
/// catalogue, and the call against the access table (server/rpc/access.cpp).
/// Methods without a handler answer that they are not available.
class Dispatcher
{
public:
    Dispatcher();

    void add(const QString &method, Handler handler);
    /// A table of handlers by method name.
    void add(std::initializer_list<std::pair<const char *, Handler>> handlers);
    bool has(const QString &method) const { return m_handlers.contains(method); }

    /// Answers one request: {"values": [...]} or {"error": {class, message}}.
    /// When the reply announces a stream, *stream receives its bytes. Every
    /// answer is counted with its time (server/metrics).
    QCborMap handle(const QCborValue &request, QSqlDatabase db, const Caller &caller, ResultStream *stream) const;

    static QCborMap errorReply(const QString &className, const QString &message);

private:
    QCborMap answer(const QCborValue &request, QSqlDatabase db, const Caller &caller, ResultStream *stream) const;

    QHash<QString, Handler> m_handlers;
};


} // namespace server
