// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QHostAddress>
#include <QHttpServer>
#include <QString>

namespace server {

/// The distributor's small web side: "/ip.php" answers the caller's address
/// as plain text, "/exe/<file>" serves the setup program from the files
/// folder (a demo file is written there when it is missing), the request form
/// and the payment page. The same pages are served over plain HTTP and, on a
/// port of their own, over TLS.
class WebSide
{
public:
    explicit WebSide(const QString &filesDir, const QHostAddress &address = QHostAddress::Any);

    /// 0 when the port cannot be bound.
    quint16 listen(quint16 port);
    /// Serves over TLS with the certificate of the files folder's "tls"
    /// folder (made when missing, see webTlsConfiguration); 0 and the reason
    /// in \a error when it cannot.
    quint16 listenTls(quint16 port, QString *error);
    QHttpServer &http() { return m_http; }
    const QString &filesDir() const { return m_filesDir; }

private:
    QHttpServer m_http;
    QHostAddress m_address;
    QString m_filesDir;
};

} // namespace server
