// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QString>

namespace server::systemd {

/// Tells the service manager (Type=notify) that the server is serving, with
/// a status line `systemctl status` shows. Nothing without a manager.
void ready(const QString &status);
/// A reload has begun; ready() again when it is done.
void reloading();
/// The server is stopping.
void stopping();

} // namespace server::systemd
