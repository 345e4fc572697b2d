// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/lib/app.h"
#include "server/lib/stopsignal.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    // First of all: a stop signal from here on is kept until the server can act on it.
    server::catchStopSignals();
    QCoreApplication app(argc, argv);
    return server::runServer(app);
}
