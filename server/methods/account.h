// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace server {

class Dispatcher;

/// The account's methods: the statement (CariEkstreVer and its date-ranged
/// variants), invoice lines and totals, collection items, the card-payment
/// receipt, the balance text and the exchange rates.
void registerAccountMethods(Dispatcher &dispatcher);

/// The statement's movement types that open a document window.
namespace movement {
inline constexpr char16_t Collection[] = u"Tahsilat";
inline constexpr char16_t Payment[] = u"Tediye";
} // namespace movement

/// The account's balance: its debits less its credits, to the kuruş.
/// Positive: the customer owes the distributor.
double accountBalance(QSqlDatabase db, int carino);
/// The balance as CariDurumVer sends it: Turkish digits, two decimals
/// ("14.210,90", "-350,00").
QString balanceText(double balance);

/// A new statement movement ("yyyy-MM-dd" date); returns its idno. Amounts
/// are rounded to the kuruş.
qint64 addMovement(QSqlDatabase db, int carino, const QString &date, const QString &type, const QString &document,
                   double debit, double credit, const QString &description);
/// Sets the account's stored debit and credit totals (what the customer card
/// shows) to the sums of its movements; run after movements were added.
void syncAccountTotals(QSqlDatabase db, int carino);

} // namespace server
