// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "support/fakeserver.h"

#include "platform/rpc/error.h"
#include "platform/rpc/frame.h"

#include <QCborMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

#include <future>

FakeServer::FakeServer(Scenario scenario)
{
    // The promise hands the bound port to the constructor. The constructor blocks on bound.get(),
    // so port() is valid once construction returns. The lambda touches the local promise only
    // before that point.
    std::promise<quint16> port;
    auto bound = port.get_future();
    m_thread = std::thread([scenario, &port] {
        QTcpServer server;
        // Port 0 lets the system pick any free port.
        server.listen(QHostAddress::LocalHost, 0);
        port.set_value(server.serverPort());
        // With no client within 10 s, the thread ends and the destructor's join returns.
        if (!server.waitForNewConnection(10000))
            return;
        std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
        rpc::FrameChannel channel(socket.get(), 1 << 20, 10000);
        try {
            // The client's greeting is read and discarded.
            channel.read(); // hello
            QCborMap hello;
            hello.insert(QStringLiteral("hello"), QStringLiteral("dalmiro-rpc"));
            hello.insert(QStringLiteral("version"), rpc::ProtocolVersion);
            channel.write(hello);
            channel.flush();
            scenario(*socket, channel);
        } catch (const rpc::Error &) {
        }
    });
    m_port = bound.get();
}

FakeServer::~FakeServer()
{
    // The destructor blocks until the scenario returns or the wait for a connection times out.
    m_thread.join();
}

QByteArray rawFrame(const QByteArray &body)
{
    QByteArray f(4, '\0');
    // Each frame starts with a 4-byte big-endian length. A 5-byte body, for example, becomes 00 00
    // 00 05 followed by the body.
    qToBigEndian<quint32>(quint32(body.size()), f.data());
    return f + body;
}

QByteArray rawHelloFrame(int version)
{
    QCborMap hello;
    hello.insert(QStringLiteral("hello"), QStringLiteral("dalmiro-rpc"));
    hello.insert(QStringLiteral("version"), version);
    hello.insert(QStringLiteral("context"), QStringLiteral("datasnap/"));
    return rawFrame(QCborValue(hello).toCbor());
}
