// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/lib/rpcserver.h"

#include "platform/rpc/error.h"
#include "platform/rpc/frame.h"
#include "server/lib/call.h"
#include "server/lib/dispatcher.h"
#include "server/lib/handshake.h"
#include "server/lib/store.h"

#include <QCborMap>
#include <QDeadlineTimer>
#include <QTcpSocket>

namespace server {

namespace {

// Passed to every connection's FrameChannel as its read time-out. The wait between requests is
// bounded separately, by m_idleTimeoutMs in serve().
const int ReadTimeoutMs = 30000;

} // namespace

RpcServer::RpcServer(Dispatcher &dispatcher, QObject *parent)
    : QTcpServer(parent)
    , m_dispatcher(dispatcher)
{
    // One thread per connection; threads stay for the next connection.
    m_pool.setMaxThreadCount(256);
    // A negative expiry keeps idle threads alive indefinitely. With at most 256 threads, a 257th
    // connection is queued by the pool until a running connection ends.
    m_pool.setExpiryTimeout(-1);
}

RpcServer::~RpcServer()
{
    // Running shutdown here makes pool tasks, which call serve() through this, finish before the
    // members they use are destroyed.
    shutdown();
}

void RpcServer::shutdown()
{
    // The flag is set before close() so that a connection already being handed over is turned
    // away. Waiting serve() loops see it within one 200 ms slice.
    m_stopping.storeRelease(1);
    close();
    // Blocks until every serve() task has returned. A request already being read or dispatched
    // runs to its end first.
    m_pool.waitForDone();
}

void RpcServer::incomingConnection(qintptr socketDescriptor)
{
    if (m_stopping.loadAcquire()) {
        // The descriptor is adopted only to be aborted, so the connection is closed rather than
        // left open with no owner.
        QTcpSocket s;
        s.setSocketDescriptor(socketDescriptor);
        s.abort();
        return;
    }
    m_pool.start([this, socketDescriptor] { serve(socketDescriptor); });
}

void RpcServer::serve(qintptr socketDescriptor)
{
    // The socket lives on the pool thread, so its blocking waits need no event loop.
    QTcpSocket socket;
    if (!socket.setSocketDescriptor(socketDescriptor))
        return;
    // Turns off send coalescing, so small replies leave at once.
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    const QString peer = QStringLiteral("%1:%2").arg(socket.peerAddress().toString()).arg(socket.peerPort());
    rpc::FrameChannel channel(&socket, m_maxFrameSize, ReadTimeoutMs);
    // On a connection, the first decodable request must be the greeting; nothing is dispatched
    // until it is accepted.
    bool greeted = false;
    ConnectionIdentity identity;
    try {
        for (;;) {
            // Wait for the next request in short slices so a shutdown is seen.
            QDeadlineTimer idle(m_idleTimeoutMs);
            while (socket.bytesAvailable() == 0) {
                if (m_stopping.loadAcquire() || socket.state() != QAbstractSocket::ConnectedState)
                    return;
                if (idle.hasExpired()) {
                    qInfo("%s: idle too long, closed", qPrintable(peer));
                    return;
                }
                socket.waitForReadyRead(200);
            }
            // A read time-out or an oversize frame throws rpc::Error here and ends the connection
            // in the outer catch.
            QByteArray body = channel.readBody();
            QCborValue request;
            try {
                request = rpc::decodeCbor(body);
            } catch (const rpc::Error &e) {
                // The frame boundary is intact, so the caller can be told.
                qWarning("%s: malformed frame (%s)", qPrintable(peer), qPrintable(e.message()));
                channel.write(Dispatcher::errorReply(QStringLiteral("EBadRequest"), e.message()));
                channel.flush();
                continue;
            }
            if (!greeted) {
                Greeting greeting = greet(request);
                channel.write(greeting.reply);
                channel.flush();
                if (!greeting.accepted) {
                    qWarning("%s: %s, closed", qPrintable(peer), qPrintable(greeting.problem));
                    return;
                }
                greeted = true;
                identity = std::move(greeting.identity);
                continue;
            }
            if (!request.isMap()) {
                channel.write(Dispatcher::errorReply(QStringLiteral("EBadRequest"), QStringLiteral("İstek bir eşlem değil.")));
                channel.flush();
                continue;
            }
            QByteArray stream;
            QCborMap reply;
            try {
                // This is the pool thread's own connection, reused for later requests on that
                // thread.
                QSqlDatabase db = store::database();
                // The handler may fill stream with bytes that follow the reply.
                reply = m_dispatcher.handle(request, db, identity.caller(db), &stream);
            } catch (const ServerError &e) {
                // A ServerError becomes an error reply; the connection stays open for the next
                // request.
                reply = Dispatcher::errorReply(e.className(), e.message());
            }
            channel.write(reply);
            // The stream is sent as byte strings of at most StreamChunkSize each. With a chunk
            // size of 64 KiB, a 150 KiB stream goes out as 64, 64 and 22 KiB.
            for (qint64 at = 0; at < stream.size(); at += rpc::StreamChunkSize)
                channel.writeByteString(QByteArrayView(stream).sliced(at, std::min(rpc::StreamChunkSize, stream.size() - at)));
            channel.flush();
        }
    } catch (const rpc::Error &e) {
        // Only this connection ends; the socket closes as it leaves scope.
        qWarning("%s: connection closed (%s)", qPrintable(peer), qPrintable(e.message()));
    }
}

} // namespace server
