// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "core/Dalmiro.h"
#include "mainwindow/Unit1.h"

#include <QApplication>
#include <QLocale>
#include <QScreen>

int main(int argc, char *argv[])
{
    core::prepareProcess();
    QApplication app(argc, argv);
    core::setupApplication(app);
    // Amounts are read and shown in the user's locale; a machine left on the
    // neutral C locale gets the Turkish one the dealers work in.
    if (QLocale::system().language() == QLocale::C)
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    // Creating the main window runs the whole sign-in; every way out of it
    // ends the process with exit code 0.
    TForm1 Form1;
    if (!Form1.signedIn())
        return 0;
    // Without a window manager (a bare X server) "maximised" is only a wish:
    // give the window the screen's working area first.
    if (const QScreen *screen = Form1.screen())
        Form1.setGeometry(screen->availableGeometry());
    Form1.showMaximized();
    app.exec();
    return 0;
}
