// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QDate>

namespace rpc {

/// The protocol's float dates: days since 30 December 1899, a fraction being
/// the time of day. A date travels as its midnight, a whole number.
double dayNumber(QDate date);

/// The day a float date falls on, its time of day dropped; an invalid date
/// for a value that names no day (not finite, or outside the years 1 to 9999).
QDate dateOfDayNumber(double dayNumber);

} // namespace rpc
