// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/web/web.h"

#include "server/methods/requestlimits.h"
#include "server/net/certificate.h"
#include "server/metrics/metrics.h"
#include "server/store/store.h"
#include "server/web/monitoring.h"
#include "server/web/paymentpage.h"
#include "server/web/requestform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QSet>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <cstring>
#include <future>

#ifdef Q_OS_WIN
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <sys/socket.h>
#endif

namespace server {

namespace {

constexpr qsizetype MaxHeadBytes = 16 * 1024;
// Each request must arrive within this time, and an idle connection closes.
constexpr int RequestTimeoutMs = 30000;

// "413 Payload Too Large" -> "web_413", the reason /metrics counts.
const char *refusalReason(const char *status)
{
    if (std::strncmp(status, "400", 3) == 0)
        return "web_400_bad_request";
    if (std::strncmp(status, "411", 3) == 0)
        return "web_411_length_required";
    if (std::strncmp(status, "413", 3) == 0)
        return "web_413_body_too_large";
    if (std::strncmp(status, "431", 3) == 0)
        return "web_431_head_too_large";
    return "web_other";
}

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

    // A path holding a control character (a NUL cuts a file name short) is
    // no path of ours, raw or percent-encoded.
    static bool pathIsClean(const QByteArray &head)
    {
        const qsizetype lineEnd = head.indexOf('\n');
        const QByteArray line = head.left(lineEnd < 0 ? head.size() : lineEnd).trimmed();
        const qsizetype from = line.indexOf(' ');
        const qsizetype to = line.lastIndexOf(' ');
        if (from < 0 || to <= from)
            return false;
        QByteArray path = line.mid(from + 1, to - from - 1);
        const qsizetype query = path.indexOf('?');
        if (query >= 0)
            path.truncate(query);
        for (const QByteArray &form : {path, QByteArray::fromPercentEncoding(path)}) {
            for (const char c : form) {
                if (uchar(c) < 0x20 || uchar(c) == 0x7f)
                    return false;
            }
        }
        return true;
    }

    void judgeHead(const QByteArray &head)
    {
        if (head.size() > MaxHeadBytes)
            return refuse("431 Request Header Fields Too Large");
        if (!pathIsClean(head))
            return refuse("400 Bad Request");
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
        metrics::refused(refusalReason(status));
        qWarning("%s: web request refused (%s)", qPrintable(m_socket->peerAddress().toString()), status);
        // Read nothing more of what the caller is still sending, and take
        // away what came, so the request is never served.
        m_socket->setReadBufferSize(1);
        m_socket->read(m_socket->bytesAvailable());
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

} // namespace

// Who holds the web side's connections: counted per address (an IPv6 /64 as
// one) and in all, plain and TLS together; one over a cap is closed at once.
// Everything here runs on the web side's thread.
struct WebSide::Admission
{
    WebLimits limits;
    int open = 0;
    QHash<QHostAddress, int> perAddress;
    QElapsedTimer lastLog;
    int unlogged = 0;

    bool admit(const QHostAddress &key)
    {
        if (open >= limits.maxConnections || perAddress.value(key) >= limits.maxPerAddress) {
            metrics::refused(open >= limits.maxConnections ? "web_too_many_connections" : "web_too_many_from_address");
            if (lastLog.isValid() && lastLog.elapsed() < 1000) {
                ++unlogged;
            } else {
                qWarning("%s: web connection refused (too many connections; %d more refused since the last message)",
                         qPrintable(key.toString()), unlogged);
                unlogged = 0;
                lastLog.start();
            }
            return false;
        }
        ++open;
        ++perAddress[key];
        metrics::connectionOpened(metrics::Connection::Web);
        return true;
    }

    void release(const QHostAddress &key)
    {
        metrics::connectionClosed(metrics::Connection::Web);
        --open;
        auto it = perAddress.find(key);
        if (it != perAddress.end() && --*it <= 0)
            perAddress.erase(it);
    }

