// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "orders/tumsiparislerU.h"

#include "core/datasetutils.h"
#include "core/gridexcel.h"
#include "orders/orderlinecolumns.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/gridview.h"
#include "platform/rpc/connection.h"
#include "remote/proxim.h"
#include "windowkit/remotecall.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

// The movements grid is bound to bakiyesepet, which the dialog owns; the Excel button sits to the
// left of Kapat.
Ttumsiparisler::Ttumsiparisler(QWidget *parent)
    : QDialog(parent)
    , bakiyesepet(new ds::DataSet(this))
{
    setObjectName(QStringLiteral("tumsiparisler"));
    setWindowTitle(QStringLiteral("Sipariş Hareketleri"));
    bakiyesepet->setObjectName(QStringLiteral("bakiyesepet"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    cxGridDBTableView1 = orderlines::newGrid(this, orderlines::Grid::Movements, bakiyesepet);
    cxGridDBTableView1->setAutoWidth(true);
    page->addWidget(cxGridDBTableView1, 1);

    auto *strip = new QFrame(this);
    strip->setObjectName(QStringLiteral("Panel1"));
    auto *buttons = new QHBoxLayout(strip);
    buttons->setContentsMargins(4, 4, 4, 4);
    buttons->addStretch(1);
    Button2 = new QPushButton(QStringLiteral("Excel Kaydet"), strip);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button1 = new QPushButton(QStringLiteral("Kapat"), strip);
    Button1->setObjectName(QStringLiteral("Button1"));
    for (QPushButton *b : {Button2, Button1}) {
        b->setFixedSize(130, 40);
        buttons->addWidget(b);
    }
    page->addWidget(strip);
    connect(Button1, &QPushButton::clicked, this, &Ttumsiparisler::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &Ttumsiparisler::Button2Click);
}

Ttumsiparisler::~Ttumsiparisler() = default;

// bagim and bilgi must be set first; the call takes the account from bilgi and the item from
// stokno.
void Ttumsiparisler::Getir()
{
    callOnce(*bagim, [this](TServerMethods1Client &proxy) {
        ds::DataSet *rows = proxy.TumSiparislerVer(bilgi->CARINO(), stokno);
        // Controls are off during the swap, so the grid does not follow each change. A null result
        // keeps the old rows, and the float formats are applied either way, after any new fields
        // are in.
        bakiyesepet->disableControls();
        if (rows)
            bakiyesepet->takeOver(*rows);
        FloatFormatUygula(*bakiyesepet);
        bakiyesepet->enableControls();
    });
}

void Ttumsiparisler::Goster()
{
    // Only sizes and places the window; showing it is left to the caller.
    orderlines::placeWindow(this);
}

void Ttumsiparisler::ShowColumn(const QString &field, bool shown)
{
    orderlines::showColumn(cxGridDBTableView1, field, shown);
}

void Ttumsiparisler::Button1Click()
{
    close();
}

void Ttumsiparisler::Button2Click()
{
    // Exports through the grid view rather than from bakiyesepet directly.
    SaveGridToExcel(this, *cxGridDBTableView1);
}
