// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The dealers' orders out to the ERP, each once.
#pragma once

#include "server/admin/tabular.h"

#include <QSqlDatabase>
#include <QString>

namespace server::admin {

struct ExportOptions
{
    bool json = false;
    QString output;     ///< a file, "-" for standard output, empty: a new file named by the time
    QString from, to;   ///< a date range ("yyyy-MM-dd", both ends in it); empty: no bound
    qint64 order = 0;   ///< only this order
    bool again = false; ///< also orders exported before
    bool dryRun = false;
    Decimal decimal = Decimal::Comma;
};

struct ExportResult
{
    int orders = 0;
    int lines = 0;
    QString file;
};

/// Writes the orders not exported yet (or those asked for) with their lines
/// and marks them exported, in one transaction: the file is complete on disk
/// before the mark commits, and appears under its name only after it.
/// Throws ServerError when the file or the database fails (nothing marked).
ExportResult exportOrders(QSqlDatabase db, const ExportOptions &options);

/// The statuses an order can have, as the dealers' and representatives'
/// windows show and count them.
const QStringList &orderStatuses();

} // namespace server::admin
