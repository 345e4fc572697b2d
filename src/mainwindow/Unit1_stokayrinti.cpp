// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// Stock detail entry points of the main window. Owned by the basket work
// ("stock-basket"): this body only keeps the window linking until that work
// replaces it.
#include "mainwindow/Unit1.h"

void TForm1::cxGrid1DBTableView1DblClick()
{
}
