// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace testsupport {

/// A loopback port nothing listens on (it was free a moment ago), for
/// connections that must be refused.
quint16 closedLoopbackPort();

struct HttpResult
{
    int status = 0; ///< 0 when no answer came
    QString body;
    QByteArray bytes; ///< the body as it came
};

/// One GET, or a form POST when \a postBody is not null, waited for (10 s).
/// Over https the test server's self-signed certificate is accepted.
HttpResult httpCall(const QUrl &url, const QByteArray &postBody = {});

/// An application/x-www-form-urlencoded body as a browser sends it.
QByteArray formBody(const QList<QPair<QString, QString>> &fields);

} // namespace testsupport
