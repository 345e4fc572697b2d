// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// Column widths: the proportional rule, best fit and auto width, each above
// the columns' floors, and the frozen columns of a grid that scrolls sideways.
#include "platform/dataset/dataset.h"
#include "platform/dataset/datasetmodel.h"
#include "platform/grid/grid_p.h"

#include <QScrollBar>

#include <cmath>

namespace grid {

using detail::kFilterButtonRoom;
using detail::kPictureSize;
using detail::kSortArrowRoom;
using detail::kTextPadding;

namespace {

// Values of a text column at most this long (a barcode, an OEM number, a
// discount "40+10+5", a user name) are codes, shown whole like numbers;
// longer text (a description) may wrap or be cut.
constexpr int kShortText = 16;
// Rows of a text or date column looked at for its widest value.
constexpr int kSampledRows = 500;

} // namespace

// ---------------------------------------------------------------- floors

int GridView::Private::headerFloor(const Column *c) const
{
    // The header floor is the caption's narrowest wrap on at most two lines, padding on the left,
    // the filter button's room (or a second padding) on the right, room for the sort arrow when
    // the header shows one, and a pixel.
    const QFontMetrics metrics(style.headerFont);
    const bool button = header->filterButtons && c->spec().filterable;
    return detail::narrowestWrap(metrics, c->caption(), 2) + kTextPadding + (button ? kFilterButtonRoom : kTextPadding)
           + (header->isSortIndicatorShown() ? kSortArrowRoom : 0) + 1;
}

int GridView::Private::valueFloor(const Column *c) const
{
    // Picture, button and progress kinds get a fixed floor that no row changes; custom-drawn and
    // image cells get none here, so their only floor beyond the header and footer is what
    // setMinimumWidth stored.
    switch (c->kind()) {
    case CellKind::Tick:
    case CellKind::StatusPicture:
    case CellKind::FlagBall:
    case CellKind::Camera: return kPictureSize + 2 * kTextPadding + 2;
    case CellKind::Button: return kPictureSize + 30;
    case CellKind::ProgressBar: return 80;
    case CellKind::CustomDrawn:
    case CellKind::Image: return 0;
    case CellKind::Text:
    case CellKind::WrappedText: break;
    }
    // Without an attached set, a bound field or a field of that name there is nothing to measure,
    // so the value floor is 0.
    if (!set || !attached || c->fieldName().isEmpty())
        return 0;
    const ds::Field *f = set->findField(c->fieldName());
    if (!f)
        return 0;
    const int rows = set->recordCount();
    const QFontMetrics metrics(table->font());
    int widest = 0;
    // Out-of-range rows, including the -1 left when every value is null, are skipped, so an
    // all-null column measures nothing.
    const auto measure = [&](int row) {
        if (row >= 0 && row < rows)
            widest = std::max(widest, metrics.horizontalAdvance(f->displayText(row)));
    };
    // Numbers scan every row, not a sample, but measure only two display texts. For values 5,
    // -1200.5 and 30, low ends on the -1200.5 row and high on the 30 row.
    if (f->isNumeric()) {
        // The widest figure is the largest or the most negative one; every
        // value shows with the same decimals.
        int low = -1, high = -1;
        for (int r = 0; r < rows; ++r) {
            if (f->isNull(r))
                continue;
            const double v = f->asFloat(r);
            if (low < 0 || v < f->asFloat(low))
                low = r;
            if (high < 0 || v > f->asFloat(high))
                high = r;
        }
        measure(low);
        measure(high);
    } else if (f->type() == ds::FieldType::DateTime) {
        // Dates are measured over the first kSampledRows rows only.
        for (int r = 0; r < std::min(rows, kSampledRows); ++r)
            measure(r);
    } else {
        // One sampled value longer than kShortText makes the column free text: the value floor
        // drops to 0 at once, so the column may be narrower than its values.
        for (int r = 0; r < std::min(rows, kSampledRows); ++r) {
            if (f->displayText(r).size() > kShortText)
                return 0;
            measure(r);
        }
    }
    // The delegate's text rectangle leaves the padding on both sides and a
    // pixel for the grid line.
    return widest > 0 ? widest + 2 * kTextPadding + 2 : 0;
}

int GridView::Private::footerFloor(const Column *c) const
{
    // A sum under the column is as wide as the widest value above it, or wider.
    const QString text = q->footerText(c->objectName());
    // An empty footer text adds no floor; otherwise it is measured in the grid font with the same
    // padding and pixel as a cell.
    return text.isEmpty() ? 0 : QFontMetrics(style.font).horizontalAdvance(text) + 2 * kTextPadding + 2;
}

int GridView::Private::floorOf(const Column *c) const
{
    // Floors are cached per column index. setMinimumWidth drops that column's entry so the next
    // call measures again.
    const auto cached = floorCache.constFind(c->index());
    if (cached != floorCache.constEnd())
        return *cached;
    // minimumWidths.value yields 0 for a column never given a minimum, so it only raises the floor
    // when set.
    const int floor = std::max({headerFloor(c), valueFloor(c), footerFloor(c), minimumWidths.value(c->index())});
    floorCache.insert(c->index(), floor);
    return floor;
}

int GridView::floorWidth(Column *column) const
{
    // A null column has floor 0.
    return column ? d->floorOf(column) : 0;
}

void Column::setMinimumWidth(int pixels)
{
    m_view->d->minimumWidths.insert(m_index, pixels);
    m_view->d->floorCache.remove(m_index);
}

// ---------------------------------------------------------------- sharing out

void GridView::Private::distribute(const QList<Column *> &shown, const QList<double> &shares, int available,
                                   bool wholeUnits)
{
    // Shares are split over what is left above the floors. With available 300, shares 1,1,1,
    // floors 50,150,50 and whole units: unit 100 puts the middle column below 150, so it keeps
    // 150. Left is 150 over shares 2, unit 75, giving 75,150,75.
    const qsizetype n = shown.size();
    QList<int> floors(n);
    qint64 floorSum = 0;
    for (qsizetype i = 0; i < n; ++i) {
        floors[i] = floorOf(shown[i]);
        floorSum += floors[i];
    }
    QList<int> widths(n, -1);
    // Floors that add up to exactly the available width are also used as they stand.
    if (floorSum >= available) {
        // Not even the floors fit: the grid scrolls sideways.
        widths = floors;
    } else {
        // Columns whose share would fall below their floor keep the floor;
        // the others share what is left, again, until none falls below.
        double left = available;
        double shareSum = 0;
        for (double s : shares)
            shareSum += s;
        for (bool again = true; again;) {
            again = false;
            // A share sum of 0 gives unit 0, so free columns end at their floor or at 1 pixel.
            double unit = shareSum > 0 ? left / shareSum : 0;
            // Whole units leave the remainder unused: 100 pixels over shares 1,1,1 give 33 each
            // and one spare pixel.
            if (wholeUnits)
                unit = std::trunc(unit);
            for (qsizetype i = 0; i < n; ++i) {
                // A width of -1 marks a column not yet fixed. Each pass fixes at least one column
                // or ends the loop, so it stops after at most n passes.
                if (widths[i] < 0 && shares[i] * unit < floors[i]) {
                    widths[i] = floors[i];
                    left -= floors[i];
                    shareSum -= shares[i];
                    again = true;
                }
            }
            if (again)
                continue;
            qsizetype last = -1;
            int used = 0;
            for (qsizetype i = 0; i < n; ++i) {
                if (widths[i] < 0) {
                    // A free column is never narrower than 1 pixel.
                    widths[i] = std::max(1, int(shares[i] * unit));
                    used += widths[i];
                    last = i;
                }
            }
            // Without whole units the last free column takes what rounding left.
            if (!wholeUnits && last >= 0)
                widths[last] += std::max(0, int(left) - used);
        }
    }
    // The widths are set inside one update so the grid repaints once. Frozen columns are then
    // rechecked, since the new widths decide whether the grid scrolls sideways.
    q->beginUpdate();
    for (qsizetype i = 0; i < n; ++i)
        shown[i]->setWidth(widths[i]);
    q->endUpdate();
    updateFrozen();
}

// Pure arithmetic with no floors. Weights 2 and 3 over width 530 give unit trunc(500/5)=100, so
// 200 and 300. A weight sum of 0 or less gives a 0 for each weight.
QList<int> GridView::proportionalWidths(const QList<int> &weights, int controlWidth)
{
    int sum = 0;
    for (int w : weights)
        sum += w;
    QList<int> out;
    if (sum <= 0)
        return QList<int>(weights.size(), 0);
    const int unit = int(std::trunc(double(controlWidth - 30) / double(sum)));
    for (int w : weights)
        out.append(w * unit);
    return out;
}

void GridView::applyProportionalWidths(int controlWidth)
{
    // The rule and width are kept so reapplyWidths can repeat them after a load.
    d->widthRule = Private::WidthRule::Proportional;
    d->proportionalControlWidth = controlWidth;
    QList<Column *> shown;
    QList<double> weights;
    for (const auto &c : d->columns) {
        if (c->visible()) {
            shown.append(c.get());
            weights.append(c->weight());
        }
    }
    // Whole units make the result match proportionalWidths unless a floor forces a column wider.
    d->distribute(shown, weights, controlWidth - 30, true);
}

void GridView::bestFit()
{
    d->widthRule = Private::WidthRule::BestFit;
    // The widths set here are kept in fittedWidths, which fitToWidth uses as shares when auto
    // width is on.
    beginUpdate();
    d->fittedWidths.clear();
    for (const auto &c : d->columns) {
        if (c->visible()) {
            // The cells' content, measured on the rows near the top; the
            // floor knows every row's widest value and the caption wrapped
            // on two lines, so a long caption does not widen its column.
            const QAbstractItemView *view = d->table; // sizeHintForColumn is public here
            const int width = std::max(view->sizeHintForColumn(c->index()), d->floorOf(c.get()));
            d->table->setColumnWidth(c->index(), width);
            d->fittedWidths.insert(c->index(), width);
        }
    }
    // With auto width off, fitToWidth returns at once and the fitted widths stay as set.
    d->fitToWidth();
    endUpdate();
    d->updateFrozen();
}

void GridView::setAutoWidth(bool on)
{
    d->autoWidth = on;
    // fitToWidth may turn the scroll bar back to as-needed when the floors do not fit.
    d->table->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    d->fitToWidth();
}

bool GridView::autoWidth() const { return d->autoWidth; }

void GridView::Private::fitToWidth()
{
    if (!autoWidth)
        return;
    QList<Column *> shown;
    QList<double> shares;
    int floorSum = 0;
    for (const auto &c : columns) {
        // Visibility is read from the table's hidden state, and every shown column's floor is
        // summed to choose the scroll bar policy.
        if (!table->isColumnHidden(c->index())) {
            shown.append(c.get());
            const int fitted = fittedWidths.value(c->index());
            // The share is the best-fit width when there is one, else the table width, else 84.
            shares.append(fitted > 0 ? fitted : c->spec().width > 0 ? c->spec().width : 84);
            floorSum += floorOf(c.get());
        }
    }
    // Before the table has a width, or with nothing shown, nothing is shared out.
    const int available = table->viewport()->width();
    if (shown.isEmpty() || available <= 0)
        return;
    // The columns share the width in the ratio of their content; only when
    // not even the floors fit does the grid scroll.
    table->setHorizontalScrollBarPolicy(floorSum > available ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    distribute(shown, shares, available, false);
}

void GridView::Private::reapplyWidths()
{
    // The flag stops a nested call made while a rule is being applied. While detached nothing is
    // applied; attach() is where the rule runs again.
    if (reapplying || !attached)
        return;
    reapplying = true;
    switch (widthRule) {
    case WidthRule::Proportional: q->applyProportionalWidths(proportionalControlWidth); break;
    case WidthRule::BestFit: q->bestFit(); break;
    // With no rule, only auto width shares the width, and that does nothing when auto width is
    // off.
    case WidthRule::None: fitToWidth(); break;
    }
    reapplying = false;
    updateFrozen();
}

// ---------------------------------------------------------------- what shows

QString GridView::drawnText(int visualRow, Column *column) const
{
    // The row is a screen row, after filter and sort. Anything outside the proxy's rows, or a null
    // column, gives "".
    if (!column || visualRow < 0 || visualRow >= d->proxy->rowCount())
        return {};
    const QModelIndex index = d->proxy->index(visualRow, column->index());
    // The cell rectangle uses the column's present width and that row's height, so the result
    // follows the present widths.
    const QRect cell(0, 0, d->table->columnWidth(column->index()), d->table->rowHeight(visualRow));
    return detail::shownCellText(QFontMetrics(d->table->font()), index.data().toString(), column->kind(),
                                 detail::cellInner(cell));
}

bool GridView::captionFits(Column *column) const
{
    if (!column)
        return false;
    const int index = column->index();
    // The section rectangle uses the column's present width and the header's height; captionRect
    // gives the part the text may use.
    const QRect section(0, 0, d->table->columnWidth(index), d->header->height());
    const QRect text = d->header->captionRect(section, index);
    // The caption fits when it wraps to two lines or fewer within the caption rectangle's width.
    return detail::wrappedLines(QFontMetrics(d->style.headerFont), column->caption(), text.width()) <= 2;
}

bool GridView::scrollsSideways() const
{
    // Only visible columns count. A total equal to the viewport width does not scroll.
    int total = 0;
    for (const auto &c : d->columns) {
        if (c->visible())
            total += d->table->columnWidth(c->index());
    }
    return total > d->table->viewport()->width();
}

// ---------------------------------------------------------------- frozen columns

void GridView::setFrozenFields(const QStringList &fields)
{
    // The old freeze is undone first, restoring the header order, before the new fields apply.
    d->unfreeze();
    d->frozenFields = fields;
    d->updateFrozen();
}

QTableView *GridView::frozenView() const
{
    // Null unless the overlay exists, has frozen columns and is shown.
    return d->frozen && !d->frozenColumns.isEmpty() && d->frozen->isVisible() ? d->frozen : nullptr;
}

int GridView::Private::frozenWidth() const
{
    int width = 0;
    // Widths come from the main table, which the overlay copies.
    for (int column : frozenColumns)
        width += table->columnWidth(column);
    return width;
}

void GridView::Private::unfreeze()
{
    // Restoring from the left: moving a section to a position leaves the positions before it
    // alone, so earlier positions stay right.
    if (frozenColumns.isEmpty())
        return;
    frozenColumns.clear();
    QHeaderView *h = table->horizontalHeader();
    for (int visual = 0; visual < orderBeforeFreeze.size(); ++visual) {
        const int logical = orderBeforeFreeze[visual];
        if (h->visualIndex(logical) != visual)
            h->moveSection(h->visualIndex(logical), visual);
    }
    orderBeforeFreeze.clear();
    if (frozen)
        frozen->hide();
}

void GridView::Private::updateFrozen()
{
    if (!table)
        return;
    QList<int> wanted;
    // Only fields bound to a visible column are frozen, in the order given; unknown or hidden
    // fields are skipped.
    for (const QString &field : std::as_const(frozenFields)) {
        const Column *c = q->columnByField(field);
        if (c && c->visible())
            wanted.append(c->index());
    }
    // Freezing needs frozen columns, an ungrouped grid and columns wider than the grid; otherwise
    // any freeze is undone.
    if (wanted.isEmpty() || !groupFields.isEmpty() || !q->scrollsSideways()) {
        unfreeze();
        return;
    }
    // Sections move only when the frozen set changes, so repeated calls do not reorder the header
    // again. The order before the move is kept so unfreeze can restore it.
    if (wanted != frozenColumns) {
        unfreeze();
        // The frozen columns go to the left edge, in the order given.
        QHeaderView *h = table->horizontalHeader();
        orderBeforeFreeze.clear();
        for (int visual = 0; visual < h->count(); ++visual)
            orderBeforeFreeze.append(h->logicalIndex(visual));
        // Each frozen column moves to position i. Positions before i already hold the earlier
        // frozen columns and do not shift.
        for (qsizetype i = 0; i < wanted.size(); ++i)
            h->moveSection(h->visualIndex(wanted[i]), int(i));
        frozenColumns = wanted;
    }
    // The overlay is built once and shares the grid's model, selection model and delegate, so its
    // rows, selection and painting match the main table.
    if (!frozen) {
        frozen = new detail::Table(q);
        frozen->setParent(table);
        frozen->setObjectName(QStringLiteral("frozen"));
        auto *frozenHeader = new detail::Header(q);
        frozen->setHorizontalHeader(frozenHeader);
        frozen->setModel(proxy);
        frozen->setSelectionModel(table->selectionModel());
        frozen->setItemDelegate(delegate);
        frozen->setFrameShape(QFrame::NoFrame);
        frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        frozen->verticalHeader()->hide();
        frozen->setFocusPolicy(Qt::ClickFocus);
        // Keyboard focus goes to the main table even when the overlay is clicked.
        frozen->setFocusProxy(table);
        frozen->contextMenu = table->contextMenu;
        // Enabling sorting sorts by the header's indicator at once: give it
        // the grid's own first, so the rows stay as they are.
        frozenHeader->setSortIndicator(header->sortIndicatorSection(), header->sortIndicatorOrder());
        frozen->setSortingEnabled(sorting);
        frozenHeader->setSortIndicatorShown(header->isSortIndicatorShown());
        frozenHeader->filterButtons = header->filterButtons;
        // The overlay draws over the main table's viewport.
        table->viewport()->stackUnder(frozen);
        // Vertical scrolling is mirrored both ways. setValue on an unchanged value emits nothing,
        // so the pair does not loop.
        QObject::connect(frozen->verticalScrollBar(), &QScrollBar::valueChanged, table->verticalScrollBar(),
                         &QScrollBar::setValue);
        QObject::connect(table->verticalScrollBar(), &QScrollBar::valueChanged, frozen->verticalScrollBar(),
                         &QScrollBar::setValue);
        // A double-click on the overlay reports the result-set row and column, as the main table
        // does.
        QObject::connect(frozen, &QAbstractItemView::doubleClicked, q, [this](const QModelIndex &index) {
            emit q->doubleClicked(q->dataSetRow(index.row()), columnAt(index.column()));
        });
        // Sort indicators are mirrored both ways. Each side sets the indicator only when it
        // differs, so the two do not ping-pong.
        QObject::connect(frozenHeader, &QHeaderView::sortIndicatorChanged, header,
                         [this](int section, Qt::SortOrder order) {
                             if (header->sortIndicatorSection() != section || header->sortIndicatorOrder() != order)
                                 header->setSortIndicator(section, order);
                         });
        QObject::connect(header, &QHeaderView::sortIndicatorChanged, frozenHeader,
                         [frozenHeader](int section, Qt::SortOrder order) {
                             if (frozenHeader->sortIndicatorSection() != section
                                 || frozenHeader->sortIndicatorOrder() != order)
                                 frozenHeader->setSortIndicator(section, order);
                         });
        // Resizing a frozen column in the main header resizes the overlay's copy and moves the
        // overlay to match.
        QObject::connect(header, &QHeaderView::sectionResized, frozen, [this](int logical, int, int size) {
            if (frozen && frozenColumns.contains(logical)) {
                frozen->setColumnWidth(logical, size);
                placeFrozen();
            }
        });
    }
    // The look of the grid's own table.
    frozen->setFont(table->font());
    frozen->setShowGrid(false);
    frozen->setWordWrap(true);
    frozen->setSelectionBehavior(table->selectionBehavior());
    frozen->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    frozen->verticalHeader()->setDefaultSectionSize(style.rowHeight);
    frozen->verticalHeader()->setMinimumSectionSize(table->verticalHeader()->minimumSectionSize());
    frozen->horizontalHeader()->setFixedHeight(header->height());
    frozen->horizontalHeader()->setPalette(header->palette());
    frozen->horizontalHeader()->setVisible(header->isVisible());
    // The overlay hides every column except the frozen ones and copies their widths.
    for (int column = 0; column < proxy->columnCount(); ++column) {
        frozen->setColumnHidden(column, !frozenColumns.contains(column));
        if (frozenColumns.contains(column))
            frozen->setColumnWidth(column, table->columnWidth(column));
    }
    QHeaderView *fh = frozen->horizontalHeader();
    for (qsizetype i = 0; i < frozenColumns.size(); ++i)
        fh->moveSection(fh->visualIndex(frozenColumns[i]), int(i));
    frozen->show();
    placeFrozen();
}

void GridView::Private::placeFrozen()
{
    if (!frozen || frozenColumns.isEmpty())
        return;
    // The overlay sits just inside the frame, after the row header, as wide as the frozen columns
    // and tall enough for header and rows. It covers the frozen columns moved to the main table's
    // left edge, so they stay in view while the table scrolls sideways.
    frozen->setGeometry(table->verticalHeader()->width() + table->frameWidth(), table->frameWidth(), frozenWidth(),
                        table->viewport()->height() + table->horizontalHeader()->height());
    frozen->verticalScrollBar()->setValue(table->verticalScrollBar()->value());
    frozen->raise();
}

} // namespace grid
