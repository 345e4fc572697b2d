// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QString>
#include <QStringList>

class QHostAddress;
class QSslCertificate;

namespace rpc {

/// Where plain (unencrypted) TCP may be used: only with loopback peers, with
/// every peer, or never. Written "loopback", "yes" or "no".
enum class PlainTcp { Loopback, Allowed, Refused };

/// Reads "loopback", "yes" or "no" (case-insensitive); \a ok says whether
/// the text was one of them (the result is then Refused).
PlainTcp plainTcpFrom(const QString &text, bool *ok = nullptr);
bool plainTcpAllowed(PlainTcp policy, const QHostAddress &peer);

/// SHA-256 of a certificate's DER form as 64 lower-case hex digits: what a
/// client pins.
QString certificatePin(const QSslCertificate &certificate);

/// The pins in a text: the pins of any PEM certificates in it, and SHA-256
/// fingerprints (hex, colons allowed) separated by blanks, commas or
/// semicolons; "#" starts a comment that runs to the end of the line.
/// \a bad receives the first word that is neither.
QStringList pinsFrom(const QString &text, QString *bad = nullptr);

} // namespace rpc
