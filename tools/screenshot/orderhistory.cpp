// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// After the order: the previous-orders page, an order's detail, the order
// movements, the balances page with a focused line and the balance and price
// dialogs, filled from the demo server as the demo dealer (and, for the
// price, the type-2 representative working for the dealer) sees them.
#include "core/datasetutils.h"
#include "mainwindow/Unit1.h"
#include "orders/ayrinti_siparisu.h"
#include "orders/bakiyedegistiru.h"
#include "orders/bakiyesiparisleru.h"
#include "orders/fiyatdegistiru.h"
#include "orders/tumsiparislerU.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/gridview.h"
#include "platform/rpc/connection.h"
#include "platform/ui/moneybox.h"
#include "remote/proxim.h"
#include "screenshot/screenshots.h"
#include "windowkit/stockcolumns.h"
#include "screenshot/signedin.h"

#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>

namespace {

const QString kDealer = QStringLiteral("DEMO-1005");
// The demo order given by the representative, partly delivered, with notes
// from the dealer's side, the distributor's and the representative's.
constexpr int kNotedOrder = 2;

QWidget *mainWindowOn(const ui::ScreenshotContext &context, QWidget *TForm1::*page)
{
    if (context.host.isEmpty())
        return nullptr;
    // The grids' width rule follows the screen; render as on a screen as
    // wide as the picture, unless the tool was given a screen width.
    const bool chosen = stockcolumns::screenWidthOf(nullptr) > 0;
    if (!chosen)
        TForm1::setScreenWidthOverride(1440);
    TForm1 *w = signedInAsWorkstation(kDealer);
    if (!w) {
        if (!chosen)
            TForm1::setScreenWidthOverride(0);
        return nullptr;
    }
    if (!chosen)
        QObject::connect(w, &QObject::destroyed, [] { TForm1::setScreenWidthOverride(0); });
    w->sPageControl1->setCurrentWidget(w->*page);
    return w;
}

QWidget *makePreviousOrders(const ui::ScreenshotContext &context)
{
    return mainWindowOn(context, &TForm1::sonceki);
}

bool previousOrdersReady(QWidget *widget)
{
    auto *w = static_cast<TForm1 *>(widget);
    return w->startupDone() && !w->previousOrdersLoading() && w->ONCEKILER->recordCount() > 0;
}

QWidget *makeBalancesPage(const ui::ScreenshotContext &context)
{
    return mainWindowOn(context, &TForm1::sTabbakiyeler);
}

// Once the page is laid out, a line further down is focused, so its order's
// footer shows below the list.
bool balancesReady(QWidget *widget)
{
    auto *w = static_cast<TForm1 *>(widget);
    if (!w->startupDone() || !w->benimbakiyesiparisler)
        return false;
    grid::GridView *grid = w->benimbakiyesiparisler->cxGridDBTableView1;
    if (grid->focusedRow() != 6)
        grid->setFocusedRow(6);
    return true;
}

QWidget *makeOrderDetail(const ui::ScreenshotContext &context)
{
    if (context.host.isEmpty())
        return nullptr;
    try {
        DemoSession demo(context);
        auto *window = new Tayrinti_siparis;
        TServerMethods1Client proxy(&demo.con);
        if (ds::DataSet *lines = proxy.SiparisAyrintisi2(demo.bilgi.CARINO(), kNotedOrder))
            window->sepet->copyFrom(*lines);
        FloatFormatUygula(*window->sepet);
        if (TSiparisDipAyrinti *footer = proxy.SiparisAytintisiDip(0, kNotedOrder))
            window->asagi->Kopyala(*footer);
        window->SepetHesapla();
        return window;
    } catch (...) {
        return nullptr;
    }
}

QWidget *makeMovements(const ui::ScreenshotContext &context)
{
    if (context.host.isEmpty())
        return nullptr;
    try {
        DemoSession demo(context);
        auto *window = new Ttumsiparisler;
        // The window uses its opener's record; here the record lives as long as the window.
        auto *bilgi = new TSonucBilgisi;
        bilgi->Kopyala(demo.bilgi);
        QObject::connect(window, &QObject::destroyed, [bilgi] { delete bilgi; });
        window->bilgi = bilgi;
        window->bagim = demo.con.clone();
        window->Getir();
        return window;
    } catch (...) {
        return nullptr;
    }
}

// The first open line of the dealer's balances, to fill a dialog from.
bool firstBalance(const ui::ScreenshotContext &context, ds::DataSet &rows)
{
    try {
        DemoSession demo(context);
        TServerMethods1Client proxy(&demo.con);
        ds::DataSet *found = proxy.BakiyelerVer2(demo.bilgi.CARINO());
        if (!found)
            return false;
        rows.copyFrom(*found);
        // A partly delivered line shows every figure of the dialog.
        for (rows.first(); !rows.eof(); rows.next()) {
            if (rows.FieldByName(QStringLiteral("TESLIMEDILEN")).AsFloat() > 0)
                return true;
        }
        rows.first();
        return rows.recordCount() > 0;
    } catch (...) {
        return false;
    }
}

QWidget *makeBalanceDialog(const ui::ScreenshotContext &context)
{
    ds::DataSet rows;
    if (context.host.isEmpty() || !firstBalance(context, rows))
        return nullptr;
    const auto text = [&rows](const char *field) { return rows.FieldByName(QLatin1StringView(field)).AsString(); };
    auto *dialog = new Tbakiyedegistir;
    dialog->barkod()->setText(text("BARKOD"));
    dialog->adi()->setText(text("ACIKLAMA"));
    dialog->finishkod()->setText(text("FINISHKOD"));
    dialog->marka()->setText(text("MARKA"));
    dialog->model()->setText(text("MODEL"));
    dialog->alinansiparis()->setText(text("MIKTAR"));
    dialog->teslimedilen()->setText(text("TESLIMEDILEN"));
    dialog->elimizde()->setText(text("ELDEKI"));
    dialog->setEskiBakiye(rows.FieldByName(QStringLiteral("KALAN")).AsFloat());
    dialog->adet()->setValue(2);
    return dialog;
}

QWidget *makePriceDialog(const ui::ScreenshotContext &context)
{
    ds::DataSet rows;
    if (context.host.isEmpty() || !firstBalance(context, rows))
        return nullptr;
    // As the balances window opens it for the line: its price, its discounts
    // (the first edited, the others kept) and its own VAT rate.
    auto *dialog = new Tfiyatdegistir;
    const auto f = [&rows](const char *name) { return rows.FieldByName(QLatin1StringView(name)).AsFloat(); };
    const double discounts[4] = {f("INDIRIMORANI1"), f("INDIRIMORANI2"), f("INDIRIMORANI3"), f("INDIRIMORANI4")};
    dialog->SetLine(f("BIRIMFIYAT"), discounts, f("KDV"));
    return dialog;
}

} // namespace

