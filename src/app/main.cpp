// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Zelvar Otomotiv B2B Programı"));
    window.showMaximized();
    return app.exec();
}
