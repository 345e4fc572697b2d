// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

namespace server {

/// One picture of an animation.
struct GifFrame
{
    QImage image;     ///< pixels with alpha below 128 become transparent
    int delayCs = 10; ///< hundredths of a second
};

/// A looping GIF of the given frames (all of the first frame's size); empty
/// when there are none. Qt reads GIF but cannot write it, so this small
/// encoder is shared by the server's seed pictures and the picture
/// generator: one global palette (median cut), LZW.
QByteArray encodeGif(const QList<GifFrame> &frames);

/// The same with every frame shown delayCs hundredths of a second.
QByteArray encodeGif(const QList<QImage> &frames, int delayCs);

} // namespace server
