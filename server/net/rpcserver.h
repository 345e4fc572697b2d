// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include "platform/rpc/frame.h"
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

#include <map>
#include <memory>

class QCommandLineParser;
class QSslSocket;

namespace server {

class Dispatcher;

/// What one connection may cost the server before it does anything useful.
struct RpcLimits
{
    int maxConnections = 512;      ///< open at once; more are refused at once
    int maxPerAddress = 64;        ///< open at once from one address (one /64 for IPv6)
    int maxPerUser = 16;           ///< signed in as one user at once
    qint64 maxFrameSize = 1 << 20; ///< largest request frame after the handshake
    qint64 handshakeFrameSize = 4096;
    qint64 maxPendingBytes = 32 << 20; ///< all partly received request frames together
    int handshakeTimeoutMs = 5000; ///< from accepting to a completed handshake (TLS and greeting)
    int frameTimeoutMs = 30000;    ///< for the whole of one request frame, from its first byte
    int idleTimeoutMs = 2 * 60 * 1000;  ///< a signed-in connection between calls
    int idleUnsignedMs = 10 * 1000;     ///< a connection that is not signed in, between calls
    int threadExpiryMs = 30 * 1000;     ///< an idle pool thread ends after this
};

/// The command-line options that set the limits, and the limits they give.
QList<QCommandLineOption> limitOptions();
RpcLimits limitsFrom(const QCommandLineParser &parser);

/// The remote-call listener: each accepted connection is served on a pool
/// thread of its own with blocking frame I/O and that thread's database
/// connection. A connection starts with TLS or plain TCP (the first byte
/// tells), within the connection caps; a bad one is closed with a logged
/// reason while the others go on being served.
///
/// Connections that are not signed in never hold capacity a signed-in one
/// needs: when a cap is reached, the one of them idle the longest makes way
/// for the newcomer. A signed-in user holds at most maxPerUser connections
/// (the one idle the longest makes way).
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
    struct Slot
    {
        QHostAddress key;
        qintptr descriptor = -1;
        int user = 0;          ///< signed in as; 0: not signed in
        bool busy = false;     ///< inside a call
        bool counted = true;   ///< false once evicted: its place is given away
        qint64 since = 0;      ///< last activity, steady ms
    };

    quint64 admit(const QHostAddress &key, qintptr descriptor);
    bool evictIdleUnsigned(const QHostAddress *from);
    void evict(Slot &slot);
    void uncount(Slot &slot);
    void uncountUser(const Slot &slot);
    /// False when the user holds too many connections none of which is idle.
    bool signedInAs(quint64 id, int user);
    void notSignedIn(quint64 id);
    void setBusy(quint64 id, bool busy);
    bool evicted(quint64 id);
    void release(quint64 id);
    void logRefusal(const QHostAddress &key, const char *why);
    bool beginTransport(QSslSocket &socket, const QDeadlineTimer &handshake, const QString &peer);
    void serve(qintptr socketDescriptor, const QHostAddress &key, quint64 id);

    Dispatcher &m_dispatcher;
    QThreadPool m_pool;
    QAtomicInt m_stopping{0};
    RpcLimits m_limits;
    std::unique_ptr<rpc::FrameBudget> m_budget;
    QSslConfiguration m_tls;
    bool m_tlsReady = false;
    rpc::PlainTcp m_plainTcp = rpc::PlainTcp::Loopback;

    QMutex m_admission;
    quint64 m_nextId = 1;
    std::map<quint64, Slot> m_slots;
    int m_open = 0;
    QHash<QHostAddress, int> m_openPerAddress;
    QHash<int, int> m_openPerUser;
    QElapsedTimer m_lastRefusalLog;
    int m_unloggedRefusals = 0;
};

} // namespace server
