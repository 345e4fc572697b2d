// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// What a dealer usually buys: the items of its order history ranked by how
// often and how recently they were ordered.
#pragma once

#include <QDate>
#include <QList>

namespace ds {
class DataSet;
}

namespace frequentitems {

/// An order's weight halves every this many days: an item ordered every
/// month last year ranks below one ordered every month this half-year.
inline constexpr double HalfLifeDays = 90;

struct Ranked
{
    int stokno = 0;
    int row = -1;           ///< the history row of its latest order (name, codes)
    int times = 0;          ///< order lines that held it
    double usual = 0;       ///< the quantity it was ordered in most often (the larger on a tie)
    QDate last;             ///< its latest order date
    double score = 0;       ///< sum over its lines of 0.5^(age in days / HalfLifeDays)
};

/// The items of \a lines (order lines with STOKNO, MIKTAR and VERILISTARIHI,
/// as TumSiparislerVer gives them), best first; ties by the latest order,
/// then by stock number. Ages are counted back from \a today.
QList<Ranked> rank(const ds::DataSet &lines, const QDate &today);

} // namespace frequentitems
