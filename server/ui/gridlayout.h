#pragma once
#include "platform/gui/flexgrid.h"

#include <QVector>

class QLineEdit;

// The set-up of a bound list: alignments, widths in layout units (column 0, the id,
// at width 0) and headers. Applied now and by the list itself after every
// refresh of its data control (a refresh rebuilds the columns); a window
// applies it again at each activation with list->applyLayout().
void gridLayout(FlexGrid *list, const QVector<FlexGrid::Column> &columns);

// A list is empty when it has no data row (rows() < 2).
bool listEmpty(const FlexGrid *list);
// The selection reaches a visible column (colSel() >= 1).
bool selectionUsable(const FlexGrid *list);

// The record id of a data row of a bound list: the id its record carries in
// column 0, never read back from the cell's text; 0 when the row, its record
// or its id is missing.
qint64 rowId(const FlexGrid *list, int row);
// Another id of the row's record (a student's, an exam's), from the record
// in the same way.
qint64 rowId(const FlexGrid *list, int row, int column);

// One cell of a row that a double-click copies into a box.
struct CellToBox
{
    int column;
    QLineEdit *box;
};

// The list's double-click: when the list has a data row and rowSel() >= 1,
// the cells of row rowSel() go into their boxes and the focus into the first box.
// Returns the row copied, 0 when nothing was copied.
int copySelectedRow(FlexGrid *list, const QVector<CellToBox> &cells);
