// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

/// Money rounding to two decimals, halves away from zero, decided on the
/// value's first 18 significant decimal digits: 0.125 → 0.13, while 2.675,
/// stored as 2.67499999999999982..., gives 2.67. The value is taken at the
/// precision it was formed in, so a product formed in extended precision
/// (1.18L × 10.25 = 12.0949999999999999998...) is decided on its own digits
/// (12.10), not on those of its rounding to double.
///
/// Client and server both round with this one routine, so a price never
/// differs by a kuruş between two windows or between a window and the server.
double RoundMoney(long double x);

/// The price including VAT of a net price, R(net × (rate / 100 + 1)), the
/// product formed in extended precision: 10,25 at 18 % gives 12,10.
double PriceWithVat(double net, double vatRate);

/// The VAT on a net amount, R(net × rate / 100), formed in extended
/// precision: 10,25 at 18 % gives 1,85, so a line's net amount and its VAT
/// add up to the price including VAT that the lists and dialogs show.
double VatOn(double net, double vatRate);

/// A price less each of four discounts (percent) in turn, R(price x (1 -
/// r1/100) x ... x (1 - r4/100)), formed in extended precision so that a net
/// price on a half kuruş is decided on its own digits: 19,98 less 40+10+5
/// gives 10,25.
double NetPrice(double price, const double rates[4]);
