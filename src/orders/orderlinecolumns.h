// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The column tables of the three order line grids (order detail, order
// movements, open balances): one line vocabulary, three selections of it.
#pragma once

#include "platform/grid/columntable.h"

#include <QList>
#include <QString>

class QWidget;
namespace ds {
class DataSet;
}
namespace grid {
class GridView;
}

namespace orderlines {

enum class Grid {
    Detail,    ///< an order's lines: no status column
    Movements, ///< every line of an item or of all items
    Balances,  ///< open balances: the status column, and columns an opener may show
};

/// Shown columns in order, then those offered in the chooser, then the
/// hidden ones; object names are the view's name followed by the field.
QList<grid::ColumnSpec> columns(const QString &viewName, Grid which);

/// The footer: the count of lines under "Sipariş Tarihi", the sums of
/// MIKTAR and KALAN.
QList<grid::SummarySpec> summaries(const QString &viewName);

/// The lines grid of a window (`cxGridDBTableView1`): the list grids' look in
/// Tahoma 13, the columns and footer above, status pictures, bound to \a set.
grid::GridView *newGrid(QWidget *parent, Grid which, ds::DataSet *set);

/// Shows and offers the column of \a field, or hides and withdraws it.
void showColumn(grid::GridView *view, const QString &field, bool shown);

/// An order window's place: left and top 50, the screen less 100 pixels wide
/// and less 150 high.
void placeWindow(QWidget *window);

} // namespace orderlines
