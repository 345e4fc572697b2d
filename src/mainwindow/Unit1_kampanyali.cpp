// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The campaign page: its grid and column table. The page's loading comes with
// the new and campaign lists' work.
#include "mainwindow/Unit1.h"

#include "platform/grid/gridview.h"

#include <QVBoxLayout>

using grid::CellKind;
using grid::ColumnSpec;

namespace {

// Amounts and quantities line up on their decimals.
constexpr Qt::Alignment kPrice = Qt::AlignRight | Qt::AlignVCenter;

QList<ColumnSpec> campaignColumns()
{
    const auto col = [](const char *field, const QString &caption, int weight, bool shown, bool offered,
                        CellKind kind = CellKind::WrappedText, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
        ColumnSpec c;
        c.objectName = QStringLiteral("cxGridDBTableViewkampanyali") + QLatin1StringView(field);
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
    ColumnSpec key = col("STOK_STOKNO", QString(), 1, false, false, CellKind::Text);
    key.focusable = false;
    key.filterable = false;
    c << key
      << col("RESIM", QStringLiteral("Resim"), 1, true, true, CellKind::Camera, Qt::AlignCenter)
      << col("FINISHKOD", QStringLiteral("Finish Kod"), 2, true, true)
      << col("URETICIKODU", QStringLiteral("Üretici Kod"), 2, false, true)
      << col("BARKOD_BARKODNO", QString(), 1, false, false, CellKind::Text)
      << col("DIGERADI", QStringLiteral("Diğer Adı"), 3, false, true)
      << col("DPKOD", QString(), 2, false, false, CellKind::Text)
      << col("OEMNO", QStringLiteral("Oem No"), 2, false, true)
      << col("BIRIM", QStringLiteral("Birim"), 1, true, true, CellKind::Text)
      << col("MARKA", QStringLiteral("Marka"), 2, true, true)
      << col("MODEL", QStringLiteral("Model"), 2, true, true)
      << col("ANAGRUP", QStringLiteral("Ana Grup"), 2, false, true)
      << col("OZELKOD", QStringLiteral("Özel Kod"), 2, false, true)
      << named(col("KALAN", QString(), 1, false, false, CellKind::Text, kPrice), "cxGridDBColumnKALAN");
    ColumnSpec pkod = col("PKOD", QString(), 1, false, false, CellKind::Text);
    pkod.captionHidden = true;
    c << pkod
      << col("KDV", QString(), 1, false, true, CellKind::Text, kPrice)
      << named(col("ALINANSIPARIS", QString(), 1, false, false, CellKind::Text, kPrice), "cxGridDBColumn49")
      << named(col("VERILENSIPARIS", QString(), 1, false, false, CellKind::Text, kPrice), "cxGridDBColumn50")
      << col("ESKIFIYAT", QStringLiteral("Liste Fiyatı"), 2, true, true, CellKind::Text, kPrice)
      << col("FIYAT", QStringLiteral("Kampanyalı Fiyatı"), 2, true, true, CellKind::Text, kPrice)
      << col("Y", QStringLiteral("Yeni"), 1, true, true, CellKind::FlagBall, Qt::AlignCenter)
      << col("K", QStringLiteral("Kampanyalı"), 1, true, true, CellKind::FlagBall, Qt::AlignCenter)
      << col("INDIRIM", QStringLiteral("İndirim Oran"), 1, false, false, CellKind::Text)
      << col("INDIRIMYAZI", QStringLiteral("İndirim Oran"), 2, true, true, CellKind::Text, Qt::AlignCenter)
      << col("NETFIYAT", QStringLiteral("Net Fiyatı"), 2, true, true, CellKind::Text, kPrice)
      << col("KDVDAHIL", QStringLiteral("KDV Dahil Fiyat"), 2, true, true, CellKind::Text, kPrice)
      << col("DURUM", QStringLiteral("Durum"), 1, true, true, CellKind::StatusPicture, Qt::AlignCenter);
    return c;
}

} // namespace

void TForm1::buildCampaignPage()
{
    auto *layout = new QVBoxLayout(skampanyali);
    layout->setContentsMargins(0, 0, 0, 0);
    cxGridDBTableViewkampanyali = new grid::GridView(skampanyali);
    cxGridDBTableViewkampanyali->setObjectName(QStringLiteral("cxGridDBTableViewkampanyali"));
    grid::GridStyle style = ListGridStyle(QStringLiteral("Arial"), 11, true);
    style.wholeRowSelection = true;
    cxGridDBTableViewkampanyali->setGridStyle(style);
    cxGridDBTableViewkampanyali->setColumns(campaignColumns());
    cxGridDBTableViewkampanyali->setSummaries(
        {{QStringLiteral("cxGridDBTableViewkampanyaliOEM1"), grid::SummarySpec::Count, {}, {}}});
    PreparePictureColumns(cxGridDBTableViewkampanyali);
    cxGridDBTableViewkampanyali->setDataSet(kampstok);
    connect(cxGridDBTableViewkampanyali, &grid::GridView::resized, this, &TForm1::cxkampanyaliResize);
    connect(cxGridDBTableViewkampanyali, &grid::GridView::doubleClicked, this,
            [this] { cxGridDBTableViewkampanyaliDblClick(); });
    layout->addWidget(cxGridDBTableViewkampanyali);
}

void TForm1::cxkampanyaliResize()
{
    if (cxGridDBTableViewkampanyali->isEnabled())
        FitListGrid(cxGridDBTableViewkampanyali);
}

void TForm1::skampanyaliShow()
{
    // The campaign list's loading comes with the new and campaign lists' work.
}
