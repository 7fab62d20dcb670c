/*
 * Helpers over a bound FlexGrid whose row 0 is the header, so data row r stands for record r - 1
 * of its record set. Ids are read from those records, and copySelectedRow relies on listEmpty, so
 * a list with only its header copies nothing.
 */
#include "server/ui/gridlayout.h"

#include "platform/core/recordset.h"

#include <QLineEdit>

void gridLayout(FlexGrid *list, const QVector<FlexGrid::Column> &columns)
{
    list->setColumnLayout(columns);
}

bool listEmpty(const FlexGrid *list)
{
    return list->rows() < 2;
}

bool selectionUsable(const FlexGrid *list)
{
    return list->colSel() >= 1;
}

qint64 rowId(const FlexGrid *list, int row)
{
    return rowId(list, row, 0);
}

qint64 rowId(const FlexGrid *list, int row, int column)
{
    const RecordSet *records = list->recordSet();
    // Row 0 and rows past rows() give 0. For example, row 3 reads record 2.
    if (!records || row < 1 || row >= list->rows())
        return 0;
    bool ok = false;
    const qint64 id = records->value(row - 1, column).toLongLong(&ok);
    // A value that does not convert to an integer gives 0, the same as a missing row.
    return ok ? id : 0;
}

int copySelectedRow(FlexGrid *list, const QVector<CellToBox> &cells)
{
    const int r = list->rowSel();
    if (listEmpty(list) || r < 1)
        return 0;
    for (const CellToBox &c : cells)
        c.box->setText(list->textMatrix(r, c.column));
    // The boxes are filled in the order given, and the focus goes to the first CellToBox's box
    // only.
    if (!cells.isEmpty())
        cells.first().box->setFocus();
    return r;
}
