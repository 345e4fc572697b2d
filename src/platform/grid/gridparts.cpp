// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "platform/dataset/dataset.h"
#include "platform/dataset/datasetmodel.h"
#include "platform/grid/grid_p.h"

#include <QApplication>
#include <QHelpEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <optional>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStyleOptionProgressBar>

using namespace Qt::StringLiterals;

namespace grid::detail {

namespace {

// A pause longer than this between typed keys starts a new incremental search.
constexpr int kSearchPauseMs = 1500;

// True for a true bool, or for any other value that converts to the number 1, so 1, 1.0 and "1"
// all count. Invalid and null values are false.
bool isOne(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    return v.toDouble() == 1;
}

// Fills the horizontal and vertical parts separately: the column's spec first, then the model's
// horizontal alignment, then left and vertically centred. A spec of AlignRight alone thus becomes
// AlignRight | AlignVCenter.
Qt::Alignment alignmentOf(const Column *column, const QModelIndex &index)
{
    Qt::Alignment a = column ? column->spec().alignment : Qt::Alignment();
    if (!(a & Qt::AlignHorizontal_Mask))
        a |= index.data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask;
    if (!(a & Qt::AlignHorizontal_Mask))
        a |= Qt::AlignLeft;
    if (!(a & Qt::AlignVertical_Mask))
        a |= Qt::AlignVCenter;
    return a;
}

// Draws a shaded disc with a radial gradient and a darker outline on a transparent picture, then
// the optional symbol on top.
QPixmap ball(QColor colour, const std::function<void(QPainter &)> &symbol)
{
    QPixmap pm(kPictureSize, kPictureSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(QPointF(9, 8), 14);
    g.setColorAt(0, colour.lighter(150));
    g.setColorAt(1, colour.darker(115));
    p.setBrush(g);
    p.setPen(colour.darker(140));
    p.drawEllipse(QRectF(1.5, 1.5, 21, 21));
    if (symbol)
        symbol(p);
    return pm;
}

// A three-point check stroke with round ends, in the given colour and pen width.
void tickSymbol(QPainter &p, QColor colour, qreal width)
{
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(6, 12.5), QPointF(10.5, 17), QPointF(18, 7)}));
}

} // namespace

