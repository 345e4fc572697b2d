// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "platform/os/folders.h"

#include <QDir>
#include <QStandardPaths>

namespace os {

namespace {

// Returns the path with "." and ".." parts and doubled separators removed, and creates it with any
// missing parents; a failing mkpath is ignored, so the caller still gets the path.
QString ensured(const QString &path)
{
    QString clean = QDir::cleanPath(path);
    QDir().mkpath(clean);
    return clean;
}

QString standard(QStandardPaths::StandardLocation location, const QString &fallbackUnderHome)
{
    QString path = QStandardPaths::writableLocation(location);
    // When the platform reports no writable location, the folder is built under home instead, e.g.
    // home "/home/a" with "Documents" gives "/home/a/Documents".
    if (path.isEmpty())
        path = QDir::homePath() + QLatin1Char('/') + fallbackUnderHome;
    return ensured(path);
}

} // namespace

QString settingsFolder()
{
    return ensured(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                   + QStringLiteral("/dalmiro"));
}

QString documentsFolder()
{
    return standard(QStandardPaths::DocumentsLocation, QStringLiteral("Documents"));
}

QString desktopFolder()
{
    return standard(QStandardPaths::DesktopLocation, QStringLiteral("Desktop"));
}

QString localAppDataFolder()
{
    return standard(QStandardPaths::GenericDataLocation, QStringLiteral(".local/share"));
}

} // namespace os
