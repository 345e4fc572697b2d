// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

class QWidget;
namespace grid {
class GridView;
}

/// "Excel Kaydet" of every window with a grid: asks where to save (filter
/// "Excel|*.xls*", starting in the Documents folder) and writes the whole grid
/// there as a workbook; a write that fails is reported.
void ExcelKaydet(QWidget *parent, const grid::GridView &grid);
