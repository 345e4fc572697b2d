// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QString>

/// The per-user folders the client reads and writes. Paths carry no trailing
/// separator; each folder is created when missing, so a save into it can work
/// on a fresh account. Tests redirect them with QStandardPaths::setTestModeEnabled
/// or private XDG variables.
namespace os {

/// The settings folder: the user's configuration folder + "/dalmiro".
QString settingsFolder();

/// The user's Documents folder.
QString documentsFolder();

/// The user's Desktop folder.
QString desktopFolder();

/// The user's local application data folder.
QString localAppDataFolder();

} // namespace os
