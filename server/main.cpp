// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/lib/app.h"
#include "server/lib/stopsignal.h"

#include <QGuiApplication>

int main(int argc, char *argv[])
{
    // First of all: a stop signal from here on is kept until the server can act on it.
    server::catchStopSignals();
    // The receipts are PDF files with text, which needs the font machinery of
    // a GUI application; the server never shows anything.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return server::runServer(app);
}
