// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/lib/app.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    return server::runServer(app);
}
