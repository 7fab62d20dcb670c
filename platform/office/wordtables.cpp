#include "platform/office/wordstate.h"

#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/table/BorderLine2.hpp>
#include <com/sun/star/table/BorderLineStyle.hpp>
#include <com/sun/star/table/TableBorder2.hpp>
#include <com/sun/star/text/HoriOrientation.hpp>
#include <com/sun/star/text/VertOrientation.hpp>
#include <com/sun/star/text/XTextContent.hpp>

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

// The table the insertion point is in.
Table &tableAtInsertionPoint(Doc &doc)
{
    if (doc.at.table < 0)
        throw OfficeError(QStringLiteral("Курсор не в таблице"));
    return doc.tables[size_t(doc.at.table)];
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

} // namespace WordState

// The cells of a new table take the size of the text where it was added,
// as Word's cells take the format of the paragraph they were added in.
// Rows added later copy it from their neighbours.
void WordApp::Impl::sizeCells(Table &tb)
{
    if (tb.charHeight)
        rangeProps(tb, 0, 0, tb.columns - 1, tb.rows() - 1)->setPropertyValue("CharHeight", Any(*tb.charHeight));
}

void WordApp::Document::tablesAdd(int numRows, int numColumns)
{
    if (numRows < 1 || numColumns < 1)
        throw OfficeError(QStringLiteral("Неверный размер таблицы"));
    d->call([&] {
        Doc &doc = d->doc();
        if (doc.at.table >= 0)
            throw OfficeError(QStringLiteral("Таблица внутри таблицы не поддерживается"));
        doc.wholeStory = false;
        Place &p = d->place(doc);
        Table tb;
        float height = 0;
        if (d->cursorProps(p)->getPropertyValue("CharHeight") >>= height)
            tb.charHeight = height;
        Reference<css::lang::XMultiServiceFactory> factory(doc.component, UNO_QUERY_THROW);
        tb.table.set(factory->createInstance("com.sun.star.text.TextTable"), UNO_QUERY_THROW);
        tb.table->initialize(numRows, numColumns);
        p.text->insertTextContent(d->range(p), uno::up<css::text::XTextContent>(tb.table), false);
        // The table went in before the cursor's paragraph, which the cursor
        // keeps marking: the paragraph right below the table.
        tb.below = p.cursor;
        tb.cells.set(tb.table, UNO_QUERY_THROW);
        tb.rowsAccess = tb.table->getRows();
        // Word does not repeat a table's first row on each page.
        Reference<css::beans::XPropertySet>(tb.table, UNO_QUERY_THROW)->setPropertyValue("RepeatHeadline", Any(false));
        tb.columns = numColumns;
        tb.insertRows(0, numRows);
        tb.officeRows = numRows;
        d->sizeCells(tb);
        doc.tables.push_back(tb);
        d->enterCell(doc, static_cast<int>(doc.tables.size()) - 1, 0, 0);
    });
}

void WordApp::Selection::insertRows(int count)
{
    if (count < 1)
        return;
    d->call([&] {
        Doc &doc = d->doc();
        doc.wholeStory = false;
        int t = doc.at.table;
        int first = doc.at.row;
        if (t < 0) {
            t = doc.at.tableAbove;
            if (t < 0)
                throw OfficeError(QStringLiteral("Курсор не в таблице"));
            first = doc.tables[size_t(t)].rows();
        }
        Table &tb = doc.tables[size_t(t)];
        if (doc.at.table < 0) {
            // Rows at the bottom: each new cell keeps, as the alignment it
            // will be given, the one kept for the cell above it, since in
            // Word each new row copies the row before.
            for (int i = 0; i < count; ++i) {
                std::vector<Cell> line(static_cast<size_t>(tb.columns));
                for (int c = 0; c < tb.columns; ++c)
                    line[size_t(c)].adjust = tb.grid.back()[size_t(c)].adjust;
                tb.grid.push_back(std::move(line));
            }
            tb.pending = true;
        } else {
            // New rows take the paragraph format of their neighbour, as in
            // Word; for that the table must be in the office as it stands.
            flushTable(tb);
            tb.rowsAccess->insertByIndex(first, count);
            tb.insertRows(first, count);
            tb.officeRows += count;
        }
        d->enterCell(doc, t, first, 0);
    });
}

void WordApp::Selection::setCellWidth(double points)
{
    if (points <= 0)
        throw OfficeError(QStringLiteral("Неверная ширина столбца"));
    d->call([&] {
        Doc &doc = d->doc();
        Table &tb = tableAtInsertionPoint(doc);
        if (tb.widths.empty()) {
            // Writer keeps a table's width and the places of its column
            // borders relative to it: the columns' widths are worked out
            // from both once, then kept here while a builder sets them one
            // by one.
            Reference<css::beans::XPropertySet> table(tb.table, UNO_QUERY_THROW);
            sal_Int32 width = 0;
            table->getPropertyValue("Width") >>= width;
            sal_Int16 relativeSum = 10000;
            table->getPropertyValue("TableColumnRelativeSum") >>= relativeSum;
            css::uno::Sequence<css::text::TableColumnSeparator> separators;
            table->getPropertyValue("TableColumnSeparators") >>= separators;
            if (separators.getLength() != tb.columns - 1 || width <= 0 || relativeSum <= 0)
                throw OfficeError(QStringLiteral("Ширина столбцов этой таблицы не задаётся"));
            double from = 0;
            for (int c = 0; c < tb.columns; ++c) {
                const double to = c + 1 < tb.columns ? separators[c].Position : relativeSum;
                tb.widths.push_back((to - from) * width / relativeSum);
                from = to;
            }
            tb.relativeSum = relativeSum;
            tb.separators = separators;
        }
        tb.widths[size_t(doc.at.column)] = points * 2540.0 / 72.0;
        tb.widthsPending = true;
        tb.pending = true;
    });
}

void WordApp::Selection::setCellVerticalAlignment(int alignment)
{
    sal_Int16 orient = css::text::VertOrientation::TOP;
    switch (alignment) {
    case Word::CellAlignVerticalTop:
        break;
    case Word::CellAlignVerticalCenter:
        orient = css::text::VertOrientation::CENTER;
        break;
    case Word::CellAlignVerticalBottom:
        orient = css::text::VertOrientation::BOTTOM;
        break;
    default:
        throw OfficeError(QStringLiteral("Вертикальное выравнивание %1 не поддерживается").arg(alignment));
    }
    Doc &doc = d->doc();
    Table &tb = tableAtInsertionPoint(doc);
    if (doc.at.rowEnd)
        throw OfficeError(QStringLiteral("Курсор стоит в конце строки таблицы"));
    // Kept with the cell, and sent with the cells alike when the table is
    // next flushed.
    tb.grid[size_t(doc.at.row)][size_t(doc.at.column)].vertOrient = orient;
    tb.pending = true;
}

void WordApp::Selection::autoFormatTable(int format)
{
    if (format != Word::TableFormatGrid1)
        throw OfficeError(QStringLiteral("Формат таблицы %1 не поддерживается").arg(format));
    // Drawn with the table's rows, once they are in the office.
    Table &tb = tableAtInsertionPoint(d->doc());
    tb.gridFormat = true;
    tb.gridRows = -1;
    tb.pending = true;
}
