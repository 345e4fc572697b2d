// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/mail/outbox.h"

#include "server/store/store.h"

#include <QDateTime>
#include <QSqlQuery>

namespace server::mail {

using store::exec;
using store::scalar;

namespace {

// Local time as ISO text with no offset, the form stored in the zaman columns and read back by
// epochOf.
QString nowText()
{
    return QDateTime::currentDateTime().toString(Qt::ISODate);
}

// Writes the state, the reason and the next due time in Unix seconds, and stamps zaman. It does
// not look at the state the row is in now. The attempt count and the start time stay as they are,
// and claimNext relies on that when it compares deneme.
void setState(QSqlDatabase db, qint64 id, const char *to, const QString &reason, qint64 next)
{
    store::Transaction t(db);
    exec(db, QStringLiteral("UPDATE posta_teslim SET durum = ?, sebep = ?, sonraki = ?, zaman = ? WHERE id = ?"),
         {QString::fromLatin1(to), reason, next, nowText(), id});
    t.commit();
}

} // namespace

// Text that Qt cannot read as an ISO date-time gives 0. claimNext treats 0 as unknown and uses the
// claim time instead.
qint64 epochOf(const QString &localTime)
{
    const QDateTime t = QDateTime::fromString(localTime, Qt::ISODate);
    return t.isValid() ? t.toSecsSinceEpoch() : 0;
}

void adoptNew(QSqlDatabase db)
{
    // Only the newest rows are looked at: ids are given in order, and a row
    // that commits a little after a higher one is still within the window.
    store::Transaction t(db);
    // A new row starts waiting, with no attempts, due at once (sonraki 0) and a start of 0, so its
    // first claim fills in the start. ON CONFLICT covers a row that another instance inserts
    // between the NOT EXISTS check and this insert. With no delivery rows yet, the window begins
    // above -10000, so every outbox row is taken.
    exec(db, QStringLiteral("INSERT INTO posta_teslim (id, durum, deneme, sonraki, baslangic, sebep, sahip, zaman)"
                            " SELECT g.id, ?, 0, 0, 0, '', '', ? FROM giden_posta g"
                            " WHERE g.id > (SELECT COALESCE(MAX(id), 0) - 10000 FROM posta_teslim)"
                            " AND NOT EXISTS (SELECT 1 FROM posta_teslim p WHERE p.id = g.id)"
                            " ON CONFLICT (id) DO NOTHING"),
         {QString::fromLatin1(state::Waiting), nowText()});
    t.commit();
}

// A claim stores its lease end in sonraki. A row still sending whose sonraki is before now belongs
// to an instance that never finished. Example: a row claimed at 1000 with a 300 second lease has
// sonraki 1300, and a call with now 1301 marks it failed. Returns how many rows changed.
int failStale(QSqlDatabase db, qint64 now)
{
    store::Transaction t(db);
    QSqlQuery q = exec(db,
                       QStringLiteral("UPDATE posta_teslim SET durum = ?, sebep = ?, zaman = ? WHERE durum = ? AND sonraki < ?"),
                       {QString::fromLatin1(state::Failed),
                        QStringLiteral("gönderilirken sunucu durdu; ulaşıp ulaşmadığı bilinmiyor, kendiliğinden yeniden gönderilmez"),
                        nowText(), QString::fromLatin1(state::Sending), now});
    const int n = q.numRowsAffected();
    t.commit();
    return n;
}

std::optional<Claimed> claimNext(QSqlDatabase db, const QString &owner, qint64 now, int leaseSeconds)
{
    // At most 20 rounds. Each lost race and each delivery row without an outbox row uses one, so
    // getting nothing back does not prove that nothing is due.
    for (int tries = 0; tries < 20; ++tries) {
        Claimed c;
        {
            // This read is outside any transaction and only picks a candidate; the conditional
            // update below decides the claim. The lowest due id goes first.
            QSqlQuery q = exec(db,
                               QStringLiteral("SELECT p.id, p.deneme, p.baslangic, p.sebep, g.id, g.idsi, g.baslik, g.konu,"
                                              " g.alanlar, g.zaman, g.alici, g.tur FROM posta_teslim p"
                                              " LEFT JOIN giden_posta g ON g.id = p.id"
                                              " WHERE p.durum = ? AND p.sonraki <= ? ORDER BY p.id LIMIT 1"),
                               {QString::fromLatin1(state::Waiting), now});
            if (!q.next())
                return std::nullopt;
            c.row.id = q.value(0).toLongLong();
            // The attempt counts this one: deneme 2 read here gives attempt 3.
            c.attempt = q.value(1).toInt() + 1;
            c.started = q.value(2).toLongLong();
            c.lastReason = q.value(3).toString();
            // The LEFT JOIN gives a null outbox id when the delivery row has no outbox row. That
            // row is failed so it is not picked again, and the loop goes on to the next candidate.
            if (q.value(4).isNull()) {
                markFailed(db, c.row.id, QStringLiteral("giden postada böyle bir kayıt yok"));
                continue;
            }
            c.row.workstation = q.value(5).toString();
            c.row.subject = q.value(6).toString();
            c.row.body = q.value(7).toString();
            c.row.fields = q.value(8).toString();
            c.row.when = q.value(9).toString();
            c.row.recipient = q.value(10).toString();
            c.row.kind = q.value(11).toString();
        }
        // A start of 0 means the row was never claimed. Its start becomes the outbox row's time,
        // or now when that time is unreadable, and it stays fixed through later attempts.
        if (c.started == 0)
            c.started = epochOf(c.row.when) ? epochOf(c.row.when) : now;
        // Claimed only if it is still the row just read: an instance that
        // claimed it meanwhile changed its state or its attempts.
        store::Transaction t(db);
        // Comparing deneme as well as durum catches a row that another instance claimed and
        // already put back to waiting with markRetry, because that claim left deneme one higher.
        // The lease end goes into sonraki, where failStale reads it.
        QSqlQuery u = exec(db,
                           QStringLiteral("UPDATE posta_teslim SET durum = ?, deneme = ?, baslangic = ?, sahip = ?, sonraki = ?,"
                                          " zaman = ? WHERE id = ? AND durum = ? AND deneme = ?"),
                           {QString::fromLatin1(state::Sending), c.attempt, c.started, owner, now + leaseSeconds, nowText(),
                            c.row.id, QString::fromLatin1(state::Waiting), c.attempt - 1});
        const bool mine = u.numRowsAffected() == 1;
        t.commit();
        if (mine)
            return c;
    }
    return std::nullopt;
}

void markSent(QSqlDatabase db, qint64 id)
{
    setState(db, id, state::Sent, QString(), 0);
}

void markFailed(QSqlDatabase db, qint64 id, const QString &reason)
{
    setState(db, id, state::Failed, reason, 0);
}

void markRetry(QSqlDatabase db, qint64 id, const QString &reason, qint64 next)
{
    setState(db, id, state::Waiting, reason, next);
}

// A delivery state other than the four known ones is not counted anywhere.
Counts counts(QSqlDatabase db)
{
    Counts c;
    QSqlQuery q = exec(db, QStringLiteral("SELECT durum, COUNT(*) FROM posta_teslim GROUP BY durum"));
    while (q.next()) {
        const QString s = q.value(0).toString();
        const qint64 n = q.value(1).toLongLong();
        if (s == QLatin1StringView(state::Waiting))
            c.waiting += n;
        else if (s == QLatin1StringView(state::Sending))
            c.sending += n;
        else if (s == QLatin1StringView(state::Sent))
            c.sent += n;
        else if (s == QLatin1StringView(state::Failed))
            c.failed += n;
    }
    // Outbox rows that have no delivery row yet are added to waiting, which matches how list shows
    // them.
    c.waiting += scalar(db, QStringLiteral("SELECT COUNT(*) FROM giden_posta g WHERE NOT EXISTS"
                                           " (SELECT 1 FROM posta_teslim p WHERE p.id = g.id)"))
                     .toLongLong();
    return c;
}

std::vector<Line> list(QSqlDatabase db, bool all)
{
    std::vector<Line> out;
    // The %1 slot takes the filter. The bound values follow the placeholders in order: first the
    // state shown for an outbox row with no delivery row (Waiting), then, only when filtering, the
    // Sent state to leave out.
    QSqlQuery q = exec(db,
                       QStringLiteral("SELECT g.id, g.zaman, g.baslik, g.alici, g.tur, COALESCE(p.durum, ?), COALESCE(p.deneme, 0),"
                                      " COALESCE(p.sebep, ''), COALESCE(p.zaman, '') FROM giden_posta g"
                                      " LEFT JOIN posta_teslim p ON p.id = g.id %1 ORDER BY g.id")
                           .arg(all ? QString() : QStringLiteral("WHERE p.id IS NULL OR p.durum <> ?")),
                       all ? QVariantList{QString::fromLatin1(state::Waiting)}
                           : QVariantList{QString::fromLatin1(state::Waiting), QString::fromLatin1(state::Sent)});
    while (q.next()) {
        Line l;
        l.id = q.value(0).toLongLong();
        l.when = q.value(1).toString();
        l.subject = q.value(2).toString();
        // A request mail (empty kind) shows an empty recipient, which stands for the staff.
        l.recipient = q.value(4).toString().isEmpty() ? QString() : q.value(3).toString();
        l.state = q.value(5).toString();
        l.attempts = q.value(6).toInt();
        l.reason = q.value(7).toString();
        l.changed = q.value(8).toString();
        out.push_back(l);
    }
    return out;
}

bool retry(QSqlDatabase db, qint64 id, QString *stateNow)
{
    // An outbox row that has not been taken up has no delivery row. It is reported as waiting and
    // needs no retry.
    const QVariant current = scalar(db, QStringLiteral("SELECT durum FROM posta_teslim WHERE id = ?"), {id});
    if (!current.isValid()) {
        const bool queued = scalar(db, QStringLiteral("SELECT 1 FROM giden_posta WHERE id = ?"), {id}).isValid();
        *stateNow = queued ? QString::fromLatin1(state::Waiting) : QString();
        return false;
    }
    *stateNow = current.toString();
    if (*stateNow != QLatin1StringView(state::Failed))
        return false;
    // baslangic is set to now so the give-up time runs from this retry. The durum condition leaves
    // alone a row whose state changed after the read above.
    exec(db,
         QStringLiteral("UPDATE posta_teslim SET durum = ?, deneme = 0, sonraki = 0, baslangic = ?, sebep = '', sahip = '', zaman = ?"
                        " WHERE id = ? AND durum = ?"),
         {QString::fromLatin1(state::Waiting), QDateTime::currentSecsSinceEpoch(), nowText(), id, QString::fromLatin1(state::Failed)});
    return true;
}

} // namespace server::mail
