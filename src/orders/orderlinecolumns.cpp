// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "orders/orderlinecolumns.h"

#include "core/datasetutils.h"
#include "platform/grid/gridview.h"
#include "windowkit/stockcolumns.h"

#include <QScreen>

using grid::CellKind;
using grid::ColumnSpec;
using namespace stockcolumns;

namespace orderlines {

// Builds the list in three runs that the grid keeps in order: columns that are shown, then columns
// only offered in the chooser, then hidden ones. The Grid value decides which discount, status,
// order-number and stock-figure columns each grid gets. Widths are filled in at the end from the
// weights.
QList<ColumnSpec> columns(const QString &viewName, Grid which)
{
    // Every column starts as text; only the calls that pass a kind, such as the status column,
    // change that.
    const ColumnMaker col(viewName, CellKind::Text);
    // shown: visible and offered in the chooser, with the caller's width weight.
    const auto shown = [&col](const char *field, const QString &caption, int weight) {
        return col(field, caption, weight, true, true);
    };
    // number: weight 1 and price alignment, with visibility and the chooser offer both chosen by
    // the caller.
    const auto number = [&col](const char *field, const QString &caption, bool shown, bool offered) {
        return col(field, caption, 1, shown, offered, CellKind::Text, kPrice);
    };
    // chooser: weight 1, not visible but offered in the column chooser; an omitted caption is
    // empty.
    const auto chooser = [&col](const char *field, const QString &caption = {}) {
        return col(field, caption, 1, false, true);
    };
    // hidden: weight 1, neither visible nor offered in the chooser.
    const auto hidden = [&col](const char *field, const QString &caption = {}) {
        return col(field, caption, 1, false, false);
    };
    // One caption serves both the numeric first discount rate and the discount text, so whichever
    // a grid shows has the same heading.
    const QString rate = QStringLiteral("İn.Oranı%");

    QList<ColumnSpec> c;
    c << shown("VERILISTARIHI", QStringLiteral("Sipariş Tarihi"), 1) << shown("BARKOD", QStringLiteral("Barkod"), 2)
      << shown("FINISHKOD", QStringLiteral("FinishKod"), 2) << shown("OEMNO", QStringLiteral("OEMNo"), 2)
      << shown("STOKADI", QStringLiteral("Stok Açıklama"), 3) << number("MIKTAR", QStringLiteral("Miktar"), true, true)
      << number("BIRIMFIYAT", QStringLiteral("Birim Fiyat"), true, true)
      << number("TUTAR", QStringLiteral("Tutar"), true, true);
    // Movements shows the first rate as a number. Detail and Balances show the centred INDIRIMYAZI
    // text at double weight, and offer the four rates in the chooser further down.
    if (which == Grid::Movements)
        c << number("INDIRIMORANI1", rate, true, true);
    else
        c << col("INDIRIMYAZI", rate, 2, true, true, CellKind::Text, kCentred);
    c << number("NETBIRIMFIYAT", QStringLiteral("Net Fiyat"), true, true) << number("KDV", QString(), true, true)
      << number("VERGITUTARI", QStringLiteral("Vergi Tutarı"), true, true)
      << number("NETTUTAR", QStringLiteral("Net Tutar"), true, true) << shown("VEREN", QStringLiteral("Veren"), 1)
      << number("TESLIMEDILEN", QStringLiteral("Teslim Edilen"), true, true)
      << number("KALAN", QStringLiteral("Kalan Bakiye"), true, true);
    // Detail has no status column; the other two grids show a status picture here.
    if (which != Grid::Detail)
        c << col("DURUM", QStringLiteral("Durum"), 1, true, true, CellKind::StatusPicture, kCentred);

    // Only Detail offers the order number in the chooser; the other grids hide it further down.
    if (which == Grid::Detail)
        c << chooser("SIPARISNO", QStringLiteral("Sipariş No"));
    c << chooser("TARIH", QStringLiteral("Tarih"));
    // Movements already shows the first rate, so only the other grids offer all four here.
    // Movements hides the second and third rates below and has no fourth.
    if (which != Grid::Movements)
        c << number("INDIRIMORANI1", rate, false, true) << number("INDIRIMORANI2", QString(), false, true)
          << number("INDIRIMORANI3", QString(), false, true) << number("INDIRIMORANI4", QString(), false, true);
    c << chooser("KUR", QStringLiteral("Kur")) << chooser("SAAT", QStringLiteral("Saat"))
      << chooser("ACIKLAMA", QStringLiteral("Açıklama")) << chooser("OEM1") << chooser("OEM2") << chooser("OEM3")
      << chooser("OEM4") << chooser("DIGERADI") << chooser("DPKOD") << chooser("MARKA", QStringLiteral("Marka"))
      << chooser("MODEL", QStringLiteral("Model")) << chooser("ANAGRUP", QStringLiteral("Ana Grup"))
      << chooser("OZELKOD", QStringLiteral("Özel Kod")) << chooser("PKOD");

    // Columns only some users see: an opener shows and offers them.
    if (which != Grid::Detail)
        c << number("ILKFIYAT", QStringLiteral("İlk Fiyat"), false, false)
          << number("ELDEKI", QStringLiteral("Eldeki"), false, false) << number("ALINANSIPARIS", QStringLiteral("Alınan Sipariş"), false, false)
          << number("VERILENSIPARIS", QStringLiteral("Verilen Sipariş"), false, false);
    // Detail hides the account number where the other grids hide the order number, so no field
    // appears twice in one grid.
    c << hidden("SIRANO");
    if (which != Grid::Detail)
        c << hidden("SIPARISNO", QStringLiteral("Sipariş No"));
    else
        c << hidden("CARINO");
    c << hidden("AKTAR") << hidden("STOKNO");
    if (which == Grid::Movements)
        c << hidden("INDIRIMORANI2") << hidden("INDIRIMORANI3");
    c << hidden("INDIRIMTUTAR", QStringLiteral("İndirim Tutar")) << hidden("KURTL") << hidden("VERENIDNO")
      << hidden("TESLIMID") << hidden("KARGOID") << hidden("IDNO") << hidden("VERENSIRANO")
      << hidden("CARIKOD", QStringLiteral("Cari Kod")) << hidden("CARIADI", QStringLiteral("Cari Adı"))
      << hidden("STOK_STOKNO") << hidden("URETICIKODU") << hidden("TESLIM") << hidden("KARGO");
    // The stock movement number exists only in Movements and Balances.
    if (which != Grid::Detail)
        c << hidden("STOKHAR_NO");
    // Widths in the ratio of the weights, for a grid that shares its width
    // out; the date and time needs a little more.
    for (ColumnSpec &spec : c)
        spec.width = spec.field == QLatin1StringView("VERILISTARIHI") ? 130 : spec.weight * 70;
    // Example widths: STOKADI at weight 3 is 210, BARKOD at weight 2 is 140, every weight-1 column
    // is 70, and VERILISTARIHI is 130 whatever its weight.
    return c;
}

// Summary keys are the view name followed by the field, which is how the column specs are named.
// Pass the same view name that columns() got.
QList<grid::SummarySpec> summaries(const QString &viewName)
{
    // Both sums use the shared float display format; the count uses none.
    const QString sum = QString::fromUtf16(kFloatDisplayFormat);
    return {
        {viewName + QStringLiteral("VERILISTARIHI"), grid::SummarySpec::Count, {}, {}},
        {viewName + QStringLiteral("MIKTAR"), grid::SummarySpec::Sum, {}, sum},
        {viewName + QStringLiteral("KALAN"), grid::SummarySpec::Sum, {}, sum},
    };
}

// The object name is set first because columns() and summaries() build every object name from it.
// The columns are then in place before the summaries that name them and before setPictureColumns,
// and the data set is bound last.
grid::GridView *newGrid(QWidget *parent, Grid which, ds::DataSet *set)
{
    auto *view = new grid::GridView(parent);
    view->setObjectName(QStringLiteral("cxGridDBTableView1"));
    view->setGridStyle(listGridStyle(QStringLiteral("Tahoma"), 13, true));
    view->setColumns(columns(view->objectName(), which));
    view->setSummaries(summaries(view->objectName()));
    setPictureColumns(view);
    // Scrolled sideways, the line's code and description stay in view.
    view->setFrozenFields({QStringLiteral("BARKOD"), QStringLiteral("STOKADI")});
    view->setDataSet(set);
    return view;
}

// Visibility and the chooser offer always move together; a field with no column is ignored.
void showColumn(grid::GridView *view, const QString &field, bool shown)
{
    if (grid::Column *column = view->columnByField(field)) {
        column->setOffered(shown);
        column->setVisible(shown);
    }
}

// Without a screen the window uses a 1280 by 800 area and gets 50, 50, 1180 by 650. On a 1920 by
// 1080 screen at the origin it gets 50, 50, 1820 by 930.
void placeWindow(QWidget *window)
{
    const QScreen *s = window->screen();
    const QRect area = s ? s->geometry() : QRect(0, 0, 1280, 800);
    window->setGeometry(area.left() + 50, area.top() + 50, area.width() - 100, area.height() - 150);
}

} // namespace orderlines
