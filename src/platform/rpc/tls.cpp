// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "platform/rpc/tls.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSslCertificate>

namespace rpc {

PlainTcp plainTcpFrom(const QString &text, bool *ok)
{
    // Input is trimmed and lower-cased, so " Yes " gives Allowed.
    const QString t = text.trimmed().toLower();
    bool known = true;
    // "no" and unknown text both give Refused; only ok tells them apart.
    PlainTcp policy = PlainTcp::Refused;
    if (t == QLatin1StringView("loopback"))
        policy = PlainTcp::Loopback;
    else if (t == QLatin1StringView("yes"))
        policy = PlainTcp::Allowed;
    else if (t != QLatin1StringView("no"))
        known = false;
    if (ok)
        *ok = known;
    return policy;
}

bool plainTcpAllowed(PlainTcp policy, const QHostAddress &peer)
{
    switch (policy) {
    case PlainTcp::Allowed: return true;
    case PlainTcp::Refused: return false;
    case PlainTcp::Loopback: break;
    }
    bool mapped = false;
    const quint32 v4 = peer.toIPv4Address(&mapped);
    return mapped ? QHostAddress(v4).isLoopback() : peer.isLoopback();
}

QString certificatePin(const QSslCertificate &certificate)
{
    // toHex() gives lower-case digits, which is the form the fingerprint pattern in pinsFrom
    // accepts.
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex());
}

QStringList pinsFrom(const QString &text, QString *bad)
{
    static const QRegularExpression pemBlock(QStringLiteral("-----BEGIN CERTIFICATE-----.*?-----END CERTIFICATE-----"),
                                             QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression comment(QStringLiteral("#[^\\n]*"));
    static const QRegularExpression separators(QStringLiteral("[\\s,;]+"));
    static const QRegularExpression fingerprint(QStringLiteral("^[0-9a-f]{64}$"));
    QStringList pins;
    for (const QSslCertificate &c : QSslCertificate::fromData(text.toLatin1(), QSsl::Pem))
        pins << certificatePin(c);
    QString rest = text;
    // PEM blocks are cut out before splitting, so their base64 lines are not reported as bad
    // words.
    rest.remove(pemBlock).remove(comment);
    for (QString word : rest.split(separators, Qt::SkipEmptyParts)) {
        // "AB:CD:…" becomes "abcd…", so colon-separated fingerprints match.
        word = word.remove(u':').toLower();
        if (fingerprint.match(word).hasMatch()) {
            pins << word;
        } else if (bad && bad->isEmpty()) {
            *bad = word;
        }
    }
    // A certificate given both as PEM and as a fingerprint yields one pin.
    pins.removeDuplicates();
    return pins;
}

} // namespace rpc
