// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// Stock detail entry points of the main window: opening the "Sepete Ekle"
// dialog from the stock, new-item and campaign lists and from a basket line,
// and sending the added or changed line.
#include "mainwindow/Unit1.h"
#include "windowkit/remotecall.h"

#include "core/beklesinu.h"
#include "core/utils.h"
#include "orders/stokayarintiU.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/gridview.h"
#include "platform/rpc/connection.h"
#include "platform/ui/messagedialog.h"
#include "remote/baglantiu.h"
#include "remote/proxim.h"

#include <QLabel>

#include <memory>

namespace {

// The stock number of a list grid's focused row, -1 when there is none (or
// the grid shows nothing to act on while its set is being refilled).
int focusedStockNumber(grid::GridView *view, ds::DataSet *set)
{
    if (!view || !set || !view->attached() || view->focusedRow() < 0)
        return -1;
    const ds::Field *field = set->findField(QStringLiteral("STOK_STOKNO"));
    return field ? field->asInteger(view->focusedRow()) : -1;
}

int wholeNumber(const ds::FieldRef &field)
{
    return qRound(field.AsFloat());
}

} // namespace

// ---------------------------------------------------------------- opening

void TForm1::cxGrid1DBTableView1DblClick()
{
    OpenStockDetail(cxGrid1DBTableView1, stok, &TForm1::ShowStockDetailForStock);
}

void TForm1::cxGridDBTableView5DblClick()
{
    OpenStockDetail(cxGridDBTableView5, YENILER, &TForm1::ShowStockDetailForNewItem);
}

void TForm1::cxGridDBTableViewkampanyaliDblClick()
{
    OpenStockDetail(cxGridDBTableViewkampanyali, kampstok, &TForm1::ShowStockDetailForCampaignItem);
}

// A list row already in the basket opens as that basket line, so its
// quantity is changed rather than added twice.
void TForm1::OpenStockDetail(grid::GridView *view, ds::DataSet *set, void (TForm1::*showForListRow)(int))
{
    reportingErrors([=, this] {
        const int stokno = focusedStockNumber(view, set);
        if (stokno < 0)
            return;
        set->locate(QStringLiteral("STOK_STOKNO"), stokno);
        if (!sepet->active())
            LoadBasket();
        if (sepet->locate(QStringLiteral("STOKNO"), stokno))
            ShowStockDetailForBasketLine(sepet->FieldByName(QStringLiteral("SIRANO")).AsInteger());
        else
            (this->*showForListRow)(stokno);
    });
}

// ---------------------------------------------------------------- the dialog

void TForm1::ShowStockDetailForStock(int stokno)
{
    Tstokayarinti dialog(this);
    StokResimYukle(stokno, dialog.Image1());
    dialog.FillFromStock(*stok, sbilgi->MusteriTipi());
    if (ui::execModal(&dialog) == QDialog::Accepted)
        AddToBasket(*stok, dialog.Quantity(), dialog.UnitPrice());
}

void TForm1::ShowStockDetailForNewItem(int stokno)
{
    Tstokayarinti dialog(this);
    StokResimYukle(stokno, dialog.Image1());
    dialog.FillFromNewItem(*YENILER, sbilgi->MusteriTipi());
    if (ui::execModal(&dialog) == QDialog::Accepted)
        AddToBasket(*YENILER, dialog.Quantity(), dialog.UnitPrice());
}

void TForm1::ShowStockDetailForCampaignItem(int stokno)
{
    Tstokayarinti dialog(this);
    StokResimYukle(stokno, dialog.Image1());
    dialog.FillFromCampaignItem(*kampstok);
    if (ui::execModal(&dialog) == QDialog::Accepted)
        AddToBasket(*kampstok, dialog.Quantity(), dialog.UnitPrice());
}

void TForm1::ShowStockDetailForBasketLine(int sirano)
{
    Tstokayarinti dialog(this);
    StokResimYukle(sepet->FieldByName(QStringLiteral("STOKNO")).AsInteger(), dialog.Image1());
    dialog.FillFromBasketLine(*sepet);
    if (ui::execModal(&dialog) == QDialog::Accepted) {
        UpdateBasketLine(sirano, dialog.Quantity(), dialog.UnitPrice());
        LoadBasket();
    }
}

// ---------------------------------------------------------------- sending

// The price sent is the dialog's unit price: the row's list price, unless a
// representative typed another one, which the server then honours within
// its limits (and ignores from anyone else).
void TForm1::AddToBasket(ds::DataSet &source, double q, double price)
{
    // The proxy frees the record it is given, so it gets a copy.
    auto bilgim = std::make_unique<TSonucBilgisi>();
    bilgim->Kopyala(*sbilgi);
    qint32 result = 0;
    const auto f = [&source](const char *name) { return source.FieldByName(QLatin1StringView(name)); };
    callRemote(*bagc, [&](TServerMethods1Client &proxy) {
        result = proxy.SepetEkle2(bilgim.release(), sbilgi->CARINO(), f("STOK_STOKNO").AsInteger(),
                                  f("BARKOD").AsString(), f("ADI").AsString(), q, double(wholeNumber(f("KDV"))),
                                  price, f("IND1").AsFloat(), sbilgi->Sirano(), f("K").AsInteger(),
                                  f("IND2").AsFloat(), f("IND3").AsFloat(), f("IND4").AsFloat());
    });
    if (result == 1)
        LoadBasket();
}

void TForm1::UpdateBasketLine(int sirano, double q, double price)
{
    auto bilgim = std::make_unique<TSonucBilgisi>();
    bilgim->Kopyala(*sbilgi);
    qint32 result = 0;
    const auto f = [this](const char *name) { return sepet->FieldByName(QLatin1StringView(name)); };
    callRemote(*bagc, [&](TServerMethods1Client &proxy) {
        result = proxy.SepetGuncelle2(bilgim.release(), sbilgi->CARINO(), 0, f("BARKOD").DisplayText(),
                                      f("STOKADI").DisplayText(), q, double(wholeNumber(f("KDV"))), price,
                                      f("INDIRIMORANI1").AsFloat(), sbilgi->Sirano(), sirano,
                                      f("INDIRIMORANI2").AsFloat(), f("INDIRIMORANI3").AsFloat(),
                                      f("INDIRIMORANI4").AsFloat());
    });
    if (result == 1)
        LoadBasket();
}
