// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QStringList>

namespace server::admin {

/// dalmiro-admin's command line (arguments without the program name);
/// returns the exit code (importer.h, ExitCode). Messages go to stdout and
/// stderr, in Turkish.
int runCommandLine(const QStringList &arguments);

} // namespace server::admin
