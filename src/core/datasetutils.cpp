// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "core/datasetutils.h"

using namespace Qt::StringLiterals;

bool HasRows(const ds::DataSet &set)
{
    return set.active() && set.recordCount() > 0;
}

bool SeciliSatirVar(ds::DataSet &set)
{
    if (!HasRows(set))
        return false;
    // Without a SEC field no row can match, so the loop still walks every row, leaves the cursor
    // at the end and returns false.
    const ds::Field *sec = set.findField(u"SEC"_s);
    for (set.first(); !set.eof(); set.next()) {
        // A null SEC is skipped before the float compare, so only a stored 1 ticks a row.
        if (sec && !sec->isNull(set.recNo()) && sec->asFloat(set.recNo()) == 1)
            return true;
    }
    return false;
}

void FloatFormatUygula(ds::DataSet &set)
{
    for (int i = 0; i < set.fieldCount(); ++i) {
        // Only the exact Float type matches; other numeric types keep their format.
        if (set.field(i)->type() == ds::FieldType::Float)
            set.field(i)->setDisplayFormat(QString::fromUtf16(kFloatDisplayFormat));
    }
}
