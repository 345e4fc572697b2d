// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "platform/ui/scrollingtext.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QTextDocument>

#include <cmath>

namespace ui {

namespace {
// Interval of the scroll timer in milliseconds, about 62 ticks per second; each tick moves the
// band by the time that really passed, not by a fixed step.
constexpr int kFrameMs = 16;
}

ScrollingText::ScrollingText(QWidget *parent) : QWidget(parent)
{
    // The band paints its whole rectangle, so its parent is never repainted
    // for it while it scrolls.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Width follows the layout while height stays at the size hint, which suits a one-line band.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A precise timer keeps ticks close to the interval, so the steps stay even.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kFrameMs);
    connect(&m_timer, &QTimer::timeout, this, &ScrollingText::tick);
}

void ScrollingText::clear()
{
    m_items.clear();
    m_contentWidth = 0;
    syncTimer();
    update();
}

void ScrollingText::addItem(const QString &text, ItemStyle style)
{
    Item item{text, style, {}};
    renderItem(item);
    m_items.append(item);
    // Content width is summed again over all items, each counting its width plus one spacing,
    // trailing spacing included: items of 100 and 50 pixels with spacing 5 give 160.
    m_contentWidth = 0;
    for (const Item &i : std::as_const(m_items))
        m_contentWidth += int(i.pixmap.deviceIndependentSize().width()) + m_spacing;
    // On a started, visible band, adding the first item is what starts the timer.
    syncTimer();
    update();
}

QString ScrollingText::itemText(int index) const
{
    // QList::value yields a default Item for an index out of range, so the result is then an empty
    // string.
    return m_items.value(index).text;
}

ScrollingText::ItemStyle ScrollingText::itemStyle(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index].style : ItemStyle::Plain;
}

int ScrollingText::itemWidth(int index) const
{
    return index >= 0 && index < m_items.size() ? int(m_items[index].pixmap.deviceIndependentSize().width()) : 0;
}

void ScrollingText::setSpeed(int pixelsPerSecond)
{
    // A speed of zero or less becomes 1 pixel per second.
    m_speed = qMax(1, pixelsPerSecond);
}

void ScrollingText::setItemSpacing(int pixels)
{
    m_spacing = qMax(0, pixels);
    // Rendering all items again also recomputes contentWidth with the new spacing.
    renderAll();
}

void ScrollingText::start()
{
    m_active = true;
    m_entering = true;
    // The first item starts just beyond the right edge, so it slides in rather than appearing at
    // once.
    m_position = width();
    syncTimer();
    update();
}

void ScrollingText::stop()
{
    m_active = false;
    syncTimer();
}

QSize ScrollingText::sizeHint() const
{
    return {400, qMax(fontMetrics().height() + 8, 24)};
}

QSize ScrollingText::minimumSizeHint() const
{
    return {40, fontMetrics().height()};
}

void ScrollingText::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    // With the opaque-paint attribute Qt draws no background, so the exposed area is filled here
    // or old pixels would remain.
    p.fillRect(event->rect(), palette().brush(backgroundRole()));
    qreal x = m_position;
    const int clipLeft = event->rect().left();
    const int clipRight = event->rect().right();
    for (const Item &item : std::as_const(m_items)) {
        const QSizeF size = item.pixmap.deviceIndependentSize();
        // Items are laid out left to right, so once one starts past the exposed area all later
        // ones do too.
        if (x > clipRight)
            break;
        if (x + size.width() >= clipLeft) {
            // Whole pixels keep the text crisp; the timer gives the smoothness.
            p.drawPixmap(QPointF(std::floor(x), std::floor((height() - size.height()) / 2)), item.pixmap);
        }
        x += size.width() + m_spacing;
    }
}

void ScrollingText::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Font, palette and style all shape the cached pixmaps, so each such change renders them
    // again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange
        || event->type() == QEvent::StyleChange)
        renderAll();
}

void ScrollingText::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Showing or hiding the band resumes or pauses the timer through the visibility check in
    // syncTimer.
    syncTimer();
}

void ScrollingText::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    syncTimer();
}

void ScrollingText::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Started before the window had its size: enter from the real right edge.
    if (m_entering)
        m_position = width();
}

void ScrollingText::tick()
{
    // The first tick ends the entering phase, so later resizes no longer move the band back to the
    // right edge.
    m_entering = false;
    const qint64 now = m_clock.elapsed();
    // Elapsed time is clamped to 0..250 ms, so after a stall the band moves at most 20 pixels at
    // the default 80 px/s; a normal 16 ms tick moves it 1.28 pixels.
    const qint64 dt = qBound(qint64(0), now - m_lastTick, qint64(250));
    m_lastTick = now;
    m_position -= m_speed * dt / 1000.0;
    // Once the last item's right end passes the left edge, the band enters again from the right:
    // with width 400 and content 300, position runs from 400 to below -300, then resets.
    if (m_position + m_contentWidth < 0)
        m_position = width();
    update();
}

// Each item is drawn once into a pixmap; scrolling only moves pixmaps.
void ScrollingText::renderItem(Item &item) const
{
    QTextDocument doc;
    doc.setDocumentMargin(0);
    doc.setDefaultFont(font());
    if (item.style == ItemStyle::Html) {
        doc.setHtml(item.text);
    } else {
        QString line = item.text;
        // Newlines become spaces so a plain item stays on one line.
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        doc.setPlainText(line);
    }
    // idealWidth is the width of the unwrapped text; both sizes are rounded up to whole pixels.
    const QSizeF size(std::ceil(doc.idealWidth()), std::ceil(doc.size().height()));
    const qreal dpr = devicePixelRatioF();
    // The pixmap is sized in device pixels (100×20 at ratio 2 gives 200×40) and kept at least 1×1,
    // so empty text still yields a non-null pixmap.
    QPixmap pixmap((size * dpr).toSize().expandedTo(QSize(1, 1)));
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::TextAntialiasing);
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.palette = palette();
    // Plain text takes the document's Text colour, so that role is set to the widget's foreground
    // colour.
    ctx.palette.setColor(QPalette::Text, palette().color(foregroundRole()));
    doc.documentLayout()->draw(&p, ctx);
    p.end();
    item.pixmap = pixmap;
}

void ScrollingText::renderAll()
{
    m_contentWidth = 0;
    for (Item &item : m_items) {
        renderItem(item);
        m_contentWidth += int(item.pixmap.deviceIndependentSize().width()) + m_spacing;
    }
    update();
}

void ScrollingText::syncTimer()
{
    const bool run = m_active && isVisible() && !m_items.isEmpty();
    if (run && !m_timer.isActive()) {
        // Restarting the clock and zeroing m_lastTick makes the first tick after a pause measure
        // from the restart, so paused time is not scrolled through.
        m_clock.start();
        m_lastTick = 0;
        m_timer.start();
    } else if (!run && m_timer.isActive()) {
        m_timer.stop();
    }
}

} // namespace ui
