// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

namespace ds {
class DataSet;
}

/// The totals of a set of order lines as the basket, the order detail and the
/// balances show them, formed as the server forms an order's stored totals
/// (R is RoundMoney): T and I are the sums of TUTAR and INDIRIMTUTAR, rounded
/// after every addition; N = R(T - I); the tax is the sum of each line's own
/// tax, VatOn(R(TUTAR - INDIRIMTUTAR), KDV), rounded after every addition, so
/// a line at 8 % is taxed at 8 % and the total is what the dealer is
/// invoiced; G = R(N + V).
struct OrderTotals
{
    double T = 0; ///< "Toplam"
    double I = 0; ///< "İndirim Toplam"
    double N = 0; ///< "Ara Toplam"
    double V = 0; ///< "Vergi"
    double G = 0; ///< "Genel Toplam"
};

/// One order line's tax: its net amount R(tutar - indirimTutar) taxed at its
/// own rate \a kdv percent.
double LineVat(double tutar, double indirimTutar, double kdv);

/// Every row of \a set, or only those whose SEC is 1 when \a tickedOnly. The
/// set's controls are disabled during the pass and its cursor kept.
OrderTotals SumOrderLines(ds::DataSet &set, bool tickedOnly);
