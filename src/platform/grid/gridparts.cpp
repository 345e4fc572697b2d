// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "platform/dataset/dataset.h"
#include "platform/dataset/datasetmodel.h"
#include "platform/grid/grid_p.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>
#include <QStyleOptionProgressBar>

using namespace Qt::StringLiterals;

namespace grid::detail {

namespace {

constexpr int kSearchPauseMs = 1500;
constexpr int kTextPadding = 4;
constexpr int kPictureSize = 24;

bool isOne(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    return v.toDouble() == 1;
}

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

void tickSymbol(QPainter &p, QColor colour, qreal width)
{
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(6, 12.5), QPointF(10.5, 17), QPointF(18, 7)}));
}

} // namespace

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
    m_filters.insert(column, text);
    invalidateRowsFilter();
}

void FilterModel::clearColumnFilter(int column)
{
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
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);
}

void Table::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    const bool typing = !text.isEmpty() && text.at(0).isPrint()
                        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (lastKey.isValid() && lastKey.elapsed() > kSearchPauseMs)
        search.clear();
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
        grid->incrementalSearch(search);
        event->accept();
        return;
    }
    search.clear();
    QTableView::keyPressEvent(event);
}

void Table::mousePressEvent(QMouseEvent *event)
{
    search.clear();
    const QModelIndex index = indexAt(event->position().toPoint());
    const Column *c = index.isValid() ? grid->columns().value(index.column()) : nullptr;
    if (c && !c->spec().focusable) {
        // Clicking a column that takes no focus focuses the row only.
        const QModelIndex current = currentIndex();
        setCurrentIndex(model()->index(index.row(), current.isValid() ? current.column() : 0));
        return;
    }
    QTableView::mousePressEvent(event);
}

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
        setCurrentIndex(from);
        if (further == next)
            return from;
        next = further;
    }
    return next;
}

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
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
    setSectionResizeMode(QHeaderView::Interactive);
    setStretchLastSection(false);
    setSortIndicatorClearable(true);
    setMinimumSectionSize(8);
}

QRect Header::filterButtonRect(const QRect &section) const
{
    const int s = 14;
    return QRect(section.right() - s - 3, section.top() + (section.height() - s) / 2, s, s);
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
    QRect textRect = rect.adjusted(kTextPadding, 0, -kTextPadding, 0);
    const bool button = filterButtons && c && c->spec().filterable;
    if (button) {
        const QRect b = filterButtonRect(rect);
        textRect.setRight(b.left() - 2);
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
        const int x = textRect.right() - 8;
        const int y = rect.center().y();
        QPolygon arrow = sortIndicatorOrder() == Qt::AscendingOrder
                             ? QPolygon({QPoint(x, y + 3), QPoint(x + 8, y + 3), QPoint(x + 4, y - 3)})
                             : QPolygon({QPoint(x, y - 3), QPoint(x + 8, y - 3), QPoint(x + 4, y + 3)});
        painter->setPen(Qt::NoPen);
        painter->setBrush(style.headerText);
        painter->drawPolygon(arrow);
        textRect.setRight(x - 2);
    }
    painter->setFont(style.headerFont);
    painter->setPen(style.headerText);
    const QString text = c ? c->caption() : model()->headerData(logicalIndex, Qt::Horizontal).toString();
    painter->drawText(textRect, Qt::AlignCenter | Qt::TextWordWrap,
                      QFontMetrics(style.headerFont).elidedText(text, Qt::ElideRight, textRect.width() * 2));
    painter->restore();
}

QSize Header::sectionSizeFromContents(int logicalIndex) const
{
    const GridView::Private &d = Access::of(m_grid);
    const Column *c = d.columnAt(logicalIndex);
    const QString text = c ? c->caption() : QString();
    const int w = QFontMetrics(d.style.headerFont).horizontalAdvance(text) + 2 * kTextPadding
                  + (filterButtons && c && c->spec().filterable ? 20 : 0) + (isSortIndicatorShown() ? 12 : 0);
    return QSize(w, d.style.headerHeight);
}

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
    const GridView::Private &d = Access::of(m_grid);
    painter->fillRect(rect, d.style.indicator);
    // The focused row's strip is lighter, so the eye finds it.
    if (d.table->currentIndex().row() == logicalIndex)
        painter->fillRect(rect.adjusted(1, 2, -1, -2), d.style.indicator.lighter(250));
}

