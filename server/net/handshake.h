// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include "server/rpc/access.h"

#include <QCborMap>
#include <QCborValue>
#include <QHostAddress>

namespace server {

/// The server's answer to a connection's first frame, the client's hello.
struct Greeting
{
    bool accepted = false;
    QCborMap reply;  ///< the hello reply, or the error reply before closing
    ConnectionIdentity identity; ///< who the connection belongs to, when accepted
    QString problem; ///< why it was refused, for the log
};

/// Checks the greeting, the protocol version and the context, and takes the
/// workstation and credentials the hello carries (docs/protocol.md,
/// "Handshake"); `address` is the peer's, which failed sign-ins are
/// counted by.
Greeting greet(const QCborValue &hello, const QHostAddress &address = {});

} // namespace server
