// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// Checks of what a caller sends, shared by the methods that store it.
#pragma once

#include <QSqlDatabase>
#include <QString>

namespace server {

class Call;

/// Throws ServerError (EBadRequest) with the message.
[[noreturn]] void badInput(const QString &message);
/// What a dealer can order on one basket line: whole pieces, from 1 to
/// MaxLineQuantity.
void requireQuantity(double miktar);
/// The text parameter at ordinal, refused when longer than maxLength or
/// holding control characters other than line breaks; `what` names it in the
/// refusal.
QString checkedText(const Call &c, int ordinal, const QString &what, int maxLength);
/// The row `id` of a reference list (delivery, cargo) must exist in `table`;
/// refusal takes the id as %1.
void requireListed(QSqlDatabase db, const QString &table, int id, const QString &refusal);
/// Now as the stored times write it (ISO, local time).
QString nowText();

} // namespace server
