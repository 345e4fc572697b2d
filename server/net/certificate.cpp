// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/net/certificate.h"

#include <QDir>
#include <QFile>
#include <QSslCertificate>
#include <QSslKey>

namespace server {

// Files in the folder take precedence over the identity's PEM; the identity is used only when
// neither file exists.
QSslConfiguration webTlsConfiguration(const QString &folder, const TlsIdentity &identity, QString *error)
{
    QByteArray certPem = identity.certificatePem;
    QByteArray keyPem = identity.keyPem;
    QFile certFile(QDir(folder).filePath(QStringLiteral("sunucu.crt")));
    QFile keyFile(QDir(folder).filePath(QStringLiteral("sunucu.key")));
    // If either file exists, both must open. A certificate without its key is an error rather than
    // being paired with the identity's other half.
    if (certFile.exists() || keyFile.exists()) {
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("sertifika ya da anahtar okunamadı: %1").arg(QDir::toNativeSeparators(folder));
            return {};
        }
        certPem = certFile.readAll();
        keyPem = keyFile.readAll();
    }
    const QList<QSslCertificate> chain = QSslCertificate::fromData(certPem, QSsl::Pem);
    // The key is tried as EC, then as RSA. A key of any other type leaves it null and fails below.
    QSslKey key(keyPem, QSsl::Ec, QSsl::Pem);
    if (key.isNull())
        key = QSslKey(keyPem, QSsl::Rsa, QSsl::Pem);
    // An empty chain means the certificate PEM held no readable certificate block.
    if (chain.isEmpty() || key.isNull()) {
        *error = QStringLiteral("sertifika ya da anahtar geçersiz: %1").arg(QDir::toNativeSeparators(folder));
        return {};
    }
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificateChain(chain);
    config.setPrivateKey(key);
    // Clients are not asked for a certificate of their own.
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    return config;
}

} // namespace server
