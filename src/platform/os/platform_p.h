// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QString>
#include <QStringList>

// What each operating system's file provides (workstation_linux.cpp, ...).
namespace os::platform {

QString diskSerial();
QStringList hardwareAddresses();
QString computerName();
QString userName();
QStringList browserCandidates();

} // namespace os::platform
