// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/methods/requestlimits.h"

#include "server/methods/inputchecks.h"
#include "server/store/error.h"
#include "server/store/store.h"

#include <QDateTime>
#include <QMutex>
#include <QRegularExpression>

#include <cstring>

namespace server {

namespace {

// Guards g_limits, so a reader never sees a set of limits half written by setRequestLimits.
QMutex g_mutex;
RequestLimits g_limits;

[[noreturn]] void tooMany(const QString &message)
{
    throw ServerError(message, QStringLiteral("ETooManyRequests"));
}

// Counts the rows of `table` whose `column` equals `value` and whose zaman lies in the last
// `seconds` seconds; zaman is compared as text, so it must be stored in the same ISO form.
int countSince(QSqlDatabase db, const QString &table, const char *column, const QString &value, int seconds)
{
    const QString since = QDateTime::currentDateTime().addSecs(-seconds).toString(Qt::ISODate);
    return store::scalar(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ? AND zaman >= ?").arg(table, QLatin1StringView(column)),
                         {value, since})
        .toInt();
}

} // namespace

void setRequestLimits(const RequestLimits &limits)
{
    QMutexLocker lock(&g_mutex);
    g_limits = limits;
}

RequestLimits requestLimits()
{
    QMutexLocker lock(&g_mutex);
    return g_limits;
}

// Counted from the rows kept, so the limits hold across restarts and for
// every server instance on one database.
void checkRequestRate(QSqlDatabase db, const QString &table, const QString &workstation, const QHostAddress &address)
{
    // One copy of the limits, so a concurrent setRequestLimits cannot mix old and new values
    // within one check.
    const RequestLimits l = requestLimits();
    // The day is checked before the hour: with the defaults (30 a day, 10 an hour), 30 rows in the
    // day are refused with the daily message even when the last hour holds 10.
    if (countSince(db, table, "idsi", workstation, 24 * 3600) >= l.perWorkstationDay)
        tooMany(QStringLiteral("Bu bilgisayardan bugün gönderilebilecek istek sayısı doldu (%1). Lütfen yarın tekrar"
                               " deneyiniz ya da bayi temsilcinizi arayınız.")
                    .arg(l.perWorkstationDay));
    if (countSince(db, table, "idsi", workstation, 3600) >= l.perWorkstationHour)
        tooMany(QStringLiteral("Bu bilgisayardan bir saat içinde en çok %1 istek gönderilebilir. Lütfen daha sonra tekrar"
                               " deneyiniz.")
                    .arg(l.perWorkstationHour));
    // Counted by addressKey, the same key queueRequestMail writes into ag_adresi.
    if (countSince(db, table, "ag_adresi", addressKey(address).toString(), 3600) >= l.perAddressHour)
        tooMany(QStringLiteral("Bu ağ adresinden çok fazla istek gönderildi. Lütfen daha sonra tekrar deneyiniz."));
}

QHostAddress addressKey(const QHostAddress &address)
{
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped)
        return QHostAddress(v4);
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return address;
    Q_IPV6ADDR bytes = address.toIPv6Address();
    // Clears the low 64 bits: 2001:db8:1:2:aaaa:bbbb:cccc:dddd becomes 2001:db8:1:2::.
    std::memset(bytes.c + 8, 0, 8);
    return QHostAddress(bytes);
}

void requireOneLine(const QString &text, const QString &what)
{
    for (const QChar ch : text) {
        // CR, LF and tab are Other_Control; U+2028 and U+2029 are not, so they are tested by name.
        if (ch.category() == QChar::Other_Control || ch == QChar::LineSeparator || ch == QChar::ParagraphSeparator)
            badInput(QStringLiteral("%1 satır sonu ya da denetim karakteri içeremez.").arg(what));
    }
}

bool isMailAddress(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^[^@\\s,;<>\"()\\\\\\x00-\\x1f\\x7f]+@[^@\\s,;<>\"()\\\\\\x00-\\x1f\\x7f]+$"));
    // The length test runs first and refuses a text of 255 characters or more without trying the
    // pattern.
    return text.size() <= 254 && shape.match(text).hasMatch();
}

} // namespace server
