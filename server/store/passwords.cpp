// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/store/passwords.h"

#include "server/store/error.h"

#include <sodium.h>

#include <atomic>

namespace server::passwords {

namespace {

// Hashes and checks passwords with libsodium's Argon2id. The current cost lives in two atomics
// that hash and needsRehash read through cost(), so after setCost older hashes report that they
// need rehashing. hash, verify, needsRehash, quickDigest and generate first run initialise, and
// any cost below libsodium's minimums is raised to it.
std::atomic<unsigned> g_passes{Cost{}.passes};
std::atomic<unsigned> g_memoryKiB{Cost{}.memoryKiB};

void initialise()
{
    // A function-local static, so sodium_init runs once; a failed start is remembered and throws
    // on every later call instead of being retried.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw ServerError(QStringLiteral("Şifre kütüphanesi başlatılamadı."));
}

unsigned long long passesOf(const Cost &c)
{
    return std::max<unsigned long long>(c.passes, crypto_pwhash_OPSLIMIT_MIN);
}

size_t memoryOf(const Cost &c)
{
    // The cost is in KiB and libsodium takes bytes: the default 16 * 1024 KiB becomes 16777216
    // bytes.
    return std::max<size_t>(size_t(c.memoryKiB) * 1024, crypto_pwhash_MEMLIMIT_MIN);
}

} // namespace

void setCost(const Cost &c)
{
    g_passes = c.passes;
    g_memoryKiB = c.memoryKiB;
}

Cost cost()
{
    return Cost{g_passes.load(), g_memoryKiB.load()};
}

QString hash(const QString &password)
{
    initialise();
    const QByteArray utf8 = password.toUtf8();
    const Cost c = cost();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, utf8.constData(), utf8.size(), passesOf(c), memoryOf(c),
                              crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        throw ServerError(QStringLiteral("Şifre saklanamadı (bellek yetersiz)."));
    return QString::fromLatin1(out);
}

bool isHash(const QString &stored)
{
    // A value as long as crypto_pwhash_STRBYTES or longer could not fit the library's buffer, so
    // it is not treated as a hash.
    return stored.startsWith(QLatin1StringView("$argon2id$")) && stored.size() < crypto_pwhash_STRBYTES;
}

bool verify(const QString &stored, const QString &password)
{
    if (!isHash(stored))
        return false;
    initialise();
    const QByteArray encoded = stored.toLatin1();
    const QByteArray utf8 = password.toUtf8();
    return crypto_pwhash_str_verify(encoded.constData(), utf8.constData(), utf8.size()) == 0;
}

bool needsRehash(const QString &stored)
{
    if (!isHash(stored))
        return true;
    initialise();
    const Cost c = cost();
    return crypto_pwhash_str_needs_rehash(stored.toLatin1().constData(), passesOf(c), memoryOf(c)) != 0;
}

QByteArray quickDigest(const QString &password)
{
    initialise();
    // The key is random and made once per process, so a digest from one run never matches a digest
    // from another.
    static const QByteArray key = [] {
        QByteArray k(crypto_generichash_KEYBYTES, Qt::Uninitialized);
        randombytes_buf(k.data(), size_t(k.size()));
        return k;
    }();
    const QByteArray utf8 = password.toUtf8();
    QByteArray out(crypto_generichash_BYTES, Qt::Uninitialized);
    crypto_generichash(reinterpret_cast<unsigned char *>(out.data()), size_t(out.size()),
                       reinterpret_cast<const unsigned char *>(utf8.constData()), size_t(utf8.size()),
                       reinterpret_cast<const unsigned char *>(key.constData()), size_t(key.size()));
    return out;
}

bool sameDigest(const QByteArray &a, const QByteArray &b)
{
    // An empty digest never matches, not even another empty one.
    return a.size() == b.size() && !a.isEmpty() && sodium_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

QString generate(int length)
{
    initialise();
    // Upper case only: the sign-in boxes turn what is typed to upper case.
    static const char Alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    // sizeof counts the terminating null, hence the minus one: 32 symbols, and randombytes_uniform
    // picks each index evenly from 0 to 31.
    const uint32_t n = sizeof(Alphabet) - 1;
    QString out;
    out.reserve(length);
    for (int i = 0; i < length; ++i)
        out += QLatin1Char(Alphabet[randombytes_uniform(n)]);
    return out;
}

} // namespace server::passwords
