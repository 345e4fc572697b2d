// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The basket page of the main window. Owned by the basket work ("stock-basket"):
// these bodies only keep the window linking until that work replaces them.
#include "mainwindow/Unit1.h"

void TForm1::setupBasketPage()
{
}

void TForm1::ssepetShow()
{
}

void TForm1::LoadBasket()
{
}
