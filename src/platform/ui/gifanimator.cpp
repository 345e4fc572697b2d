// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "platform/ui/gifanimator.h"

#include "platform/ui/pictures.h"

#include <QFile>
#include <QMovie>
#include <QPainter>

namespace ui {

GifAnimator::GifAnimator(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setGifFile(gifPath(QStringLiteral("spinner")));
}

GifAnimator::~GifAnimator()
{
    // The movie reads from the buffer; it must go first.
    m_movie.reset();
}

bool GifAnimator::setGifData(const QByteArray &data)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(data);
    buffer->open(QIODevice::ReadOnly);
    auto movie = std::make_unique<QMovie>(buffer.get(), QByteArrayLiteral("gif"));
    if (!movie->isValid() || !movie->jumpToFrame(0) || movie->currentImage().isNull())
        return false;
    // Keeping decoded frames saves work on every loop, but a banner from the
    // server could be huge: cache only what fits in a modest budget.
    const QSize size = movie->currentImage().size();
    const qint64 cached = qint64(size.width()) * size.height() * 4 * qMax(1, movie->frameCount());
    if (cached <= qint64(32) * 1024 * 1024)
        movie->setCacheMode(QMovie::CacheAll);
    if (m_movie)
        m_movie->stop();
    m_movie = std::move(movie);
    m_buffer = std::move(buffer);
    m_data = data;
    connect(m_movie.get(), &QMovie::frameChanged, this, [this] { update(); });
    syncMovieState();
    updateGeometry();
    update();
    return true;
}

bool GifAnimator::setGifFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return setGifData(file.readAll());
}

void GifAnimator::setAnimate(bool on)
{
    m_animate = on;
    syncMovieState();
}

void GifAnimator::start()
{
    show();
    setAnimate(true);
}

void GifAnimator::stop()
{
    setAnimate(false);
    hide();
}

void GifAnimator::setStretch(bool on)
{
    m_stretch = on;
    update();
}

int GifAnimator::frameCount() const
{
    return m_movie ? m_movie->frameCount() : 0;
}

int GifAnimator::currentFrame() const
{
    return m_movie ? m_movie->currentFrameNumber() : -1;
}

QSize GifAnimator::pictureSize() const
{
    return m_movie ? m_movie->currentImage().size() : QSize();
}

QSize GifAnimator::sizeHint() const
{
    const QSize s = pictureSize();
    return s.isValid() ? s : QSize(28, 28);
}

void GifAnimator::paintEvent(QPaintEvent *)
{
    if (!m_movie)
        return;
    const QPixmap frame = m_movie->currentPixmap();
    if (frame.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_stretch) {
        p.drawPixmap(rect(), frame);
        return;
    }
    QSize size = frame.size();
    if (size.width() > width() || size.height() > height())
        size.scale(this->size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    p.drawPixmap(target, frame);
}

void GifAnimator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    syncMovieState();
}

void GifAnimator::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    syncMovieState();
}

// The movie only runs while it is wanted and can be seen, so the hidden
// indicators of seven pages cost no timer ticks.
void GifAnimator::syncMovieState()
{
    if (!m_movie)
        return;
    const bool run = m_animate && isVisible();
    switch (m_movie->state()) {
    case QMovie::NotRunning:
        if (run)
            m_movie->start();
        break;
    case QMovie::Paused:
        if (run)
            m_movie->setPaused(false);
        break;
    case QMovie::Running:
        if (!run)
            m_movie->setPaused(true);
        break;
    }
}

} // namespace ui
