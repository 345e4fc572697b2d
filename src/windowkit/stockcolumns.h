// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The column rows the stock, new-stock and campaign lists have in common,
// and the set-up their grids share.
#pragma once

#include "platform/grid/columntable.h"

#include <QList>
#include <QString>

class QWidget;
namespace grid {
class GridView;
} // namespace grid

namespace stockcolumns {

// Amounts and quantities line up on their decimals.
inline constexpr Qt::Alignment kPrice = Qt::AlignRight | Qt::AlignVCenter;
inline constexpr Qt::Alignment kCentred = Qt::AlignCenter;
inline constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;

// Makes one list grid's columns: each object name is the grid's name followed
// by the field, and plain text columns wrap or not as that grid wants.
class ColumnMaker
{
public:
    ColumnMaker(const QString &gridName, grid::CellKind textKind);

    grid::ColumnSpec operator()(const char *field, const QString &caption, int weight, bool shown, bool offered) const;
    grid::ColumnSpec operator()(const char *field, const QString &caption, int weight, bool shown, bool offered,
                                grid::CellKind kind, Qt::Alignment align = kLeft) const;

    // The OEM numbers, barcode and description every list starts with, and
    // the hidden stock key that is never focused nor filtered.
    QList<grid::ColumnSpec> partNumbers() const;
    // Barcode number to special code; the lists differ only in which of the
    // unit and the special code they show.
    QList<grid::ColumnSpec> descriptions(bool unitShown, bool specialCodeShown) const;
    // The hidden stock, order and tax columns. The names, when given, are the
    // object names saved layouts know the remaining, received-order and
    // given-order columns by.
    QList<grid::ColumnSpec> quantities(const char *remainingName = nullptr, const char *receivedName = nullptr,
                                       const char *givenName = nullptr) const;

private:
    QString m_gridName;
    grid::CellKind m_textKind;
};

// The look the list grids share: red header, Arial 13 bold white, rows
// alternating light grey and white (grey first unless told otherwise).
grid::GridStyle listGridStyle(const QString &family, int pixels, bool firstRowGrey);

// Status, camera and flag columns get the built-in pictures: status signs,
// the camera and the green ball with a tick.
void setPictureColumns(grid::GridView *view);

// The width of the screen a window is on; a test may fix it.
int screenWidthOf(const QWidget *window);
void setScreenWidthOverride(int width);

// The list grids' width rule: proportional widths by column weight on a
// screen wider than 1152 pixels, else every column to its content.
void fitListGrid(grid::GridView *view, int screenWidth);

// A list grid filling `page`, with the count of rows under its first OEM column.
grid::GridView *newListGrid(QWidget *page, const QString &name, const grid::GridStyle &style,
                            const QList<grid::ColumnSpec> &columns);

} // namespace stockcolumns
