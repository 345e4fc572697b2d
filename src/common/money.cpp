// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "common/money.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

double RoundMoney(long double x)
{
    if (!std::isfinite(x))
        return static_cast<double>(x);
    if (x == 0.0L)
        return 0.0;
    const bool negative = x < 0;
    // Away from a half the value and its eighteen digits round alike, so the
    // digits need not be written out: the common case, and the costly part
    // (a large search prices thousands of rows).
    const long double hundredths = std::fabs(x) * 100.0L;
    if (hundredths < 1e15L) {
        const long double whole = std::floor(hundredths);
        const long double fraction = hundredths - whole;
        if (std::fabs(fraction - 0.5L) > 1e-15L * (hundredths + 1.0L)) {
            const long long units = static_cast<long long>(whole) + (fraction > 0.5L ? 1 : 0);
            const double result = static_cast<double>(units) / 100.0;
            return negative && units != 0 ? -result : result;
        }
    }
    // The decision is taken on the value's first eighteen significant decimal
    // digits, as the amounts in the dealer's books are. A double converts to
    // long double exactly, so a double argument is decided on its own digits.
    constexpr int significant = 18;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*Le", significant - 1, std::fabs(x));
    // buffer: d.ddddddddddddddddde[+-]XX
    char digits[significant + 1];
    digits[0] = buffer[0];
    for (int i = 1; i < significant; ++i)
        digits[i] = buffer[i + 1];
    digits[significant] = '\0';
    const int exponent = std::atoi(buffer + significant + 2);
    const int keep = exponent + 1 + 2; // digits up to the second decimal
    if (keep >= significant)
        return static_cast<double>(x); // nothing beyond the second decimal
    if (keep < 0)
        return 0.0;
    long long units = 0; // the value in hundredths, cut after the second decimal
    for (int i = 0; i < keep; ++i)
        units = units * 10 + (digits[i] - '0');
    if (digits[keep] >= '5')
        ++units;
    const double result = static_cast<double>(units) / 100.0;
    return negative && units != 0 ? -result : result;
}

double PriceWithVat(double net, double vatRate)
{
    return RoundMoney(static_cast<long double>(net) * (vatRate / 100.0L + 1.0L));
}

double VatOn(double net, double vatRate)
{
    return RoundMoney(static_cast<long double>(net) * vatRate / 100.0L);
}

double NetPrice(double price, const double rates[4])
{
    long double net = price;
    for (int i = 0; i < 4; ++i)
        net *= 1.0L - rates[i] / 100.0L;
    return RoundMoney(net);
}
