// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <Qt>

#include <initializer_list>

namespace grid {

/// How a cell shows its value.
enum class CellKind {
    Text,          ///< one line, elided
    WrappedText,   ///< wraps at word boundaries
    StatusPicture, ///< a picture per value (stock status 0-5), no text
    Tick,          ///< check box: ticked for 1/true
    FlagBall,      ///< a picture for 1, nothing for 0
    Camera,        ///< a camera picture for 1, nothing for 0
    ProgressBar,   ///< 0 to 100
    Button,        ///< a push button with a picture; click: GridView::buttonClicked
    CustomDrawn,   ///< drawn by the column's callback
    Image,         ///< the value's bytes decoded as a picture
};

/// One row of a grid's column table.
struct ColumnSpec
{
    QString objectName;          ///< e.g. "cxGrid1DBTableView1KALAN"
    QString field;               ///< bound field; empty for an unbound column
    QString caption;             ///< empty: the field's name
    int weight = 1;              ///< share in the proportional widths
    int width = 0;               ///< pixels; 0: the view's default
    bool shown = true;
    bool offered = true;         ///< listed in the column chooser
    /// Empty: numbers right, everything else left; vertically centred.
    Qt::Alignment alignment = {};
    CellKind kind = CellKind::Text;
    bool captionHidden = false;  ///< header shows no text at all
    bool focusable = true;       ///< false: keys and clicks skip the column
    bool filterable = true;      ///< false: no filter button in the header
    int groupIndex = -1;         ///< 0, 1, ...: rows are grouped by this column at that level; -1: not
};

/// One line of a column table given as a list: the field, its caption
/// (nullptr: none, the header shows the field's name), shown, offered in the
/// column chooser, width in pixels (0: the view's default) and alignment.
struct ColumnRow
{
    const char16_t *field;
    const char16_t *caption = nullptr;
    bool shown = true;
    bool offered = true;
    int width = 0;
    Qt::Alignment alignment = {};
};

/// The column table of the grid \a gridName from its rows; each column's
/// object name is the grid's name followed by the field.
QList<ColumnSpec> columnTable(const QString &gridName, std::initializer_list<ColumnRow> rows);

/// A footer value under a column.
struct SummarySpec
{
    enum Kind { Count, Sum };
    QString column;  ///< objectName of the column it shows under
    Kind kind = Count;
    QString field;   ///< summed field; empty: the column's field
    QString format;  ///< "#,###,##0.00"-style; empty: the field's display format, else plain
};

/// Looks of a grid: the list grids share one (red header, alternating grey).
struct GridStyle
{
    static QFont boldFont() { QFont f; f.setBold(true); return f; }
    /// The quieter "VS2010" look of the document windows: a pale blue-grey
    /// header with dark text, white rows, light grid lines.
    static GridStyle vs2010();

    QFont font;
    QFont headerFont = boldFont();
    QColor headerBackground = QColor(0xDF, 0x00, 0x00);
    QColor headerText = Qt::white;
    QColor evenRow = QColor(0xEF, 0xEF, 0xEF); ///< first row, third row, ...
    QColor oddRow = Qt::white;
    QColor selectionBackground = QColor(0xD2, 0xF0, 0xF9);
    QColor selectionText = Qt::black;
    QColor gridLines = Qt::white;
    QColor footerBackground = QColor(0xF4, 0xF4, 0xF4);
    QColor indicator = QColor(0x42, 0x42, 0x42);
    int rowHeight = 40;
    int headerHeight = 40;
    int indicatorWidth = 0;     ///< 0: no row indicator
    bool wholeRowSelection = true;
    bool focusRect = false;
    bool footer = true;
    bool headerVisible = true;
    /// A group's footer stays in view when the group is collapsed (under
    /// its header row rather than under its last row).
    bool groupFootersAlwaysVisible = false;
};

} // namespace grid
