// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/rpc/signinguard.h"

#include "server/metrics/metrics.h"
#include "server/store/passwords.h"
#include "server/store/store.h"

#include <QHash>
#include <QMutex>

#include <chrono>

namespace server::signin {

namespace {

qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QMutex g_policyMutex;
Policy g_policy;

// Failures per key (a user, an address), each key locked for a while once
// its free failures are used up.
class FailureCounter
{
public:
    qint64 lockedMs(const QString &key)
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_entries.constFind(key);
        return it == m_entries.cend() ? 0 : std::max<qint64>(0, it->until - nowMs());
    }

    void failed(const QString &key, int free, const Policy &p)
    {
        QMutexLocker lock(&m_mutex);
        const qint64 now = nowMs();
        if (m_entries.size() >= MaxEntries && !m_entries.contains(key))
            prune(now, p);
        Entry &e = m_entries[key];
        if (e.last != 0 && now - e.last > p.forgetMs)
            e = Entry();
        e.last = now;
        if (++e.count <= free)
            return;
        const int doublings = std::min(e.count - free - 1, 30);
        e.until = now + std::min<qint64>(p.maxDelayMs, qint64(p.firstDelayMs) << doublings);
    }

    void forget(const QString &key)
    {
        QMutexLocker lock(&m_mutex);
        m_entries.remove(key);
    }

    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_entries.clear();
    }

private:
    struct Entry
    {
        int count = 0;
        qint64 last = 0;
        qint64 until = 0;
    };
    // Users are as many as the database has, addresses as many as callers:
    // a flood of new addresses must not grow this without end.
    static constexpr qsizetype MaxEntries = 100000;

    void prune(qint64 now, const Policy &p)
    {
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            if (it->until <= now && now - it->last > p.forgetMs / 4)
                it = m_entries.erase(it);
            else
                ++it;
        }
        if (m_entries.size() >= MaxEntries) {
            qWarning("sign-in guard: %lld keys with recent failures; counts start again", qlonglong(m_entries.size()));
            m_entries.clear();
        }
    }

    QMutex m_mutex;
    QHash<QString, Entry> m_entries;
};

FailureCounter g_users;
FailureCounter g_addresses;
FailureCounter g_lookups;

// A flood of failures must not become a flood of log lines: some a second,
// then a count of the rest.
class LogBudget
{
public:
    LogBudget(int linesPerSecond, const char *what)
        : m_linesPerSecond(linesPerSecond)
        , m_what(what)
    {
    }
    bool take()
    {
        QMutexLocker lock(&m_mutex);
        const qint64 now = nowMs();
        if (now - m_windowStart >= 1000) {
            if (m_suppressed > 0)
                qWarning("sign-in guard: %d more %s not logged in the last second", m_suppressed, m_what);
            m_windowStart = now;
            m_lines = 0;
            m_suppressed = 0;
        }
        if (m_lines < m_linesPerSecond) {
            ++m_lines;
            return true;
        }
        ++m_suppressed;
        return false;
    }

private:
    const int m_linesPerSecond;
    const char *m_what;
    QMutex m_mutex;
    qint64 m_windowStart = 0;
    int m_lines = 0;
    int m_suppressed = 0;
};

// Each failure is logged (they are few: each user and address has only a
// few before it waits); the tries refused while waiting are summed up.
LogBudget g_failureLog(200, "failed sign-ins or unknown workstations");
LogBudget g_refusalLog(2, "tries refused while waiting");

QString userKey(qint64 user)
{
    return QString::number(user);
}

// Passwords verified against a row's hash, by user: the row as it was then
// and the password's keyed digest.
struct Verified
{
    QString stored;
    QByteArray digest;
};
QMutex g_verifiedMutex;
QHash<qint64, Verified> g_verified;
constexpr qsizetype MaxVerified = 200000;

