// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "windowkit/stockcolumns.h"

#include "platform/grid/gridview.h"
#include "platform/ui/pictures.h"

#include <QScreen>
#include <QVBoxLayout>

using grid::CellKind;
using grid::ColumnSpec;

namespace stockcolumns {

namespace {

// Keeps the maker's default object name (grid name plus field) when objectName is null. For
// example, under grid name "G", KALAN stays "GKALAN" unless a name is passed in.
ColumnSpec renamed(ColumnSpec c, const char *objectName)
{
    if (objectName)
        c.objectName = QLatin1StringView(objectName);
    return c;
}

} // namespace

ColumnMaker::ColumnMaker(const QString &gridName, CellKind textKind)
    : m_gridName(gridName)
    , m_textKind(textKind)
{
}

// Uses the grid's own text kind and the default left alignment, so plain text columns wrap or not
// as the maker was set up.
ColumnSpec ColumnMaker::operator()(const char *field, const QString &caption, int weight, bool shown,
                                   bool offered) const
{
    return (*this)(field, caption, weight, shown, offered, m_textKind);
}

ColumnSpec ColumnMaker::operator()(const char *field, const QString &caption, int weight, bool shown, bool offered,
                                   CellKind kind, Qt::Alignment align) const
{
    ColumnSpec c;
    // The grid name and the field are joined with no separator: grid "G" with field "OEM1" gives
    // "GOEM1". newListGrid looks up its count summary by exactly this kind of name.
    c.objectName = m_gridName + QLatin1StringView(field);
    c.field = QLatin1StringView(field);
    c.caption = caption;
    c.weight = weight;
    c.shown = shown;
    c.offered = offered;
    c.kind = kind;
    c.alignment = align;
    return c;
}

QList<ColumnSpec> ColumnMaker::partNumbers() const
{
    const ColumnMaker &col = *this;
    QList<ColumnSpec> c;
    c << col("OEM1", QStringLiteral("Oem1"), 2, false, true)
      << col("OEM2", QStringLiteral("Oem2"), 2, false, true)
      << col("OEM3", QStringLiteral("Oem3"), 2, false, true)
      << col("BARKOD", QStringLiteral("Barkod"), 2, true, true)
      << col("ADI", QStringLiteral("Açıklama"), 3, true, true)
      << col("OEM4", QStringLiteral("Oem4"), 2, false, true);
    // The stock key always uses CellKind::Text whatever the grid's text kind. It has no caption
    // and is neither shown nor offered.
    ColumnSpec key = col("STOK_STOKNO", QString(), 1, false, false, CellKind::Text);
    key.focusable = false;
    key.filterable = false;
    c << key;
    return c;
}

QList<ColumnSpec> ColumnMaker::descriptions(bool unitShown, bool specialCodeShown) const
{
    const ColumnMaker &col = *this;
    QList<ColumnSpec> c;
    // BARKOD_BARKODNO, DPKOD and BIRIM are fixed to CellKind::Text. Only the first two are hidden
    // without being offered.
    c << col("BARKOD_BARKODNO", QString(), 1, false, false, CellKind::Text)
      << col("DIGERADI", QStringLiteral("Diğer Adı"), 3, false, true)
      << col("DPKOD", QString(), 2, false, false, CellKind::Text)
      << col("OEMNO", QStringLiteral("Oem No"), 2, false, true)
      << col("BIRIM", QStringLiteral("Birim"), 1, unitShown, true, CellKind::Text)
      << col("MARKA", QStringLiteral("Marka"), 2, true, true)
      << col("MODEL", QStringLiteral("Model"), 2, true, true)
      << col("ANAGRUP", QStringLiteral("Ana Grup"), 2, false, true)
      << col("OZELKOD", QStringLiteral("Özel Kod"), 2, specialCodeShown, true);
    return c;
}

QList<ColumnSpec> ColumnMaker::quantities(const char *remainingName, const char *receivedName,
                                          const char *givenName) const
{
    const ColumnMaker &col = *this;
    QList<ColumnSpec> c;
    // Turkish captions for what the representatives see, rather than the
    // server's field names.
    c << renamed(col("KALAN", QStringLiteral("Kalan"), 1, false, false, CellKind::Text, kPrice), remainingName);
    ColumnSpec pkod = col("PKOD", QString(), 1, false, false, CellKind::Text);
    // PKOD alone also hides its header caption, on top of having an empty caption.
    pkod.captionHidden = true;
    c << pkod
      << col("KDV", QString(), 1, false, true, CellKind::Text, kPrice)
      << renamed(col("ALINANSIPARIS", QStringLiteral("Alınan Sipariş"), 1, false, false, CellKind::Text, kPrice), receivedName)
      << renamed(col("VERILENSIPARIS", QStringLiteral("Verilen Sipariş"), 1, false, false, CellKind::Text, kPrice), givenName);
    return c;
}

namespace {

// A function-local static shared by the whole process. Zero, its starting value, means no
// override.
int &screenWidthOverride()
{
    static int width = 0;
    return width;
}

} // namespace

// The body font comes from the caller and is never bold. The header font is always Arial, 13
// pixels, bold. When firstRowGrey is false, the default GridStyle's even and odd row colours are
// swapped.
grid::GridStyle listGridStyle(const QString &family, int pixels, bool firstRowGrey)
{
    grid::GridStyle style;
    style.font = QFont(family);
    style.font.setPixelSize(pixels);
    style.font.setBold(false);
    style.headerFont = QFont(QStringLiteral("Arial"));
    style.headerFont.setPixelSize(13);
    style.headerFont.setBold(true);
    if (!firstRowGrey)
        std::swap(style.evenRow, style.oddRow);
    return style;
}

// Only status, camera and flag columns get a picture function; every other kind is left as it is.
// Columns added after this call get none.
void setPictureColumns(grid::GridView *view)
{
    for (grid::Column *column : view->columns()) {
        switch (column->kind()) {
        case CellKind::StatusPicture:
            // A null status value gives an empty pixmap instead of a status sign.
            column->setPictures([](const QVariant &v) { return v.isValid() ? ui::statusPicture(v.toInt()) : QPixmap(); });
            break;
        case CellKind::Camera:
            // Only the value 1 shows the picture; any other value, or null, converts to something
            // other than 1 and shows nothing.
            column->setPictures([](const QVariant &v) { return v.toInt() == 1 ? ui::picture(QStringLiteral("camera")) : QPixmap(); });
            break;
        case CellKind::FlagBall:
            column->setPictures([](const QVariant &v) { return v.toInt() == 1 ? ui::picture(QStringLiteral("flag")) : QPixmap(); });
            break;
        default:
            break;
        }
    }
}

// An override above zero wins. Otherwise the window's screen width is used, and the result is 0
// when there is no window or no screen, which sends fitListGrid to bestFit.
int screenWidthOf(const QWidget *window)
{
    if (screenWidthOverride() > 0)
        return screenWidthOverride();
    const QScreen *s = window ? window->screen() : nullptr;
    return s ? s->geometry().width() : 0;
}

// Passing 0 or a negative value turns the override off again.
void setScreenWidthOverride(int width)
{
    screenWidthOverride() = width;
}

void fitListGrid(grid::GridView *view, int screenWidth)
{
    if (!view)
        return;
    // The comparison is strict. For example, 1280 shares the view's current width among the
    // columns by weight, while exactly 1152, or 0, fits each column to its content.
    if (screenWidth > 1152)
        view->applyProportionalWidths(view->width());
    else
        view->bestFit();
}

grid::GridView *newListGrid(QWidget *page, const QString &name, const grid::GridStyle &style,
                            const QList<ColumnSpec> &columns)
{
    grid::GridView *view = grid::GridView::filling(page, name, style, columns);
    // Counts rows under the column named name + "OEM1". This matches only when the ColumnMaker was
    // built with the same grid name.
    view->setSummaries({{name + QStringLiteral("OEM1"), grid::SummarySpec::Count, {}, {}}});
    // Scrolled sideways, the item's code and description stay in view.
    view->setFrozenFields({QStringLiteral("BARKOD"), QStringLiteral("ADI")});
    return view;
}

} // namespace stockcolumns
