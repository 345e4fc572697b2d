// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include "platform/grid/columntable.h"

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QMenu;
class QPainter;
class QTableView;
class QTreeView;

namespace ds {
class DataSet;
class Field;
class DataSetModel;
}

namespace grid {

class GridView;
namespace detail {
struct Access;
}

/// What a custom-drawn cell's callback gets.
struct CellPaint
{
    const ds::DataSet *set = nullptr;
    int row = -1;          ///< result-set row
    int visualRow = -1;    ///< row on screen (after filter and sort)
    QRect rect;
    bool selected = false;
    QColor background;     ///< the row's background as the grid would paint it
    QFont font;
    const GridStyle *style = nullptr;
};

/// One column of a grid at run time: its table row plus what the user or the
/// window changed (shown, offered, width).
class Column
{
public:
    /// Paints the whole cell (background included).
    using CustomDraw = std::function<void(QPainter *, const CellPaint &)>;
    /// The picture for a cell value (status pictures, flags, camera, button).
    using PictureFor = std::function<QPixmap(const QVariant &value)>;

    const ColumnSpec &spec() const { return m_spec; }
    const QString &objectName() const { return m_spec.objectName; }
    const QString &fieldName() const { return m_spec.field; }
    /// The header text: the caption, else the field name ("" when hidden).
    QString caption() const;
    int index() const { return m_index; }
    int weight() const { return m_spec.weight; }
    CellKind kind() const { return m_spec.kind; }

    bool visible() const;
    void setVisible(bool visible);
    bool offered() const { return m_spec.offered; }
    void setOffered(bool offered) { m_spec.offered = offered; }
    int width() const;
    void setWidth(int width);
    /// The narrowest the column may be made (a custom-drawn cell's widest
    /// content), on top of its caption and values.
    void setMinimumWidth(int pixels);

    void setCustomDraw(CustomDraw draw) { m_draw = std::move(draw); }
    const CustomDraw &customDraw() const { return m_draw; }
    void setPictures(PictureFor pictures) { m_pictures = std::move(pictures); }
    /// The caller's picture, else a built-in placeholder for the kind.
    QPixmap picture(const QVariant &value) const;

private:
    friend class GridView;
    Column(GridView *view, int index, ColumnSpec spec) : m_view(view), m_index(index), m_spec(std::move(spec)) {}
    GridView *m_view;
    int m_index;
    int m_width = 84; // kept while hidden, when the header reports 0
    ColumnSpec m_spec;
    CustomDraw m_draw;
    PictureFor m_pictures;
};

/// A read-only table view over a result set, set up from a column table:
/// captions, weights, cell kinds, footer summaries, header filter buttons,
/// incremental search, column chooser, proportional widths, best fit and
/// spreadsheet export.
///
/// The grid's focused row is the result set's current row, as in a data-aware
/// grid: focusing a row moves the set's cursor and moving the cursor in code
/// focuses the row.
class GridView : public QWidget
{
    Q_OBJECT
public:
    explicit GridView(QWidget *parent = nullptr);
    ~GridView() override;

    /// A grid filling \a holder (in a margin-free layout of its own), with its
    /// object name, look and column table set.
    static GridView *filling(QWidget *holder, const QString &name, const GridStyle &style,
                             const QList<ColumnSpec> &columns);

    // --- set-up
    void setColumns(const QList<ColumnSpec> &columns);
    void setSummaries(const QList<SummarySpec> &summaries);
    void setGridStyle(const GridStyle &style);
    const GridStyle &gridStyle() const;
    /// Data row height (the stock grid switches between 40 and 100).
    void setRowHeight(int pixels);
    void setSortingEnabled(bool enabled);
    void setFilteringEnabled(bool enabled);
    /// The menu a right-click on a row opens (after focusing that row).
    void setContextMenu(QMenu *menu);

    Column *column(const QString &objectName) const;
    Column *columnByField(const QString &field) const;
    QList<Column *> columns() const;

    // --- data
    void setDataSet(ds::DataSet *set);
    ds::DataSet *dataSet() const;
    /// Stops showing the set (a load is about to refill it, possibly on
    /// another thread); attach() shows it again, refreshed.
    void detach();
    void attach();
    bool attached() const;
    /// Nested; the grid repaints once at the outermost endUpdate().
    void beginUpdate();
    void endUpdate();
    /// Rows on screen (after the user's filter).
    int rowCount() const;

    // --- focus
    /// The focused row as a result-set row, -1 when none.
    int focusedRow() const;
    Column *focusedColumn() const;
    void setFocusedRow(int dataSetRow);
    void setFocusedColumn(Column *column);
    /// The result-set row shown at a screen row, -1 when out of range.
    int dataSetRow(int visualRow) const;

