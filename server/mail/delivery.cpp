// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/mail/delivery.h"

#include "server/mail/message.h"
#include "server/mail/outbox.h"
#include "server/metrics/metrics.h"
#include "server/store/error.h"
#include "server/store/store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHostInfo>
#include <QRandomGenerator>

#include <cstdio>

namespace server::mail {

namespace {

void log(const QString &text)
{
    // The whole line goes out in one write and is flushed at once, so lines from several threads
    // are less likely to interleave and appear without buffering delay.
    const QByteArray line = (QStringLiteral("dalmiro-server: ") + text + u'\n').toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

QString describe(const OutboxRow &row, const QString &to)
{
    // The subject is collapsed to one line and cut to 60 characters so each log entry stays a
    // single short line.
    return QStringLiteral("posta %1 (%2 → %3)").arg(row.id).arg(row.subject.simplified().left(60), to);
}

} // namespace

MailDelivery::MailDelivery(const DeliverySettings &settings) : m_settings(settings)
{
    // Names this instance in the rows it claims (several may share a database).
    m_owner = QStringLiteral("%1:%2:%3")
                  .arg(QHostInfo::localHostName())
                  .arg(QCoreApplication::applicationPid())
                  .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    // The thread starts last, after m_settings and m_owner are set, because run reads both.
    m_thread = std::thread([this] { run(); });
}

MailDelivery::~MailDelivery()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // m_stop is set under the lock so the wait predicate in run cannot miss it between its
        // check and its sleep.
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void MailDelivery::setSettings(const DeliverySettings &settings)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_settings = settings;
        // Setting m_woken makes a waiting run loop start a pass with the new settings now instead
        // of after pollMs.
        m_woken = true;
    }
    m_wake.notify_all();
}

void MailDelivery::wake()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_woken = true;
    }
    m_wake.notify_all();
}

void MailDelivery::run()
{
    for (;;) {
        DeliverySettings settings;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_stop)
                break;
            // Settings are copied under the lock and used without it, so setSettings and wake
            // never block while a mail is being sent.
            settings = m_settings;
        }
        if (settings.smtp.enabled())
            deliverDue(settings);
        std::unique_lock<std::mutex> lock(m_mutex);
        // The wait is at least 100 ms, so pollMs 0 still polls every 100 ms; a wake that arrives
        // during a pass leaves m_woken set and the next wait returns at once.
        m_wake.wait_for(lock, std::chrono::milliseconds(std::max(100, settings.pollMs)), [this] { return m_stop || m_woken; });
        m_woken = false;
    }
    store::closeThreadDatabase();
}

bool MailDelivery::deliverDue(const DeliverySettings &settings)
{
    try {
        QSqlDatabase db = store::database();
        // Claim lease in seconds: the relay timeout plus 300, so a 30 s timeout gives 330.
        const int lease = settings.smtp.timeoutSeconds + 300;
        if (const int stale = failStale(db, QDateTime::currentSecsSinceEpoch()))
            log(QStringLiteral("%1 posta gönderilirken yarıda kalmış (bir sunucu durdu); başarısız sayıldı, yeniden gönderilmez").arg(stale));
        adoptNew(db);
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_stop)
                    break;
            }
            const qint64 now = QDateTime::currentSecsSinceEpoch();
            const std::optional<Claimed> c = claimNext(db, m_owner, now, lease);
            if (!c)
                break;
            const QString to = recipientOf(c->row, settings.smtp.staff);
            // Example: with giveUpHours 48 a mail first started at time T is failed from T +
            // 172800 s on.
            const qint64 giveUpAt = c->started + qint64(settings.giveUpHours) * 3600;
            if (now >= giveUpAt) {
                const QString why = c->attempt > 1 ? QStringLiteral("%1 saatte ulaştırılamadı; son hata: %2").arg(settings.giveUpHours).arg(c->lastReason)
                                                   : QStringLiteral("%1 saatten eski; gönderilmedi").arg(settings.giveUpHours);
                markFailed(db, c->row.id, why);
                log(QStringLiteral("%1 başarısız: %2").arg(describe(c->row, to), why));
                continue;
            }
            if (!isMailAddress(to)) {
                const QString why = QStringLiteral("alıcı adresi geçersiz: \"%1\"").arg(to.left(80));
                markFailed(db, c->row.id, why);
                log(QStringLiteral("%1 başarısız: %2").arg(describe(c->row, to), why));
                continue;
            }
            const QByteArray text = compose(c->row, settings.smtp.from, to, QDateTime::currentDateTime());
            const SendOutcome out = sendMail(settings.smtp, to, text);
            // Indexed by out.kind, so this order must match the order of the SendOutcome kinds.
            static const char *const Outcomes[] = {"sent", "retry", "failed", "uncertain"};
            metrics::mailAttempt(Outcomes[out.kind]);
            switch (out.kind) {
            case SendOutcome::Sent:
                markSent(db, c->row.id);
                log(QStringLiteral("%1 gönderildi").arg(describe(c->row, to)));
                break;
            case SendOutcome::Failed:
            // An uncertain outcome is marked failed like a plain failure, so it is not sent a
            // second time.
            case SendOutcome::Uncertain:
                markFailed(db, c->row.id, out.reason);
                log(QStringLiteral("%1 başarısız: %2").arg(describe(c->row, to), out.reason));
                break;
            case SendOutcome::Retry: {
                // The wait doubles per attempt from retryFirstSeconds: 60, 120, 240 s and so on,
                // capped at retryMaxSeconds; the shift is held at 20 or less.
                const qint64 wait = std::min<qint64>(settings.retryMaxSeconds,
                                                     qint64(settings.retryFirstSeconds) << std::min(c->attempt - 1, 20));
                // A retry that would fall at or after giveUpAt is not scheduled; the mail fails
                // now with the attempt count and last reason.
                if (now + wait >= giveUpAt) {
                    const QString why = QStringLiteral("%1 denemede ulaştırılamadı; son hata: %2").arg(c->attempt).arg(out.reason);
                    markFailed(db, c->row.id, why);
                    log(QStringLiteral("%1 başarısız: %2").arg(describe(c->row, to), why));
                } else {
                    markRetry(db, c->row.id, out.reason, now + wait);
                    log(QStringLiteral("%1 %2. denemede gönderilemedi, %3 sn sonra yeniden denenecek: %4")
                            .arg(describe(c->row, to))
                            .arg(c->attempt)
                            .arg(wait)
                            .arg(out.reason));
                }
                break;
            }
            }
        }
        // Clearing the remembered problem lets the next database error be logged again.
        m_lastProblem.clear();
        return true;
    } catch (const ServerError &e) {
        // Said once, not at every poll, while the database stays away.
        if (e.message() != m_lastProblem)
            log(QStringLiteral("giden posta okunamadı: %1").arg(e.message()));
        m_lastProblem = e.message();
        // The thread's connection is dropped so the next pass opens a fresh one.
        store::closeThreadDatabase();
        return false;
    }
}

} // namespace server::mail
