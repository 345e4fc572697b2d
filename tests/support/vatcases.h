// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// Order lines at several VAT rates with their amounts worked out by hand, for
// the tests that follow the same lines from the basket to the stored order,
// its detail, the balances and the order list: every window must show what
// the server stored, and both must be these figures.
#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantList>

class ServerFixture;

namespace testsupport {

class Direct;

/// One basket line of the demo dealer (discounts 40+10+5): the item's list
/// price and VAT rate, the quantity, whether it is ticked for the order, and
/// the line's amounts as the server must store them ("#,###,##0.00").
struct VatLine
{
    int stokno = 0;
    double fiyat = 0;
    double kdv = 0;
    double miktar = 0;
    bool ticked = true;
    QString tutar, indirim, net, vat;
};

/// A basket and the totals of its ticked lines, in the order the totals
/// panels show them: "Toplam", "İndirim Toplam", "Ara Toplam", "Vergi",
/// "Genel Toplam".
struct VatCase
{
    QString name;
    QList<VatLine> lines;
    QStringList totals;
};

/// The cases: an 8 % line beside an 18 % one with a half kuruş of tax; two
/// 18 % lines whose taxes, rounded line by line, come to a kuruş more than
/// 18 % of their sum; a 1 % line with a half kuruş, an 8 % line of two and an
/// 18 % line of three. A flat 18 % on the subtotal gives other figures for
/// every case.
QList<VatCase> vatCases();

/// Prices the case's items beside the running server (list price, VAT rate,
/// no campaign), empties the account's basket and adds the lines through
/// \a direct, each ticked as the case says. False when the database could
/// not be changed.
bool fillBasket(const ServerFixture &server, Direct &direct, const VatCase &c);

/// One statement on the server's database beside the running server; the
/// rows it returns. \a ok (when given) says whether it ran.
QList<QVariantList> sqlBeside(const ServerFixture &server, const QString &statement, const QVariantList &binds = {},
                              bool *ok = nullptr);

/// A money amount as the windows show it under a Turkish locale: 1.764,31.
QString moneyText(double amount);

} // namespace testsupport

Q_DECLARE_METATYPE(testsupport::VatCase)
