// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

// The parts a GridView is made of. Private to the grid layer.

#include "platform/grid/gridview.h"

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTreeView>

namespace grid::detail {

/// Room around a cell's or a header's text, and the size of cell pictures.
inline constexpr int kTextPadding = 4;
inline constexpr int kPictureSize = 24;
/// What a header keeps free right of its text: the filter button, and the
/// sort arrow of a sorted column.
inline constexpr int kFilterButtonRoom = 19;
inline constexpr int kSortArrowRoom = 10;

/// The lines \a text takes when wrapped at its blanks into \a width pixels;
/// a large number when a word alone is wider.
int wrappedLines(const QFontMetrics &metrics, const QString &text, int width);
/// The narrowest width that shows \a text on at most \a lines lines, wrapped
/// at its blanks.
int narrowestWrap(const QFontMetrics &metrics, const QString &text, int lines);

/// What a text cell of \a kind shows of \a text inside \a inner: the text
/// itself when it fits, else the part that shows (elided at the end).
QString shownCellText(const QFontMetrics &metrics, const QString &text, CellKind kind, const QRect &inner);
/// The rectangle a cell's text or picture is drawn in.
QRect cellInner(const QRect &cell);

/// The user's header filters: one display text per model column.
class FilterModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setColumnFilter(int column, const QString &text);
    void clearColumnFilter(int column);
    void clearFilters();
    bool hasFilter(int column) const { return m_filters.contains(column); }
    bool filtered() const { return !m_filters.isEmpty(); }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QHash<int, QString> m_filters;
};

class Table : public QTableView
{
    Q_OBJECT
public:
    explicit Table(GridView *grid);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

public:
    /// Also keeps a cell out from under the frozen columns.
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

    GridView *grid;
    QPointer<QMenu> contextMenu;
    QString search;
    QElapsedTimer lastKey;
};

/// The header: the grid's colours and font, and a filter button per column.
class Header : public QHeaderView
{
    Q_OBJECT
public:
    explicit Header(GridView *grid);
    bool filterButtons = true;
    QRect filterButtonRect(const QRect &section) const;
    /// Where a section's caption is drawn.
    QRect captionRect(const QRect &section, int logicalIndex) const;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    GridView *m_grid;
};

/// The row indicator: a thin coloured strip left of the rows, no numbers.
class Indicator : public QHeaderView
{
    Q_OBJECT
public:
    explicit Indicator(GridView *grid) : QHeaderView(Qt::Vertical, grid), m_grid(grid) {}

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    GridView *m_grid;
};

class Delegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit Delegate(GridView *grid);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
    void clearImages() { m_images.clear(); }

private:
    GridView *m_grid;
    mutable QHash<quint64, QPixmap> m_images; // decoded Image cells by row and column
};

/// The footer row: summaries under their columns, following the header.
class Footer : public QWidget
{
    Q_OBJECT
public:
    explicit Footer(GridView *grid);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    GridView *m_grid;
};

/// The built-in picture for a kind and value when the caller gave none.
QPixmap placeholderPicture(CellKind kind, const QVariant &value);

} // namespace grid::detail

namespace grid {

namespace detail {
/// One group of rows: a value of its column and what lies under it.
struct Group
{
    int column = -1;           ///< model column grouped by
    QString value;             ///< the display text the rows share
    QList<int> rows;           ///< result-set rows, all levels below included
    std::vector<Group> children;
};
class GroupModel;
} // namespace detail

struct GridView::Private
{
    GridView *q = nullptr;
    detail::Table *table = nullptr;
    detail::Header *header = nullptr;
    detail::Delegate *delegate = nullptr;
    detail::Footer *footer = nullptr;
    detail::FilterModel *proxy = nullptr;
    ds::DataSetModel *model = nullptr;
    QPointer<ds::DataSet> set;
    QList<QMetaObject::Connection> setConnections;
    std::vector<std::unique_ptr<Column>> columns;
    QList<SummarySpec> summaries;
    GridStyle style;
    bool attached = true;
    bool syncing = false;
    bool filtering = true;
    bool sorting = true;
    int updates = 0;
    bool autoWidth = false;
    /// Content widths of the last best fit, by column index: with auto width
    /// on, the columns share the grid's width in their ratio.
    QHash<int, int> fittedWidths;
    void fitToWidth();

    // Widths with floors: a column of numbers, dates or pictures is never
    // narrower than its widest value and its caption; the columns share
    // only what is left above the floors.
    enum class WidthRule { None, Proportional, BestFit };
    WidthRule widthRule = WidthRule::None;
    int proportionalControlWidth = 0;
    mutable QHash<int, int> floorCache;
    QHash<int, int> minimumWidths; ///< set by the window (custom-drawn cells)
    int floorOf(const Column *c) const;
    int headerFloor(const Column *c) const;
    int valueFloor(const Column *c) const;
    int footerFloor(const Column *c) const;
    /// Widths for \a shown from their shares of \a available pixels, none
    /// below its floor; whole units of the shares when \a wholeUnits.
    void distribute(const QList<Column *> &shown, const QList<double> &shares, int available, bool wholeUnits);
    /// The rule last applied, again (after a load the floors change).
    void reapplyWidths();
    bool reapplying = false;

    // The columns kept in view when the grid scrolls sideways: drawn by a
    // second table over the left edge of the first, sharing its model,
    // selection and delegate (as Qt's frozen-column example does).
    QStringList frozenFields;
    detail::Table *frozen = nullptr;
    QList<int> frozenColumns;      ///< logical indices shown frozen, in order
    QList<int> orderBeforeFreeze;  ///< visual order to go back to
    void updateFrozen();
    void unfreeze();
    void placeFrozen();
    int frozenWidth() const;
    // Grouping: fields outermost first, the groups and the tree showing them.
    QStringList groupFields;
    std::vector<detail::Group> groups;
    QTreeView *tree = nullptr;
    detail::GroupModel *groupModel = nullptr;
    bool groupsDirty = false;
    void rebuildGroups();
    /// A column's width in the tree, given its width in the table.
    int treeWidth(int column, int width) const;
    /// The header row of a top-level group in the tree.
    QModelIndex groupIndex(int group) const;
    void ensureGroups() const;
    QString groupHeader(const detail::Group &group) const;
    double groupSummaryValue(const SummarySpec &summary, const QList<int> &rows) const;
    QString groupFooter(const detail::Group &group, const QString &objectName) const;
    // Footer values by summary index, dropped whenever the rows on screen change.
    mutable QHash<int, double> summaryCache;

    Column *columnAt(int modelColumn) const
    {
        return modelColumn >= 0 && modelColumn < int(columns.size()) ? columns[size_t(modelColumn)].get() : nullptr;
    }
    /// A footer value, computed over the rows on screen.
    double summaryValue(const SummarySpec &summary) const;
    QString summaryFormat(const SummarySpec &summary) const;
    QString summaryText(const SummarySpec &summary) const;
    QString formatSummary(const SummarySpec &summary, double value) const;
    const ds::Field *summaryField(const SummarySpec &summary) const;
};

namespace detail {
struct Access
{
    static GridView::Private &of(const GridView *grid) { return *grid->d; }
};
} // namespace detail

} // namespace grid
