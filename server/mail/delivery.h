// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include "server/mail/smtp.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace server::mail {

/// How the delivery goes about it, beside the relay's settings.
struct DeliverySettings
{
    SmtpSettings smtp;
    int pollMs = 10000;          ///< how often the outbox is looked at
    int retryFirstSeconds = 60;  ///< the wait after the first failed attempt; doubled after each
    int retryMaxSeconds = 3600;  ///< the longest wait between attempts
    int giveUpHours = 48;        ///< a mail not delivered this long after it was written is marked failed

    bool operator==(const DeliverySettings &) const = default;
};

/// Delivers the outbox through the relay on a thread of its own, one mail at
/// a time (outbox.h: claimed before it goes out, marked after), until
/// stopped. Logs one line per mail sent, retried or failed, to stderr.
class MailDelivery
{
public:
    explicit MailDelivery(const DeliverySettings &settings);
    /// Stops (after the mail being sent, if any) and waits for the thread.
    ~MailDelivery();
    MailDelivery(const MailDelivery &) = delete;
    MailDelivery &operator=(const MailDelivery &) = delete;

    /// New settings (a reload), used from the next mail on; with no relay
    /// host the delivery pauses.
    void setSettings(const DeliverySettings &settings);
    /// Looks at the outbox now instead of at the next poll.
    void wake();

private:
    void run();
    /// One pass: every due mail; false when the database failed.
    bool deliverDue(const DeliverySettings &settings);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    DeliverySettings m_settings;
    bool m_stop = false;
    bool m_woken = false;
    QString m_owner;
    QString m_lastProblem;
    std::thread m_thread;
};

} // namespace server::mail
