// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QSslConfiguration>
#include <QString>

namespace server {

/// The web side's TLS identity: the certificate and key files in \a folder
/// ("sunucu.crt", "sunucu.key"). A distributor puts its own pair there; when
/// none is there a self-signed one (EC P-256, for localhost, 127.0.0.1 and
/// this machine's name) is made once and kept. Null configuration and the
/// reason in \a error when neither works.
QSslConfiguration webTlsConfiguration(const QString &folder, QString *error);

} // namespace server