namespace {

// The lines of \a text wrapped at its blanks into \a width pixels, its own
// line breaks kept; empty when a word alone is wider.
std::optional<QStringList> wrapped(const QFontMetrics &metrics, const QString &text, int width)
{
    // Only single spaces break lines: runs of spaces collapse because empty words are skipped, and
    // carriage returns are dropped. Trailing empty lines are removed, so "a\n\n" gives one line
    // and an empty text gives an empty list.
    QStringList lines;
    QString flat = text;
    flat.remove(u'\r');
    const int blank = metrics.horizontalAdvance(u' ');
    for (const QString &paragraph : flat.split(u'\n')) {
        QString line;
        int used = 0;
        for (const QString &word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
            const int w = metrics.horizontalAdvance(word);
            if (w > width)
                return std::nullopt;
            if (line.isEmpty()) {
                line = word;
                used = w;
            } else if (used + blank + w <= width) {
                line += u' ' + word;
                used += blank + w;
            } else {
                lines << line;
                line = word;
                used = w;
            }
        }
        lines << line;
    }
    while (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

// A text that cannot wrap counts as 1 << 20 lines, so any "fits in n lines" test fails.
int wrappedLines(const QFontMetrics &metrics, const QString &text, int width)
{
    const std::optional<QStringList> lines = wrapped(metrics, text, width);
    return lines ? int(lines->size()) : 1 << 20;
}

// Binary search for the smallest width at which the text takes at most `lines` lines. It relies on
// the line count not growing as the width grows. When no width in the range fits, for example
// because the text has more line breaks than `lines`, it returns the upper bound, the one-line
// width plus one.
int narrowestWrap(const QFontMetrics &metrics, const QString &text, int lines)
{
    int low = 0;
    int high = metrics.horizontalAdvance(text) + 1;
    while (low < high) {
        const int mid = (low + high) / 2;
        if (wrappedLines(metrics, text, mid) <= lines)
            high = mid;
        else
            low = mid + 1;
    }
    return low;
}

// Text padding on both sides, 2 pixels at the top and 3 at the bottom, plus one more at the right
// for the grid line drawn there.
QRect cellInner(const QRect &cell)
{
    return cell.adjusted(kTextPadding, 2, -kTextPadding - 1, -3);
}

// Non-wrapped kinds are elided at the right. For wrapped text, room is the number of lines that
// fit in the height, at least 1: a 40-pixel-high area with 15-pixel line spacing gives room 2.
QString shownCellText(const QFontMetrics &metrics, const QString &text, CellKind kind, const QRect &inner)
{
    if (kind != CellKind::WrappedText)
        return metrics.elidedText(text, Qt::ElideRight, inner.width());
    // Wrapped text shows whole while its lines fit the cell's height; else
    // the lines that fit, the last one ending in an ellipsis.
    const int room = std::max(1, inner.height() / std::max(1, metrics.lineSpacing()));
    const std::optional<QStringList> lines = wrapped(metrics, text, inner.width());
    if (lines && lines->size() <= room)
        return text;
    QStringList shown;
    QString rest;
    if (lines) {
        // Keeps room - 1 full lines; the rest, joined with spaces, becomes the last line, which is
        // elided below.
        shown = lines->mid(0, room - 1);
        rest = lines->mid(room - 1).join(u' ');
    } else {
        // A word wider than the cell: as many characters a line as fit.
        rest = text;
        rest.replace(u'\n', u' ').remove(u'\r');
        // Breaks character by character, each line taking at least one character even if that is
        // wider than the cell.
        while (shown.size() < room - 1 && !rest.isEmpty()) {
            int n = 1;
            while (n < rest.size() && metrics.horizontalAdvance(rest.left(n + 1)) <= inner.width())
                ++n;
            shown << rest.left(n);
            rest = rest.mid(n);
        }
        // A remainder that fits on the last line is shown whole, without an ellipsis.
        if (metrics.horizontalAdvance(rest) <= inner.width()) {
            if (!rest.isEmpty())
                shown << rest;
            return shown.join(u'\n');
        }
    }
    // An ellipsis is appended before eliding, so the last line always ends visibly cut.
    shown << metrics.elidedText(rest + QStringLiteral("\u2026"), Qt::ElideRight, inner.width());
    return shown.join(u'\n');
}

// Maps a value to a built-in picture. StatusPicture takes 0 to 5, FlagBall and Camera show only
// when isOne holds, and Button always shows; other kinds and values give a null pixmap. Each
// picture is drawn once per key and kept in a static cache for the process's lifetime.
QPixmap placeholderPicture(CellKind kind, const QVariant &value)
{
    static QHash<int, QPixmap> cache;
    int key = -1;
    switch (kind) {
    case CellKind::StatusPicture:
        if (!value.isValid() || value.isNull())
            return {};
        key = value.toInt();
        if (key < 0 || key > 5)
            return {};
        break;
    // Keys 10 to 12 keep these kinds apart from the status values 0 to 5 in the shared cache.
    case CellKind::FlagBall: key = isOne(value) ? 10 : -1; break;
    case CellKind::Camera: key = isOne(value) ? 11 : -1; break;
    case CellKind::Button: key = 12; break;
    default: return {};
    }
    if (key < 0)
        return {};
    if (const auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    QPixmap pm;
    switch (key) {
    case 0: { // red cross
        pm = QPixmap(kPictureSize, kPictureSize);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0xD0, 0x10, 0x10), 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    }
    case 1: { // green tick
        pm = QPixmap(kPictureSize, kPictureSize);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        tickSymbol(p, QColor(0x1E, 0xA0, 0x32), 4);
        break;
    }
    case 2: pm = ball(QColor(0xF0, 0x8C, 0x00), [](QPainter &p) { // telephone
            p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
            p.drawArc(QRectF(6, 6, 12, 12), 200 * 16, 140 * 16);
            p.drawLine(QPointF(7, 15), QPointF(9.5, 13));
            p.drawLine(QPointF(17, 15), QPointF(14.5, 13));
        });
        break;
    case 3: pm = ball(QColor(0x90, 0x90, 0x90), [](QPainter &p) { // lorry
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawRect(QRectF(5, 8, 9, 6));
            p.drawRect(QRectF(14, 10, 5, 4));
            p.drawEllipse(QRectF(6, 14, 3.5, 3.5));
            p.drawEllipse(QRectF(14.5, 14, 3.5, 3.5));
        });
        break;
    case 4: pm = ball(QColor(0x1E, 0x64, 0xD2), {}); break;
    case 5: pm = ball(QColor(0xF0, 0xD0, 0x00), [](QPainter &p) { // clipboard
            p.setPen(QPen(QColor(0x60, 0x50, 0x00), 1.2));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(8, 6.5, 8, 11));
            p.drawLine(QPointF(9.5, 10), QPointF(14.5, 10));
            p.drawLine(QPointF(9.5, 13), QPointF(14.5, 13));
        });
        break;
    case 10: pm = ball(QColor(0x1E, 0xA0, 0x32), [](QPainter &p) { tickSymbol(p, Qt::white, 2.6); }); break;
    case 11: { // camera
        pm = QPixmap(kPictureSize, kPictureSize);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x40, 0x40, 0x48));
        p.drawRoundedRect(QRectF(2, 7, 20, 13), 2.5, 2.5);
        p.drawRect(QRectF(8, 4.5, 7, 3));
        p.setBrush(QColor(0xB0, 0xD8, 0xF0));
        p.drawEllipse(QRectF(7.5, 9, 9, 9));
        break;
    }
    case 12: pm = ball(QColor(0x1E, 0xA0, 0x32), [](QPainter &p) { // download arrow
            p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawLine(QPointF(12, 6), QPointF(12, 17));
            p.drawPolyline(QPolygonF({QPointF(7.5, 12.5), QPointF(12, 17), QPointF(16.5, 12.5)}));
        });
        break;
    }
    cache.insert(key, pm);
    return pm;
}

