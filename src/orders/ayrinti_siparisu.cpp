// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "orders/ayrinti_siparisu.h"

#include "core/gridexcel.h"
#include "core/ordertotals.h"
#include "orders/orderinfostrip.h"
#include "orders/orderlinecolumns.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/gridview.h"
#include "remote/baglantiu.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

// The lines set is a Qt child of the dialog, so it lives and dies with it. The grid is bound to it
// at once, so whatever the opener loads into sepet shows without further wiring.
Tayrinti_siparis::Tayrinti_siparis(QWidget *parent)
    : QDialog(parent)
    , sepet(new ds::DataSet(this))
{
    setObjectName(QStringLiteral("ayrinti_siparis"));
    setWindowTitle(QStringLiteral("Sipariş Ayrıntısı"));
    sepet->setObjectName(QStringLiteral("sepet"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    cxGridDBTableView1 = orderlines::newGrid(this, orderlines::Grid::Detail, sepet);
    connect(cxGridDBTableView1, &grid::GridView::resized, this, &Tayrinti_siparis::cxGrid2Resize);
    page->addWidget(cxGridDBTableView1, 1);

    Panel1 = new OrderInfoStrip(this);
    page->addWidget(Panel1);
    connect(Panel1->Button1, &QPushButton::clicked, this, &Tayrinti_siparis::Button1Click);
    connect(Panel1->Button2, &QPushButton::clicked, this, &Tayrinti_siparis::Button2Click);
    // The order again, at today's prices, through quick order.
    Button3 = new QPushButton(QStringLiteral("Tekrar Sipariş Ver"), Panel1);
    Button3->setObjectName(QStringLiteral("Button3"));
    // The style's own minimum would otherwise replace the height set here.
    Button3->ensurePolished();
    Button3->setFixedSize(150, 50);
    // Button3 gets a column of its own with a stretch below, so it keeps to the top of the strip,
    // and it is placed before the row's last item. A strip laid out otherwise leaves the button
    // unplaced in Panel1.
    if (auto *row = qobject_cast<QHBoxLayout *>(Panel1->layout())) {
        auto *column = new QVBoxLayout;
        column->addWidget(Button3);
        column->addStretch(1);
        row->insertLayout(row->count() - 1, column);
    }
    // done() with TekrarSiparis ends the modal loop with 100, a result distinct from Accepted and
    // Rejected, which the opener checks for.
    connect(Button3, &QPushButton::clicked, this, [this] { done(TekrarSiparis); });
    FormCreate();
}

Tayrinti_siparis::~Tayrinti_siparis() = default;

// asagi starts empty, so SepetHesapla can show a footer even before the opener copies one in.
void Tayrinti_siparis::FormCreate()
{
    asagi = std::make_unique<TSiparisDipAyrinti>();
}

void Tayrinti_siparis::SepetHesapla()
{
    Panel1->ShowTotals(SumOrderLines(*sepet, false));
    Panel1->ShowFooter(*asagi, true);
    orderlines::placeWindow(this);
}

void Tayrinti_siparis::Button1Click()
{
    close();
}

void Tayrinti_siparis::Button2Click()
{
    SaveGridToExcel(this, *cxGridDBTableView1);
}

void Tayrinti_siparis::cxGrid2Resize()
{
    // Column widths are shared out in proportion over the grid's current width.
    cxGridDBTableView1->applyProportionalWidths(cxGridDBTableView1->width());
}
