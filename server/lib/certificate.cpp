// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/lib/certificate.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSysInfo>

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace server {

namespace {

// Qt has no way to make a certificate, so the pair is made with OpenSSL,
// the library Qt's own TLS runs on here.
struct OpenSslFree
{
    // One overload per OpenSSL type, so Owned<T> frees each object with its matching free function
    // when it leaves scope. This covers every early return below.
    void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); }
    void operator()(X509 *p) const { X509_free(p); }
    void operator()(X509_EXTENSION *p) const { X509_EXTENSION_free(p); }
    void operator()(BIO *p) const { BIO_free(p); }
    void operator()(BIGNUM *p) const { BN_free(p); }
};
template <class T>
using Owned = std::unique_ptr<T, OpenSslFree>;

// Adds one extension from its text form, such as "critical,CA:FALSE". The context names the
// certificate as both issuer and subject, as a self-signed one needs, and uses no config database.
// The parsed extension is freed on return; X509_add_ext keeps its own copy, and -1 appends it
// last.
bool addExtension(X509 *cert, int nid, const QByteArray &value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    Owned<X509_EXTENSION> ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.constData()));
    return ext && X509_add_ext(cert, ext.get(), -1) == 1;
}

// Copies the memory BIO's contents into a QByteArray, so the bytes stay valid after the caller
// frees the BIO.
QByteArray drain(BIO *bio)
{
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, qsizetype(size));
}

// A self-signed server certificate; false when OpenSSL refuses any step.
bool makeSelfSigned(QByteArray *certPem, QByteArray *keyPem)
{
    // A new P-256 elliptic-curve key is made for every certificate.
    Owned<EVP_PKEY> key(EVP_EC_gen("P-256"));
    Owned<X509> cert(X509_new());
    if (!key || !cert)
        return false;
    // 128 random bits become the serial number.
    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1)
        return false;
    serial[0] &= 0x7f; // a positive serial number
    Owned<BIGNUM> number(BN_bin2bn(serial, sizeof serial, nullptr));
    if (!number || !BN_to_ASN1_INTEGER(number.get(), X509_get_serialNumber(cert.get())))
        return false;
    X509_NAME *name = X509_get_subject_name(cert.get());
    // Version value 2 means an X.509 v3 certificate, which the extensions below need. The validity
    // runs from an hour before now to 825 days ahead. Copying the subject to the issuer makes the
    // certificate self-signed.
    bool ok = X509_set_version(cert.get(), 2) == 1
              && X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600)
              && X509_gmtime_adj(X509_getm_notAfter(cert.get()), 825L * 24 * 3600)
              && X509_set_pubkey(cert.get(), key.get()) == 1
              && X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
                                            reinterpret_cast<const unsigned char *>("Zelvar Otomotiv (demo)"), -1, -1, 0) == 1
              && X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                            reinterpret_cast<const unsigned char *>("localhost"), -1, -1, 0) == 1
              && X509_set_issuer_name(cert.get(), name) == 1;
    // The names the certificate answers for; the machine's host name is added below when it is a
    // plain one.
    QByteArray altNames("DNS:localhost,IP:127.0.0.1,IP:::1");
    // Matches 1 to 252 letters, digits, dots and hyphens, starting and ending with a letter or
    // digit. A name that fails, such as one that is non-ASCII or has an underscore or comma, is
    // left out. That way it can neither split the comma-separated list nor lose characters in
    // toLatin1.
    static const QRegularExpression plainHost(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]{0,250}[A-Za-z0-9])?$"));
    const QString host = QSysInfo::machineHostName();
    if (plainHost.match(host).hasMatch() && host != QLatin1StringView("localhost"))
        altNames += ",DNS:" + host.toLatin1();
    // Signing comes last, so the signature covers every extension added before it.
    ok = ok && addExtension(cert.get(), NID_basic_constraints, "critical,CA:FALSE")
         && addExtension(cert.get(), NID_key_usage, "critical,digitalSignature")
         && addExtension(cert.get(), NID_ext_key_usage, "serverAuth")
         && addExtension(cert.get(), NID_subject_alt_name, altNames)
         && X509_sign(cert.get(), key.get(), EVP_sha256()) > 0;
    if (!ok)
        return false;
    // The PEM text is written to memory. The key is written with no cipher, so the key file holds
    // plain PEM.
    Owned<BIO> certBio(BIO_new(BIO_s_mem()));
    Owned<BIO> keyBio(BIO_new(BIO_s_mem()));
    if (!certBio || !keyBio || PEM_write_bio_X509(certBio.get(), cert.get()) != 1
        || PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return false;
    *certPem = drain(certBio.get());
    *keyPem = drain(keyBio.get());
    return true;
}

// QSaveFile writes beside the target and replaces it only on commit(), so a failed write leaves
// any earlier file at path unchanged. The permissions are set before any bytes are written.
bool writeFile(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(permissions))
        return false;
    return f.write(bytes) == bytes.size() && f.commit();
}

} // namespace

// A pair is made only when either file is missing, and then both are written fresh. The key is
// written first, so if the certificate then fails, the next call finds it missing and makes a
// whole new pair.
QSslConfiguration webTlsConfiguration(const QString &folder, QString *error)
{
    const QString certPath = QDir(folder).filePath(QStringLiteral("sunucu.crt"));
    const QString keyPath = QDir(folder).filePath(QStringLiteral("sunucu.key"));
    if (!QFile::exists(certPath) || !QFile::exists(keyPath)) {
        QByteArray certPem, keyPem;
        if (!QDir().mkpath(folder) || !makeSelfSigned(&certPem, &keyPem)
            || !writeFile(keyPath, keyPem, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            || !writeFile(certPath, certPem, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                 | QFileDevice::ReadOther)) {
            *error = QStringLiteral("sertifika oluşturulamadı: %1").arg(QDir::toNativeSeparators(folder));
            return {};
        }
    }
    QFile certFile(certPath);
    QFile keyFile(keyPath);
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("sertifika okunamadı: %1").arg(QDir::toNativeSeparators(certPath));
        return {};
    }
    const QList<QSslCertificate> chain = QSslCertificate::fromData(certFile.readAll(), QSsl::Pem);
    const QByteArray keyPem = keyFile.readAll();
    // Tries the key as EC first and then as RSA, so a supplied RSA key also loads.
    QSslKey key(keyPem, QSsl::Ec, QSsl::Pem);
    if (key.isNull())
        key = QSslKey(keyPem, QSsl::Rsa, QSsl::Pem);
    // fromData gives an empty list when no certificate parses.
    if (chain.isEmpty() || key.isNull()) {
        *error = QStringLiteral("sertifika ya da anahtar geçersiz: %1").arg(QDir::toNativeSeparators(folder));
        return {};
    }
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificateChain(chain);
    config.setPrivateKey(key);
    // The server asks the connecting browser for no certificate.
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    return config;
}

} // namespace server
