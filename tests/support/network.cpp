// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "support/network.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTcpServer>

namespace testsupport {

quint16 closedLoopbackPort()
{
    QTcpServer probe;
    // Once the probe closes, nothing listens on this port unless another process takes it in the
    // meantime.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

HttpResult httpCall(const QUrl &url, const QByteArray &postBody)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    QNetworkReply *reply = nullptr;
    // A null QByteArray means GET. An empty but non-null body still sends a POST.
    if (postBody.isNull()) {
        reply = manager.get(request);
    } else {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
        reply = manager.post(request, postBody);
    }
    // The test server's certificate is one it made for itself.
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [reply] { reply->ignoreSslErrors(); });
    QSignalSpy done(reply, &QNetworkReply::finished);
    // This waits up to 10 s. On timeout, whatever has arrived is read, and the missing status
    // attribute converts to 0.
    done.wait(10000);
    const QByteArray bytes = reply->readAll();
    HttpResult r{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), QString::fromUtf8(bytes), bytes};
    // The reply is deleted here, before its manager goes out of scope.
    delete reply;
    return r;
}

QByteArray formBody(const QList<QPair<QString, QString>> &fields)
{
    QByteArrayList parts;
    for (const auto &[key, value] : fields)
        parts << key.toUtf8() + '=' + QUrl::toPercentEncoding(value).replace("%20", "+");
    return parts.join('&');
}

} // namespace testsupport
