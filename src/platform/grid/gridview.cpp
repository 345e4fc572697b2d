// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "platform/grid/gridview.h"

#include "platform/dataset/dataset.h"
#include "platform/dataset/datasetmodel.h"
#include "platform/grid/grid_p.h"

#include <QCollator>
#include <QEvent>
#include <QMenu>
#include <QMetaMethod>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>
#include <set>

using namespace Qt::StringLiterals;

namespace grid {

// Builds a GridView that fills the holder: a zero-margin vertical layout, owned by the holder,
// takes the view as its only widget. The view then gets its name, style and columns in that order.
GridView *GridView::filling(QWidget *holder, const QString &name, const GridStyle &style,
                            const QList<ColumnSpec> &columns)
{
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new GridView(holder);
    view->setObjectName(name);
    view->setGridStyle(style);
    view->setColumns(columns);
    layout->addWidget(view);
    return view;
}

// Turns static row descriptions into column specs. Each object name is the grid name followed by
// the field, so grid "orders" and field "Total" give "ordersTotal". A null caption becomes an
// empty caption, and Column::caption later shows the field name in its place.
QList<ColumnSpec> columnTable(const QString &gridName, std::initializer_list<ColumnRow> rows)
{
    QList<ColumnSpec> columns;
    columns.reserve(qsizetype(rows.size()));
    for (const ColumnRow &r : rows) {
        ColumnSpec c;
        c.field = QString::fromUtf16(r.field);
        c.objectName = gridName + c.field;
        c.caption = r.caption ? QString::fromUtf16(r.caption) : QString();
        c.shown = r.shown;
        c.offered = r.offered;
        c.width = r.width;
        c.alignment = r.alignment;
        columns << c;
    }
    return columns;
}

// A preset look with both fonts at 13 pixels and the same colour for even and odd rows, so rows
// are not striped; every other member keeps GridStyle's defaults.
GridStyle GridStyle::vs2010()
{
    GridStyle style;
    style.font.setPixelSize(13);
    style.headerFont.setPixelSize(13);
    style.headerBackground = QColor(0xD6, 0xDB, 0xE9);
    style.headerText = QColor(0x1E, 0x1E, 0x1E);
    style.evenRow = Qt::white;
    style.oddRow = Qt::white;
    style.selectionBackground = QColor(0xC5, 0xD4, 0xEA);
    style.gridLines = QColor(0xDD, 0xE1, 0xEA);
    style.footerBackground = QColor(0xEE, 0xF0, 0xF6);
    return style;
}

// ---------------------------------------------------------------- Column

QString Column::caption() const
{
    // A hidden caption reads as empty; otherwise the spec caption is used, falling back to the
    // field name when that caption is empty.
    if (m_spec.captionHidden)
        return {};
    return m_spec.caption.isEmpty() ? m_spec.field : m_spec.caption;
}

// Visibility is read from the table rather than the spec, so it reflects setColumnHidden calls
// made from anywhere.
bool Column::visible() const { return !m_view->view()->isColumnHidden(m_index); }

void Column::setVisible(bool visible)
{
    // A repeated call with the same state does nothing and emits no signal.
    if (visible == this->visible())
        return;
    m_view->view()->setColumnHidden(m_index, !visible);
    // A hidden section reports a width of zero, so the remembered width is put back when the
    // column is shown.
    if (visible)
        m_view->view()->setColumnWidth(m_index, m_width);
    // The other columns' widths are worked out again and the footer repainted, since its cells
    // follow the column layout.
    m_view->d->reapplyWidths();
    m_view->d->footer->update();
    emit m_view->columnVisibilityChanged(this);
}

// While hidden, the table reports zero, so the remembered width is returned instead.
int Column::width() const { return visible() ? m_view->view()->columnWidth(m_index) : m_width; }

void Column::setWidth(int width)
{
    // Clamped to at least one pixel, so 0 or -5 become 1; a hidden column only remembers the value
    // until it is shown.
    m_width = std::max(width, 1);
    if (visible())
        m_view->view()->setColumnWidth(m_index, m_width);
}

QPixmap Column::picture(const QVariant &value) const
{
    // A picture callback, when set, takes precedence over the placeholder picked from the column
    // kind.
    if (m_pictures)
        return m_pictures(value);
    return detail::placeholderPicture(m_spec.kind, value);
}

// ---------------------------------------------------------------- GridView

GridView::GridView(QWidget *parent) : QWidget(parent), d(std::make_unique<Private>())
{
    // The data set model feeds the filter proxy, and the table shows the proxy. Sorting uses the
    // raw value role, so numbers and dates order by value rather than by their formatted text.
    d->q = this;
    d->model = new ds::DataSetModel(this);
    d->proxy = new detail::FilterModel(this);
    d->proxy->setSourceModel(d->model);
    d->proxy->setSortRole(ds::DataSetModel::RawValueRole);
    d->proxy->setSortCaseSensitivity(Qt::CaseInsensitive);
    d->proxy->setSortLocaleAware(true);

    d->table = new detail::Table(this);
    d->header = new detail::Header(this);
    d->table->setHorizontalHeader(d->header);
    d->table->setVerticalHeader(new detail::Indicator(this));
    // The view watches the viewport's resizes in eventFilter to refit widths and frozen columns.
    d->table->viewport()->installEventFilter(this);
    d->delegate = new detail::Delegate(this);
    d->table->setItemDelegate(d->delegate);
    d->table->setModel(d->proxy);
    d->footer = new detail::Footer(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(d->table);
    layout->addWidget(d->footer);

    // A user move of the current row is mapped back to a data set row and pushed to the set's
    // cursor. The syncing flag stops the set's currentChanged from echoing back into
    // setFocusedRow. focusedRowChanged gets -1 when nothing is current.
    connect(d->table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                const int row = current.isValid() ? d->proxy->mapToSource(current).row() : -1;
                // The cursor is left alone while there is no set, while detached, or while the
                // set's controls are disabled.
                if (!d->syncing && d->set && d->attached && row >= 0 && !d->set->controlsDisabled()) {
                    d->syncing = true;
                    d->set->setRecNo(row);
                    d->syncing = false;
                }
                d->table->verticalHeader()->viewport()->update();
                emit focusedRowChanged(row);
            });
    connect(d->table, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        // The visual row is turned into a data set row; the column may be null when the index lies
        // outside the column list.
        emit doubleClicked(dataSetRow(index.row()), d->columnAt(index.column()));
    });
    // Whatever changes the rows on screen changes the footer and the images.
    auto refreshFooter = [this] {
        d->summaryCache.clear();
        d->footer->update();
        if (!d->groupFields.isEmpty())
            d->rebuildGroups();
    };
    // After a reset, cached images, summaries and width floors are stale. The set's current record
    // is then focused again, because a reset loses the table's current index.
    connect(d->proxy, &QAbstractItemModel::modelReset, this, [this, refreshFooter] {
        d->delegate->clearImages();
        refreshFooter();
        // New rows, new widest values: the floors and the widths again.
        d->floorCache.clear();
        d->reapplyWidths();
        if (d->set && d->set->recNo() >= 0)
            setFocusedRow(d->set->recNo());
    });
    connect(d->proxy, &QAbstractItemModel::rowsInserted, this, refreshFooter);
    connect(d->proxy, &QAbstractItemModel::rowsRemoved, this, [this, refreshFooter] {
        d->delegate->clearImages();
        refreshFooter();
    });
    connect(d->proxy, &QAbstractItemModel::dataChanged, this, [this, refreshFooter] {
        d->delegate->clearImages();
        d->floorCache.clear();
        refreshFooter();
    });
    connect(d->proxy, &QAbstractItemModel::layoutChanged, this, refreshFooter);
    // A user drag is remembered so hiding and showing restore it; a zero size, as when hiding, is
    // not kept.
    connect(d->header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (Column *c = d->columnAt(logical); c && size > 0)
            c->m_width = size;
        d->footer->update();
    });
    connect(d->header, &QHeaderView::sectionMoved, this, refreshFooter);
    // The footer is repainted on sideways scrolling so its cells stay under their columns.
    connect(d->table->horizontalScrollBar(), &QScrollBar::valueChanged, d->footer, qOverload<>(&QWidget::update));

    // Defaults are applied once every child widget exists, because both calls reach the table and
    // header.
    setGridStyle(GridStyle());
    setSortingEnabled(true);
}