DALMIRO_SCREENSHOT(previousOrders, {QStringLiteral("oncekiler"), QStringLiteral("Önceki Siparişler sayfası"),
                                    makePreviousOrders, QSize(1440, 860), previousOrdersReady});
DALMIRO_SCREENSHOT(orderDetail, {QStringLiteral("ayrinti-siparis"),
                                 QStringLiteral("Sipariş Ayrıntısı, notlar ve satıcı notu ile"), makeOrderDetail,
                                 QSize(1820, 930), {}});
DALMIRO_SCREENSHOT(orderMovements, {QStringLiteral("tumsiparisler"), QStringLiteral("Sipariş Hareketleri, tüm stoklar"),
                                    makeMovements, QSize(1820, 930), {}});
DALMIRO_SCREENSHOT(balancesPage, {QStringLiteral("bakiyeler"), QStringLiteral("Bakiyeler sayfası, seçili satır"),
                                  makeBalancesPage, QSize(1440, 860), balancesReady});
DALMIRO_SCREENSHOT(balanceDialog, {QStringLiteral("bakiyedegistir"), QStringLiteral("Bakiye Değiştir"),
                                   makeBalanceDialog, {}, {}});
DALMIRO_SCREENSHOT(priceDialog, {QStringLiteral("fiyatdegistir"), QStringLiteral("Fiyat Değiştir"), makePriceDialog,
                                 {}, {}});