// ---------------------------------------------------------------- FilterModel

void FilterModel::setColumnFilter(int column, const QString &text)
{
    // One exact text per column; setting a column again replaces its text, and rows are refiltered
    // at once.
    m_filters.insert(column, text);
    invalidateRowsFilter();
}

void FilterModel::clearColumnFilter(int column)
{
    // Refilters only when a filter was actually removed.
    if (m_filters.remove(column))
        invalidateRowsFilter();
}

void FilterModel::clearFilters()
{
    if (m_filters.isEmpty())
        return;
    m_filters.clear();
    invalidateRowsFilter();
}

// A row passes only when every filtered column's display text equals its filter text exactly, case
// included; with no filters every row passes.
bool FilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    for (auto it = m_filters.constBegin(); it != m_filters.constEnd(); ++it) {
        if (sourceModel()->index(sourceRow, it.key(), sourceParent).data().toString() != it.value())
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- Table

Table::Table(GridView *grid) : QTableView(grid), grid(grid)
{
    // Cells are never edited in place, and one cell at a time can be selected.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);
    // The arrows move within the grid; Tab leaves it for the window's next
    // control, as in a form, so the keyboard reaches the buttons.
    setTabKeyNavigation(false);
}

void Table::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    // Printable text without Ctrl or Alt counts as typing; Shift is allowed, so capitals search
    // too.
    const bool typing = !text.isEmpty() && text.at(0).isPrint()
                        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    // lastKey times the gap since the last search key; after the pause the search restarts from
    // this key.
    if (lastKey.isValid() && lastKey.elapsed() > kSearchPauseMs)
        search.clear();
    // Ctrl+Tab switches the page the grid is on.
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) && (event->modifiers() & Qt::ControlModifier)) {
        // Ignored so the event goes on to the grid's parent.
        event->ignore();
        return;
    }
    // Enter and the space bar act on the focused row where the window says
    // what they do (open it, tick it), so the keyboard does what the mouse does.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && grid->handlesEnter()) {
        search.clear();
        event->accept();
        emit grid->enterPressed(grid->focusedRow());
        return;
    }
    // While a search is running, Space is part of the search text, so "ali veli" can be typed;
    // only at the start does it act on the row.
    if (plain && event->key() == Qt::Key_Space && search.isEmpty()
        && grid->handlesSpace()) {
        event->accept();
        emit grid->spacePressed(grid->focusedRow());
        return;
    }
    if (typing) {
        lastKey.start();
        // A key that matches nothing is dropped, so the search keeps what matched.
        if (grid->incrementalSearch(search + text))
            search += text;
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Backspace && !search.isEmpty()) {
        lastKey.start();
        search.chop(1);
        // Searches again with the shorter text; the result is not checked.
        grid->incrementalSearch(search);
        event->accept();
        return;
    }
    // Any other key ends the search before the default handling.
    search.clear();
    QTableView::keyPressEvent(event);
}

