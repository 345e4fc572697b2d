// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QColor>
#include <QLabel>

namespace ui {

/// A label whose text carries a shadow, drawn on a transparent background
/// (the sign-in dialog's address lines over its background picture).
class ShadowLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QColor shadowColor READ shadowColor WRITE setShadowColor)
    Q_PROPERTY(int shadowSize READ shadowSize WRITE setShadowSize)
public:
    enum class ShadowPosition { LowerLeft, LowerRight, UpperLeft, UpperRight };

    explicit ShadowLabel(QWidget *parent = nullptr);
    explicit ShadowLabel(const QString &text, QWidget *parent = nullptr);

    QColor shadowColor() const { return m_shadowColor; }
    void setShadowColor(const QColor &colour);
    /// Offset of the shadow in pixels, along both axes.
    int shadowSize() const { return m_shadowSize; }
    void setShadowSize(int pixels);
    ShadowPosition shadowPosition() const { return m_position; }
    void setShadowPosition(ShadowPosition position);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPoint shadowOffset() const;

    QColor m_shadowColor = Qt::white;
    int m_shadowSize = 1;
    ShadowPosition m_position = ShadowPosition::LowerLeft;
};

} // namespace ui
