// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include "platform/rpc/tls.h"

#include <QAtomicInt>
#include <QCommandLineOption>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QMutex>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QThreadPool>

class QCommandLineParser;
class QSslSocket;

namespace server {

class Dispatcher;

/// What one connection may cost the server before it does anything useful.
struct RpcLimits
{
    int maxConnections = 512;      ///< open at once; more are refused at once
    int maxPerAddress = 64;        ///< open at once from one address (one /64 for IPv6)
    qint64 maxFrameSize = 1 << 20; ///< largest request frame after the handshake
    qint64 handshakeFrameSize = 4096;
    int handshakeTimeoutMs = 5000; ///< from accepting to a completed handshake (TLS and greeting)
    int frameTimeoutMs = 30000;    ///< for the whole of one request frame, from its first byte
    int idleTimeoutMs = 10 * 60 * 1000;
};

/// The command-line options that set the limits, and the limits they give.
QList<QCommandLineOption> limitOptions();
RpcLimits limitsFrom(const QCommandLineParser &parser);

/// The remote-call listener: each accepted connection is served on a pool
/// thread of its own with blocking frame I/O and that thread's database
/// connection. A connection starts with TLS or plain TCP (the first byte
/// tells), within the connection caps; a bad one is closed with a logged
/// reason while the others go on being served.
class RpcServer : public QTcpServer
{
    Q_OBJECT
public:
    explicit RpcServer(Dispatcher &dispatcher, QObject *parent = nullptr);
    ~RpcServer() override;

    /// Set before listening.
    void setLimits(const RpcLimits &limits);
    const RpcLimits &limits() const { return m_limits; }
    /// Offers TLS with this key and certificate (PEM); false when they cannot
    /// be used.
    bool setTlsIdentity(const QByteArray &keyPem, const QByteArray &certificatePem);
    /// Who may talk plain TCP (default: loopback peers only).
    void setPlainTcp(rpc::PlainTcp policy) { m_plainTcp = policy; }

    /// Stops accepting, ends the connection threads and waits for them.
    void shutdown();

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    bool admit(const QHostAddress &key);
    void release(const QHostAddress &key);
    void logRefusal(const QHostAddress &key, const char *why);
    bool beginTransport(QSslSocket &socket, const QDeadlineTimer &handshake, const QString &peer);
    void serve(qintptr socketDescriptor, const QHostAddress &key);

    Dispatcher &m_dispatcher;
    QThreadPool m_pool;
    QAtomicInt m_stopping{0};
    RpcLimits m_limits;
    QSslConfiguration m_tls;
    bool m_tlsReady = false;
    rpc::PlainTcp m_plainTcp = rpc::PlainTcp::Loopback;

    QMutex m_admission;
    int m_open = 0;
    QHash<QHostAddress, int> m_openPerAddress;
    QElapsedTimer m_lastRefusalLog;
    int m_unloggedRefusals = 0;
};

} // namespace server
