// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include "platform/rpc/frame.h"

#include <QByteArray>

#include <functional>
#include <thread>

class QTcpSocket;

namespace rpc {
class FrameChannel;
}

/// A stand-in server on its own thread for the failures the real one does not
/// produce on demand: it takes one connection, answers the handshake, then
/// runs the scenario.
class FakeServer
{
public:
    using Scenario = std::function<void(QTcpSocket &, rpc::FrameChannel &)>;

    explicit FakeServer(Scenario scenario);
    ~FakeServer();
    quint16 port() const { return m_port; }

private:
    std::thread m_thread;
    quint16 m_port = 0;
};

/// Raw frames, for inputs the client library never sends: one frame with this
/// body, and the client's greeting (of another protocol version if asked).
QByteArray rawFrame(const QByteArray &body);
QByteArray rawHelloFrame(int version = rpc::ProtocolVersion);
