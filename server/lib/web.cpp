// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/lib/web.h"

#include "server/lib/certificate.h"
#include "server/lib/payment.h"
#include "server/lib/requestform.h"
#include "server/lib/seed.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QSslServer>

namespace server {

WebSide::WebSide(const QString &filesDir, const QHostAddress &address)
    : m_address(address)
    , m_filesDir(filesDir)
{
    // The exe folder is created up front so the "/exe/<arg>" route below reads from a folder that
    // already exists; the demo file is written only when no file of that name is there, so a real
    // setup program put in its place is never overwritten.
    QDir().mkpath(m_filesDir + QStringLiteral("/exe"));
    const QString setup = m_filesDir + QStringLiteral("/exe/ZelvarOtoSetup.exe");
    if (!QFileInfo::exists(setup)) {
        QFile f(setup);
        if (f.open(QIODevice::WriteOnly))
            f.write(demoSetupProgram());
    }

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
        // The whole file is read into memory and sent in one response.
        return QHttpServerResponse(QByteArray("application/octet-stream"), f.readAll());
    });
    registerRequestForm(m_http);
    registerPaymentPage(m_http);
}

quint16 WebSide::listen(quint16 port)
{
    return m_http.listen(m_address, port);
}

quint16 WebSide::listenTls(quint16 port, QString *error)
{
    const QSslConfiguration config = webTlsConfiguration(m_filesDir + QStringLiteral("/tls"), error);
    if (config.isNull())
        return 0;
    // The server is parented to m_http, so it lives as long as the web side; on a failed listen it
    // is deleted at once so no unbound server stays attached.
    auto *tls = new QSslServer(&m_http);
    tls->setSslConfiguration(config);
    if (!tls->listen(m_address, port)) {
        *error = tls->errorString();
        delete tls;
        return 0;
    }
    m_http.bind(tls);
    // The port actually bound is returned, which differs from the argument when port 0 asks the
    // system to choose.
    return tls->serverPort();
}

} // namespace server
