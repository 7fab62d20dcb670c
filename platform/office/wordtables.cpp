#include "platform/office/wordstate.h"

#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/table/BorderLine2.hpp>
#include <com/sun/star/table/BorderLineStyle.hpp>
#include <com/sun/star/table/TableBorder2.hpp>
#include <com/sun/star/text/HoriOrientation.hpp>

#include <algorithm>

// Tables: what a builder types into cells is kept here and sent to the office
// in blocks of rows, with the widths, alignments and lines of the cells.

using namespace WordState;

namespace {

Reference<css::beans::XPropertySet> rangeProps(const Table &tb, int left, int top, int right, int bottom)
{
    return Reference<css::beans::XPropertySet>(tb.cells->getCellRangeByPosition(left, top, right, bottom),
                                               UNO_QUERY_THROW);
}

// Sends a property kept for the cells of a table's first rows (the member
// `kept` of each cell, -1 where none is) to the office, one call for each
// block of cells alike: the rows of a sheet share their pattern, so a
// column's alignment goes in once for all of them.
void flushCellProperty(Table &tb, int rows, int Cell::*kept, const char *name)
{
    const auto keptOf = [&tb, kept](int row, int column) { return tb.grid[size_t(row)][size_t(column)].*kept; };
    for (int row = 0; row < rows; ++row) {
        for (int c = 0; c < tb.columns;) {
            const int value = keptOf(row, c);
            int last = c;
            while (last + 1 < tb.columns && keptOf(row, last + 1) == value)
                ++last;
            if (value >= 0) {
                int bottom = row;
                const auto alike = [&](int r) {
                    for (int i = c; i <= last; ++i)
                        if (keptOf(r, i) != value)
                            return false;
                    return true;
                };
                while (bottom + 1 < rows && alike(bottom + 1))
                    ++bottom;
                rangeProps(tb, c, row, last, bottom)
                    ->setPropertyValue(OUString::createFromAscii(name), Any(static_cast<sal_Int16>(value)));
                for (int r = row; r <= bottom; ++r)
                    for (int i = c; i <= last; ++i)
                        tb.grid[size_t(r)][size_t(i)].*kept = -1;
            }
            c = last + 1;
        }
    }
}

// Word's table format 16 ("Grid 1") as Writer draws it: a frame of 1.5 pt
// round the table and 0.5 pt lines between all cells, black, no shading; the
// text keeps its fonts. New rows copy the lines of the row they follow, the
// frame's bottom included, so the lines are drawn again over the whole table
// once its rows are in.
void drawGrid(Table &tb)
{
    const auto line = [](sal_Int32 width) {
        css::table::BorderLine2 l;
        l.Color = 0;
        l.LineStyle = css::table::BorderLineStyle::SOLID;
        l.LineWidth = width;
        l.OuterLineWidth = static_cast<sal_Int16>(width);
        return l;
    };
    const css::table::BorderLine2 frame = line(53); // 1/100 mm: 1.5 pt
    const css::table::BorderLine2 inner = line(18); // 0.5 pt
    css::table::TableBorder2 border;
    border.TopLine = border.BottomLine = border.LeftLine = border.RightLine = frame;
    border.HorizontalLine = border.VerticalLine = inner;
    border.IsTopLineValid = border.IsBottomLineValid = border.IsLeftLineValid = border.IsRightLineValid = true;
    border.IsHorizontalLineValid = border.IsVerticalLineValid = true;
    border.IsDistanceValid = false;
    Reference<css::beans::XPropertySet>(tb.table, UNO_QUERY_THROW)->setPropertyValue("TableBorder2", Any(border));
    tb.gridRows = tb.rows();
}

void flushAdjust(Table &tb, int rows)
{
    flushCellProperty(tb, rows, &Cell::adjust, "ParaAdjust");
    flushCellProperty(tb, rows, &Cell::vertOrient, "VertOrient");
}

// The columns' widths kept by setCellWidth(), in the office: the table at
// the left margin, its width their sum.
void flushWidths(Table &tb)
{
    if (!tb.widthsPending)
        return;
    double total = 0;
    for (double w : tb.widths)
        total += w;
    Reference<css::beans::XPropertySet> table(tb.table, UNO_QUERY_THROW);
    table->setPropertyValue("HoriOrient", Any(css::text::HoriOrientation::LEFT));
    table->setPropertyValue("Width", Any(static_cast<sal_Int32>(qRound(total))));
    double at = 0;
    for (int c = 0; c + 1 < tb.columns; ++c) {
        at += tb.widths[size_t(c)];
        tb.separators.getArray()[c].Position = static_cast<sal_Int16>(qRound(at * tb.relativeSum / total));
    }
    table->setPropertyValue("TableColumnSeparators", Any(tb.separators));
    tb.widthsPending = false;
}

// Rows added at the bottom since the table was last in the office, put in.
// The new rows copy the paragraph and cell format of the last row, as Word's
// do; the alignments they had in between are kept in their cells.
void insertKeptRows(Table &tb)
{
    const int rows = tb.rows();
    std::vector<int> above;
    for (const Cell &cell : tb.grid[size_t(tb.officeRows - 1)])
        above.push_back(cell.adjust);
    flushAdjust(tb, tb.officeRows);
    tb.rowsAccess->insertByIndex(tb.officeRows, rows - tb.officeRows);
    // What the new rows copied need not be sent again.
    for (int r = tb.officeRows; r < rows; ++r)
        for (int c = 0; c < tb.columns; ++c)
            if (above[size_t(c)] >= 0 && tb.grid[size_t(r)][size_t(c)].adjust == above[size_t(c)])
                tb.grid[size_t(r)][size_t(c)].adjust = -1;
    tb.officeRows = rows;
}

// The text of rows first..last, all of it known, in one call.
void sendRows(Table &tb, int first, int last)
{
    css::uno::Sequence<css::uno::Sequence<Any>> data(last - first + 1);
    for (int i = first; i <= last; ++i) {
        css::uno::Sequence<Any> line(tb.columns);
        for (int c = 0; c < tb.columns; ++c) {
            Cell &cell = tb.grid[size_t(i)][size_t(c)];
            line.getArray()[c] <<= uno::str(cell.text);
            cell.dirty = false;
        }
        data.getArray()[i - first] = line;
    }
    Reference<css::sheet::XCellRangeData>(tb.cells->getCellRangeByPosition(0, first, tb.columns - 1, last),
                                          UNO_QUERY_THROW)
        ->setDataArray(data);
}

// The text typed into the cells and not yet in the office.
void sendText(Table &tb)
{
    const int rows = tb.rows();
    const auto rowKnown = [&](int row) {
        return std::all_of(tb.grid[size_t(row)].begin(), tb.grid[size_t(row)].end(), [](const Cell &c) { return c.known; });
    };
    const auto rowDirty = [&](int row) {
        return std::any_of(tb.grid[size_t(row)].begin(), tb.grid[size_t(row)].end(), [](const Cell &c) { return c.dirty; });
    };
    int r = 0;
    while (r < rows) {
        if (rowKnown(r) && rowDirty(r)) {
            // A block of rows whose whole text is known goes in one call.
            int last = r;
            while (last + 1 < rows && rowKnown(last + 1) && rowDirty(last + 1))
                ++last;
            sendRows(tb, r, last);
            r = last + 1;
            continue;
        }
        for (int c = 0; c < tb.columns; ++c) {
            Cell &cell = tb.grid[size_t(r)][size_t(c)];
            if (cell.dirty) {
                Reference<css::text::XText>(tb.cells->getCellByPosition(c, r), UNO_QUERY_THROW)
                    ->setString(uno::str(cell.text));
                cell.dirty = false;
            }
        }
        ++r;
    }
}

} // namespace

namespace WordState {

// Sends a table's kept rows, text, widths and alignments to the office.
void flushTable(Table &tb)
{
    if (!tb.pending)
        return;
    const int rows = tb.rows();
    flushWidths(tb);
    if (tb.officeRows < rows)
        insertKeptRows(tb);
    sendText(tb);
    // Alignments after the text, which would otherwise replace them.
    flushAdjust(tb, rows);
    tb.pending = false;
    if (tb.gridFormat && tb.gridRows != rows)
        drawGrid(tb);
}

// The table the insertion point is in.
Table &tableAtInsertionPoint(Doc &doc)
{
    if (doc.at.table < 0)
        throw OfficeError(QStringLiteral("Курсор не в таблице"));
    return doc.tables[size_t(doc.at.table)];
}

// The cells of a new table take the size of the text where it was added,
// as Word's cells take the format of the paragraph they were added in.
// Rows added later copy it from their neighbours.
void sizeCells(Table &tb)
{
    if (tb.charHeight)
        rangeProps(tb, 0, 0, tb.columns - 1, tb.rows() - 1)->setPropertyValue("CharHeight", Any(*tb.charHeight));
}

} // namespace WordState
