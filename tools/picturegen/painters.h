// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QString>

// Brand colours shared by every picture.
namespace brand {
inline const QColor red(0xE2, 0x0A, 0x17);
inline const QColor darkRed(0x9E, 0x06, 0x10);
inline const QColor charcoal(0x23, 0x27, 0x2E);
inline const QColor slate(0x43, 0x4C, 0x58);
} // namespace brand

QImage canvas(int w, int h);
void beginPainter(QPainter &p, QImage &img);

QImage statusPicture(int durum, int size);
QImage legendPicture(int durum, int size);
QImage flagPicture(int size);
QImage cameraPicture(int size);
QImage magnifierPicture(int size);
QImage clearPicture(int size);
QImage arrowPicture(bool left, int size);
QImage closePicture(int size);
QImage downloadPicture(int size);
QImage menuButtonPicture(int size);
QImage tabPicture(const QString &name, int size);
/// The representatives' status board: customers, new, approved, seen,
/// partial, prepared, dispatched.
QImage boardPicture(const QString &name, int size);
QImage documentPicture(int kind, int size);
QImage noPicture(int w, int h);
QImage logoPicture(int w, int h, bool onDark);
QImage signInBackground(int w, int h);
QImage appIcon(int size);
QImage chevronPicture(bool up, int w, int h);

QList<QImage> spinnerFrames(int size, int count);
QList<QImage> bannerFrames(int w, int h, QList<int> *delaysCs);