GridView::~GridView()
{
    // The set's signals must stop reaching a view that is being destroyed.
    for (const auto &c : std::as_const(d->setConnections))
        disconnect(c);
    // The table's header and delegate read the private data while QWidget
    // tears the children down, so the table goes first.
    d->table->viewport()->removeEventFilter(this);
    // The table is deleted explicitly and nulled, so eventFilter's table check skips any viewport
    // event that arrives later.
    delete d->table;
    d->table = nullptr;
}

void GridView::setColumns(const QList<ColumnSpec> &columns)
{
    // The previous Column objects are deleted here, so Column pointers obtained earlier must not
    // be used afterwards.
    d->columns.clear();
    QList<ds::DataSetModel::Binding> bindings;
    for (const ColumnSpec &spec : columns) {
        // A column's index is its position in the list, which is also its model column.
        d->columns.push_back(std::unique_ptr<Column>(new Column(this, int(d->columns.size()), spec)));
        bindings.append({spec.field, spec.captionHidden ? QString() : spec.caption});
    }
    d->model->setBindings(bindings);
    for (const auto &c : d->columns) {
        // Specs without a positive width get 84 pixels.
        c->m_width = c->spec().width > 0 ? c->spec().width : 84;
        d->table->setColumnWidth(c->index(), c->m_width);
        d->table->setColumnHidden(c->index(), !c->spec().shown);
    }
    d->footer->update();
    // Columns with a group index of zero or more are collected. The stable sort keeps spec order
    // for equal indices, so indices 1, 0, 1 on fields A, B, C give B, A, C.
    QList<std::pair<int, QString>> grouping;
    for (const ColumnSpec &spec : columns) {
        if (spec.groupIndex >= 0 && !spec.field.isEmpty())
            grouping.append({spec.groupIndex, spec.field});
    }
    // Without any grouped column, an existing grouping is left untouched.
    if (!grouping.isEmpty()) {
        std::stable_sort(grouping.begin(), grouping.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        QStringList fields;
        for (const auto &g : std::as_const(grouping))
            fields.append(g.second);
        setGroupColumns(fields);
    }
}

void GridView::setSummaries(const QList<SummarySpec> &summaries)
{
    d->summaries = summaries;
    // Cache keys are positions in the summary list, so a new list invalidates all of them.
    d->summaryCache.clear();
    d->footer->update();
}

void GridView::setGridStyle(const GridStyle &style)
{
    d->style = style;
    d->table->setFont(style.font);
    d->table->setShowGrid(false);
    d->table->setAlternatingRowColors(false);
    d->table->setSelectionBehavior(style.wholeRowSelection ? QAbstractItemView::SelectRows
                                                           : QAbstractItemView::SelectItems);
    d->table->setWordWrap(true);
    d->table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    d->table->verticalHeader()->setDefaultSectionSize(style.rowHeight);
    // The minimum only drops below 10 when the row height does, so a row height of 8 is allowed.
    d->table->verticalHeader()->setMinimumSectionSize(std::min(style.rowHeight, 10));
    // The row indicator is shown only for a positive width.
    d->table->verticalHeader()->setVisible(style.indicatorWidth > 0);
    d->table->verticalHeader()->setFixedWidth(style.indicatorWidth);
    d->header->setFixedHeight(style.headerHeight);
    QPalette headerPalette = d->header->palette();
    headerPalette.setColor(QPalette::Window, style.headerBackground);
    headerPalette.setColor(QPalette::Button, style.headerBackground);
    d->header->setPalette(headerPalette);
    d->header->setVisible(style.headerVisible);
    d->footer->setVisible(style.footer);
    d->footer->updateGeometry();
    d->table->viewport()->update();
    d->floorCache.clear();
    // Existing frozen columns are torn down and rebuilt so they take the new look.
    if (d->frozen) {
        // Built anew in this look the next time the grid scrolls sideways.
        d->unfreeze();
        delete d->frozen;
        d->frozen = nullptr;
        d->updateFrozen();
    }
}

const GridStyle &GridView::gridStyle() const { return d->style; }

void GridView::setRowHeight(int pixels)
{
    d->style.rowHeight = pixels;
    d->table->verticalHeader()->setDefaultSectionSize(pixels);
    // The frozen copy is kept in step so its rows line up with the table.
    if (d->frozen)
        d->frozen->verticalHeader()->setDefaultSectionSize(pixels);
}

void GridView::setSortingEnabled(bool enabled)
{
    d->sorting = enabled;
    // No column is sorted at first: rows keep the server's order.
    d->header->setSortIndicator(-1, Qt::AscendingOrder);
    d->table->setSortingEnabled(enabled);
    d->header->setSortIndicatorShown(enabled);
    // Sorting by column -1 puts the proxy back in source order.
    if (!enabled)
        d->proxy->sort(-1);
}

void GridView::setFilteringEnabled(bool enabled)
{
    d->filtering = enabled;
    d->header->filterButtons = enabled;
    // Turning filtering off also removes the active filters, so no hidden rows remain without
    // header buttons to clear them.
    if (!enabled)
        clearFilters();
    d->header->viewport()->update();
}

void GridView::setContextMenu(QMenu *menu)
{
    d->table->contextMenu = menu;
    // The frozen copy gets the same menu so right-clicks behave alike on both parts.
    if (d->frozen)
        d->frozen->contextMenu = menu;
}

Column *GridView::column(const QString &objectName) const
{
    // Matches exactly and case-sensitively, returning the first match.
    for (const auto &c : d->columns) {
        if (c->objectName() == objectName)
            return c.get();
    }
    return nullptr;
}

Column *GridView::columnByField(const QString &field) const
{
    // Matches case-insensitively; an empty field never matches.
    for (const auto &c : d->columns) {
        if (!field.isEmpty() && c->fieldName().compare(field, Qt::CaseInsensitive) == 0)
            return c.get();
    }
    return nullptr;
}

QList<Column *> GridView::columns() const
{
    QList<Column *> out;
    for (const auto &c : d->columns)
        out.append(c.get());
    return out;
}

// ---------------------------------------------------------------- data

void GridView::setDataSet(ds::DataSet *set)
{
    // Connections to the previous set are dropped before the set is swapped. The view is then
    // marked detached so attach binds the new set, which may be null.
    for (const auto &c : std::as_const(d->setConnections))
        disconnect(c);
    d->setConnections.clear();
    d->set = set;
    d->attached = false;
    attach();
}

ds::DataSet *GridView::dataSet() const { return d->set; }

void GridView::detach()
{
    // Detaching keeps the set pointer but empties the model; attach binds it again.
    if (!d->attached)
        return;
    d->attached = false;
    for (const auto &c : std::as_const(d->setConnections))
        disconnect(c);
    d->setConnections.clear();
    d->model->setDataSet(nullptr);
}

void GridView::attach()
{
    // A repeated attach does nothing, so connections are never made twice.
    if (d->attached)
        return;
    d->attached = true;
    d->model->setDataSet(d->set);
    if (!d->set)
        return;
    // The set's cursor moved in code: focus that row.
    d->setConnections << connect(d->set, &ds::DataSet::currentChanged, this, [this](int row) {
        // Cursor moves made by the grid itself, moves to no row, and moves while controls are
        // disabled are ignored.
        if (!d->syncing && !d->set->controlsDisabled() && row >= 0)
            setFocusedRow(row);
    });
    // A summed field need not be shown in any column.
    d->setConnections << connect(d->set, &ds::DataSet::valueChanged, this, [this] {
        // Any value change clears the sums, because a summed field need not appear in a column.
        if (!d->set->controlsDisabled())
            d->summaryCache.clear();
    });
    d->setConnections << connect(d->set, &ds::DataSet::controlsEnabled, this, [this] {
        d->summaryCache.clear();
        // Display formats are set while the controls are off: values and
        // their widths may read differently now.
        d->floorCache.clear();
        if (d->set->recNo() >= 0)
            setFocusedRow(d->set->recNo());
    });
    // Focuses the set's current record right away.
    if (d->set->recNo() >= 0)
        setFocusedRow(d->set->recNo());
}

bool GridView::attached() const { return d->attached; }

void GridView::beginUpdate()
{
    // Calls nest: after two begins, only the second end turns updates back on.
    if (d->updates++ == 0)
        d->table->setUpdatesEnabled(false);
}

void GridView::endUpdate()
{
    // An end without a matching begin is ignored while the counter is zero.
    if (d->updates == 0 || --d->updates > 0)
        return;
    d->table->setUpdatesEnabled(true);
    d->table->viewport()->update();
    d->footer->update();
    // Groups are rebuilt only if something marked them dirty while updates were off.
    if (d->groupsDirty)
        d->rebuildGroups();
}

// Counts the rows left after filtering.
int GridView::rowCount() const { return d->proxy->rowCount(); }

// ---------------------------------------------------------------- focus

int GridView::focusedRow() const
{
    const QModelIndex current = d->table->currentIndex();
    return current.isValid() ? d->proxy->mapToSource(current).row() : -1;
}

Column *GridView::focusedColumn() const { return d->columnAt(d->table->currentIndex().column()); }

void GridView::setFocusedRow(int dataSetRow)
{
    // The row is looked up through the proxy; a row that is filtered out gives an invalid index
    // and nothing happens.
    const QModelIndex source = d->model->index(dataSetRow, 0);
    const QModelIndex row = d->proxy->mapFromSource(source);
    if (!row.isValid())
        return;
    // The current column is kept if it is visible and focusable; otherwise the first such column
    // is used. With none, nothing happens.
    int column = d->table->currentIndex().column();
    const Column *c = d->columnAt(column);
    if (!c || !c->visible() || !c->spec().focusable) {
        column = -1;
        for (const auto &col : d->columns) {
            if (col->visible() && col->spec().focusable) {
                column = col->index();
                break;
            }
        }
    }
    if (column < 0)
        return;
    d->syncing = true;
    d->table->setCurrentIndex(d->proxy->index(row.row(), column));
    d->table->scrollTo(d->table->currentIndex());
    d->syncing = false;
    // The set's cursor is moved only when it differs, with syncing set so the set's currentChanged
    // is ignored.
    if (d->set && d->attached && !d->set->controlsDisabled() && d->set->recNo() != dataSetRow) {
        d->syncing = true;
        d->set->setRecNo(dataSetRow);
        d->syncing = false;
    }
}

void GridView::setFocusedColumn(Column *column)
{
    if (!column)
        return;
    // Uses the current row, or row 0 when there is none; an empty grid does nothing.
    const int row = std::max(d->table->currentIndex().row(), 0);
    if (row < d->proxy->rowCount())
        d->table->setCurrentIndex(d->proxy->index(row, column->index()));
}

int GridView::dataSetRow(int visualRow) const
{
    // Out-of-range visual rows give -1.
    if (visualRow < 0 || visualRow >= d->proxy->rowCount())
        return -1;
    return d->proxy->mapToSource(d->proxy->index(visualRow, 0)).row();
}

// Widths, floors and the frozen columns: gridwidths.cpp.

void GridView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    emit resized(size());
}

