// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/methods/inputchecks.h"

#include "server/methods/methods.h"
#include "server/rpc/call.h"
#include "server/store/store.h"

#include <QDateTime>

#include <cmath>

namespace server {

using store::scalar;

[[noreturn]] void badInput(const QString &message)
{
    throw ServerError(message, QStringLiteral("EBadRequest"));
}

// What a dealer can order on one basket line: whole pieces, from 1 to the
// quantity box's maximum.
void requireQuantity(double miktar)
{
    if (!std::isfinite(miktar) || miktar < 1 || miktar > MaxLineQuantity || miktar != std::floor(miktar))
        badInput(QStringLiteral("Miktar 1 ile %1 arasında bir tam sayı olmalı.").arg(MaxLineQuantity));
}

// A text the server stores: bounded, and no control characters but line
// breaks.
QString checkedText(const Call &c, int ordinal, const QString &what, int maxLength)
{
    const QString text = c.text(ordinal);
    if (text.size() > maxLength)
        badInput(QStringLiteral("%1 en çok %2 karakter olabilir.").arg(what).arg(maxLength));
    for (const QChar ch : text) {
        if (ch.category() == QChar::Other_Control && ch != u'\r' && ch != u'\n')
            badInput(QStringLiteral("%1 izin verilmeyen bir denetim karakteri içeriyor.").arg(what));
    }
    return text;
}

// The row of a reference list (delivery, cargo) an order names must exist.
void requireListed(QSqlDatabase db, const QString &table, int id, const QString &refusal)
{
    if (!scalar(db, QStringLiteral("SELECT 1 FROM %1 WHERE id = ?").arg(table), {id}).isValid())
        badInput(refusal.arg(id));
}

QString nowText()
{
    return QDateTime::currentDateTime().toString(Qt::ISODate);
}

} // namespace server
