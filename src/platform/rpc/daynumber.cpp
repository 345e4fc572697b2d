// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "platform/rpc/daynumber.h"

#include <cmath>

namespace rpc {

namespace {

const QDate DayZero(1899, 12, 30);

} // namespace

double dayNumber(QDate date)
{
    return date.isValid() ? double(DayZero.daysTo(date)) : 0.0;
}

QDate dateOfDayNumber(double dayNumber)
{
    // Years 1 to 9999 lie within these bounds; anything outside names no day.
    if (!std::isfinite(dayNumber) || dayNumber < -693593.0 || dayNumber >= 2958466.0)
        return QDate();
    return DayZero.addDays(qint64(std::floor(dayNumber)));
}

} // namespace rpc
