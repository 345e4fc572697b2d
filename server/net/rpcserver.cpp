// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/net/rpcserver.h"

#include "platform/rpc/error.h"
#include "platform/rpc/frame.h"
#include "server/metrics/metrics.h"
#include "server/net/handshake.h"
#include "server/rpc/call.h"
#include "server/rpc/dispatcher.h"
#include "server/store/store.h"

#include <QCborMap>
#include <QCommandLineParser>
#include <QScopeGuard>
#include <QSslKey>
#include <QSslSocket>

#include <chrono>
#include <cstring>

#ifdef Q_OS_WIN
#include <winsock2.h>
#include <ws2tcpip.h>
#define SHUT_RDWR SD_BOTH
#else
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace server {

namespace {

// Without any byte arriving while a frame is read or a reply is written.
const int ReadTimeoutMs = 30000;
// A TLS connection opens with a handshake record; one of our frames with its
// length's high byte, which the handshake's size cap keeps at 0.
const char TlsHandshakeRecord = 0x16;

QHostAddress peerOf(qintptr socketDescriptor)
{
    sockaddr_storage address;
    socklen_t length = sizeof address;
    std::memset(&address, 0, sizeof address);
    if (::getpeername(socketDescriptor, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return {};
    return QHostAddress(reinterpret_cast<const sockaddr *>(&address));
}

// Connections are counted per address; an IPv6 host usually holds a whole
// /64, so that is counted as one.
QHostAddress addressKey(const QHostAddress &address)
{
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped)
        return QHostAddress(v4);
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return address;
    Q_IPV6ADDR bytes = address.toIPv6Address();
    std::memset(bytes.c + 8, 0, 8);
    return QHostAddress(bytes);
}

void closeAtOnce(qintptr socketDescriptor)
{
    QTcpSocket s;
    s.setSocketDescriptor(socketDescriptor);
    s.abort();
}

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

const QString MaxFrameOption = QStringLiteral("max-frame");
const QString MaxConnectionsOption = QStringLiteral("max-connections");
const QString MaxPerAddressOption = QStringLiteral("max-per-address");
const QString MaxPerUserOption = QStringLiteral("max-per-user");
const QString MaxPendingOption = QStringLiteral("max-pending-bytes");
const QString HandshakeTimeoutOption = QStringLiteral("handshake-timeout");
const QString FrameTimeoutOption = QStringLiteral("frame-timeout");
const QString IdleTimeoutOption = QStringLiteral("idle-timeout");
const QString IdleUnsignedOption = QStringLiteral("idle-unsigned-timeout");
const QString ThreadExpiryOption = QStringLiteral("thread-expiry");

} // namespace

QList<QCommandLineOption> limitOptions()
{
    const RpcLimits d;
    const auto option = [](const QString &name, const QString &text, const QString &value, qint64 fallback) {
        return QCommandLineOption(name, text.arg(fallback), value, QString::number(fallback));
    };
    return {
        option(MaxFrameOption, QStringLiteral("Largest request frame in bytes (default %1)."), QStringLiteral("BYTES"), d.maxFrameSize),
        option(MaxConnectionsOption,
               QStringLiteral("Remote-call connections open at once (default %1, less when the open-file limit does not"
                              " allow as many)."),
               QStringLiteral("N"), d.maxConnections),
        option(MaxPerAddressOption, QStringLiteral("Of those, from one address (default %1)."), QStringLiteral("N"), d.maxPerAddress),
        option(MaxPerUserOption, QStringLiteral("Of those, signed in as one user (default %1)."), QStringLiteral("N"), d.maxPerUser),
        option(MaxPendingOption, QStringLiteral("Bytes all partly received request frames may hold together (default %1)."),
               QStringLiteral("BYTES"), d.maxPendingBytes),
        option(HandshakeTimeoutOption,
               QStringLiteral("Milliseconds from accepting a connection to its completed handshake (default %1)."),
               QStringLiteral("MS"), d.handshakeTimeoutMs),
        option(FrameTimeoutOption, QStringLiteral("Milliseconds for the whole of one request frame (default %1)."),
               QStringLiteral("MS"), d.frameTimeoutMs),
        option(IdleTimeoutOption, QStringLiteral("Milliseconds a signed-in connection may wait between calls (default %1)."),
               QStringLiteral("MS"), d.idleTimeoutMs),
        option(IdleUnsignedOption,
               QStringLiteral("Milliseconds a connection that is not signed in may wait between calls (default %1)."),
               QStringLiteral("MS"), d.idleUnsignedMs),
        option(ThreadExpiryOption, QStringLiteral("Milliseconds an idle connection thread stays for the next one (default %1)."),
               QStringLiteral("MS"), d.threadExpiryMs),
    };
}

RpcLimits limitsFrom(const QCommandLineParser &p)
{
    RpcLimits limits;
    limits.maxFrameSize = std::max<qint64>(1024, p.value(MaxFrameOption).toLongLong());
    limits.maxConnections = std::max(1, p.value(MaxConnectionsOption).toInt());
    limits.maxPerAddress = std::max(1, p.value(MaxPerAddressOption).toInt());
    limits.maxPerUser = std::max(1, p.value(MaxPerUserOption).toInt());
    limits.maxPendingBytes = std::max<qint64>(limits.maxFrameSize, p.value(MaxPendingOption).toLongLong());
    limits.handshakeTimeoutMs = std::max(1, p.value(HandshakeTimeoutOption).toInt());
    limits.frameTimeoutMs = std::max(1, p.value(FrameTimeoutOption).toInt());
    limits.idleTimeoutMs = std::max(1, p.value(IdleTimeoutOption).toInt());
    limits.idleUnsignedMs = std::max(1, p.value(IdleUnsignedOption).toInt());
    limits.threadExpiryMs = std::max(1, p.value(ThreadExpiryOption).toInt());
    return limits;
}

RpcServer::RpcServer(Dispatcher &dispatcher, QObject *parent)
    : QTcpServer(parent)
    , m_dispatcher(dispatcher)
{
    // One thread per connection; an idle thread stays a while for the next
    // connection, then ends (and its database connection with it). The
    // connection cap, not the pool, decides who waits: nobody does.
    setLimits(m_limits);
    // A burst of connections must reach incomingConnection to be counted
    // and refused, not die in the kernel's queue.
    setListenBacklogSize(1024);
}

RpcServer::~RpcServer()
{
    shutdown();
}

void RpcServer::setLimits(const RpcLimits &limits)
{
    m_limits = limits;
    m_pool.setMaxThreadCount(m_limits.maxConnections + 8);
    m_pool.setExpiryTimeout(m_limits.threadExpiryMs);
    m_budget = std::make_unique<rpc::FrameBudget>(m_limits.maxPendingBytes);
}

bool RpcServer::setTlsIdentity(const QByteArray &keyPem, const QByteArray &certificatePem)
{
    QSslKey key(keyPem, QSsl::Ec);
    if (key.isNull())
        key = QSslKey(keyPem, QSsl::Rsa);
    const QSslCertificate certificate(certificatePem);
    if (!QSslSocket::supportsSsl() || key.isNull() || certificate.isNull())
        return false;
    m_tls = QSslConfiguration::defaultConfiguration();
    m_tls.setPrivateKey(key);
    m_tls.setLocalCertificate(certificate);
    m_tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_tls.setProtocol(QSsl::TlsV1_2OrLater);
    m_tlsReady = true;
    return true;
}

void RpcServer::shutdown()
{
    m_stopping.storeRelease(1);
    close();
    m_pool.waitForDone();
}

// Called with m_admission held: the slot's place among the open
// connections, its address's and its user's is given back.
void RpcServer::uncount(Slot &slot)
{
    if (!slot.counted)
        return;
    uncountUser(slot);
    slot.counted = false;
    --m_open;
    auto it = m_openPerAddress.find(slot.key);
    if (it != m_openPerAddress.end() && --*it <= 0)
        m_openPerAddress.erase(it);
}

// Called with m_admission held: only the user's count.
void RpcServer::uncountUser(const Slot &slot)
{
    if (!slot.counted || slot.user == 0)
        return;
        auto u = m_openPerUser.find(slot.user);
        if (u != m_openPerUser.end() && --*u <= 0)
            m_openPerUser.erase(u);
}

// Called with m_admission held. The slot stays in the table (its thread
// removes it before it closes the socket, so the descriptor is still its
// own); only its place is given away.
void RpcServer::evict(Slot &slot)
{
    uncount(slot);
    // Wakes the connection's thread, which finds it closed and ends.
    ::shutdown(int(slot.descriptor), SHUT_RDWR);
}

// The connection not signed in that has waited the longest (from one
// address, or from any) makes way; false when there is none.
bool RpcServer::evictIdleUnsigned(const QHostAddress *from)
{
    Slot *oldest = nullptr;
    for (auto &[id, slot] : m_slots) {
        if (!slot.counted || slot.busy || slot.user != 0 || (from && slot.key != *from))
            continue;
        if (!oldest || slot.since < oldest->since)
            oldest = &slot;
    }
    if (!oldest)
        return false;
    evict(*oldest);
    return true;
}

quint64 RpcServer::admit(const QHostAddress &key, qintptr descriptor)
{
    QMutexLocker lock(&m_admission);
    if (m_openPerAddress.value(key) >= m_limits.maxPerAddress && !evictIdleUnsigned(&key))
        return 0;
    if (m_open >= m_limits.maxConnections && !evictIdleUnsigned(nullptr))
        return 0;
    const quint64 id = m_nextId++;
    Slot &slot = m_slots[id];
    slot.key = key;
    slot.descriptor = descriptor;
    slot.since = steadyMs();
    ++m_open;
    ++m_openPerAddress[key];
    metrics::connectionOpened(metrics::Connection::Rpc);
    return id;
}

bool RpcServer::signedInAs(quint64 id, int user)
{
    QMutexLocker lock(&m_admission);
    const auto self = m_slots.find(id);
    if (self == m_slots.end() || !self->second.counted)
        return false;
    if (self->second.user == user)
        return true;
    if (m_openPerUser.value(user) >= m_limits.maxPerUser) {
        Slot *oldest = nullptr;
        for (auto &[other, slot] : m_slots) {
            if (other == id || !slot.counted || slot.busy || slot.user != user)
                continue;
            if (!oldest || slot.since < oldest->since)
                oldest = &slot;
        }
        if (!oldest)
            return false;
        evict(*oldest);
    }
    self->second.user = user;
    ++m_openPerUser[user];
    return true;
}

void RpcServer::notSignedIn(quint64 id)
{
    QMutexLocker lock(&m_admission);
    const auto self = m_slots.find(id);
    if (self == m_slots.end() || self->second.user == 0)
        return;
    uncountUser(self->second);
    self->second.user = 0;
}

void RpcServer::setBusy(quint64 id, bool busy)
{
    QMutexLocker lock(&m_admission);
    const auto self = m_slots.find(id);
    if (self != m_slots.end()) {
        self->second.busy = busy;
        self->second.since = steadyMs();
    }
}

bool RpcServer::evicted(quint64 id)
{
    QMutexLocker lock(&m_admission);
    const auto self = m_slots.find(id);
    return self == m_slots.end() || !self->second.counted;
}

void RpcServer::release(quint64 id)
{
    QMutexLocker lock(&m_admission);
    const auto self = m_slots.find(id);
    if (self == m_slots.end())
        return;
    metrics::connectionClosed(metrics::Connection::Rpc);
    uncount(self->second);
    m_slots.erase(self);
}

void RpcServer::logRefusal(const QHostAddress &key, const char *why)
{
    metrics::refused("rpc_too_many_connections");
    // A flood must not become a flood of log lines.
    QMutexLocker lock(&m_admission);
    if (m_lastRefusalLog.isValid() && m_lastRefusalLog.elapsed() < 1000) {
        ++m_unloggedRefusals;
        return;
    }
    qWarning("%s: connection refused (%s; %d more refused since the last message)", qPrintable(key.toString()), why,
             m_unloggedRefusals);
    m_unloggedRefusals = 0;
    m_lastRefusalLog.start();
}

void RpcServer::incomingConnection(qintptr socketDescriptor)
{
    if (m_stopping.loadAcquire()) {
        closeAtOnce(socketDescriptor);
        return;
    }
    const QHostAddress key = addressKey(peerOf(socketDescriptor));
    const quint64 id = admit(key, socketDescriptor);
    if (id == 0) {
        closeAtOnce(socketDescriptor);
        logRefusal(key, "too many connections");
        return;
    }
    m_pool.start([this, socketDescriptor, key, id] { serve(socketDescriptor, key, id); });
}

bool RpcServer::beginTransport(QSslSocket &socket, const QDeadlineTimer &handshake, const QString &peer)
{
    while (socket.bytesAvailable() == 0) {
        if (m_stopping.loadAcquire() || socket.state() != QAbstractSocket::ConnectedState)
            return false;
        if (handshake.hasExpired()) {
            metrics::refused("rpc_handshake_timeout");
            qInfo("%s: no handshake in time, closed", qPrintable(peer));
            return false;
        }
        socket.waitForReadyRead(int(std::min<qint64>(200, handshake.remainingTime())));
    }
    char first = 0;
    socket.peek(&first, 1);
    if (first == TlsHandshakeRecord) {
        if (!m_tlsReady) {
            metrics::refused("rpc_tls_unavailable");
            qWarning("%s: TLS asked for but not set up, closed", qPrintable(peer));
            return false;
        }
        socket.setSslConfiguration(m_tls);
        socket.startServerEncryption();
        if (!socket.waitForEncrypted(int(std::max<qint64>(1, handshake.remainingTime())))) {
            metrics::refused("rpc_tls_failed");
            qWarning("%s: TLS handshake failed (%s), closed", qPrintable(peer), qPrintable(socket.errorString()));
            return false;
        }
        return true;
    }
    if (rpc::plainTcpAllowed(m_plainTcp, socket.peerAddress()))
        return true;
    // Take the greeting off the wire first, so the answer is not lost to a
    // reset when the connection closes.
    rpc::FrameChannel channel(&socket, m_limits.handshakeFrameSize, ReadTimeoutMs);
    channel.readBody(handshake);
    metrics::refused("rpc_plain_tcp_refused");
    qWarning("%s: plain TCP refused, closed", qPrintable(peer));
    channel.write(Dispatcher::errorReply(QStringLiteral("EBadRequest"),
                                         QStringLiteral("Bu sunucu yalnızca şifreli (TLS) bağlantı kabul ediyor.")));
    channel.flush();
    return false;
}

void RpcServer::serve(qintptr socketDescriptor, const QHostAddress &key, quint64 id)
{
    QSslSocket socket;
    // Declared after the socket, so the slot is given back before the
    // socket closes: an eviction never reaches a descriptor reused since.
    const auto counted = qScopeGuard([this, id] { release(id); });
    if (!socket.setSocketDescriptor(socketDescriptor))
        return;
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // What has not been read stays in the kernel, not in this process.
    socket.setReadBufferSize(64 * 1024);
    const QString peer = QStringLiteral("%1:%2").arg(socket.peerAddress().toString()).arg(socket.peerPort());
    // Before the greeting a connection gets a few KiB and a few seconds.
    const QDeadlineTimer handshake(m_limits.handshakeTimeoutMs);
    rpc::FrameChannel channel(&socket, m_limits.handshakeFrameSize, ReadTimeoutMs);
    channel.setBudget(m_budget.get());
    bool greeted = false;
    bool signedIn = false;
    ConnectionIdentity identity;
    try {
        if (!beginTransport(socket, handshake, peer))
            return;
        for (;;) {
            // Wait for the next request in short slices so a shutdown is seen.
            const QDeadlineTimer idle = !greeted ? handshake
                                        : QDeadlineTimer(signedIn ? m_limits.idleTimeoutMs : m_limits.idleUnsignedMs);
            while (socket.bytesAvailable() == 0) {
                if (m_stopping.loadAcquire() || socket.state() != QAbstractSocket::ConnectedState)
                    return;
                if (evicted(id)) {
                    metrics::refused("rpc_made_way");
                    qInfo("%s: made way for a newer connection, closed", qPrintable(peer));
                    return;
                }
                if (idle.hasExpired()) {
                    metrics::refused(greeted ? "rpc_idle_timeout" : "rpc_handshake_timeout");
                    qInfo("%s: %s, closed", qPrintable(peer), greeted ? "idle too long" : "no handshake in time");
                    return;
                }
                socket.waitForReadyRead(int(std::min<qint64>(200, idle.remainingTime())));
            }
            QByteArray body = channel.readBody(greeted ? QDeadlineTimer(m_limits.frameTimeoutMs) : handshake);
            // Busy once a request is whole: one that trickles in may still
            // make way for another caller.
            setBusy(id, true);
            QCborValue request;
            try {
                request = rpc::decodeCbor(body);
            } catch (const rpc::Error &e) {
                // The frame boundary is intact, so the caller can be told.
                metrics::refused("rpc_malformed_frame");
                qWarning("%s: malformed frame (%s)", qPrintable(peer), qPrintable(e.message()));
                channel.write(Dispatcher::errorReply(QStringLiteral("EBadRequest"), e.message()));
                channel.flush();
                setBusy(id, false);
                continue;
            }
            body = QByteArray();
            if (!greeted) {
                Greeting greeting = greet(request, key);
                channel.write(greeting.reply);
                channel.flush();
                if (!greeting.accepted) {
                    metrics::refused("rpc_bad_greeting");
                    qWarning("%s: %s, closed", qPrintable(peer), qPrintable(greeting.problem));
                    return;
                }
                greeted = true;
                identity = std::move(greeting.identity);
                channel.setMaxFrameSize(m_limits.maxFrameSize);
                setBusy(id, false);
                continue;
            }
            if (!request.isMap()) {
                channel.write(Dispatcher::errorReply(QStringLiteral("EBadRequest"), QStringLiteral("İstek bir eşlem değil.")));
                channel.flush();
                setBusy(id, false);
                continue;
            }
            ResultStream stream;
            QCborMap reply;
            bool tooMany = false;
            try {
                QSqlDatabase db = store::database();
                const Caller &caller = identity.caller(db);
                if (caller.signedIn && !signedIn) {
                    signedIn = signedInAs(id, caller.user);
                    tooMany = !signedIn;
                } else if (!caller.signedIn && signedIn) {
                    notSignedIn(id);
                    signedIn = false;
                }
                reply = tooMany ? Dispatcher::errorReply(QStringLiteral("ETooManyRequests"),
                                                         QStringLiteral("Bu kullanıcının açık bağlantısı çok fazla; lütfen"
                                                                        " biraz sonra tekrar deneyiniz."))
                                : m_dispatcher.handle(request, db, caller, &stream);
            } catch (const ServerError &e) {
                reply = Dispatcher::errorReply(e.className(), e.message());
            }
            channel.write(reply);
            for (qint64 at = 0; at < stream.size; at += rpc::StreamChunkSize) {
                const qint64 n = std::min(rpc::StreamChunkSize, stream.size - at);
                const QByteArrayView chunk = stream.read(at, n);
                // The size is announced already: a stream that cannot be
                // read whole ends the connection, so the caller sees it
                // broken rather than short.
                if (chunk.size() != n)
                    throw rpc::Error(QStringLiteral("stream unreadable at byte %1").arg(at));
                channel.writeByteString(chunk);
            }
            stream = {};
            channel.flush();
            if (tooMany) {
                metrics::refused("rpc_too_many_per_user");
                qWarning("%s: user has too many connections, closed", qPrintable(peer));
                return;
            }
            setBusy(id, false);
        }
    } catch (const rpc::Error &e) {
        // Frames too large or too slow, broken connections.
        metrics::refused("rpc_frame_error");
        qWarning("%s: connection closed (%s)", qPrintable(peer), qPrintable(e.message()));
    }
}

} // namespace server
