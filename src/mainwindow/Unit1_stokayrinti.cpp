// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// Stock detail entry points of the main window: opening the "Sepete Ekle"
// dialog from the stock, new-item and campaign lists and from a basket line,
// and sending the added or changed line.
#include "mainwindow/Unit1.h"
#include "windowkit/remotecall.h"

#include "core/beklesinu.h"
#include "core/quickorder.h"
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
        const auto open = [=, this] {
            reportingErrors([=, this] {
                if (sepet->active() && sepet->locate(QStringLiteral("STOKNO"), stokno)) {
                    ShowStockDetailForBasketLine(sepet->FieldByName(QStringLiteral("SIRANO")).AsInteger());
                    return;
                }
                // The list may have been refilled meanwhile: its row again.
                if (set->locate(QStringLiteral("STOK_STOKNO"), stokno))
                    (this->*showForListRow)(stokno);
            });
        };
        // A basket job under way may change the lines: look once it is done.
        if (!sepet->active() || basketBusy())
            LoadBasket([open](bool) { open(); });
        else
            open();
    });
}

// ---------------------------------------------------------------- the dialog

void TForm1::ShowStockDetailForStock(int stokno)
{
    Tstokayarinti dialog(this);
    StokResimYukle(stokno, dialog.Image1());
    dialog.FillFromStock(*stok, sbilgi->MusteriTipi());
    const int result = ui::execModal(&dialog);
    if (result == QDialog::Accepted)
        AddToBasket(*stok, dialog.Quantity(), dialog.UnitPrice());
    else if (result == Tstokayarinti::MuadillerSonucu)
        OpenEquivalents(quickorder::candidateAt(*stok, stok->recNo()));
}

void TForm1::ShowStockDetailForNewItem(int stokno)
{
    Tstokayarinti dialog(this);
    StokResimYukle(stokno, dialog.Image1());
    dialog.FillFromNewItem(*YENILER, sbilgi->MusteriTipi());
    const int result = ui::execModal(&dialog);
    if (result == QDialog::Accepted)
        AddToBasket(*YENILER, dialog.Quantity(), dialog.UnitPrice());
    else if (result == Tstokayarinti::MuadillerSonucu)
        OpenEquivalents(quickorder::candidateAt(*YENILER, YENILER->recNo()));
}

void TForm1::ShowStockDetailForCampaignItem(int stokno)
{
    Tstokayarinti dialog(this);
    StokResimYukle(stokno, dialog.Image1());
    dialog.FillFromCampaignItem(*kampstok);
    const int result = ui::execModal(&dialog);
    if (result == QDialog::Accepted)
        AddToBasket(*kampstok, dialog.Quantity(), dialog.UnitPrice());
    else if (result == Tstokayarinti::MuadillerSonucu)
        OpenEquivalents(quickorder::candidateAt(*kampstok, kampstok->recNo()));
}

void TForm1::ShowStockDetailForBasketLine(int sirano)
{
    Tstokayarinti dialog(this);
    StokResimYukle(sepet->FieldByName(QStringLiteral("STOKNO")).AsInteger(), dialog.Image1());
    dialog.FillFromBasketLine(*sepet);
    // The change reloads the basket after it, whatever the server answered.
    const int result = ui::execModal(&dialog);
    if (result == QDialog::Accepted)
        UpdateBasketLine(sirano, dialog.Quantity(), dialog.UnitPrice());
    else if (result == Tstokayarinti::MuadillerSonucu)
        OpenEquivalents(quickorder::candidateAt(*sepet, sepet->recNo()));
}

// ---------------------------------------------------------------- sending

TForm1::NewBasketLine TForm1::NewBasketLine::FromRow(ds::DataSet &source)
{
    const auto f = [&source](const char *name) { return source.FieldByName(QLatin1StringView(name)); };
    NewBasketLine line;
    line.stokno = f("STOK_STOKNO").AsInteger();
    line.barkod = f("BARKOD").AsString();
    line.adi = f("ADI").AsString();
    line.kdv = double(wholeNumber(f("KDV")));
    line.fiyat = f("FIYAT").AsFloat();
    line.ind[0] = f("IND1").AsFloat();
    line.ind[1] = f("IND2").AsFloat();
    line.ind[2] = f("IND3").AsFloat();
    line.ind[3] = f("IND4").AsFloat();
    line.k = f("K").AsInteger();
    return line;
}

void TForm1::AddToBasket(ds::DataSet &source, double q, double price)
{
    AddToBasket(NewBasketLine::FromRow(source), q, price);
}

// The price sent is the dialog's unit price: the row's list price, unless a
// representative typed another one, which the server then honours within
// its limits (and ignores from anyone else).
void TForm1::AddToBasket(const NewBasketLine &line, double q, double price, std::function<void(bool added)> then)
{
    // The proxy frees the record it is given, so it gets a copy.
    auto bilgi = std::make_shared<TSonucBilgisi>();
    bilgi->Kopyala(*sbilgi);
    RunBasketJob(
        [bilgi, line, q, price](rpc::Connection &connection, BasketJob &job) {
            callRemote(connection, [&](TServerMethods1Client &proxy) {
                auto bilgim = std::make_unique<TSonucBilgisi>();
                bilgim->Kopyala(*bilgi);
                job.result = proxy.SepetEkle2(bilgim.release(), bilgi->CARINO(), line.stokno, line.barkod, line.adi, q,
                                              line.kdv, price, line.ind[0], bilgi->Sirano(), line.k, line.ind[1],
                                              line.ind[2], line.ind[3]);
            });
            if (job.result == 1)
                FetchBasket(connection, bilgi->CARINO(), job);
        },
        [then = std::move(then)](const BasketJob &job) {
            if (then)
                then(job.result == 1);
        });
}

void TForm1::UpdateBasketLine(int sirano, double q, double price)
{
    auto bilgi = std::make_shared<TSonucBilgisi>();
    bilgi->Kopyala(*sbilgi);
    const auto f = [this](const char *name) { return sepet->FieldByName(QLatin1StringView(name)); };
    const QString barkod = f("BARKOD").DisplayText();
    const QString stokadi = f("STOKADI").DisplayText();
    const double kdv = double(wholeNumber(f("KDV")));
    const double ind[4] = {f("INDIRIMORANI1").AsFloat(), f("INDIRIMORANI2").AsFloat(), f("INDIRIMORANI3").AsFloat(),
                           f("INDIRIMORANI4").AsFloat()};
    RunBasketJob([=](rpc::Connection &connection, BasketJob &job) {
        callRemote(connection, [&](TServerMethods1Client &proxy) {
            auto bilgim = std::make_unique<TSonucBilgisi>();
            bilgim->Kopyala(*bilgi);
            job.result = proxy.SepetGuncelle2(bilgim.release(), bilgi->CARINO(), 0, barkod, stokadi, q, kdv, price,
                                              ind[0], bilgi->Sirano(), sirano, ind[1], ind[2], ind[3]);
        });
        FetchBasket(connection, bilgi->CARINO(), job);
    });
}
