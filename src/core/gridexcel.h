// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

class QWidget;
namespace grid {
class GridView;
}

/// "Excel Kaydet": asks for a file with the filter "Excel|*.xls*" (in the
/// Documents folder) and writes the grid's rows on screen to it, every group
/// expanded. A failed write is shown as an error; cancelling writes nothing.
void SaveGridToExcel(QWidget *owner, const grid::GridView &view);