// A click ends the search.
void Table::mousePressEvent(QMouseEvent *event)
{
    search.clear();
    const QModelIndex index = indexAt(event->position().toPoint());
    const Column *c = index.isValid() ? grid->columns().value(index.column()) : nullptr;
    if (c && !c->spec().focusable) {
        // Clicking a column that takes no focus focuses the row only.
        const QModelIndex current = currentIndex();
        // Keeps the current column, or column 0 when there is no current index.
        setCurrentIndex(model()->index(index.row(), current.isValid() ? current.column() : 0));
        return;
    }
    QTableView::mousePressEvent(event);
}

// When the base move lands on a column that takes no focus, the move is repeated from there until
// a focusable column comes up. If a repeat makes no progress at the grid's edge, the cursor stays
// where it was. Up and down moves are returned unchanged, and the guard bounds the loop by the
// column count.
QModelIndex Table::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    QModelIndex next = QTableView::moveCursor(action, modifiers);
    // Left and right skip columns that take no focus.
    const QModelIndex from = currentIndex();
    for (int guard = 0; next.isValid() && guard < model()->columnCount(); ++guard) {
        const Column *c = grid->columns().value(next.column());
        if (!c || c->spec().focusable)
            break;
        if (action != MoveLeft && action != MoveRight)
            break;
        setCurrentIndex(next);
        const QModelIndex further = QTableView::moveCursor(action, modifiers);
        // The current index is restored after each trial move, so the trials leave no visible
        // change.
        setCurrentIndex(from);
        if (further == next)
            return from;
        next = further;
    }
    return next;
}

// When frozen columns cover part of the view, scrolls back by the covered amount. With 120 pixels
// frozen and a cell starting at 80, the view scrolls 40 pixels left so the cell starts at 120.
// Only the main table does this.
void Table::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    QTableView::scrollTo(index, hint);
    // A cell of a scrolling column must not stay under the frozen ones.
    const GridView::Private &d = Access::of(grid);
    if (this != d.table || !index.isValid() || d.frozenColumns.isEmpty() || d.frozenColumns.contains(index.column()))
        return;
    const int covered = d.frozenWidth();
    const QRect cell = visualRect(index);
    if (cell.left() < covered)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - (covered - cell.left()));
}

// A right-click first makes the clicked row the focused record, so the menu acts on it.
void Table::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid())
        grid->setFocusedRow(grid->dataSetRow(index.row()));
    if (contextMenu)
        contextMenu->popup(event->globalPos());
}

// ---------------------------------------------------------------- Header

Header::Header(GridView *grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid)
{
    // The sort indicator can be cleared by clicking again, and sections can shrink to 8 pixels.
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
    setSectionResizeMode(QHeaderView::Interactive);
    setStretchLastSection(false);
    setSortIndicatorClearable(true);
    setMinimumSectionSize(8);
}

// A 14-pixel square 3 pixels from the section's right edge, centred vertically; painting and the
// click test both use it, so they agree.
QRect Header::filterButtonRect(const QRect &section) const
{
    const int s = 14;
    return QRect(section.right() - s - 3, section.top() + (section.height() - s) / 2, s, s);
}

// Leaves room at the right for the filter button and the sort arrow when they show; the arrow is
// then drawn just right of this area.
QRect Header::captionRect(const QRect &section, int logicalIndex) const
{
    const Column *c = Access::of(m_grid).columnAt(logicalIndex);
    QRect textRect = section.adjusted(kTextPadding, 0, -kTextPadding, 0);
    if (filterButtons && c && c->spec().filterable)
        textRect.setRight(section.right() - kFilterButtonRoom);
    if (isSortIndicatorShown() && sortIndicatorSection() == logicalIndex)
        textRect.setRight(textRect.right() - kSortArrowRoom);
    return textRect;
}

