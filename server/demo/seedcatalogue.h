// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QByteArray>
#include <QSqlDatabase>

class QImage;

namespace server {

/// A picture encoded in a format Qt writes ("jpeg", "png"; a quality for
/// JPEG); throws ServerError when it cannot be written.
QByteArray imageBytes(const QImage &image, const char *format, int quality = -1);

/// The demo announcements: pictures with each kind of marker.
void seedAnnouncements(QSqlDatabase db);

/// The demo documents, one file of each kind the client tells apart; the
/// stock must be written first (the price list and catalogue list it). Needs
/// a GUI application object for the fonts; without one none are written.
void seedDocuments(QSqlDatabase db);

} // namespace server
