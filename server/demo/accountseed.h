// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QSqlDatabase>

namespace server {

/// The dealers' account histories, written after the orders: an invoice for
/// every delivered order (its delivered quantities at the order's prices), an
/// opening balance, collections of every kind (cash, cheques, bank transfer,
/// card at the counter, card payments on the payment page with their
/// receipts), a return invoice, a payment to the customer and a transfer
/// slip; the accounts' stored totals are set to the sums of their movements.
/// Runs inside the seed's transaction.
void seedAccountHistories(QSqlDatabase db);

} // namespace server
