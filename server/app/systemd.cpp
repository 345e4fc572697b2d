// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/app/systemd.h"

#include <systemd/sd-daemon.h>

namespace server::systemd {

namespace {

void notify(const QString &state)
{
    // sd_notify does nothing when NOTIFY_SOCKET is not set (not started by
    // systemd); 0 keeps the variable for the reload's READY later.
    sd_notify(0, state.toUtf8().constData());
}

QString statusLine(const QString &status)
{
    QString line = status;
    line.replace(u'\n', u' ');
    return QStringLiteral("STATUS=") + line;
}

} // namespace

void ready(const QString &status)
{
    notify(QStringLiteral("READY=1\n") + statusLine(status));
}

void reloading()
{
    notify(QStringLiteral("RELOADING=1\nSTATUS=Ayarlar yeniden okunuyor"));
}

void stopping()
{
    notify(QStringLiteral("STOPPING=1\nSTATUS=Duruyor"));
}

} // namespace server::systemd
