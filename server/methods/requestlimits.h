// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// How many requests (mails to the distributor, registration forms) one
// workstation and one address may leave: a made-up workstation must not fill
// the outbox, nor anyone's inbox.
#pragma once

#include <QHostAddress>
#include <QSqlDatabase>
#include <QString>

namespace server {

struct RequestLimits
{
    int perWorkstationHour = 10;
    int perWorkstationDay = 30;
    int perAddressHour = 60;
};
void setRequestLimits(const RequestLimits &limits);
RequestLimits requestLimits();

/// Refuses (ServerError, class ETooManyRequests, a Turkish message) a request
/// from `workstation` at `address` when the rows already kept in `table`
/// (giden_posta or istek_formu: columns idsi, ag_adresi, zaman) reach a limit.
void checkRequestRate(QSqlDatabase db, const QString &table, const QString &workstation, const QHostAddress &address);

/// The key an address is counted by: an IPv4 address as itself, an IPv6
/// address by its /64 (one household or office holds a whole /64).
QHostAddress addressKey(const QHostAddress &address);

/// A single-line text a mail header may carry (subject, names, address):
/// refused (EBadRequest) when it holds a line break or another control
/// character; `what` names it.
void requireOneLine(const QString &text, const QString &what);
/// A mail address: one "@" with text on both sides, no blanks, no control
/// characters and none of the characters that would add a recipient or a
/// header (, ; < > " ( ) \).
bool isMailAddress(const QString &text);

} // namespace server
