// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QHostAddress>
#include <QHttpServer>
#include <QString>

namespace server {

/// Largest request body the web side reads (a form of a few fields); a
/// longer one is refused by its declared length before it is read.
inline constexpr qint64 MaxRequestBodyBytes = 64 * 1024;

/// The distributor's small web side: "/ip.php" answers the caller's address
/// as plain text, "/exe/<file>" serves the setup program from the files
/// folder (a demo file is written there when it is missing).
class WebSide
{
public:
    explicit WebSide(const QString &filesDir);

    /// Listens on \a address only; 0 when the port cannot be bound.
    quint16 listen(const QHostAddress &address, quint16 port);
    QHttpServer &http() { return m_http; }
    const QString &filesDir() const { return m_filesDir; }

private:
    QHttpServer m_http;
    QString m_filesDir;
};

} // namespace server
