// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "core/frequentitems.h"

#include "platform/dataset/dataset.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <map>

namespace frequentitems {

namespace {

struct Tally
{
    Ranked r;
    std::map<double, int> quantities; // quantity: lines with it
};

} // namespace

QList<Ranked> rank(const ds::DataSet &lines, const QDate &today)
{
    const ds::Field *stokno = lines.findField(QStringLiteral("STOKNO"));
    const ds::Field *miktar = lines.findField(QStringLiteral("MIKTAR"));
    const ds::Field *tarih = lines.findField(QStringLiteral("VERILISTARIHI"));
    if (!stokno || !tarih)
        return {};
    const qint64 todayNumber = today.toJulianDay();
    QHash<int, Tally> tallies;
    // The weight of an age in whole days, computed once per day.
    QHash<qint64, double> weights;
    for (int row = 0; row < lines.recordCount(); ++row) {
        const int item = stokno->asInteger(row);
        if (item <= 0)
            continue;
        const QDate day = tarih->isNull(row) ? QDate() : tarih->asDateTime(row).date();
        const qint64 age = day.isValid() ? std::max<qint64>(0, todayNumber - day.toJulianDay()) : 3650;
        auto w = weights.constFind(age);
        if (w == weights.constEnd())
            w = weights.insert(age, std::pow(0.5, double(age) / HalfLifeDays));
        Tally &t = tallies[item];
        t.r.stokno = item;
        ++t.r.times;
        t.r.score += *w;
        if (day.isValid() && (!t.r.last.isValid() || day >= t.r.last)) {
            t.r.last = day;
            t.r.row = row;
        } else if (t.r.row < 0) {
            t.r.row = row;
        }
        if (miktar)
            ++t.quantities[miktar->asFloat(row)];
    }
    QList<Ranked> ranked;
    ranked.reserve(tallies.size());
    for (Tally &t : tallies) {
        int best = 0;
        for (const auto &[q, n] : t.quantities)
            if (n >= best) {
                best = n;
                t.r.usual = q;
            }
        ranked << t.r;
    }
    std::sort(ranked.begin(), ranked.end(), [](const Ranked &a, const Ranked &b) {
        if (a.score != b.score)
            return a.score > b.score;
        if (a.last != b.last)
            return a.last > b.last;
        return a.stokno < b.stokno;
    });
    return ranked;
}

} // namespace frequentitems
