// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QImage>
#include <QList>
#include <QString>

// Qt reads GIF but cannot write it, so the generator carries this small
// encoder: one global palette (median cut), LZW, looping animation.
struct GifFrame
{
    QImage image;       // ARGB32; pixels with alpha below 128 become transparent
    int delayCs = 10;   // hundredths of a second
};

bool writeGif(const QString &path, const QList<GifFrame> &frames, QString *error = nullptr);