void Header::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    const GridView::Private &d = Access::of(m_grid);
    const GridStyle &style = d.style;
    const Column *c = d.columnAt(logicalIndex);
    painter->save();
    painter->fillRect(rect, style.headerBackground);
    painter->setPen(style.headerBackground.lighter(130));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    const QRect textRect = captionRect(rect, logicalIndex);
    const bool button = filterButtons && c && c->spec().filterable;
    if (button) {
        const QRect b = filterButtonRect(rect);
        // A column with an active proxy filter gets a yellow funnel; otherwise the funnel is drawn
        // in the header text colour at 60% opacity.
        const bool active = d.proxy->hasFilter(logicalIndex);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(active ? QColor(Qt::yellow) : style.headerText);
        // A small funnel: filled when the column filters.
        QPainterPath funnel;
        funnel.moveTo(b.left() + 1, b.top() + 3);
        funnel.lineTo(b.right() - 1, b.top() + 3);
        funnel.lineTo(b.center().x() + 1.5, b.center().y() + 1);
        funnel.lineTo(b.center().x() + 1.5, b.bottom() - 1);
        funnel.lineTo(b.center().x() - 1.5, b.bottom() - 2);
        funnel.lineTo(b.center().x() - 1.5, b.center().y() + 1);
        funnel.closeSubpath();
        if (!active)
            painter->setOpacity(0.6);
        painter->drawPath(funnel);
        painter->setOpacity(1);
    }
    if (isSortIndicatorShown() && sortIndicatorSection() == logicalIndex) {
        const int x = textRect.right() + 2;
        const int y = rect.center().y();
        // Points up for ascending and down for descending, drawn in the header text colour.
        QPolygon arrow = sortIndicatorOrder() == Qt::AscendingOrder
                             ? QPolygon({QPoint(x, y + 3), QPoint(x + 8, y + 3), QPoint(x + 4, y - 3)})
                             : QPolygon({QPoint(x, y - 3), QPoint(x + 8, y - 3), QPoint(x + 4, y + 3)});
        painter->setPen(Qt::NoPen);
        painter->setBrush(style.headerText);
        painter->drawPolygon(arrow);
    }
    painter->setFont(style.headerFont);
    painter->setPen(style.headerText);
    const QString text = c ? c->caption() : model()->headerData(logicalIndex, Qt::Horizontal).toString();
    const QFontMetrics metrics(style.headerFont);
    // Two lines fit the header; a caption that needs more is cut at the end.
    const bool fits = wrappedLines(metrics, text, textRect.width()) <= 2;
    painter->drawText(textRect, Qt::AlignCenter | Qt::TextWordWrap,
                      fits ? text : metrics.elidedText(text, Qt::ElideRight, textRect.width() * 2));
    painter->restore();
}

// The preferred width is the caption on one line plus padding and the button's room. Arrow room is
// added for every column while sort indicators show, so a column's fitted width does not change
// when the sorted column changes.
QSize Header::sectionSizeFromContents(int logicalIndex) const
{
    const GridView::Private &d = Access::of(m_grid);
    const Column *c = d.columnAt(logicalIndex);
    const QString text = c ? c->caption() : QString();
    const int w = QFontMetrics(d.style.headerFont).horizontalAdvance(text) + 2 * kTextPadding
                  + (filterButtons && c && c->spec().filterable ? kFilterButtonRoom - kTextPadding + 1 : 0)
                  + (isSortIndicatorShown() ? kSortArrowRoom : 0);
    return QSize(w, d.style.headerHeight);
}

// Rebuilds the section's rectangle in viewport coordinates and widens the button's hit area by 3
// pixels on each side; a click there opens the column's filter menu below the section instead of
// sorting.
void Header::mousePressEvent(QMouseEvent *event)
{
    const int logical = logicalIndexAt(event->position().toPoint());
    const Column *c = Access::of(m_grid).columnAt(logical);
    if (event->button() == Qt::LeftButton && filterButtons && c && c->spec().filterable) {
        const QRect section(sectionViewportPosition(logical), 0, sectionSize(logical), height());
        if (filterButtonRect(section).adjusted(-3, -3, 3, 3).contains(event->position().toPoint())) {
            QMenu *menu = m_grid->filterMenu(m_grid->columns().value(logical), this);
            menu->popup(mapToGlobal(section.bottomLeft()));
            event->accept();
            return;
        }
    }
    QHeaderView::mousePressEvent(event);
}

