// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "core/ordertotals.h"

#include "common/money.h"
#include "platform/dataset/dataset.h"

using namespace Qt::StringLiterals;

double LineVat(double tutar, double indirimTutar, double kdv)
{
    // The net is rounded before the rate is applied, so the tax is computed on the same rounded
    // net that the totals are built from.
    return VatOn(RoundMoney(tutar - indirimTutar), kdv);
}

OrderTotals SumOrderLines(ds::DataSet &set, bool tickedOnly)
{
    OrderTotals t;
    // The loop reads fields by row index rather than moving the cursor, so the cursor stays where
    // it was; controls come back at the end.
    set.disableControls();
    if (set.active()) {
        const ds::Field *sec = set.findField(u"SEC"_s);
        const ds::Field *tutar = set.findField(u"TUTAR"_s);
        const ds::Field *indirim = set.findField(u"INDIRIMTUTAR"_s);
        const ds::Field *kdv = set.findField(u"KDV"_s);
        for (int row = 0; row < set.recordCount(); ++row) {
            // With tickedOnly and no SEC field every row is skipped and all five totals stay zero.
            if (tickedOnly && (!sec || sec->asInteger(row) != 1))
                continue;
            // A missing TUTAR, INDIRIMTUTAR or KDV column counts as zero on every line.
            const double lineTutar = tutar ? tutar->asFloat(row) : 0.0;
            const double lineIndirim = indirim ? indirim->asFloat(row) : 0.0;
            t.T = RoundMoney(t.T + lineTutar);
            t.I = RoundMoney(t.I + lineIndirim);
            t.V = RoundMoney(t.V + LineVat(lineTutar, lineIndirim, kdv ? kdv->asFloat(row) : 0.0));
        }
    }
    // Sums in double, as the server sums an order's stored totals.
    t.N = RoundMoney(t.T - t.I);
    // An inactive set also reaches here and gives all zeros.
    t.G = RoundMoney(t.N + t.V);
    set.enableControls();
    return t;
}
