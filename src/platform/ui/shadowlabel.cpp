// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "platform/ui/shadowlabel.h"

#include <QPainter>

namespace ui {

ShadowLabel::ShadowLabel(QWidget *parent) : ShadowLabel(QString(), parent) {}

ShadowLabel::ShadowLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setAutoFillBackground(false);
    // A translucent background lets the parent's picture show around the text.
    setAttribute(Qt::WA_TranslucentBackground);
    // Plain format matches paintEvent, which draws text() literally with drawText.
    setTextFormat(Qt::PlainText);
}

void ShadowLabel::setShadowColor(const QColor &colour)
{
    m_shadowColor = colour;
    update();
}

void ShadowLabel::setShadowSize(int pixels)
{
    m_shadowSize = qMax(0, pixels);
    // Both size hints depend on the shadow size, so the layout is told to query them again.
    updateGeometry();
    update();
}

void ShadowLabel::setShadowPosition(ShadowPosition position)
{
    m_position = position;
    update();
}

QSize ShadowLabel::sizeHint() const
{
    // The hint grows by the shadow size on both axes, matching the room paintEvent takes out of
    // the text area.
    return QLabel::sizeHint() + QSize(m_shadowSize, m_shadowSize);
}

QSize ShadowLabel::minimumSizeHint() const
{
    return QLabel::minimumSizeHint() + QSize(m_shadowSize, m_shadowSize);
}

QPoint ShadowLabel::shadowOffset() const
{
    const int s = m_shadowSize;
    switch (m_position) {
    case ShadowPosition::LowerLeft: return {-s, s};
    case ShadowPosition::LowerRight: return {s, s};
    case ShadowPosition::UpperLeft: return {-s, -s};
    case ShadowPosition::UpperRight: return {s, -s};
    }
    return {};
}

void ShadowLabel::paintEvent(QPaintEvent *event)
{
    // With no text, or with a pixmap shown, QLabel paints as usual and no shadow is drawn.
    if (text().isEmpty() || !pixmap().isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.setFont(font());
    // Leave room for the shadow inside the label so it is never clipped.
    const QPoint off = shadowOffset();
    QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    // The area shrinks on the sides the shadow points to: LowerLeft with size 2 (offset -2, 2)
    // loses 2 pixels on the left and bottom, where the shadow then lands.
    area.adjust(qMax(0, -off.x()), qMax(0, -off.y()), -qMax(0, off.x()), -qMax(0, off.y()));
    int flags = int(alignment());
    if (wordWrap())
        flags |= Qt::TextWordWrap;
    if (m_shadowSize > 0) {
        p.setPen(m_shadowColor);
        // The shadow is drawn first so the text lies over it.
        p.drawText(area.translated(off), flags, text());
    }
    // A disabled label takes its foreground colour from the Disabled group.
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    p.drawText(area, flags, text());
}

} // namespace ui