// The menu deletes itself on close. Sort actions appear only when sorting is enabled and the click
// is over a column, and an indicator of -1 clears the sort.
void Header::contextMenuEvent(QContextMenuEvent *event)
{
    const int logical = logicalIndexAt(event->pos());
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (Access::of(m_grid).sorting && logical >= 0) {
        menu->addAction(u"Artan Sırala"_s, this, [this, logical] { setSortIndicator(logical, Qt::AscendingOrder); });
        menu->addAction(u"Azalan Sırala"_s, this, [this, logical] { setSortIndicator(logical, Qt::DescendingOrder); });
        menu->addAction(u"Sıralamayı Kaldır"_s, this, [this] { setSortIndicator(-1, Qt::AscendingOrder); });
        menu->addSeparator();
    }
    if (logical >= 0)
        menu->addAction(u"En Uygun Genişlik"_s, this, [this, logical] { m_grid->view()->resizeColumnToContents(logical); });
    menu->addAction(u"En Uygun Genişlik (Tüm Sütunlar)"_s, m_grid, &GridView::bestFit);
    menu->addSeparator();
    menu->addMenu(m_grid->columnChooserMenu(menu));
    menu->popup(event->globalPos());
}

// ---------------------------------------------------------------- Indicator

void Indicator::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // Paints the row strip in the indicator colour; it keeps no state of its own.
    const GridView::Private &d = Access::of(m_grid);
    painter->fillRect(rect, d.style.indicator);
    // The focused row's strip is lighter, so the eye finds it.
    if (d.table->currentIndex().row() == logicalIndex)
        painter->fillRect(rect.adjusted(1, 2, -1, -2), d.style.indicator.lighter(250));
}

// ---------------------------------------------------------------- Delegate

