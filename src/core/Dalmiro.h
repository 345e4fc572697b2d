// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

class QApplication;

// What every run of the client sets up around the application object.
namespace core {

/// Before the application object exists: process-wide settings that must be
/// in place first (the web engine's sandbox cannot run as root).
void prepareProcess();

/// After the application object exists: names, font mapping for the families
/// the windows ask for, the desktop handlers the os layer needs, and the
/// built-in "oskel" style (a failure is reported and start-up goes on).
void setupApplication(QApplication &app);

} // namespace core
