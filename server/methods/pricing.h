// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// How the server prices an item for an account and works out a line's
// amounts; basket, orders and the demo data use the same rules.
#pragma once

#include <QSqlDatabase>
#include <QString>

namespace server {

/// An account's four discount rates in percent.
struct Discounts
{
    double rate[4] = {0, 0, 0, 0};
};

Discounts discountsFor(QSqlDatabase db, int carino);

/// "40+10+5": the rates above zero joined with '+'.
QString discountText(const double rate[4]);

/// The price less each discount in turn, rounded to the kuruş.
double netOf(double price, const double rate[4]);

/// The price a customer pays for an item before tax: the campaign price with
/// no further discount for campaign items, else the list price less the
/// account's four discounts.
struct ItemPrice
{
    double fiyat = 0;
    double ind[4] = {0, 0, 0, 0};
    double net = 0;
    int k = 0;
};

ItemPrice priceOf(double listPrice, int campaign, double campaignPrice, const Discounts &d);

/// A line's amounts, which add up: TUTAR = MIKTAR x BIRIMFIYAT; the discount
/// is what the net unit price takes off it; tax is on the net amount.
struct BasketLine
{
    double miktar, birimfiyat, ind[4], kdv;
    double tutar, netbirimfiyat, indirimtutar, vergitutari, nettutar;
};

/// How far below the server's price a representative may sell, in percent:
/// the setting "temsilci_azami_indirim", else DefaultMaxRepresentativeDiscount.
double maxRepresentativeDiscount(QSqlDatabase db);

BasketLine computeLine(double miktar, double birimfiyat, const double ind[4], double kdv);

} // namespace server