Delegate::Delegate(GridView *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

// The background alternates by visual row, and selection takes precedence over it. After the
// content, the focus rectangle and the grid lines are drawn on top.
void Delegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const GridView::Private &d = Access::of(m_grid);
    const GridStyle &style = d.style;
    const Column *c = d.columnAt(index.column());
    const bool selected = option.state & QStyle::State_Selected;
    const QColor background = selected ? style.selectionBackground
                                       : (index.row() % 2 == 0 ? style.evenRow : style.oddRow);
    const QRect rect = option.rect;
    painter->save();
    // Clipping keeps every kind of content inside its own cell.
    painter->setClipRect(rect);

    // The custom drawer runs only for a valid record of an attached set; otherwise the cell gets
    // the plain background. Its rectangle is one pixel smaller so the right and bottom grid lines
    // stay visible.
    if (c && c->kind() == CellKind::CustomDrawn && c->customDraw()) {
        CellPaint cell;
        cell.set = d.set;
        cell.row = m_grid->dataSetRow(index.row());
        cell.visualRow = index.row();
        cell.rect = rect.adjusted(0, 0, -1, -1);
        cell.selected = selected;
        cell.background = background;
        cell.font = option.font;
        cell.style = &style;
        if (d.set && d.attached && cell.row >= 0 && cell.row < d.set->recordCount())
            c->customDraw()(painter, cell);
        else
            painter->fillRect(rect, background);
    } else {
        painter->fillRect(rect, background);
        const QVariant raw = index.data(ds::DataSetModel::RawValueRole);
        const CellKind kind = c ? c->kind() : CellKind::Text;
        const QRect inner = cellInner(rect);
        switch (kind) {
        case CellKind::Text:
        case CellKind::WrappedText: {
            painter->setPen(selected ? style.selectionText : option.palette.color(QPalette::Text));
            painter->setFont(option.font);
            const QString text = index.data().toString();
            const Qt::Alignment align = alignmentOf(c, index);
            const QString shown = shownCellText(option.fontMetrics, text, kind, inner);
            // Text that fits whole is drawn with word wrap so Qt lays out the lines; cut text is
            // drawn with the line breaks that shownCellText chose.
            if (kind == CellKind::WrappedText && shown == text)
                painter->drawText(inner, int(align) | Qt::TextWordWrap, text);
            else
                painter->drawText(inner, int(align), shown);
            break;
        }
        case CellKind::StatusPicture:
        case CellKind::FlagBall:
        case CellKind::Camera: {
            const QPixmap pm = c ? c->picture(raw) : QPixmap();
            if (!pm.isNull()) {
                // The picture is shrunk to fit the inner area, never enlarged, and centred in the
                // cell, or put at the inner left edge when the column asks for left alignment.
                const QSize size = pm.deviceIndependentSize().toSize().boundedTo(inner.size());
                QRect target(QPoint(), size);
                target.moveCenter(rect.center());
                if (c && (c->spec().alignment & Qt::AlignLeft))
                    target.moveLeft(inner.left());
                painter->drawPixmap(target, pm);
            }
            break;
        }
        case CellKind::Tick: {
            QStyleOptionButton box;
            // A 16 × 16 check box centred in the cell, ticked when the raw value is one.
            box.state = QStyle::State_Enabled | (isOne(raw) ? QStyle::State_On : QStyle::State_Off);
            const QSize size(16, 16);
            box.rect = QRect(QPoint(), size);
            box.rect.moveCenter(rect.center());
            QStyle *st = option.widget ? option.widget->style() : QApplication::style();
            st->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);
            break;
        }
        case CellKind::ProgressBar: {
            QStyleOptionProgressBar bar;
            // The bar is at most 22 pixels high and centred, with at least 4 pixels above and
            // below; a 30-pixel row gives (30 - 22) / 2 = 4.
            bar.rect = rect.adjusted(4, std::max(4, (rect.height() - 22) / 2), -5,
                                     -std::max(4, (rect.height() - 22) / 2));
            bar.minimum = 0;
            bar.maximum = 100;
            // Values outside 0 to 100 are clamped, so 150 shows full and -5 empty.
            bar.progress = std::clamp(raw.toInt(), 0, 100);
            bar.textVisible = true;
            // Turkish puts the percent sign first: %100.
            bar.text = u"%"_s + QString::number(bar.progress);
            bar.textAlignment = Qt::AlignCenter;
            bar.state = QStyle::State_Enabled | QStyle::State_Horizontal;
            bar.palette = option.palette;
            // A fill that stands out from the row's background, whatever the
            // row's selection colour.
            bar.palette.setColor(QPalette::Highlight, QColor(0x1E, 0xA0, 0x32));
            bar.palette.setColor(QPalette::HighlightedText, Qt::white);
            QStyle *st = option.widget ? option.widget->style() : QApplication::style();
            st->drawControl(QStyle::CE_ProgressBar, &bar, painter, option.widget);
            break;
        }
        case CellKind::Button: {
            QStyleOptionButton button;
            // The same 6-pixel inset is used in editorEvent to test clicks, so painting and hit
            // testing agree.
            button.rect = rect.adjusted(6, 6, -7, -7);
            button.state = QStyle::State_Enabled | QStyle::State_Raised;
            button.icon = QIcon(c ? c->picture(raw) : QPixmap());
            button.iconSize = QSize(kPictureSize, kPictureSize);
            button.text = index.data().toString();
            button.palette = option.palette;
            QStyle *st = option.widget ? option.widget->style() : QApplication::style();
            st->drawControl(QStyle::CE_PushButton, &button, painter, option.widget);
            break;
        }
        case CellKind::Image: {
            // The key packs the visual row above the low 16 bits and the column into them. Each
            // cell's bytes are decoded once and kept in m_images; only the scaling is repeated at
            // every paint.
            const quint64 key = (quint64(index.row()) << 16) | quint64(index.column());
            auto it = m_images.find(key);
            if (it == m_images.end()) {
                QPixmap pm;
                pm.loadFromData(raw.toByteArray());
                it = m_images.insert(key, pm);
            }
            if (!it->isNull()) {
                const QPixmap scaled = it->scaled(inner.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
                QRect target(QPoint(), scaled.size());
                target.moveCenter(rect.center());
                painter->drawPixmap(target, scaled);
            }
            break;
        }
        case CellKind::CustomDrawn:
            break;
        }
    }
    // A dotted rectangle just inside the focused cell, drawn only when the style asks for it.
    if (style.focusRect && (option.state & QStyle::State_HasFocus)) {
        QPen pen(style.selectionText, 1, Qt::DotLine);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect.adjusted(1, 1, -2, -2));
    }
    // The right and bottom grid lines are drawn last, over any content.
    painter->setPen(style.gridLines);
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->restore();
}

