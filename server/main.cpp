// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    return 0;
}
