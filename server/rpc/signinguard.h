// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// What stands between a guesser and a password: failed sign-ins and unknown
// workstations are counted per user and per address and, past a few, make
// that user or address wait before the next try; each is logged. Verified
// passwords are recognised again without the hash's cost.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QSqlDatabase>
#include <QString>

namespace server::signin {

/// How many failures are free and how long one waits after them: the first
/// failure past the free ones locks the key for firstDelayMs, each further
/// one for twice as long as the last, up to maxDelayMs. Failures older than
/// forgetMs are forgotten.
struct Policy
{
    int freeUserFailures = 3;     ///< wrong passwords for one user (a dealer who mistypes twice does not notice)
    int freeAddressFailures = 30; ///< wrong passwords from one address (many dealers may share one router)
    int freeMisses = 20;          ///< unknown workstation identifiers presented from one address
    int firstDelayMs = 1000;
    int maxDelayMs = 5 * 60 * 1000;
    int forgetMs = 15 * 60 * 1000;
};
void setPolicy(const Policy &policy);
Policy policy();

/// Milliseconds the user must still wait before a password is checked
/// again; 0 when it may try now.
qint64 userLockedMs(qint64 user);
/// The same for passwords tried from an address.
qint64 addressLockedMs(const QHostAddress &address);
/// The same for workstation identifiers looked up from an address.
qint64 lookupLockedMs(const QHostAddress &address);

/// A wrong user name or password for the workstation's user; logged.
void failedSignIn(qint64 user, const QHostAddress &address, const QString &workstation);
void succeededSignIn(qint64 user);
/// A workstation identifier nobody registered; logged.
void missedLookup(const QHostAddress &address, const QString &workstation);
/// A try refused while its user or address waits; logged, a flood summed up.
void refusedWhileLocked(const QHostAddress &address, const QString &workstation, qint64 waitMs);

/// True when `typed` is the password of user `sirano`, whose row holds
/// `stored`: a hash (Argon2id), or a password still in clear, which is
/// replaced by its hash at once. A hash of another cost than the current one
/// is made again. *stored receives what the row holds afterwards. A
/// password verified once is recognised by its keyed digest while the row
/// is unchanged, so signing in again costs no hash.
bool verifyPassword(QSqlDatabase db, qint64 sirano, QString *stored, const QString &typed);

/// Forgets every count and every verified password (tests, a new policy).
void reset();

/// "Çok fazla hatalı deneme ... N saniye sonra ..." for a wait of ms.
QString lockedMessage(qint64 ms);

} // namespace server::signin