// Writes a new stored form unless the row changed meanwhile.
void rewrite(QSqlDatabase db, qint64 sirano, QString *stored, const QString &password)
{
    const QString fresh = passwords::hash(password);
    store::Transaction t(db);
    const int n = store::exec(db, QStringLiteral("UPDATE kullanici SET sifre = ? WHERE sirano = ? AND sifre = ?"),
                              {fresh, sirano, *stored})
                      .numRowsAffected();
    t.commit();
    if (n == 1)
        *stored = fresh;
}

} // namespace

void setPolicy(const Policy &p)
{
    QMutexLocker lock(&g_policyMutex);
    g_policy = p;
}

Policy policy()
{
    QMutexLocker lock(&g_policyMutex);
    return g_policy;
}

qint64 userLockedMs(qint64 user)
{
    return g_users.lockedMs(userKey(user));
}

qint64 addressLockedMs(const QHostAddress &address)
{
    return g_addresses.lockedMs(address.toString());
}

qint64 lookupLockedMs(const QHostAddress &address)
{
    return g_lookups.lockedMs(address.toString());
}

void failedSignIn(qint64 user, const QHostAddress &address, const QString &workstation)
{
    const Policy p = policy();
    g_users.failed(userKey(user), p.freeUserFailures, p);
    g_addresses.failed(address.toString(), p.freeAddressFailures, p);
    metrics::refused("signin_wrong_password");
    if (g_failureLog.take())
        qWarning("%s: failed sign-in for user %lld, workstation \"%s\"", qPrintable(address.toString()), qlonglong(user),
                 qPrintable(workstation.left(100)));
}

void succeededSignIn(qint64 user)
{
    g_users.forget(userKey(user));
}

void missedLookup(const QHostAddress &address, const QString &workstation)
{
    const Policy p = policy();
    g_lookups.failed(address.toString(), p.freeMisses, p);
    metrics::refused("signin_unknown_workstation");
    if (g_failureLog.take())
        qWarning("%s: unknown workstation \"%s\"", qPrintable(address.toString()), qPrintable(workstation.left(100)));
}

void refusedWhileLocked(const QHostAddress &address, const QString &workstation, qint64 waitMs)
{
    metrics::refused("signin_throttled");
    if (g_refusalLog.take())
        qWarning("%s: sign-in or look-up refused for %lld ms more after too many failures, workstation \"%s\"",
                 qPrintable(address.toString()), qlonglong(waitMs), qPrintable(workstation.left(100)));
}

bool verifyPassword(QSqlDatabase db, qint64 sirano, QString *stored, const QString &typed)
{
    if (typed.isEmpty() || stored->isEmpty())
        return false;
    const QByteArray digest = passwords::quickDigest(typed);
    {
        QMutexLocker lock(&g_verifiedMutex);
        const auto it = g_verified.constFind(sirano);
        // One hash verifies one password: while the row is the same, the
        // digest tells a right password from a wrong one.
        if (it != g_verified.cend() && it->stored == *stored)
            return passwords::sameDigest(it->digest, digest);
    }
    bool ok = false;
    if (passwords::isHash(*stored)) {
        ok = passwords::verify(*stored, typed);
        if (ok && passwords::needsRehash(*stored))
            rewrite(db, sirano, stored, typed);
    } else {
        // Written in clear by something that did not hash it: taken once,
        // and hashed at once.
        ok = passwords::sameDigest(passwords::quickDigest(*stored), digest);
        if (ok)
            rewrite(db, sirano, stored, typed);
    }
    if (ok) {
        QMutexLocker lock(&g_verifiedMutex);
        if (g_verified.size() >= MaxVerified)
            g_verified.clear();
        g_verified.insert(sirano, Verified{*stored, digest});
    }
    return ok;
}

void reset()
{
    g_users.clear();
    g_addresses.clear();
    g_lookups.clear();
    QMutexLocker lock(&g_verifiedMutex);
    g_verified.clear();
}

QString lockedMessage(qint64 ms)
{
    const qint64 seconds = std::max<qint64>(1, (ms + 999) / 1000);
    return QStringLiteral("Çok fazla hatalı giriş denemesi yapıldı. Lütfen %1 saniye sonra tekrar deneyiniz.").arg(seconds);
}

} // namespace server::signin
