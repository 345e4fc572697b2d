// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The previous-orders page: the list of the account's orders, loaded in the
// background at every showing, and what its menu opens: an order's detail,
// the order balances and the order movements (also from the stock list).
#include "mainwindow/Unit1.h"
#include "core/quickorder.h"
#include "windowkit/listload.h"
#include "windowkit/remotecall.h"
#include "windowkit/stockcolumns.h"

#include "core/datasetutils.h"
#include "core/utils.h"
#include "orders/ayrinti_siparisu.h"
#include "orders/tumsiparislerU.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/gridview.h"
#include "platform/rpc/connection.h"
#include "remote/proxim.h"

#include <QMenu>
#include <QVBoxLayout>

using grid::CellKind;
using grid::ColumnSpec;
using namespace stockcolumns;

namespace {

// The previous-orders grid's column table. Columns with false flags and no caption carry keys and
// rates that the grid keeps out of view.
QList<ColumnSpec> previousOrderColumns()
{
    const ColumnMaker col(QStringLiteral("cxGridDBTableView2"), CellKind::Text);
    // shown, amount and note are shorthands: plain text columns of weight 1, the same with price
    // formatting, and weight-2 wrapped text for the two notes.
    const auto shown = [&col](const char *field, const QString &caption) { return col(field, caption, 1, true, true); };
    const auto amount = [&col](const char *field, const QString &caption) {
        return col(field, caption, 1, true, true, CellKind::Text, kPrice);
    };
    const auto note = [&col](const char *field, const QString &caption) {
        return col(field, caption, 2, true, true, CellKind::WrappedText);
    };
    QList<ColumnSpec> c;
    c << col("CARINO", QString(), 1, false, false) << col("IDNO", QStringLiteral("Sipariş No"), 1, true, true, CellKind::Text, kPrice)
      << shown("TARIH", QStringLiteral("Tarih")) << col("KUR", QStringLiteral("Kur"), 1, false, false)
      << col("KURTL", QStringLiteral("Kur TL"), 1, false, false) << col("VERENIDNO", QString(), 1, false, false)
      << shown("KARGO", QStringLiteral("Kargo Türü")) << shown("TESLIM", QStringLiteral("Teslim"))
      << shown("VEREN", QStringLiteral("Veren")) << col("CARIKOD", QStringLiteral("Cari Kod"), 1, false, true)
      << col("CARIADI", QStringLiteral("Cari Adı"), 2, false, true) << amount("VERGI", QStringLiteral("Vergi Tutarı"))
      << amount("NETTUTAR", QStringLiteral("Net Tutar")) << amount("TUTAR", QStringLiteral("Tutar"))
      << shown("DURUM", QStringLiteral("Durum")) << shown("KARGOADI", QStringLiteral("Kargo Adı"))
      << note("VERENINNOTU", QStringLiteral("Verenin Notu")) << note("ALANNOTU", QStringLiteral("Alanın Notu"));
    return c;
}

} // namespace

void TForm1::setupPreviousOrdersPage()
{
    // The context menu of the orders grid. Its three actions act on the focused order or open
    // their own windows.
    poponceki = new QMenu(this);
    poponceki->setObjectName(QStringLiteral("poponceki"));
    S1 = poponceki->addAction(QStringLiteral("Siparişi İncele"));
    poponceki->addSeparator();
    SipariBakiyeleriniz1 = poponceki->addAction(QStringLiteral("Sipariş Bakiyeleriniz"));
    poponceki->addSeparator();
    T1 = poponceki->addAction(QStringLiteral("Tüm Siparişler"));
    S1->setObjectName(QStringLiteral("S1"));
    SipariBakiyeleriniz1->setObjectName(QStringLiteral("SipariBakiyeleriniz1"));
    T1->setObjectName(QStringLiteral("T1"));
    connect(S1, &QAction::triggered, this, &TForm1::S1Click);
    connect(SipariBakiyeleriniz1, &QAction::triggered, this, &TForm1::SipariBakiyeleriniz1Click);
    connect(T1, &QAction::triggered, this, &TForm1::T1Click);

    grid::GridStyle style = listGridStyle(QStringLiteral("Tahoma"), 13, true);
    // The selected row takes the header's colours and no focus rectangle.
    style.selectionBackground = style.headerBackground;
    style.selectionText = style.headerText;
    style.focusRect = false;
    // Zero margins let the grid fill the whole page.
    auto *layout = new QVBoxLayout(sonceki);
    layout->setContentsMargins(0, 0, 0, 0);
    cxGridDBTableView2 = new grid::GridView(sonceki);
    cxGridDBTableView2->setObjectName(QStringLiteral("cxGridDBTableView2"));
    cxGridDBTableView2->setGridStyle(style);
    cxGridDBTableView2->setColumns(previousOrderColumns());
    // The Count summary is keyed by the IDNO column's object name and shows how many orders are
    // listed.
    cxGridDBTableView2->setSummaries({{QStringLiteral("cxGridDBTableView2IDNO"), grid::SummarySpec::Count, {}, {}}});
    cxGridDBTableView2->setContextMenu(poponceki);
    cxGridDBTableView2->setDataSet(ONCEKILER);
    connect(cxGridDBTableView2, &grid::GridView::doubleClicked, this, [this] { cxGridDBTableView2DblClick(); });
    connect(cxGridDBTableView2, &grid::GridView::enterPressed, this, [this] { cxGridDBTableView2DblClick(); });
    layout->addWidget(cxGridDBTableView2);
}

// ---------------------------------------------------------------- loading

