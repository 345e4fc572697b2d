// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

namespace ds {
class DataSet;
}

/// The totals of a set of order lines as the basket, the order detail and the
/// balances show them (R is RoundMoney): T and I are the sums of TUTAR and
/// INDIRIMTUTAR, rounded after every addition; N = R(T - I); the tax is a
/// fixed 18 % of N whatever the lines' own rates, V = R(1.18 x N) - N with
/// the product formed in extended precision; G = R(N + V).
struct OrderTotals
{
    double T = 0; ///< "Toplam"
    double I = 0; ///< "İndirim Toplam"
    double N = 0; ///< "Ara Toplam"
    double V = 0; ///< "Vergi"
    double G = 0; ///< "Genel Toplam"
};

/// Every row of \a set, or only those whose SEC is 1 when \a tickedOnly. The
/// set's controls are disabled during the pass and its cursor kept.
OrderTotals SumOrderLines(ds::DataSet &set, bool tickedOnly);
