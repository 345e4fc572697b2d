// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

class QCoreApplication;

namespace server {

/// dalmiro-server's command line: administration options or serving.
/// Returns the process exit code.
int runServer(QCoreApplication &app);

} // namespace server
