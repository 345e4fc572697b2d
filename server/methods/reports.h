// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include "server/pdf/reportpdf.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

namespace server {

class Dispatcher;
struct Caller;

/// The stored-date text every date of \a day sorts below, for a range that
/// ends on that day ("< day after"): the next day's ISO text, or past the
/// last day ISO dates can write when \a day is 31.12.9999.
QString dayAfterText(const QDate &day);

/// Adds RaporGetir: the representatives' account reports as PDF.
void registerReportMethods(Dispatcher &dispatcher);

/// What RaporGetir prints for a representative `caller` (the access table
/// has passed the call): report 6 of an account on the day `first`, 6 of the
/// portfolio (`carino` 0) on that day, or 7 from `first` to `last` of an
/// account (the caller's own account: of the portfolio). `satici` narrows a
/// portfolio report to the customers of the representative so named ("." or
/// empty: all). Throws ServerError (EBadRequest) for another report number.
ReportDocument buildReport(QSqlDatabase db, const Caller &caller, int raporno, int carino, const QString &satici,
                           const QDate &first, const QDate &last);

} // namespace server
