// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QFrame>

class QLabel;
struct OrderTotals;

/// A label of an order's figures: plain text (an ampersand is a character,
/// not markup), vertically centred.
QLabel *newOrderLabel(const QString &name, const QString &text, bool bold, Qt::Alignment align, QWidget *parent);

// The five totals rows an order shows under its lines: "Toplam:",
// "İndirim Toplam:", "Ara Toplam:", "Vergi:" and "Genel Toplam:" (bold),
// each value right-aligned, "0,00" until the first totals.
class OrderTotalsBox : public QFrame
{
    Q_OBJECT
public:
    explicit OrderTotalsBox(QWidget *parent = nullptr);

    /// The totals with "#,###,##0.00"; the grand total with \a grandTotalFormat.
    void Show(const OrderTotals &totals, const QString &grandTotalFormat);

    QLabel *aratoplaml = nullptr;
    QLabel *indiriml = nullptr;
    QLabel *nettutarl = nullptr;
    QLabel *vergil = nullptr;
    QLabel *geneltoplaml = nullptr;
};