    // --- widths
    // Every rule keeps each visible column at least at its floor: a column
    // of numbers, dates, pictures or short codes is as wide as its widest
    // value, and every caption fits the header on two lines. The rules share
    // out only what is left above the floors; when not even the floors fit,
    // the grid scrolls sideways with its frozen columns kept in view. After
    // a load the rule last applied is applied again.
    /// U = (controlWidth - 30) / sum of weights, truncated; each width = weight x U.
    static QList<int> proportionalWidths(const QList<int> &weights, int controlWidth);
    /// Proportional widths for the visible columns (by weight, above the
    /// floors), in one update.
    void applyProportionalWidths(int controlWidth);
    /// Every visible column to its content (header text included). With auto
    /// width on, the content widths become the ratio the columns share the
    /// grid's width in.
    void bestFit();
    /// Columns share the grid's width in the ratio of their table widths (or
    /// of their content widths after bestFit()), again at every resize and
    /// show/hide, above their floors; when the floors do not fit, the grid
    /// scrolls instead.
    void setAutoWidth(bool on);
    bool autoWidth() const;
    /// The column's floor in pixels.
    int floorWidth(Column *column) const;
    /// The columns (by field) kept in view at the left edge while the grid
    /// scrolls sideways: the stock code and description.
    void setFrozenFields(const QStringList &fields);
    /// The table drawing the frozen columns while the grid scrolls sideways,
    /// else nullptr.
    QTableView *frozenView() const;
    /// True when the shown columns are wider than the grid.
    bool scrollsSideways() const;
    /// The text a cell draws at its column's present width: its display
    /// text when that fits, else the part that shows (cut with an ellipsis).
    QString drawnText(int visualRow, Column *column) const;
    /// Whether the column's caption fits its header (two lines at most)
    /// without being cut.
    bool captionFits(Column *column) const;

    // --- filter, search, chooser
    /// Shows only rows whose display text in the column equals the text.
    void setColumnFilter(Column *column, const QString &displayText);
    void clearColumnFilter(Column *column);
    void clearFilters();
    bool filtered() const;
    /// Distinct display texts of the column, sorted (the filter menu's items).
    QStringList filterValues(Column *column) const;
    /// The filter menu of a column's header button.
    QMenu *filterMenu(Column *column, QWidget *parent);
    /// Focuses the next row (from the focused one) whose focused-column text
    /// starts with the text, ignoring case. False and no move when none does.
    bool incrementalSearch(const QString &text);
    /// A menu of the offered columns, ticked when shown; choosing toggles.
    QMenu *columnChooserMenu(QWidget *parent);

    // --- footer
    /// The text shown in the footer under a column ("" when none).
    QString footerText(const QString &objectName) const;

    // --- grouping
    /// Groups the rows by the columns bound to the fields, outermost first;
    /// empty: the plain table again. Each group shows a header row ("caption:
    /// value (rows)"), its rows and a footer row with the grid's summaries
    /// over the group's rows. The grid footer still covers all rows.
    void setGroupColumns(const QStringList &fields);
    QStringList groupColumns() const;
    bool grouped() const;
    /// Top-level groups, in the order shown.
    int groupCount() const;
    /// The display text a top-level group's rows share.
    QString groupValue(int group) const;
    /// The group header's text, e.g. "Plasiyer: AHMET (3)".
    QString groupHeaderText(int group) const;
    /// Rows under a top-level group (inner groups included).
    int groupRowCount(int group) const;
    /// Result-set rows under a top-level group, in the order shown.
    QList<int> groupRows(int group) const;
    /// The group footer's text under a column ("" when none).
    QString groupFooterText(int group, const QString &objectName) const;
    bool groupExpanded(int group) const;
    void setGroupExpanded(int group, bool expanded);
    /// Every group at every level.
    void expandAll();
    void collapseAll();
    /// The tree the grouped rows are shown in (hidden while ungrouped).
    QTreeView *groupView() const;

    // --- export
    /// Writes the shown columns and the rows on screen to an .xlsx workbook:
    /// captions as header, numbers and dates as native cells, then the footer
    /// values. The path's extension becomes ".xlsx"; the path written is
    /// returned in writtenPath. False with a Turkish message on failure.
    /// Grouped: every group expanded, its header as a text row before its
    /// rows and its footer values after them.
    bool exportToXlsx(const QString &path, QString *writtenPath = nullptr, QString *error = nullptr) const;

    QTableView *view() const;
    ds::DataSetModel *model() const;
    /// Whether the window gave Enter or the space bar a meaning on this grid
    /// (something listens to enterPressed or spacePressed).
    bool handlesEnter() const;
    bool handlesSpace() const;

    /// The grid's internals, defined in the layer's private header.
    struct Private;

signals:
    /// Double-click on a data cell (result-set row, the cell's column).
    void doubleClicked(int row, grid::Column *column);
    /// Enter on the focused row, when something listens (else Enter goes on
    /// to the window as usual).
    void enterPressed(int row);
    /// The space bar on the focused row, when something listens and no
    /// incremental search is being typed.
    void spacePressed(int row);
    void focusedRowChanged(int row);
    void buttonClicked(int row, grid::Column *column);
    void resized(QSize size);
    void columnVisibilityChanged(grid::Column *column);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class Column;
    friend struct detail::Access;
    std::unique_ptr<Private> d;
};

} // namespace grid

Q_DECLARE_METATYPE(grid::Column *)
