// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QWidget>

#include <memory>

class QMovie;

namespace ui {

/// Shows an animated GIF: the pages' busy indicators (the built-in spinner)
/// and the banner. Animation is switched with setAnimate(), visibility with
/// the usual show()/hide(); start() and stop() do both, as the pages do.
class GifAnimator : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool animate READ animate WRITE setAnimate)
    Q_PROPERTY(bool stretch READ stretch WRITE setStretch)
public:
    /// Starts with the built-in spinner, not animating.
    explicit GifAnimator(QWidget *parent = nullptr);
    ~GifAnimator() override;

    /// Replaces the picture with GIF bytes (a banner from the server). Data
    /// that is not a readable GIF leaves the current picture and returns false.
    bool setGifData(const QByteArray &data);
    /// Replaces the picture with a GIF file or resource; false as above.
    bool setGifFile(const QString &path);

    bool animate() const { return m_animate; }
    /// Runs or halts the animation; a halted animation keeps its current frame.
    void setAnimate(bool on);

    /// Shows the indicator and starts its animation.
    void start();
    /// Stops the animation and hides the indicator.
    void stop();

    /// Stretched pictures fill the widget; otherwise they keep their size
    /// (shrunk proportionally when the widget is smaller), centred.
    bool stretch() const { return m_stretch; }
    void setStretch(bool on);

    int frameCount() const;
    int currentFrame() const;
    QSize pictureSize() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void syncMovieState();

    QByteArray m_data;
    std::unique_ptr<QBuffer> m_buffer;
    std::unique_ptr<QMovie> m_movie;
    bool m_animate = false;
    bool m_stretch = false;
};

/// The name the pages use for their spinners.
using BusyIndicator = GifAnimator;

} // namespace ui
