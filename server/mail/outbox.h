// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include "server/mail/message.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <vector>

namespace server::mail {

/// The delivery state of the outbox rows (table posta_teslim, one row per
/// outbox row the delivery took up, by the outbox row's id). A row is claimed
/// in a committed write before its mail goes out and marked after, so a mail
/// is sent at most once whatever happens, by however many server instances
/// share the database: a row left claimed by an instance that stopped
/// mid-send is marked failed (it may have gone out), never sent again by
/// itself; the operator may send it again (dalmiro-admin posta yeniden).
namespace state {
inline constexpr char Waiting[] = "bekliyor";
inline constexpr char Sending[] = "gonderiliyor";
inline constexpr char Sent[] = "gonderildi";
inline constexpr char Failed[] = "basarisiz";
} // namespace state

/// A claimed row: its mail, how many attempts it has had (this one
/// included), when its delivery began (Unix seconds) and the last reason.
struct Claimed
{
    OutboxRow row;
    int attempt = 0;
    qint64 started = 0;
    QString lastReason;
};

/// Takes up the outbox rows the delivery has not seen yet, as waiting.
void adoptNew(QSqlDatabase db);
/// Marks failed the rows claimed by an instance whose claim ran out
/// (it stopped while sending): they may have gone out.
int failStale(QSqlDatabase db, qint64 now);
/// Claims the next waiting row that is due, for owner; nothing when none is
/// (a row another instance claims first is skipped). The claim lasts until
/// now + leaseSeconds.
std::optional<Claimed> claimNext(QSqlDatabase db, const QString &owner, qint64 now, int leaseSeconds);
void markSent(QSqlDatabase db, qint64 id);
void markFailed(QSqlDatabase db, qint64 id, const QString &reason);
void markRetry(QSqlDatabase db, qint64 id, const QString &reason, qint64 next);

/// Rows by state (those the delivery has not taken up yet count as waiting).
struct Counts
{
    qint64 waiting = 0, sending = 0, sent = 0, failed = 0;
};
Counts counts(QSqlDatabase db);

/// One row as the operator sees it.
struct Line
{
    qint64 id = 0;
    QString when;
    QString subject;
    QString recipient; ///< '' the staff
    QString state;     ///< one of state::..., Waiting for rows not taken up yet
    int attempts = 0;
    QString reason;
    QString changed;
};
/// The rows not yet sent (waiting, being sent, failed), or all.
std::vector<Line> list(QSqlDatabase db, bool all);
/// Sends a failed row again: waiting, attempts from 0, the give-up time
/// counted from now. False when the row is not a failed one (*state says
/// what it is, empty when there is no such row).
bool retry(QSqlDatabase db, qint64 id, QString *state);

/// Unix seconds of an outbox row's time (local time text), 0 when unreadable.
qint64 epochOf(const QString &localTime);

} // namespace server::mail
