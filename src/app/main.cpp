// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "core/Dalmiro.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    core::prepareProcess();
    QApplication app(argc, argv);
    core::setupApplication(app);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Zelvar Otomotiv B2B Programı"));
    window.showMaximized();
    return app.exec();
}
