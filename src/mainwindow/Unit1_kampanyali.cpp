// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The campaign page: its grid and column table, loaded each time it is shown.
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

// Builds the campaign grid's column table in display order. The maker's part-number columns come
// first, then the campaign columns, with the description and quantity groups spliced in at their
// places.
QList<ColumnSpec> campaignColumns()
{
    // The maker is given the view's object name, the same one buildCampaignPage passes to
    // newListGrid, along with the cell kind it starts from.
    const ColumnMaker col(QStringLiteral("cxGridDBTableViewkampanyali"), CellKind::WrappedText);
    QList<ColumnSpec> c = col.partNumbers();
    // FIYAT holds the campaign price next to ESKIFIYAT's list price. INDIRIM and INDIRIMYAZI share
    // one caption and differ in their two boolean arguments, so those flags settle how each one
    // appears.
    c << col("RESIM", QStringLiteral("Resim"), 1, true, true, CellKind::Camera, kCentred)
      << col("FINISHKOD", QStringLiteral("Finish Kod"), 2, true, true)
      << col("URETICIKODU", QStringLiteral("Üretici Kod"), 2, false, true)
      << col.descriptions(true, false)
      << col.quantities("cxGridDBColumnKALAN", "cxGridDBColumn49", "cxGridDBColumn50")
      << col("ESKIFIYAT", QStringLiteral("Liste Fiyatı"), 2, true, true, CellKind::Text, kPrice)
      << col("FIYAT", QStringLiteral("Kampanyalı Fiyatı"), 2, true, true, CellKind::Text, kPrice)
      << col("Y", QStringLiteral("Yeni"), 1, true, true, CellKind::FlagBall, kCentred)
      << col("K", QStringLiteral("Kampanyalı"), 1, true, true, CellKind::FlagBall, kCentred)
      << col("INDIRIM", QStringLiteral("İndirim Oran"), 1, false, false, CellKind::Text)
      << col("INDIRIMYAZI", QStringLiteral("İndirim Oran"), 2, true, true, CellKind::Text, kCentred)
      << col("NETFIYAT", QStringLiteral("Net Fiyatı"), 2, true, true, CellKind::Text, kPrice)
      << col("KDVDAHIL", QStringLiteral("KDV Dahil Fiyat"), 2, true, true, CellKind::Text, kPrice)
      << col("DURUM", QStringLiteral("Durum"), 1, true, true, CellKind::StatusPicture, kCentred);
    return c;
}

} // namespace

// Builds the page's grid once. Its rows arrive later, each time skampanyaliShow loads kampstok in
// the background.
void TForm1::buildCampaignPage()
{
    grid::GridStyle style = listGridStyle(QStringLiteral("Arial"), 11, true);
    style.wholeRowSelection = true;
    // The view returned by newListGrid is kept in the member that the resize handler, the show
    // handler and the load all use.
    cxGridDBTableViewkampanyali =
        newListGrid(skampanyali, QStringLiteral("cxGridDBTableViewkampanyali"), style, campaignColumns());
    // Runs after newListGrid, because it works on the columns the view already holds.
    setPictureColumns(cxGridDBTableViewkampanyali);
    cxGridDBTableViewkampanyali->setDataSet(kampstok);
    connect(cxGridDBTableViewkampanyali, &grid::GridView::resized, this, &TForm1::cxkampanyaliResize);
    // A double click and Enter both open the same handler for the focused line.
    connect(cxGridDBTableViewkampanyali, &grid::GridView::doubleClicked, this,
            [this] { cxGridDBTableViewkampanyaliDblClick(); });
    connect(cxGridDBTableViewkampanyali, &grid::GridView::enterPressed, this,
            [this] { cxGridDBTableViewkampanyaliDblClick(); });
}

void TForm1::cxkampanyaliResize()
{
    // LoadPage disables the grid while a load runs, so no fitting happens then. The callback
    // passed in skampanyaliShow fits the grid once a load succeeds.
    if (cxGridDBTableViewkampanyali->isEnabled())
        FitListGrid(cxGridDBTableViewkampanyali);
}

void TForm1::skampanyaliShow()
{
    // The widths wait while a load runs; they catch up with the grid after it.
    LoadListPage(skampanyali, cxGridDBTableViewkampanyali, gifkampanyali, m_kampstokHolder,
                 QStringLiteral("Kampanyalı"), &TForm1::KampanyaliYukle, [this] { cxkampanyaliResize(); });
}

// Runs on the thread LoadPage starts. It reads only the copied bilgi and the cloned connection
// that LoadListPage hands in. The row count is written to adet, and ListLoaded puts it in the tab
// caption.
bool TForm1::KampanyaliYukle(ds::DataSet &set, const TSonucBilgisi &bilgi, rpc::Connection &baglanti, int &adet)
{
    // The account number and customer type are read before the call and captured by value, so the
    // proxy call never goes back to bilgi.
    const int carino = bilgi.CARINO();
    const int musteriTipi = bilgi.MusteriTipi();
    return LoadListPacket(
        set, baglanti, [carino, musteriTipi](TServerMethods1Client &proxy) { return proxy.KampanyaliVer2(carino, musteriTipi); },
        adet);
}
