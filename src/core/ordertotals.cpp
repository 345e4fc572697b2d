// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "core/ordertotals.h"

#include "common/money.h"
#include "platform/dataset/dataset.h"

using namespace Qt::StringLiterals;

OrderTotals SumOrderLines(ds::DataSet &set, bool tickedOnly)
{
    OrderTotals t;
    set.disableControls();
    if (set.active()) {
        const ds::Field *sec = set.findField(u"SEC"_s);
        const ds::Field *tutar = set.findField(u"TUTAR"_s);
        const ds::Field *indirim = set.findField(u"INDIRIMTUTAR"_s);
        for (int row = 0; row < set.recordCount(); ++row) {
            if (tickedOnly && (!sec || sec->asInteger(row) != 1))
                continue;
            t.T = RoundMoney(t.T + (tutar ? tutar->asFloat(row) : 0.0));
            t.I = RoundMoney(t.I + (indirim ? indirim->asFloat(row) : 0.0));
        }
    }
    t.N = RoundMoney(t.T - t.I);
    const double K = RoundMoney(1.18L * t.N);
    t.V = K - t.N;
    t.G = RoundMoney(t.N + t.V);
    set.enableControls();
    return t;
}