// Every kind uses the style's row height; widths feed best-fit sizing, and text cells want their
// one-line width plus padding.
QSize Delegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const GridView::Private &d = Access::of(m_grid);
    const Column *c = d.columnAt(index.column());
    const int h = d.style.rowHeight;
    switch (c ? c->kind() : CellKind::Text) {
    case CellKind::Text:
    case CellKind::WrappedText:
        return QSize(option.fontMetrics.horizontalAdvance(index.data().toString()) + 2 * kTextPadding + 2, h);
    case CellKind::Tick:
    case CellKind::StatusPicture:
    case CellKind::FlagBall:
    case CellKind::Camera: return QSize(kPictureSize + 2 * kTextPadding + 2, h);
    case CellKind::Button: return QSize(kPictureSize + 30, h);
    case CellKind::ProgressBar: return QSize(120, h);
    case CellKind::CustomDrawn: return QSize(150, h);
    case CellKind::Image: return QSize(h, h);
    }
    // Reached only for a kind value outside those listed.
    return QSize(84, h);
}

// The tooltip appears exactly when painting would cut the text, since both use shownCellText with
// the same inner area. Otherwise any tooltip still showing from another cell is hidden.
bool Delegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                         const QModelIndex &index)
{
    // A cell whose text is cut shows the whole text as its tooltip.
    const Column *c = Access::of(m_grid).columnAt(index.column());
    if (event && event->type() == QEvent::ToolTip && c
        && (c->kind() == CellKind::Text || c->kind() == CellKind::WrappedText)) {
        const QString text = index.data().toString();
        if (shownCellText(option.fontMetrics, text, c->kind(), cellInner(option.rect)) != text) {
            QToolTip::showText(event->globalPos(), text, view, option.rect);
            return true;
        }
        QToolTip::hideText();
        return false;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

bool Delegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                           const QModelIndex &index)
{
    const Column *c = Access::of(m_grid).columnAt(index.column());
    // A left-button release inside the painted button emits buttonClicked with the data-set row
    // and consumes the event; presses and other cells go to the base class.
    if (c && c->kind() == CellKind::Button && event->type() == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::LeftButton && option.rect.adjusted(6, 6, -7, -7).contains(me->position().toPoint())) {
            emit m_grid->buttonClicked(m_grid->dataSetRow(index.row()), m_grid->columns().value(index.column()));
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// ---------------------------------------------------------------- Footer

Footer::Footer(GridView *grid) : QWidget(grid), m_grid(grid)
{
    // The height stays fixed at the size hint while the width follows the layout.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize Footer::sizeHint() const
{
    // The font height plus 12 pixels, and never less than 26.
    return QSize(100, std::max(QFontMetrics(Access::of(m_grid).style.font).height() + 12, 26));
}

void Footer::paintEvent(QPaintEvent *)
{
    const GridView::Private &d = Access::of(m_grid);
    QPainter p(this);
    p.fillRect(rect(), d.style.footerBackground);
    p.setFont(d.style.font);
    // Under the columns as they are shown: the tree's while the rows are
    // grouped (its first column also holds the indentation), else the table's.
    const bool grouped = d.tree && d.tree->isVisible();
    const QAbstractItemView *view = grouped ? static_cast<const QAbstractItemView *>(d.tree) : d.table;
    const QHeaderView *header = grouped ? d.tree->header() : d.table->horizontalHeader();
    // Adds the view's position in the grid and its viewport's position within the view, turning
    // header section positions into the grid's coordinates.
    const int offset = view->geometry().x() + view->viewport()->geometry().x();
    for (const auto &c : d.columns) {
        if (!c->visible())
            continue;
        // sectionViewportPosition follows horizontal scrolling, so columns scrolled out of view
        // fall outside the footer and are clipped.
        const int x = offset + header->sectionViewportPosition(c->index());
        const QRect cell(x, 2, header->sectionSize(c->index()), height() - 4);
        p.setPen(QColor(0xC8, 0xC8, 0xC8));
        p.drawLine(cell.topRight(), cell.bottomRight());
        const QString text = m_grid->footerText(c->objectName());
        if (text.isEmpty())
            continue;
        p.setPen(Qt::black);
        // Elided at the left so the end of a long value, usually its last digits, stays visible.
        p.drawText(cell.adjusted(kTextPadding, 0, -kTextPadding, 0), Qt::AlignRight | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(text, Qt::ElideLeft, cell.width() - 2 * kTextPadding));
    }
    p.setPen(QColor(0xC8, 0xC8, 0xC8));
    // The top border separates the footer from the rows above.
    p.drawLine(0, 0, width(), 0);
}

} // namespace grid::detail
