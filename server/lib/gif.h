// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

namespace server {

/// A looping GIF of the given frames (all of the first frame's size), each
/// shown delayCs hundredths of a second. Qt reads GIF but cannot write it;
/// this writer keeps LZW codes at 9 bits by clearing the table often, which
/// costs some size and no decoder compatibility.
QByteArray encodeGif(const QList<QImage> &frames, int delayCs);

} // namespace server
