// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include "platform/rpc/frame.h"
#include "platform/rpc/tls.h"

#include <QCborMap>
#include <QString>
#include <QStringList>

#include <memory>

class QTcpSocket;
class QThread;

namespace rpc {

class Transport;

/// The shared state behind an rpc::Stream: bytes not yet read stay on the
/// socket until the reader asks for them.
struct StreamSource
{
    qint64 size = 0;      ///< announced
    qint64 pulled = 0;    ///< bytes taken off the wire so far
    qint64 position = 0;  ///< bytes handed to the reader so far
    QByteArray buffer;    ///< pulled but not yet read
    qsizetype bufferPos = 0;
    Transport *transport = nullptr; ///< nullptr once detached from the wire

    /// Takes the next chunk frame off the wire; false at the end or when the
    /// connection failed.
    bool pull();
};

/// How to reach the server (the connection's parameters, checked).
struct TransportOptions
{
    QString host;
    quint16 port = 0;
    int connectTimeoutMs = 5000;   ///< name lookup and TCP connect
    int handshakeTimeoutMs = 3000; ///< TLS and greeting: at least this, and ten times the connect time
    bool *lateGreeting = nullptr;  ///< set when the connection opened but the greeting did not come in time
    int readTimeoutMs = 30000;     ///< without any byte while a reply is awaited
    qint64 maxFrameSize = 256 << 20;
    QCborMap hello;                ///< the first frame (docs/protocol.md, "Handshake")
    QStringList pins;              ///< TLS with a certificate of one of these pins; empty: plain TCP
    PlainTcp plainTcp = PlainTcp::Loopback;
};

/// One open connection to the server: the socket, its frames and the stream
/// that may still have bytes on the wire.
class Transport
{
public:
    /// Connects and exchanges the handshake, sending options.hello; throws
    /// rpc::Error when either fails or the server refuses.
    explicit Transport(const TransportOptions &options);
    ~Transport();

    QThread *thread() const;
    /// Hands the socket to its own thread for deletion (used when the
    /// transport is dropped from another thread).
    void abandon();
    bool isBroken() const { return m_broken; }

    /// Sends one request and returns the reply map. A remote error is thrown
    /// as rpc::Error with the server's class and message; a transport error
    /// breaks the transport and is thrown as rpc.ConnectionError.
    QCborMap call(const QCborMap &request);

    /// Reads size bytes that follow the last reply in chunk frames.
    QByteArray readChunks(qint64 size);

    /// Registers the stream announced by the last reply.
    std::shared_ptr<StreamSource> beginStream(qint64 size);

private:
    friend struct StreamSource;
    bool pullChunk(StreamSource &source);
    void finishPendingStream();
    void breakDown();

    std::unique_ptr<QTcpSocket> m_socket;
    std::unique_ptr<FrameChannel> m_channel;
    std::shared_ptr<StreamSource> m_pending;
    bool m_broken = false;
};

} // namespace rpc
