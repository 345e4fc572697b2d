// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "windowkit/ordertotalsbox.h"

#include "core/ordertotals.h"
#include "platform/dataset/dataset.h"

#include <QGridLayout>
#include <QLabel>

// Plain text keeps a value from being read as markup; bold is set on a copy of the label's own
// font, and vertical centring is always added to the given alignment.
QLabel *newOrderLabel(const QString &name, const QString &text, bool bold, Qt::Alignment align, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(align | Qt::AlignVCenter);
    QFont f = label->font();
    f.setBold(bold);
    label->setFont(f);
    return label;
}

// Builds a two-column grid, with the captions on the left and the values, starting at "0,00", on
// the right.
OrderTotalsBox::OrderTotalsBox(QWidget *parent)
    : QFrame(parent)
{
    auto *rows = new QGridLayout(this);
    rows->setContentsMargins(6, 0, 0, 0);
    rows->setVerticalSpacing(0);
    // Each entry pairs a caption with the member that receives its value label and that label's
    // object name; the caption gets the same name prefixed "caption_", and only the grand total is
    // bold.
    const struct
    {
        const char16_t *caption;
        QLabel *OrderTotalsBox::*value;
        const char *name;
        bool bold;
    } lines[] = {
        {u"Toplam:", &OrderTotalsBox::aratoplaml, "aratoplaml", false},
        {u"İndirim Toplam:", &OrderTotalsBox::indiriml, "indiriml", false},
        {u"Ara Toplam:", &OrderTotalsBox::nettutarl, "nettutarl", false},
        {u"Vergi:", &OrderTotalsBox::vergil, "vergil", false},
        {u"Genel Toplam:", &OrderTotalsBox::geneltoplaml, "geneltoplaml", true},
    };
    int r = 0;
    for (const auto &line : lines) {
        rows->addWidget(newOrderLabel(QStringLiteral("caption_") + QLatin1StringView(line.name),
                                 QString::fromUtf16(line.caption), line.bold, Qt::AlignLeft, this),
                        r, 0);
        this->*line.value = newOrderLabel(QLatin1StringView(line.name), QStringLiteral("0,00"), line.bold, Qt::AlignRight, this);
        rows->addWidget(this->*line.value, r, 1);
        ++r;
    }
}

// The first four labels use a fixed money pattern, and only the grand total label takes the
// pattern given by the caller.
void OrderTotalsBox::Show(const OrderTotals &t, const QString &grandTotalFormat)
{
    const QString money = QStringLiteral("#,###,##0.00");
    aratoplaml->setText(ds::formatNumber(t.T, money));
    indiriml->setText(ds::formatNumber(t.I, money));
    nettutarl->setText(ds::formatNumber(t.N, money));
    vergil->setText(ds::formatNumber(t.V, money));
    geneltoplaml->setText(ds::formatNumber(t.G, grandTotalFormat));
}
