// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/web/web.h"

#include "server/net/certificate.h"
#include "server/web/monitoring.h"
#include "server/web/paymentpage.h"
#include "server/web/requestform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace server {

namespace {

constexpr qsizetype MaxHeadBytes = 16 * 1024;
// Each request must arrive within this time, and an idle connection closes.
constexpr int RequestTimeoutMs = 30000;

// Reads along with the HTTP server, which takes exactly the bytes this guard
// has just peeked (its slot runs after ours on every readyRead), so that a
// request is refused by its head before its body is read: a declared length
// above the limit, a body without a declared length, a head without an end,
// or a request that does not arrive in time.
class RequestGuard : public QObject
{
public:
    explicit RequestGuard(QTcpSocket *socket)
        : QObject(socket)
        , m_socket(socket)
    {
        // A request stays in the socket's buffer until it is whole; anything
        // beyond a few of them is not ours to hold.
        m_socket->setReadBufferSize(4 * (MaxHeadBytes + MaxRequestBodyBytes));
        connect(m_socket, &QTcpSocket::readyRead, this, &RequestGuard::look);
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &RequestGuard::timedOut);
        m_timer.start(RequestTimeoutMs);
    }

private:
    void look()
    {
        if (m_refused)
            return;
        const QByteArray fresh = m_socket->peek(m_socket->bytesAvailable());
        qsizetype at = 0;
        while (at < fresh.size() && !m_refused) {
            if (m_bodyLeft > 0) {
                const qint64 skip = std::min<qint64>(m_bodyLeft, fresh.size() - at);
                m_bodyLeft -= skip;
                at += skip;
                if (m_bodyLeft == 0)
                    m_timer.start(RequestTimeoutMs);
                continue;
            }
            const qsizetype before = m_head.size();
            m_head.append(fresh.constData() + at, fresh.size() - at);
            const qsizetype end = m_head.indexOf("\r\n\r\n", std::max<qsizetype>(0, before - 3));
            if (end < 0) {
                at = fresh.size();
                if (m_head.size() > MaxHeadBytes)
                    refuse("431 Request Header Fields Too Large");
                break;
            }
            at += end + 4 - before;
            judgeHead(m_head.left(end));
            m_head.clear();
        }
    }

    void judgeHead(const QByteArray &head)
    {
        if (head.size() > MaxHeadBytes)
            return refuse("431 Request Header Fields Too Large");
        qint64 length = 0;
        bool lengthSeen = false;
        for (const QByteArray &line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "transfer-encoding")
                return refuse("411 Length Required");
            if (name == "content-length") {
                bool ok = false;
                const qint64 n = value.toLongLong(&ok);
                if (!ok || n < 0 || (lengthSeen && n != length))
                    return refuse("400 Bad Request");
                length = n;
                lengthSeen = true;
            }
        }
        if (length > MaxRequestBodyBytes)
            return refuse("413 Payload Too Large");
        m_bodyLeft = length;
        m_timer.start(RequestTimeoutMs);
    }

    void refuse(const char *status)
    {
        m_refused = true;
        qWarning("%s: web request refused (%s)", qPrintable(m_socket->peerAddress().toString()), status);
        // Read nothing more of what the caller is still sending.
        m_socket->setReadBufferSize(1);
        m_socket->write(QByteArray("HTTP/1.1 ") + status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        m_socket->disconnectFromHost();
        m_timer.start(RequestTimeoutMs);
    }

    void timedOut()
    {
        if (m_socket->bytesToWrite() > 0 && !m_refused) {
            m_timer.start(RequestTimeoutMs); // still answering
            return;
        }
        m_socket->abort();
    }

    QTcpSocket *m_socket;
    QTimer m_timer;
    QByteArray m_head;
    qint64 m_bodyLeft = 0;
    bool m_refused = false;
};

// Hands the HTTP server sockets that already carry their guard, so the
// guard's slot comes first.
class GuardedTcpServer : public QTcpServer
{
public:
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr socketDescriptor) override
    {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(socketDescriptor)) {
            delete socket;
            return;
        }
        new RequestGuard(socket);
        addPendingConnection(socket);
    }
};

} // namespace

WebSide::WebSide(const QString &filesDir)
    : m_filesDir(filesDir)
{

    m_http.route(QStringLiteral("/ip.php"), [](const QHttpServerRequest &request) {
        QHostAddress address = request.remoteAddress();
        bool mapped = false;
        const quint32 v4 = address.toIPv4Address(&mapped);
        if (mapped)
            address = QHostAddress(v4);
        return QHttpServerResponse(QByteArray("text/plain"), address.toString().toUtf8());
    });
    m_http.route(QStringLiteral("/exe/<arg>"), [this](const QString &name) {
        // One plain file name only: nothing outside the folder is reachable.
        if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name.startsWith(u'.'))
            return QHttpServerResponse(QHttpServerResponder::StatusCode::NotFound);
        QFile f(m_filesDir + QStringLiteral("/exe/") + name);
        if (!f.open(QIODevice::ReadOnly))
            return QHttpServerResponse(QHttpServerResponder::StatusCode::NotFound);
        return QHttpServerResponse(QByteArray("application/octet-stream"), f.readAll());
    });
    registerRequestForm(m_http);
    registerPaymentPage(m_http);
    registerMonitoring(m_http);
}

quint16 WebSide::listen(const QHostAddress &address, quint16 port)
{
    auto *tcp = new GuardedTcpServer(&m_http);
    if (!tcp->listen(address, port)) {
        delete tcp;
        return 0;
    }
    m_http.bind(tcp);
    return tcp->serverPort();
}

quint16 WebSide::listenTls(const QHostAddress &address, quint16 port, const TlsIdentity &identity, QString *error)
{
    const QSslConfiguration config = webTlsConfiguration(m_filesDir + QStringLiteral("/tls"), identity, error);
    if (config.isNull())
        return 0;
    auto *tls = new QSslServer(&m_http);
    tls->setSslConfiguration(config);
    // The same guard as on plain HTTP, on the decrypted requests; it is there
    // before the HTTP server takes the socket.
    QObject::connect(tls, &QSslServer::startedEncryptionHandshake, tls,
                     [](QSslSocket *socket) { new RequestGuard(socket); });
    if (!tls->listen(address, port)) {
        *error = tls->errorString();
        delete tls;
        return 0;
    }
    m_http.bind(tls);
    return tls->serverPort();
}

} // namespace server
