// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QByteArray>
#include <QHttpServerResponder>
#include <QString>

class QHttpServerResponse;

namespace server {

/// A page of the distributor's web side in its common look: the dark header
/// with the brand and \a heading, then \a body (HTML, already escaped) in a
/// white panel. \a title is the browser's title.
QByteArray webPage(const QString &title, const QString &heading, const QString &body);

/// A UTF-8 HTML response.
QHttpServerResponse htmlResponse(const QByteArray &page,
                                 QHttpServerResponder::StatusCode status = QHttpServerResponder::StatusCode::Ok);

/// Text made safe to show inside HTML, attribute values included.
inline QString htmlEscaped(const QString &text) { return text.toHtmlEscaped(); }

} // namespace server
