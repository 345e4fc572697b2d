// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "core/frequentitems.h"

#include "platform/dataset/dataset.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <map>

namespace frequentitems {

namespace {

struct Tally
{
    Ranked r;
    qint64 latest = 0; // the latest line's time, milliseconds since the epoch
    bool dated = false;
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
    // Ages in whole days from the local day of each line: the offset from
    // UTC taken once (an hour of summer time moves a line's day only near
    // midnight, which moves its weight by a day); the latest date shown is
    // the exact one, taken per item at the end.
    const qint64 offsetMs = qint64(QDateTime::currentDateTime().offsetFromUtc()) * 1000;
    const qint64 todayDay = today.toJulianDay();
    constexpr qint64 epochDay = 2440588; // 1970-01-01
    constexpr qint64 dayMs = 86400000;
    QHash<int, Tally> tallies;
    // The weight of an age in whole days, computed once per day.
    QHash<qint64, double> weights;
    for (int row = 0; row < lines.recordCount(); ++row) {
        const int item = stokno->asInteger(row);
        if (item <= 0)
            continue;
        const bool dated = !tarih->isNull(row);
        const qint64 ms = dated ? tarih->asMSecsSinceEpoch(row) : 0;
        const qint64 local = ms + offsetMs;
        const qint64 day = epochDay + (local >= 0 ? local / dayMs : -((-local + dayMs - 1) / dayMs));
        const qint64 age = dated ? std::max<qint64>(0, todayDay - day) : 3650;
        auto w = weights.constFind(age);
        if (w == weights.constEnd())
            w = weights.insert(age, std::pow(0.5, double(age) / HalfLifeDays));
        Tally &t = tallies[item];
        t.r.stokno = item;
        ++t.r.times;
        t.r.score += *w;
        if (t.r.row < 0 || (dated && (!t.dated || ms >= t.latest))) {
            t.r.row = row;
            t.latest = ms;
            t.dated = t.dated || dated;
        }
        if (miktar)
            ++t.quantities[miktar->asFloat(row)];
    }
    for (Tally &t : tallies)
        if (t.dated)
            t.r.last = tarih->asDateTime(t.r.row).date();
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
