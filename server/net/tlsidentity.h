// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

namespace server {

/// The server's TLS key and self-signed certificate, both PEM encoded.
struct TlsIdentity
{
    QByteArray keyPem;
    QByteArray certificatePem;
    bool isNull() const { return keyPem.isEmpty() || certificatePem.isEmpty(); }
};

/// A fresh P-256 key and a self-signed certificate for it (valid for 20
/// years: clients pin the certificate itself, so expiry protects nothing and
/// would only lock dealers out), for localhost, 127.0.0.1 and this machine's
/// name, so that a browser on the web side's TLS port can match it too. Throws ServerError when OpenSSL fails.
TlsIdentity makeTlsIdentity(const QString &commonName);

/// The identity kept in the database (table ayar), made and stored when it
/// is missing. Every server instance on one database presents the same
/// certificate, which is what lets clients pin it.
TlsIdentity ensureTlsIdentity(QSqlDatabase db);

} // namespace server
