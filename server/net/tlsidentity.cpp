// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/net/tlsidentity.h"

#include "server/rpc/call.h"
#include "server/store/store.h"

#include <QRegularExpression>
#include <QSysInfo>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace server {

namespace {

// Adapts an OpenSSL free function to std::unique_ptr, so each handle below is released on every
// way out of makeTlsIdentity, including the exceptions that fail throws.
template <typename T, void (*Free)(T *)>
struct Deleter
{
    void operator()(T *p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using Extension = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION, X509_EXTENSION_free>>;

// Every OpenSSL failure in this file ends here as one ServerError naming the step, so a caller
// never gets a half-built identity back.
[[noreturn]] void fail(const char *step)
{
    throw ServerError(QStringLiteral("TLS anahtarı üretilemedi (%1).").arg(QLatin1StringView(step)));
}

// BIO_get_mem_data yields a pointer into the BIO's own memory and its length, so the bytes are
// copied into a QByteArray before the Bio owner frees that memory at the end of makeTlsIdentity.
QByteArray drain(BIO *bio)
{
    char *data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    return QByteArray(data, qsizetype(n));
}

void addExtension(X509 *cert, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // Giving the certificate as both issuer and subject fits a self-signed certificate, and it
    // lets values that refer to either side resolve against the same certificate.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    const Extension ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
    if (!ext || !X509_add_ext(cert, ext.get(), -1))
        fail("extension");
}

// The names the certificate is good for: this machine by its loopback
// addresses and its own name.
QByteArray subjectAltNames()
{
    QByteArray names("DNS:localhost,IP:127.0.0.1,IP:::1");
    // Letters, digits, dots and hyphens, from 1 to 252 characters, never starting or ending with a
    // dot or hyphen. A host name outside this, say one with a space, underscore or comma, is left
    // out, because the names are joined into one comma-separated text.
    static const QRegularExpression plainHost(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]{0,250}[A-Za-z0-9])?$"));
    const QString host = QSysInfo::machineHostName();
    // localhost is skipped because it is already in the list.
    if (plainHost.match(host).hasMatch() && host != QLatin1StringView("localhost"))
        names += ",DNS:" + host.toLatin1();
    return names;
}

const QString KeyName = QStringLiteral("tls_anahtar");
const QString CertificateName = QStringLiteral("tls_sertifika");

} // namespace

TlsIdentity makeTlsIdentity(const QString &commonName)
{
    const Key key(EVP_EC_gen("P-256"));
    if (!key)
        fail("key");
    const Certificate cert(X509_new());
    // Version value 2 means an X.509 v3 certificate, which extensions need.
    if (!cert || !X509_set_version(cert.get(), 2))
        fail("certificate");
    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1)
        fail("serial");
    // Clearing the top bit keeps the 128-bit serial positive; for example, a first byte of 0xC3
    // becomes 0x43.
    serial[0] &= 0x7f; // a positive number
    BIGNUM *bn = BN_bin2bn(serial, sizeof serial, nullptr);
    const bool serialSet = bn && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    // The big number is freed before the check, so it is released whether or not the serial was
    // set.
    BN_free(bn);
    if (!serialSet)
        fail("serial");
    // notBefore is set one day back, so a client whose clock runs behind by less than a day still
    // accepts the certificate. notAfter is 20 × 365 = 7300 days from now.
    if (!X509_gmtime_adj(X509_getm_notBefore(cert.get()), -24 * 3600)
        || !X509_time_adj_ex(X509_getm_notAfter(cert.get()), 20 * 365, 0, nullptr))
        fail("validity");
    // The subject name is also set as the issuer, which is what makes the certificate self-signed.
    X509_NAME *name = X509_get_subject_name(cert.get());
    const QByteArray cn = commonName.toUtf8();
    if (!X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(cn.constData()),
                                    int(cn.size()), -1, 0)
        || !X509_set_issuer_name(cert.get(), name) || !X509_set_pubkey(cert.get(), key.get()))
        fail("name");
    addExtension(cert.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(cert.get(), NID_key_usage, "critical,digitalSignature");
    addExtension(cert.get(), NID_ext_key_usage, "serverAuth");
    // A browser opening the web side over TLS checks the name it asked for.
    addExtension(cert.get(), NID_subject_alt_name, subjectAltNames().constData());
    if (!X509_sign(cert.get(), key.get(), EVP_sha256()))
        fail("signature");

    const Bio keyOut(BIO_new(BIO_s_mem()));
    const Bio certOut(BIO_new(BIO_s_mem()));
    if (!keyOut || !certOut || !PEM_write_bio_PrivateKey(keyOut.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr)
        || !PEM_write_bio_X509(certOut.get(), cert.get()))
        fail("PEM");
    // The key comes first, then the certificate, matching the field order of TlsIdentity.
    return {drain(keyOut.get()), drain(certOut.get())};
}

TlsIdentity ensureTlsIdentity(QSqlDatabase db)
{
    const auto stored = [&db] {
        TlsIdentity id;
        id.keyPem = store::scalar(db, QStringLiteral("SELECT deger FROM ayar WHERE anahtar = ?"), {KeyName}).toByteArray();
        id.certificatePem =
            store::scalar(db, QStringLiteral("SELECT deger FROM ayar WHERE anahtar = ?"), {CertificateName}).toByteArray();
        return id;
    };
    TlsIdentity id = stored();
    if (!id.isNull())
        return id;
    const TlsIdentity fresh = makeTlsIdentity(QStringLiteral("dalmiro-server"));
    {
        // Instances starting together on one new database: the first to
        // commit wins and every one of them reads that pair back.
        store::Transaction t(db);
        // Both rows go in under one transaction, so the key and its certificate are stored
        // together. PEM text is ASCII, so fromLatin1 keeps every byte.
        for (const auto &[name, pem] : {std::pair{KeyName, fresh.keyPem}, std::pair{CertificateName, fresh.certificatePem}})
            store::exec(db, QStringLiteral("INSERT INTO ayar (anahtar, deger) VALUES (?, ?) ON CONFLICT (anahtar) DO NOTHING"),
                        {name, QString::fromLatin1(pem)});
        t.commit();
    }
    // The pair is read back instead of returning fresh: if another instance committed first, DO
    // NOTHING kept its pair, and fresh is dropped.
    id = stored();
    if (id.isNull())
        throw ServerError(QStringLiteral("TLS anahtarı veritabanına yazılamadı."), QStringLiteral("EDatabaseError"));
    return id;
}

} // namespace server
