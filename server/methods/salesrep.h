// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The sales representatives' side: their customers (the portfolio of the
// representative their user stands for), the order-status board, the
// customer search and the sales reports.
#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

namespace server {

class Call;
class Dispatcher;

/// Adds CariAra, CariSepetVer, CarileriVer, SepetSayisi, TusSonuclariVer,
/// RaporAlinanSiparisler, RaporEnCokSatilanStoklar and RaporGetir.
void registerSalesRepMethods(Dispatcher &dispatcher);


/// The order states of the status board, by the number the client's buttons
/// send (2 to 7); empty for any other number.
QString orderStatusOfList(int n);

/// A day range of orders as the stored order times compare: from the first
/// day's midnight up to (not including) the midnight after the last day.
struct DayRange
{
    QString from;
    QString until;
};
/// The range of two float dates (day numbers); throws ServerError
/// (EBadRequest) for a value that names no day.
DayRange dayRange(double first, double last);

/// The representative a caller of the representatives' methods stands for;
/// their portfolio is `portfoy` rows of this number (none for 0).
int representativeOf(const Call &c);

} // namespace server