// ---------------------------------------------------------------- Delegate

Delegate::Delegate(GridView *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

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
    painter->setClipRect(rect);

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
        const QRect inner = rect.adjusted(kTextPadding, 2, -kTextPadding - 1, -3);
        switch (kind) {
        case CellKind::Text:
        case CellKind::WrappedText: {
            painter->setPen(selected ? style.selectionText : option.palette.color(QPalette::Text));
            painter->setFont(option.font);
            const QString text = index.data().toString();
            const Qt::Alignment align = alignmentOf(c, index);
            if (kind == CellKind::WrappedText)
                painter->drawText(inner, int(align) | Qt::TextWordWrap, text);
            else
                painter->drawText(inner, int(align),
                                  option.fontMetrics.elidedText(text, Qt::ElideRight, inner.width()));
            break;
        }
        case CellKind::StatusPicture:
        case CellKind::FlagBall:
        case CellKind::Camera: {
            const QPixmap pm = c ? c->picture(raw) : QPixmap();
            if (!pm.isNull()) {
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
            bar.rect = rect.adjusted(4, std::max(4, (rect.height() - 22) / 2), -5,
                                     -std::max(4, (rect.height() - 22) / 2));
            bar.minimum = 0;
            bar.maximum = 100;
            bar.progress = std::clamp(raw.toInt(), 0, 100);
            bar.textVisible = true;
            bar.text = u"%1%"_s.arg(bar.progress);
            bar.textAlignment = Qt::AlignCenter;
            bar.state = QStyle::State_Enabled | QStyle::State_Horizontal;
            bar.palette = option.palette;
            QStyle *st = option.widget ? option.widget->style() : QApplication::style();
            st->drawControl(QStyle::CE_ProgressBar, &bar, painter, option.widget);
            break;
        }
        case CellKind::Button: {
            QStyleOptionButton button;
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
    if (style.focusRect && (option.state & QStyle::State_HasFocus)) {
        QPen pen(style.selectionText, 1, Qt::DotLine);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect.adjusted(1, 1, -2, -2));
    }
    painter->setPen(style.gridLines);
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->restore();
}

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
    return QSize(84, h);
}

bool Delegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                           const QModelIndex &index)
{
    const Column *c = Access::of(m_grid).columnAt(index.column());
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
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize Footer::sizeHint() const
{
    return QSize(100, std::max(QFontMetrics(Access::of(m_grid).style.font).height() + 12, 26));
}

void Footer::paintEvent(QPaintEvent *)
{
    const GridView::Private &d = Access::of(m_grid);
    QPainter p(this);
    p.fillRect(rect(), d.style.footerBackground);
    p.setFont(d.style.font);
    const QTableView *table = d.table;
    const int offset = table->geometry().x() + table->viewport()->geometry().x();
    for (const auto &c : d.columns) {
        if (!c->visible())
            continue;
        const int x = offset + table->horizontalHeader()->sectionViewportPosition(c->index());
        const QRect cell(x, 2, c->width(), height() - 4);
        p.setPen(QColor(0xC8, 0xC8, 0xC8));
        p.drawLine(cell.topRight(), cell.bottomRight());
        const QString text = m_grid->footerText(c->objectName());
        if (text.isEmpty())
            continue;
        p.setPen(Qt::black);
        p.drawText(cell.adjusted(kTextPadding, 0, -kTextPadding, 0), Qt::AlignRight | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(text, Qt::ElideLeft, cell.width() - 2 * kTextPadding));
    }
    p.setPen(QColor(0xC8, 0xC8, 0xC8));
    p.drawLine(0, 0, width(), 0);
}

} // namespace grid::detail
