// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/app/app.h"
#include "server/app/stopsignal.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <unistd.h>

int main(int argc, char *argv[])
{
    // First of all: a stop signal from here on is kept until the server can act on it.
    server::catchStopSignals();
    // A GUI application object without a display: the receipts, the demo
    // documents and pictures are drawn with fonts. A service has no session
    // folder, and the fonts would ask for one with a warning.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime = QDir::tempPath() + QStringLiteral("/dalmiro-server-runtime-%1").arg(getuid());
        if (QDir().mkpath(runtime) && QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                          | QFileDevice::ExeOwner))
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }
    QGuiApplication app(argc, argv);
    return server::runServer(app);
}
