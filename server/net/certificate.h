// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include "server/net/tlsidentity.h"

#include <QSslConfiguration>
#include <QString>

namespace server {

/// The web side's TLS settings: the certificate and key a distributor put in
/// \a folder ("sunucu.crt" and "sunucu.key", PEM; a chain may follow the
/// certificate), else the server's own \a identity, the one its remote-call
/// port presents. Null configuration and the reason in \a error when the
/// files are there but cannot be used.
QSslConfiguration webTlsConfiguration(const QString &folder, const TlsIdentity &identity, QString *error);

} // namespace server
