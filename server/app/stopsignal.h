// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

class QCoreApplication;

namespace server {

/// SIGINT and SIGTERM ask the server to stop, whenever they arrive: from
/// catchStopSignals() on, a signal is remembered, so one that comes while the
/// database is prepared or before the event loop runs is not lost.
void catchStopSignals();

/// A stop signal has arrived.
bool stopRequested();

/// Quits the application's event loop when a stop signal arrives, including
/// one that arrived before this call or before the loop started.
void quitOnStopSignal(QCoreApplication &app);

} // namespace server