bool GridView::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport settles after the grid's own resize (header, scroll bar).
    if (d->table && watched == d->table->viewport() && event->type() == QEvent::Resize) {
        d->fitToWidth();
        d->updateFrozen();
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- filter, search, chooser

void GridView::setColumnFilter(Column *column, const QString &displayText)
{
    // Ignored unless filtering is on and the column allows it.
    if (!column || !d->filtering || !column->spec().filterable)
        return;
    d->proxy->setColumnFilter(column->index(), displayText);
    d->header->viewport()->update();
}

void GridView::clearColumnFilter(Column *column)
{
    if (!column)
        return;
    d->proxy->clearColumnFilter(column->index());
    d->header->viewport()->update();
}

void GridView::clearFilters()
{
    d->proxy->clearFilters();
    d->header->viewport()->update();
}

bool GridView::filtered() const { return d->proxy->filtered(); }

QStringList GridView::filterValues(Column *column) const
{
    QStringList out;
    if (!column)
        return out;
    const int col = column->index();
    std::set<QString> seen;
    // Values come from the unfiltered source model, so values hidden by other filters are still
    // offered. Collection stops at 2000 distinct texts.
    for (int r = 0, n = d->model->rowCount(); r < n && seen.size() < 2000; ++r)
        seen.insert(d->model->index(r, col).data().toString());
    out.reserve(qsizetype(seen.size()));
    for (const QString &s : seen)
        out.append(s);
    // Numeric collation puts "2" before "10", which the set's plain string order does not.
    QCollator collator;
    collator.setNumericMode(true);
    std::sort(out.begin(), out.end(), [&collator](const QString &a, const QString &b) {
        return collator.compare(a, b) < 0;
    });
    return out;
}

QMenu *GridView::filterMenu(Column *column, QWidget *parent)
{
    // The menu deletes itself on close. Its first entry clears the column filter; each value then
    // gets an entry, and empty values get a label but filter on the empty string.
    auto *menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (!column)
        return menu;
    menu->addAction(u"(Tümü)"_s, this, [this, column] { clearColumnFilter(column); });
    menu->addSeparator();
    for (const QString &value : filterValues(column)) {
        QAction *a = menu->addAction(value.isEmpty() ? u"(Boş)"_s : value);
        a->setData(value);
        connect(a, &QAction::triggered, this, [this, column, value] { setColumnFilter(column, value); });
    }
    return menu;
}

bool GridView::incrementalSearch(const QString &text)
{
    // An empty prefix never matches.
    if (text.isEmpty())
        return false;
    // Searches the focused column, or the first visible focusable column when that one is missing
    // or hidden.
    const Column *c = focusedColumn();
    if (!c || !c->visible()) {
        for (const auto &col : d->columns) {
            if (col->visible() && col->spec().focusable) {
                c = col.get();
                break;
            }
        }
    }
    const int rows = d->proxy->rowCount();
    if (!c || rows == 0)
        return false;
    // The search starts at the current row itself and wraps: with 5 rows and current row 3 it
    // checks rows 3, 4, 0, 1, 2.
    const int start = std::max(d->table->currentIndex().row(), 0);
    for (int i = 0; i < rows; ++i) {
        const int r = (start + i) % rows;
        // A case-insensitive prefix match on the displayed text.
        if (d->proxy->index(r, c->index()).data().toString().startsWith(text, Qt::CaseInsensitive)) {
            d->table->setCurrentIndex(d->proxy->index(r, c->index()));
            d->table->scrollTo(d->table->currentIndex());
            return true;
        }
    }
    return false;
}

QMenu *GridView::columnChooserMenu(QWidget *parent)
{
    auto *menu = new QMenu(u"Sütun Seçici"_s, parent);
    for (const auto &c : d->columns) {
        // Only offered columns are listed, and each check mark shows visibility when the menu is
        // built.
        if (!c->offered())
            continue;
        QAction *a = menu->addAction(c->caption().isEmpty() ? c->fieldName() : c->caption());
        a->setCheckable(true);
        a->setChecked(c->visible());
        a->setObjectName(c->objectName());
        Column *col = c.get();
        connect(a, &QAction::toggled, this, [col](bool on) {
            // The check is repeated at toggle time in case the column stopped being offered.
            if (col->offered())
                col->setVisible(on);
        });
    }
    return menu;
}

// ---------------------------------------------------------------- footer

const ds::Field *GridView::Private::summaryField(const SummarySpec &summary) const
{
    // There is no field without an attached set, so such summaries sum to zero.
    if (!set || !attached)
        return nullptr;
    QString name = summary.field;
    // Without a field name, the column whose object name matches is used; if several match, the
    // last one wins.
    if (name.isEmpty()) {
        for (const auto &c : columns) {
            if (c->objectName() == summary.column)
                name = c->fieldName();
        }
    }
    return set->findField(name);
}

double GridView::Private::summaryValue(const SummarySpec &summary) const
{
    if (summary.kind == SummarySpec::Count)
        return proxy->rowCount();
    // The cache key is the summary's position in the stored list, found from its address. A
    // summary held elsewhere gets a key outside the range, so it is computed each time and not
    // cached.
    const int key = int(&summary - summaries.constData());
    const bool cacheable = key >= 0 && key < summaries.size();
    if (cacheable && summaryCache.contains(key))
        return summaryCache.value(key);
    const ds::Field *field = summaryField(summary);
    double sum = 0;
    // Sums over the filtered rows; rows past the set's record count are skipped, and a missing
    // field gives 0.
    for (int r = 0, n = proxy->rowCount(); field && r < n; ++r) {
        const int row = proxy->mapToSource(proxy->index(r, 0)).row();
        if (row < set->recordCount())
            sum += field->asFloat(row);
    }
    if (cacheable)
        summaryCache.insert(key, sum);
    return sum;
}

QString GridView::Private::summaryFormat(const SummarySpec &summary) const
{
    // An explicit format wins. A Count without a format gets an empty one and falls back to
    // integer text.
    if (!summary.format.isEmpty() || summary.kind == SummarySpec::Count)
        return summary.format;
    const ds::Field *field = summaryField(summary);
    return field ? field->displayFormat() : QString();
}

QString GridView::Private::summaryText(const SummarySpec &summary) const
{
    return formatSummary(summary, summaryValue(summary));
}

QString GridView::Private::formatSummary(const SummarySpec &summary, double value) const
{
    const QString format = summaryFormat(summary);
    // Without a format, a Count of 12 reads "12" and a sum of 2.5 reads in the locale's shortest
    // form.
    if (!format.isEmpty())
        return ds::formatNumber(value, format);
    if (summary.kind == SummarySpec::Count)
        return QString::number(qint64(value));
    return QLocale().toString(value, 'f', QLocale::FloatingPointShortest);
}

QString GridView::footerText(const QString &objectName) const
{
    QStringList parts;
    // Every summary for the column is included, joined with single spaces.
    for (const SummarySpec &s : std::as_const(d->summaries)) {
        if (s.column == objectName)
            parts.append(d->summaryText(s));
    }
    return parts.join(u' ');
}

QTableView *GridView::view() const { return d->table; }

bool GridView::handlesEnter() const
{
    // The grid treats Enter as handled only when something is connected to enterPressed.
    return isSignalConnected(QMetaMethod::fromSignal(&GridView::enterPressed));
}

bool GridView::handlesSpace() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&GridView::spacePressed));
}

ds::DataSetModel *GridView::model() const { return d->model; }

} // namespace grid
