// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The new-stock page: its grid and column table. The page's loading comes
// with the new and campaign lists' work.
#include "mainwindow/Unit1.h"

#include "platform/grid/gridview.h"

#include <QVBoxLayout>

using grid::CellKind;
using grid::ColumnSpec;

namespace {

// Amounts and quantities line up on their decimals.
constexpr Qt::Alignment kPrice = Qt::AlignRight | Qt::AlignVCenter;

QList<ColumnSpec> newStockColumns()
{
    const auto col = [](const char *field, const QString &caption, int weight, bool shown, bool offered,
                        CellKind kind = CellKind::Text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
        ColumnSpec c;
        c.objectName = QStringLiteral("cxGridDBTableView5") + QLatin1StringView(field);
        c.field = QLatin1StringView(field);
        c.caption = caption;
        c.weight = weight;
        c.shown = shown;
        c.offered = offered;
        c.kind = kind;
        c.alignment = align;
        return c;
    };
    const auto named = [](ColumnSpec c, const char *objectName) {
        c.objectName = QLatin1StringView(objectName);
        return c;
    };
    QList<ColumnSpec> c;
    c << col("OEM1", QStringLiteral("Oem1"), 2, false, true)
      << col("OEM2", QStringLiteral("Oem2"), 2, false, true)
      << col("OEM3", QStringLiteral("Oem3"), 2, false, true)
      << col("BARKOD", QStringLiteral("Barkod"), 2, true, true)
      << col("ADI", QStringLiteral("Açıklama"), 3, true, true)
      << col("OEM4", QStringLiteral("Oem4"), 2, false, true);
    ColumnSpec key = col("STOK_STOKNO", QString(), 1, false, false);
    key.focusable = false;
    key.filterable = false;
    c << key
      << col("FINISHKOD", QStringLiteral("Finish Kod"), 2, true, true)
      << col("URETICIKODU", QStringLiteral("Üretici Kod"), 2, false, true)
      << col("BARKOD_BARKODNO", QString(), 1, false, false)
      << col("DIGERADI", QStringLiteral("Diğer Adı"), 3, false, true)
      << col("DPKOD", QString(), 2, false, false)
      << col("OEMNO", QStringLiteral("Oem No"), 2, false, true)
      << col("BIRIM", QStringLiteral("Birim"), 1, true, true)
      << col("MARKA", QStringLiteral("Marka"), 2, true, true)
      << col("MODEL", QStringLiteral("Model"), 2, true, true)
      << col("ANAGRUP", QStringLiteral("Ana Grup"), 2, false, true)
      << col("OZELKOD", QStringLiteral("Özel Kod"), 2, false, true)
      << named(col("KALAN", QString(), 1, false, false, CellKind::Text, kPrice), "cxGridDBColumn19");
    ColumnSpec pkod = col("PKOD", QString(), 1, false, false);
    pkod.captionHidden = true;
    c << pkod
      << col("KDV", QString(), 1, false, true, CellKind::Text, kPrice)
      << named(col("ALINANSIPARIS", QString(), 1, false, false, CellKind::Text, kPrice), "cxGridDBColumn22")
      << named(col("VERILENSIPARIS", QString(), 1, false, false, CellKind::Text, kPrice), "cxGridDBColumn23")
      << col("FIYAT", QStringLiteral("Liste Fiyatı2"), 2, false, true, CellKind::Text, kPrice)
      << col("K", QStringLiteral("Kampanyalı"), 1, true, true, CellKind::FlagBall, Qt::AlignCenter)
      << col("LISTEFIYAT1", QStringLiteral("Liste Fiyatı"), 2, true, true, CellKind::Text, kPrice)
      << col("KAMPFIYAT", QStringLiteral("Kampanyalı Fiyatı"), 2, true, true, CellKind::Text, kPrice)
      << col("INDIRIMYAZI", QStringLiteral("Indirim Oran"), 2, true, true, CellKind::Text, Qt::AlignCenter)
      << col("INDIRIM", QStringLiteral("İndirim Oran"), 1, false, false)
      << col("NETFIYAT", QStringLiteral("Net Fiyatı"), 2, true, true, CellKind::Text, kPrice)
      << col("KDVDAHIL", QStringLiteral("KDV Dahil Fiyat"), 2, true, true, CellKind::Text, kPrice);
    return c;
}

} // namespace

void TForm1::buildNewStockPage()
{
    auto *layout = new QVBoxLayout(syeniler);
    layout->setContentsMargins(0, 0, 0, 0);
    cxGridDBTableView5 = new grid::GridView(syeniler);
    cxGridDBTableView5->setObjectName(QStringLiteral("cxGridDBTableView5"));
    grid::GridStyle style = ListGridStyle(QStringLiteral("Tahoma"), 13, false);
    style.wholeRowSelection = true;
    cxGridDBTableView5->setGridStyle(style);
    cxGridDBTableView5->setColumns(newStockColumns());
    cxGridDBTableView5->setSummaries({{QStringLiteral("cxGridDBTableView5OEM1"), grid::SummarySpec::Count, {}, {}}});
    PreparePictureColumns(cxGridDBTableView5);
    cxGridDBTableView5->setDataSet(YENILER);
    connect(cxGridDBTableView5, &grid::GridView::resized, this, &TForm1::cxGrid6Resize);
    connect(cxGridDBTableView5, &grid::GridView::doubleClicked, this, [this] { cxGridDBTableView5DblClick(); });
    layout->addWidget(cxGridDBTableView5);
}

void TForm1::cxGrid6Resize()
{
    FitListGrid(cxGridDBTableView5);
}

void TForm1::syenilerShow()
{
    // The new-stock list's loading comes with the new and campaign lists' work.
}
