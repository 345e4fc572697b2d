// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QPixmap>
#include <QString>

/// The client's built-in pictures, by name, so windows never spell resource
/// paths. Names: "logo", "logo-dark", "signin-background", "app-icon",
/// "camera", "flag" (green ball with a tick), "magnifier", "search", "clear",
/// "arrow-left", "arrow-right", "close", "download", "menu-button",
/// "no-picture", "tab-stock", "tab-basket", "tab-orders", "tab-statement",
/// "tab-new", "tab-campaign", "tab-announcements", "tab-balances", "tab-pos",
/// "tab-files"; animated: "spinner", "banner".
namespace ui {

/// Makes the picture and style resources of the static library available;
/// the accessors below call it themselves.
void ensureResources();

/// Resource path of a still picture (PNG).
QString picturePath(const QString &name);
/// Resource path of an animated picture (GIF).
QString gifPath(const QString &name);
/// The picture of that name; a null pixmap for an unknown name.
QPixmap picture(const QString &name);

/// The stock status picture of a `DURUM` code as the grids draw it (0 red
/// cross, 1 green tick, 2 orange ball with a telephone, 3 grey ball with a
/// lorry, 4 blue ball, 5 yellow ball with a clipboard); null for other codes.
QPixmap statusPicture(int durum);
/// The legend's picture of a status code: as statusPicture(), but 0 and 1 are
/// a red and a green ball.
QPixmap legendPicture(int durum);
/// The picture of a document kind 0 to 6; other kinds get kind 0's picture.
QPixmap documentPicture(int kind);

} // namespace ui
