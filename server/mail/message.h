// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace server::mail {

/// One row of the outbox (giden_posta): a request mail a dealer sent from the
/// client (kind ''), or a notice dalmiro-admin wrote for a dealer ("onay",
/// "red", "sifre"; recipient its address).
struct OutboxRow
{
    qint64 id = 0;
    QString workstation; ///< idsi
    QString subject;     ///< baslik
    QString body;        ///< konu: the message typed, or the notice's text
    QString fields;      ///< alanlar: the request's fields as a JSON object
    QString when;        ///< zaman, local time
    QString recipient;   ///< alici; '' the distributor's staff
    QString kind;        ///< tur
};

/// A single mailbox address "local@domain" with nothing a header or an SMTP
/// command could be made to carry (no blanks, brackets, line breaks, commas).
bool isMailAddress(const QString &address);

/// Where a row goes: its recipient, or the staff address for a request mail
/// (and for a notice with no recipient).
QString recipientOf(const OutboxRow &row, const QString &staffAddress);

/// The text of the mail for a row, as RFC 5322 with CRLF line ends: subject
/// as an encoded word (a dealer's line breaks cannot become headers), the
/// body in base64 UTF-8, a Message-ID that is the same every time the row is
/// composed. A request's fields are listed one a line with the captions of
/// the request window; a password is never written, whatever a field holds.
QByteArray compose(const OutboxRow &row, const QString &from, const QString &to, const QDateTime &date);

/// The plain text body compose() encodes (for tests and the operator's list).
QString bodyText(const OutboxRow &row);

} // namespace server::mail
