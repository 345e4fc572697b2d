// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace ui {

/// A band that scrolls its items from right to left, one after another with
/// a spacing between them, entering again at the right edge once the last
/// one has left. Items are plain text or simple HTML (bold, colour, font).
class ScrollingText : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int speed READ speed WRITE setSpeed)
    Q_PROPERTY(int itemSpacing READ itemSpacing WRITE setItemSpacing)
public:
    enum class ItemStyle { Plain, Html };

    explicit ScrollingText(QWidget *parent = nullptr);

    /// Removes every item; the band keeps running or stopped as it was.
    void clear();
    /// Appends an item; an Html item is read as simple HTML markup.
    void addItem(const QString &text, ItemStyle style = ItemStyle::Html);
    int count() const { return int(m_items.size()); }
    QString itemText(int index) const;
    ItemStyle itemStyle(int index) const;

    /// Pixels per second; at least 1.
    int speed() const { return m_speed; }
    void setSpeed(int pixelsPerSecond);
    /// Pixels between two items.
    int itemSpacing() const { return m_spacing; }
    void setItemSpacing(int pixels);

    /// Starts scrolling from the right edge; scrolling pauses by itself while
    /// the band is hidden or empty.
    void start();
    void stop();
    bool isActive() const { return m_active; }

    /// Where the first item's left edge stands, in pixels from the band's
    /// left edge (it decreases while the band scrolls).
    qreal position() const { return m_position; }
    /// Width of all items with their spacing.
    int contentWidth() const { return m_contentWidth; }
    /// The rendered width of one item.
    int itemWidth(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Item
    {
        QString text;
        ItemStyle style;
        QPixmap pixmap;
    };

    void tick();
    void renderItem(Item &item) const;
    void renderAll();
    void syncTimer();

    QList<Item> m_items;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastTick = 0;
    qreal m_position = 0;
    int m_contentWidth = 0;
    int m_speed = 80;
    int m_spacing = 5;
    bool m_active = false;
    bool m_entering = false; // started, not yet moved: keep entering at the right edge
};

} // namespace ui
