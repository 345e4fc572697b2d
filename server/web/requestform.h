// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QUrlQuery>

class QHttpServer;

namespace server {

/// The registration request page "formmailgonder.aspx": GET shows the form
/// with the query keys carino, kullanici and id filled in; POST checks it,
/// stores the request in the table istek_formu and thanks the sender.
void registerRequestForm(QHttpServer &http);

/// The form page; \a message (already plain text) is shown above the form.
QByteArray requestFormPage(const QUrlQuery &values, const QString &message = {});

/// Decodes an application/x-www-form-urlencoded body ("+" is a blank).
QUrlQuery decodeFormBody(const QByteArray &body);

/// Stores one request from `address`; returns what the sender must mend (the
/// first required field that is empty, a mail address that is none), or empty
/// when stored. Throws ServerError on a database failure, on a field with a
/// line break where one line belongs (EBadRequest), and when the
/// workstation or the address sent too many (ETooManyRequests).
QString storeRequest(const QUrlQuery &values, const QHostAddress &address);

} // namespace server