void TForm1::soncekiShow()
{
    // The clone, the set and the account number are captured by value. The background work then
    // touches only these, never the form's members.
    std::shared_ptr<rpc::Connection> baglanti = bagc->clone();
    std::shared_ptr<ds::DataSet> set = m_oncekilerHolder;
    const int carino = sbilgi->CARINO();
    // detach is true, so the view is detached from the set while the work refills it, then
    // reattached before done runs.
    LoadPage(
        sonceki, cxGridDBTableView2, gifoncekiler, true,
        [baglanti, set, carino] { return LoadPreviousOrders(*set, *baglanti, carino); },
        [this](bool loaded) {
            // done runs on the UI thread after the grid is enabled again. bestFit comes first,
            // then the two note columns are fixed at a width of 200.
            cxGridDBTableView2->bestFit();
            for (const char *note : {"VERENINNOTU", "ALANNOTU"})
                cxGridDBTableView2->columnByField(QLatin1StringView(note))->setWidth(200);
            // loaded is false only when LoadPreviousOrders returned false. If the work threw,
            // LoadPage does not call done at all.
            if (!loaded)
                MessageDialog(ConnectionFailedText(), ui::Error, ui::OkOnly, ui::Ok);
        });
}

// Runs on the load's background thread with the set and the clone captured in soncekiShow.
bool TForm1::LoadPreviousOrders(ds::DataSet &set, rpc::Connection &baglanti, int carino)
{
    // Whatever goes wrong, the page says the connection failed and keeps its rows.
    try {
        int rows = 0;
        return LoadList(
            set, baglanti,
            [carino](TServerMethods1Client &proxy, ds::DataSet &into) {
                // A null result leaves the set's rows as they were, and the float format is
                // applied either way.
                if (ds::DataSet *found = proxy.OncekiSiparisler(carino))
                    into.takeOver(*found);
                FloatFormatUygula(into);
            },
            rows);
    } catch (...) {
        // Because every exception is caught here, LoadPage always sees a result and always calls
        // done for this page.
        return false;
    }
}

bool TForm1::previousOrdersLoading() const
{
    // LoadPage disables the grid for the length of a load, so a disabled grid means a load is
    // running.
    return !cxGridDBTableView2->isEnabled();
}

// ---------------------------------------------------------------- order detail

void TForm1::cxGridDBTableView2DblClick()
{
    // A double click and Enter do what the menu's first item does.
    S1Click();
}

void TForm1::S1Click()
{
    reportingErrors([this] {
        const int row = cxGridDBTableView2->focusedRow();
        // No order is opened while a load may be replacing the rows, or when there is no focused
        // row or no rows at all.
        if (row < 0 || previousOrdersLoading() || !HasRows(*ONCEKILER))
            return;
        // IDNO is read from the focused row's index, not from the set's current record.
        const int idno = ONCEKILER->FieldByName(QStringLiteral("IDNO")).field()->asInteger(row);
        // A stack window shown modally: it lives only as long as this handler.
        Tayrinti_siparis window(this);
        // Without its lines the window has nothing to show; the connection
        // message has been given.
        if (!LoadOrderLines(*window.sepet, idno))
            return;
        // The footer's result is not checked. The lines decide whether the window opens.
        LoadOrderFooter(*window.asagi, idno);
        // Totals are computed only after both the lines and the footer are in the window.
        window.SepetHesapla();
        // Closing with TekrarSiparis reorders: the entries built from the window's basket go to a
        // new quick order.
        if (ui::execModal(&window) == Tayrinti_siparis::TekrarSiparis)
            OpenQuickOrder(QString(), quickorder::orderEntries(*window.sepet));
    });
}

bool TForm1::LoadOrderLines(ds::DataSet &target, int idnosu)
{
    // Uses the main connection bagc on the UI thread, unlike the page loads, which use clones.
    return callRemote(*bagc, [this, &target, idnosu](TServerMethods1Client &proxy) {
        ds::DataSet *rows = proxy.SiparisAyrintisi2(sbilgi->CARINO(), idnosu);
        // The refill and the formatting are bracketed by disable and enable controls, so bound
        // views update once.
        target.disableControls();
        if (rows)
            target.takeOver(*rows);
        FloatFormatUygula(target);
        target.enableControls();
    });
}

bool TForm1::LoadOrderFooter(TSiparisDipAyrinti &target, int siranosu)
{
    return callRemote(*bagc, [&target, siranosu](TServerMethods1Client &proxy) {
        // A null footer leaves target as it was.
        if (TSiparisDipAyrinti *footer = proxy.SiparisAytintisiDip(0, siranosu))
            target.Kopyala(*footer);
    });
}

// ---------------------------------------------------------------- order movements

void TForm1::T1Click()
{
    // The menu passes a stock number of 0. The stock list calls ShowAllOrders with its own number.
    ShowAllOrders(0);
}

void TForm1::ShowAllOrders(int stokno)
{
    reportingErrors([this, stokno] {
        // The window gets the shared account info, the stock number and a connection clone of its
        // own before Getir loads it.
        Ttumsiparisler window(this);
        window.bilgi = sbilgi.get();
        window.stokno = stokno;
        window.bagim = bagc->clone();
        // The customer type chooses the columns: types 1 and 2 show ELDEKI, type 3 hides DURUM,
        // and other types keep the window's defaults.
        const int type = sbilgi->MusteriTipi();
        if (type == 1 || type == 2)
            window.ShowColumn(QStringLiteral("ELDEKI"), true);
        if (type == 3)
            window.ShowColumn(QStringLiteral("DURUM"), false);
        // Getir loads, Goster prepares the display, then the window runs modally.
        window.Getir();
        window.Goster();
        ui::execModal(&window);
    });
}
