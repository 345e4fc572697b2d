// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

class QFrame;
class QWidget;

// The strip that explains the stock status pictures ("Durum Açıklaması:"),
// under the main window's pages and under the balance list, 27 pixels high.
QFrame *newStatusLegend(QWidget *parent);
