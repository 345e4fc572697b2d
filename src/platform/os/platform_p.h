// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// What each operating system's file provides (workstation_linux.cpp, ...).
namespace os::platform {

QString diskSerial();
QStringList hardwareAddresses();
QString computerName();
QString userName();
QStringList browserCandidates();
/// Starts \a program with \a arguments apart from this process (it outlives
/// it) and tells \a done, on this thread's event loop, whether it started:
/// false when it could not be run or ended at once with a failure (Chromium
/// refuses to run as root), true when it ended well (a browser handing the
/// address to one already open) or is still running after a moment.
void startWatched(const QString &program, const QStringList &arguments, std::function<void(bool started)> done);

} // namespace os::platform
