// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QHostAddress>
#include <QHttpServer>
#include <QString>

#include "server/net/tlsidentity.h"

namespace server {

/// Largest request body the web side reads (a form of a few fields); a
/// longer one is refused by its declared length before it is read.
inline constexpr qint64 MaxRequestBodyBytes = 64 * 1024;

/// The distributor's small web side: "/ip.php" answers the caller's address
/// as plain text, "/exe/<file>" serves the setup program from the files
/// folder (a demo file is written there when it is missing), the request form
/// and the payment page. The same pages are served over plain HTTP and, on a
/// port of their own, over TLS.
class WebSide
{
public:
    explicit WebSide(const QString &filesDir);

    /// Listens on \a address only; 0 when the port cannot be bound.
    quint16 listen(const QHostAddress &address, quint16 port);
    /// The same pages over TLS on \a address only, with the distributor's
    /// certificate when the files folder holds one ("tls/sunucu.crt" and
    /// "tls/sunucu.key"), else with the server's own \a identity; 0 and the
    /// reason in \a error when it cannot.
    quint16 listenTls(const QHostAddress &address, quint16 port, const TlsIdentity &identity, QString *error);
    QHttpServer &http() { return m_http; }
    const QString &filesDir() const { return m_filesDir; }

private:
    QHttpServer m_http;
    QString m_filesDir;
};

} // namespace server