    // The socket holds its place until it is gone.
    void hold(QTcpSocket *socket, const QHostAddress &key)
    {
        QObject::connect(socket, &QObject::destroyed, [this, key] { release(key); });
    }
};

namespace {

QHostAddress peerKey(qintptr descriptor)
{
    sockaddr_storage address;
    socklen_t length = sizeof address;
    std::memset(&address, 0, sizeof address);
    if (::getpeername(descriptor, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return {};
    return addressKey(QHostAddress(reinterpret_cast<const sockaddr *>(&address)));
}

void closeDescriptor(qintptr descriptor)
{
    QTcpSocket s;
    s.setSocketDescriptor(descriptor);
    s.abort();
}

// Hands the HTTP server sockets that already carry their guard, so the
// guard's slot comes first, within the caps.
class GuardedTcpServer : public QTcpServer
{
public:
    GuardedTcpServer(WebSide::Admission &admission, QObject *parent)
        : QTcpServer(parent)
        , m_admission(admission)
    {
    }

protected:
    void incomingConnection(qintptr socketDescriptor) override
    {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(socketDescriptor)) {
            delete socket;
            return;
        }
        const QHostAddress key = addressKey(socket->peerAddress());
        if (!m_admission.admit(key)) {
            socket->abort();
            delete socket;
            return;
        }
        m_admission.hold(socket, key);
        new RequestGuard(socket);
        addPendingConnection(socket);
    }

private:
    WebSide::Admission &m_admission;
};

// The same caps before the TLS handshake starts.
class GuardedSslServer : public QSslServer
{
public:
    GuardedSslServer(WebSide::Admission &admission, QObject *parent)
        : QSslServer(parent)
        , m_admission(admission)
    {
        // The guard is there before the HTTP server takes the socket, on
        // the decrypted requests as on plain HTTP.
        connect(this, &QSslServer::startedEncryptionHandshake, this, [](QSslSocket *socket) { new RequestGuard(socket); });
    }

protected:
    void incomingConnection(qintptr socketDescriptor) override
    {
        const QHostAddress key = peerKey(socketDescriptor);
        if (!m_admission.admit(key)) {
            closeDescriptor(socketDescriptor);
            return;
        }
        QSslServer::incomingConnection(socketDescriptor);
        // The socket it made (a child of this server) holds the place
        // until it is gone, handshake done or not.
        const QList<QSslSocket *> sockets = findChildren<QSslSocket *>(Qt::FindDirectChildrenOnly);
        for (QSslSocket *socket : sockets) {
            if (socket->socketDescriptor() == socketDescriptor && !socket->property("held").toBool()) {
                socket->setProperty("held", true);
                m_admission.hold(socket, key);
                return;
            }
        }
        m_admission.release(key);
    }

private:
    WebSide::Admission &m_admission;
};

} // namespace

WebSide::WebSide(const QString &filesDir, const WebLimits &limits)
    : m_filesDir(filesDir)
    , m_admission(std::make_unique<Admission>())
    , m_workers(std::make_unique<QThreadPool>())
{
    m_admission->limits = limits;
    m_workers->setMaxThreadCount(4);
    m_workers->setExpiryTimeout(30000);
    addPages(m_http, false);
    addPages(m_https, true);
}

WebSide::~WebSide()
{
    // The workers end with their database connections before the web side goes.
    m_workers->waitForDone();
    m_workers.reset();
}

void WebSide::addPages(QHttpServer &http, bool secure)
{
    http.route(QStringLiteral("/ip.php"), [](const QHttpServerRequest &request) {
        QHostAddress address = request.remoteAddress();
        bool mapped = false;
        const quint32 v4 = address.toIPv4Address(&mapped);
        if (mapped)
            address = QHostAddress(v4);
        return QHttpServerResponse(QByteArray("text/plain"), address.toString().toUtf8());
    });
    http.route(QStringLiteral("/exe/<arg>"), [this](const QString &name) {
        // One plain file name only: nothing outside the folder is reachable,
        // and nothing that a control character would cut short.
        const bool plain = std::none_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
        if (name.isEmpty() || !plain || name.contains(u'/') || name.contains(u'\\') || name.startsWith(u'.'))
            return QHttpServerResponse(QHttpServerResponder::StatusCode::NotFound);
        QFile f(m_filesDir + QStringLiteral("/exe/") + name);
        if (!f.open(QIODevice::ReadOnly))
            return QHttpServerResponse(QHttpServerResponder::StatusCode::NotFound);
        return QHttpServerResponse(QByteArray("application/octet-stream"), f.readAll());
    });
    registerRequestForm(http);
    registerPaymentPage(http, secure, m_workers.get());
    registerMonitoring(http, m_workers.get());
}

quint16 WebSide::listen(const QHostAddress &address, quint16 port)
{
    auto *tcp = new GuardedTcpServer(*m_admission, &m_http);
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
    auto *tls = new GuardedSslServer(*m_admission, &m_https);
    tls->setSslConfiguration(config);
    if (!tls->listen(address, port)) {
        *error = tls->errorString();
        delete tls;
        return 0;
    }
    m_https.bind(tls);
    return tls->serverPort();
}

WebThread::WebThread(QString filesDir, WebLimits limits)
    : m_filesDir(std::move(filesDir))
    , m_limits(limits)
{
}

WebThread::~WebThread()
{
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
    }
}

namespace {

// Makes the web side, listens, says where, then serves until told to quit.
class ServingThread : public QThread
{
public:
    QString filesDir;
    WebLimits limits;
    QHostAddress address;
    quint16 port = 0;
    int tlsPort = -1;
    TlsIdentity identity;
    std::promise<WebThread::Ports> bound;

protected:
    void run() override
    {
        {
            WebSide web(filesDir, limits);
            WebThread::Ports p;
            p.plain = web.listen(address, port);
            if (p.plain != 0 && tlsPort >= 0)
                p.tls = web.listenTls(address, quint16(tlsPort), identity, &p.tlsError);
            bound.set_value(p);
            if (p.plain != 0)
                exec();
        }
        // The pages' database connection goes with the thread.
        store::closeThreadDatabase();
    }
};

} // namespace

WebThread::Ports WebThread::start(const QHostAddress &address, quint16 port, int tlsPort, const TlsIdentity &identity)
{
    auto thread = std::make_unique<ServingThread>();
    thread->filesDir = m_filesDir;
    thread->limits = m_limits;
    thread->address = address;
    thread->port = port;
    thread->tlsPort = tlsPort;
    thread->identity = identity;
    std::future<Ports> ports = thread->bound.get_future();
    thread->setObjectName(QStringLiteral("web"));
    thread->start();
    m_thread = std::move(thread);
    return ports.get();
}

} // namespace server
