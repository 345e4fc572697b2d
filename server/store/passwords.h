// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// Passwords at rest: a memory-hard hash (Argon2id) with a salt of its own per
// password, never the password itself.
#pragma once

#include <QString>

namespace server::passwords {

/// How much work one hash costs: passes over memoryKiB of memory. The
/// defaults cost about 10-20 ms of one core; raising them slows guessing
/// from a stolen database and every sign-in alike.
struct Cost
{
    unsigned passes = 2;
    unsigned memoryKiB = 16 * 1024;
};
void setCost(const Cost &cost);
Cost cost();

/// The stored form of a password: "$argon2id$v=19$m=...,t=...,p=1$salt$hash".
/// Throws ServerError when the hash cannot be made (out of memory).
QString hash(const QString &password);
/// True when password is the one `stored` was made from. A stored value that
/// is not a hash never verifies.
bool verify(const QString &stored, const QString &password);
/// True when `stored` is a hash of this module's kind.
bool isHash(const QString &stored);
/// True when `stored` was made with another cost than the current one.
bool needsRehash(const QString &stored);

/// A keyed digest of a password for this process only (BLAKE2b with a key
/// made at start and never stored): a password already verified against a
/// hash can be recognised again without the hash's cost. Not a stored form.
QByteArray quickDigest(const QString &password);
/// Constant-time comparison of two digests.
bool sameDigest(const QByteArray &a, const QByteArray &b);

/// A password to hand out (a new user, a reset): `length` capital letters and
/// digits that are not confused when read aloud or typed (no 0/O, 1/I), as the
/// sign-in boxes take them (upper case).
QString generate(int length = 10);

} // namespace server::passwords
