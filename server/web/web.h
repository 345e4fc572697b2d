// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QHostAddress>
#include <QHttpServer>
#include <QString>

#include <memory>

#include "server/net/tlsidentity.h"

class QThread;
class QThreadPool;

namespace server {

/// Largest request body the web side reads (a form of a few fields); a
/// longer one is refused by its declared length before it is read.
inline constexpr qint64 MaxRequestBodyBytes = 64 * 1024;

/// What the web side's callers may hold: connections open at once (plain and
/// TLS together) and from one address; more are closed at once.
struct WebLimits
{
    int maxConnections = 512;
    int maxPerAddress = 32;
};

/// The distributor's small web side: "/ip.php" answers the caller's address
/// as plain text, "/exe/<file>" serves the setup program from the files
/// folder (a demo file is written there when it is missing), the request form
/// and the payment page. The same pages are served over plain HTTP and, on a
/// port of their own, over TLS; the payment page takes payments over TLS only.
/// Lives on the thread that makes it.
class WebSide
{
public:
    explicit WebSide(const QString &filesDir, const WebLimits &limits = {});
    ~WebSide();

    /// Listens on \a address only; 0 when the port cannot be bound.
    quint16 listen(const QHostAddress &address, quint16 port);
    /// The same pages over TLS on \a address only, with the distributor's
    /// certificate when the files folder holds one ("tls/sunucu.crt" and
    /// "tls/sunucu.key"), else with the server's own \a identity; 0 and the
    /// reason in \a error when it cannot.
    quint16 listenTls(const QHostAddress &address, quint16 port, const TlsIdentity &identity, QString *error);
    const QString &filesDir() const { return m_filesDir; }

    struct Admission;

private:
    void addPages(QHttpServer &http, bool secure);

    QHttpServer m_http;
    QHttpServer m_https;
    QString m_filesDir;
    std::unique_ptr<Admission> m_admission;
    std::unique_ptr<QThreadPool> m_workers; ///< where the payment pages and their PDFs are made
};

/// The web side on a thread of its own, so that its pages, forms and receipt
/// PDFs never hold up the thread that accepts remote calls.
class WebThread
{
public:
    struct Ports
    {
        quint16 plain = 0; ///< 0: could not listen
        quint16 tls = 0;   ///< 0: off or could not listen (tlsError says why)
        QString tlsError;
    };

    WebThread(QString filesDir, WebLimits limits);
    /// Stops the thread and waits for it.
    ~WebThread();
    /// Starts the thread and listens there on \a port (and on \a tlsPort unless
    /// it is negative); returns once both are bound or have failed.
    Ports start(const QHostAddress &address, quint16 port, int tlsPort, const TlsIdentity &identity);

private:
    QString m_filesDir;
    WebLimits m_limits;
    std::unique_ptr<QThread> m_thread;
};

} // namespace server
