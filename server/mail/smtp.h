// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QByteArray>
#include <QString>

namespace server::mail {

/// How the connection to the relay is protected.
enum class Security {
    StartTls, ///< plain connection upgraded with STARTTLS, which the relay must offer (port 587)
    Tls,      ///< TLS from the first byte (port 465)
    None,     ///< no TLS: only for a relay on this machine
};

/// The distributor's mail relay and the addresses the mails use.
struct SmtpSettings
{
    QString host;          ///< empty: no mail is delivered
    int port = 587;
    Security security = Security::StartTls;
    QString user;          ///< empty: no authentication
    QString password;
    QString from;          ///< sender address
    QString staff;         ///< where request mails go (the distributor's staff)
    QString caFile;        ///< certificate authorities to trust instead of the system's (PEM)
    int timeoutSeconds = 60;

    bool enabled() const { return !host.isEmpty(); }
    bool operator==(const SmtpSettings &) const = default;
};

/// What became of one attempt.
struct SendOutcome
{
    enum Kind {
        Sent,      ///< the relay accepted the mail
        Retry,     ///< not accepted, nothing was delivered: try again later (refused for now, relay unreachable, TLS failed)
        Failed,    ///< refused for good (5xx): trying again would not help
        Uncertain, ///< the whole mail went out but no answer came: it may have been delivered, so it is not sent again
    };
    Kind kind = Retry;
    QString reason; ///< Turkish, with the relay's code and text where there was one
};

/// Sends one mail through the relay with libcurl; blocks up to the time-out.
SendOutcome sendMail(const SmtpSettings &settings, const QString &recipient, const QByteArray &message);

/// Why these settings cannot work: the option at fault and the reason
/// (Turkish), both empty when they can: the addresses, and no password sent
/// in clear to a relay on another machine.
struct SettingsProblem
{
    QString key;
    QString message;
};
SettingsProblem settingsProblem(const SmtpSettings &settings);

/// Parses "starttls", "tls" or "none".
bool securityFrom(const QString &text, Security *security);

} // namespace server::mail
