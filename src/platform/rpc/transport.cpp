// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "platform/rpc/transport.h"

#include "platform/rpc/error.h"

#include <QElapsedTimer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QThread>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

namespace rpc {

namespace {

const QString ErrorKey = QStringLiteral("error");

[[noreturn]] void throwRemote(const QCborValue &error)
{
    const QCborMap e = error.toMap();
    QString cls = e.value(QStringLiteral("class")).toString();
    QString message = e.value(QStringLiteral("message")).toString();
    if (cls.isEmpty())
        cls = QStringLiteral("Exception");
    throw Error(cls, message);
}

} // namespace

bool StreamSource::pull()
{
    return transport && transport->pullChunk(*this);
}

Transport::Transport(const TransportOptions &o)
{
    const auto failed = [&o](const QString &reason) {
        return Error(QString::fromUtf16(ConnectionErrorClass),
                     QStringLiteral("Sunucuya bağlanılamadı: %1:%2 (%3)").arg(o.host).arg(o.port).arg(reason));
    };
    const bool tls = !o.pins.isEmpty();
    if (tls) {
        if (!QSslSocket::supportsSsl())
            throw failed(QStringLiteral("bu bilgisayarda güvenli bağlantı için OpenSSL bulunamadı"));
        auto socket = std::make_unique<QSslSocket>();
        // The certificate is checked against the pins below, not against
        // the system's authorities (which are not even loaded) or the host name.
        QSslConfiguration config = socket->sslConfiguration();
        config.setCaCertificates({});
        config.setPeerVerifyMode(QSslSocket::QueryPeer);
        config.setProtocol(QSsl::TlsV1_2OrLater);
        socket->setSslConfiguration(config);
        m_socket = std::move(socket);
    } else {
        m_socket = std::make_unique<QTcpSocket>();
    }
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Frames are read as they arrive; holding more than one chunk frame ahead
    // only grows memory while a slow reader (a download that updates its
    // window after every chunk) lets the socket fill up, so the rest waits in
    // the network.
    m_socket->setReadBufferSize(StreamChunkSize + 64);
    QElapsedTimer connecting;
    connecting.start();
    m_socket->connectToHost(o.host, o.port);
    if (!m_socket->waitForConnected(o.connectTimeoutMs)) {
        throw failed(m_socket->error() == QAbstractSocket::SocketTimeoutError ? QStringLiteral("zaman aşımı")
                                                                               : m_socket->errorString());
    }
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // A server answers the handshake at once unless it is busy or hung; the
    // connection decides how long this attempt waits (Connection::open).
    const QDeadlineTimer handshake(std::max<qint64>(o.handshakeTimeoutMs, 10 * connecting.elapsed()));
    if (o.lateGreeting)
        *o.lateGreeting = false;
    const auto late = [&o, &handshake] {
        if (o.lateGreeting && handshake.hasExpired())
            *o.lateGreeting = true;
    };
    if (tls) {
        auto *socket = static_cast<QSslSocket *>(m_socket.get());
        socket->startClientEncryption();
        if (!socket->waitForEncrypted(int(std::max<qint64>(1, handshake.remainingTime())))) {
            const bool slow = socket->state() == QAbstractSocket::ConnectedState;
            late();
            socket->abort();
            throw failed(slow ? QStringLiteral("sunucu zamanında yanıt vermedi")
                              : QStringLiteral("güvenli bağlantı kurulamadı: %1").arg(socket->errorString()));
        }
        if (!o.pins.contains(certificatePin(socket->peerCertificate()))) {
            socket->abort();
            throw failed(QStringLiteral("sunucunun sertifikası tanınmıyor; bağlantı güvenli değil"));
        }
    } else if (!plainTcpAllowed(o.plainTcp, m_socket->peerAddress())) {
        m_socket->abort();
        throw failed(QStringLiteral("şifresiz bağlantıya izin verilmiyor ve sunucu sertifikası tanımlı değil"));
    }
    m_channel = std::make_unique<FrameChannel>(m_socket.get(), o.maxFrameSize, o.readTimeoutMs);

    QCborValue reply;
    try {
        m_channel->write(o.hello);
        m_channel->flush();
        reply = m_channel->read(handshake);
    } catch (const Error &e) {
        late();
        throw failed(e.message());
    }
    const QCborMap map = reply.toMap();
    if (map.contains(ErrorKey))
        throwRemote(map.value(ErrorKey));
    if (map.value(QStringLiteral("hello")).toString() != QLatin1StringView("dalmiro-rpc"))
        throw Error(QString::fromUtf16(ConnectionErrorClass),
                    QStringLiteral("%1:%2 adresindeki sunucu uygulama sunucusu değil.").arg(o.host).arg(o.port));
    if (map.value(QStringLiteral("version")).toInteger() != ProtocolVersion)
        throw Error(QString::fromUtf16(ConnectionErrorClass),
                    QStringLiteral("%1:%2 adresindeki sunucu başka bir protokol sürümü kullanıyor (%3; bu program %4).")
                        .arg(o.host)
                        .arg(o.port)
                        .arg(map.value(QStringLiteral("version")).toInteger())
                        .arg(ProtocolVersion));
}

Transport::~Transport()
{
    if (m_pending)
        m_pending->transport = nullptr;
    if (!m_socket)
        return;
    if (m_socket->thread() != QThread::currentThread()) {
        // Freed away from the socket's own thread: touching its notifiers
        // here is not allowed, so end the connection at the OS level and let
        // the socket's thread delete it.
#ifdef Q_OS_UNIX
        if (m_socket->socketDescriptor() >= 0)
            ::shutdown(int(m_socket->socketDescriptor()), SHUT_RDWR);
#endif
        m_channel.reset();
        m_socket.release()->deleteLater();
        return;
    }
    m_socket->abort();
}

QThread *Transport::thread() const
{
    return m_socket->thread();
}

void Transport::abandon()
{
    if (m_pending) {
        m_pending->transport = nullptr;
        m_pending.reset();
    }
    m_channel.reset();
    m_socket.release()->deleteLater();
}

void Transport::breakDown()
{
    m_broken = true;
    if (m_pending) {
        m_pending->transport = nullptr;
        m_pending.reset();
    }
    m_socket->abort();
}

QCborMap Transport::call(const QCborMap &request)
{
    if (m_broken)
        throw Error(QString::fromUtf16(ConnectionErrorClass),
                    QStringLiteral("Sunucu bağlantısı kopmuş; bağlantıyı yeniden açın."));
    QCborValue reply;
    try {
        finishPendingStream();
        m_channel->write(request);
        m_channel->flush();
        reply = m_channel->read();
    } catch (const Error &) {
        breakDown();
        throw;
    }
    if (!reply.isMap()) {
        breakDown();
        throw Error(QString::fromUtf16(ProtocolErrorClass), QStringLiteral("Sunucudan geçersiz yanıt alındı."));
    }
    QCborMap map = reply.toMap();
    if (map.contains(ErrorKey))
        throwRemote(map.value(ErrorKey));
    return map;
}

QByteArray Transport::readChunks(qint64 size)
{
    ChunkAssembler all(size);
    try {
        while (!all.complete()) {
            if (!all.add(m_channel->readBody()))
                throw Error(QString::fromUtf16(ProtocolErrorClass), QStringLiteral("Sonuç kümesi verisi bozuk."));
        }
    } catch (const Error &) {
        breakDown();
        throw;
    }
    return all.take();
}

std::shared_ptr<StreamSource> Transport::beginStream(qint64 size)
{
    auto source = std::make_shared<StreamSource>();
    source->size = size;
    if (size > 0) {
        source->transport = this;
        m_pending = source;
    }
    return source;
}

bool Transport::pullChunk(StreamSource &source)
{
    if (source.pulled >= source.size)
        return false;
    QByteArray chunk;
    try {
        const QByteArray body = m_channel->readBody();
        QByteArrayView bytes;
        if (!cborByteString(body, bytes, chunk))
            throw Error(QString::fromUtf16(ProtocolErrorClass), QStringLiteral("Akış verisi bozuk."));
        if (bytes.data() != chunk.constData())
            chunk = bytes.toByteArray();
        if (chunk.isEmpty() || source.pulled + chunk.size() > source.size)
            throw Error(QString::fromUtf16(ProtocolErrorClass), QStringLiteral("Akış verisi bozuk."));
    } catch (const Error &) {
        // The reader sees a short stream; the connection is of no further use.
        breakDown();
        return false;
    }
    source.pulled += chunk.size();
    if (source.bufferPos >= source.buffer.size()) {
        source.buffer = std::move(chunk);
        source.bufferPos = 0;
    } else {
        source.buffer.append(chunk);
    }
    if (source.pulled >= source.size) {
        source.transport = nullptr;
        m_pending.reset();
    }
    return true;
}

void Transport::finishPendingStream()
{
    if (!m_pending)
        return;
    // The next request may only go out once the previous stream's bytes are
    // off the wire: keep them for a reader that is still alive, drop them if
    // nobody holds the stream any more.
    std::shared_ptr<StreamSource> source = m_pending;
    const bool orphan = source.use_count() <= 2;
    while (source->transport) {
        if (orphan) {
            source->buffer.clear();
            source->bufferPos = 0;
        }
        if (!pullChunk(*source))
            break;
    }
    if (m_broken)
        throw Error(QString::fromUtf16(ConnectionErrorClass), QStringLiteral("Sunucu ile bağlantı kesildi."));
}

} // namespace rpc
