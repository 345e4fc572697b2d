// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "core/Dalmiro.h"
#include "mainwindow/Unit1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    core::prepareProcess();
    QApplication app(argc, argv);
    core::setupApplication(app);
    // Creating the main window runs the whole sign-in; every way out of it
    // ends the process with exit code 0.
    TForm1 Form1;
    if (!Form1.signedIn())
        return 0;
    Form1.showMaximized();
    app.exec();
    return 0;
}
