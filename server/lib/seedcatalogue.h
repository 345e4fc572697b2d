// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QSqlDatabase>

namespace server {

/// The demo announcements: pictures with each kind of marker.
void seedAnnouncements(QSqlDatabase db);

/// The demo documents, one file of each kind the client tells apart; the
/// stock must be written first (the price list and catalogue list it). Needs
/// a GUI application object for the fonts; without one none are written.
void seedDocuments(QSqlDatabase db);

} // namespace server
