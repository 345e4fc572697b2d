// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The new-stock page: its grid and column table, loaded each time it is shown.
#include "mainwindow/Unit1.h"
#include "windowkit/listload.h"
#include "windowkit/stockcolumns.h"

#include "platform/dataset/dataset.h"
#include "platform/grid/gridview.h"
#include "platform/rpc/connection.h"
#include "remote/proxim.h"

using grid::CellKind;
using grid::ColumnSpec;
using namespace stockcolumns;

namespace {

// Column table of the new-stock grid: the shared part-number columns first, then this page's own.
// All are named under "cxGridDBTableView5", the name buildNewStockPage gives the grid. Cells are
// text unless a spec names another kind; "K" alone is drawn as a centred flag ball.
QList<ColumnSpec> newStockColumns()
{
    const ColumnMaker col(QStringLiteral("cxGridDBTableView5"), CellKind::Text);
    QList<ColumnSpec> c = col.partNumbers();
    c << col("FINISHKOD", QStringLiteral("Finish Kod"), 2, true, true)
      << col("URETICIKODU", QStringLiteral("Üretici Kod"), 2, false, true)
      << col.descriptions(true, false)
      << col.quantities("cxGridDBColumn19", "cxGridDBColumn22", "cxGridDBColumn23")
      << col("FIYAT", QStringLiteral("Liste Fiyatı2"), 2, false, true, CellKind::Text, kPrice)
      << col("K", QStringLiteral("Kampanyalı"), 1, true, true, CellKind::FlagBall, kCentred)
      << col("LISTEFIYAT1", QStringLiteral("Liste Fiyatı"), 2, true, true, CellKind::Text, kPrice)
      << col("KAMPFIYAT", QStringLiteral("Kampanyalı Fiyatı"), 2, true, true, CellKind::Text, kPrice)
      << col("INDIRIMYAZI", QStringLiteral("Indirim Oran"), 2, true, true, CellKind::Text, kCentred)
      << col("INDIRIM", QStringLiteral("İndirim Oran"), 1, false, false)
      << col("NETFIYAT", QStringLiteral("Net Fiyatı"), 2, true, true, CellKind::Text, kPrice)
      << col("KDVDAHIL", QStringLiteral("KDV Dahil Fiyat"), 2, true, true, CellKind::Text, kPrice);
    return c;
}

} // namespace

// Builds the page once: a whole-row-selecting grid on syeniler, bound to YENILER and refitted on
// each resize. Double-click and Enter both lead to cxGridDBTableView5DblClick, which opens the
// stock detail for the focused row.
void TForm1::buildNewStockPage()
{
    grid::GridStyle style = listGridStyle(QStringLiteral("Tahoma"), 13, false);
    style.wholeRowSelection = true;
    cxGridDBTableView5 = newListGrid(syeniler, QStringLiteral("cxGridDBTableView5"), style, newStockColumns());
    setPictureColumns(cxGridDBTableView5);
    cxGridDBTableView5->setDataSet(YENILER);
    connect(cxGridDBTableView5, &grid::GridView::resized, this, &TForm1::cxGrid6Resize);
    connect(cxGridDBTableView5, &grid::GridView::doubleClicked, this, [this] { cxGridDBTableView5DblClick(); });
    connect(cxGridDBTableView5, &grid::GridView::enterPressed, this, [this] { cxGridDBTableView5DblClick(); });
}

void TForm1::cxGrid6Resize()
{
    FitListGrid(cxGridDBTableView5);
}

// Runs every time the page is shown, so the list is fetched afresh each time. YeniStokYukle is the
// loader and cxGrid6Resize runs after it.
void TForm1::syenilerShow()
{
    // The widths follow the new rows once they are in.
    LoadListPage(syeniler, cxGridDBTableView5, gifyeniler, m_yenilerHolder, QStringLiteral("Yeni Stoklar"),
                 &TForm1::YeniStokYukle, [this] { cxGrid6Resize(); });
}

// CARINO is read out first, so the request lambda holds a plain number and not the record. The
// server's YenilerVer2 packet for that customer goes through LoadListPacket, which is also handed
// adet and whose result is returned as it is.
bool TForm1::YeniStokYukle(ds::DataSet &set, const TSonucBilgisi &bilgi, rpc::Connection &baglanti, int &adet)
{
    const int carino = bilgi.CARINO();
    return LoadListPacket(set, baglanti, [carino](TServerMethods1Client &proxy) { return proxy.YenilerVer2(carino); },
                          adet);
}
