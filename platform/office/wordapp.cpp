#include "platform/office/wordapp.h"
#include "platform/office/officeimpl.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/document/PrinterIndependentLayout.hpp>
#include <com/sun/star/document/XDocumentInsertable.hpp>
#include <com/sun/star/document/XUndoManager.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/document/XUndoManagerSupplier.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/style/ParagraphAdjust.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/table/BorderLine2.hpp>
#include <com/sun/star/table/BorderLineStyle.hpp>
#include <com/sun/star/table/TableBorder2.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/text/HoriOrientation.hpp>
#include <com/sun/star/text/TableColumnSeparator.hpp>
#include <com/sun/star/text/VertOrientation.hpp>
#include <com/sun/star/text/XParagraphCursor.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/view/XPrintable.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cstdio>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <functional>
#include <optional>
#include <vector>

using css::uno::Any;
using rtl::OUString;

namespace {

// What the layer knows of a table cell. Text typed into a cell that was empty
// is kept here and sent to the office in one call per block of rows, not one
// call per keystroke: every call into the office costs a round trip, and a
// table of a few hundred cells would otherwise cost more than the whole
// office start.
struct Cell
{
    QString text;
    bool known = true; // text is all the cell holds (false once edited through the office)
    bool dirty = false; // text not yet in the office
    int adjust = -1; // ParaAdjust not yet in the office, or -1
    int vertOrient = -1; // VertOrient not yet in the office, or -1
};

struct Table
{
    Reference<css::text::XTextTable> table;
    Reference<css::table::XCellRange> cells;
    Reference<css::table::XTableRows> rowsAccess;
    // A body cursor in the paragraph right below the table; it is never typed
    // at, so it stays there.
    Reference<css::text::XTextCursor> below;
    int columns = 0;
    std::vector<std::vector<Cell>> grid; // [row][column]
    // Rows the office has; rows added at the bottom wait here with their
    // text and go in together.
    int officeRows = 0;
    std::optional<float> charHeight; // of the text where the table was added
    bool pending = false;
    // AutoFormat's grid: kept on the table as Word keeps it, so that rows
    // added later get its lines too; the rows it was last drawn over (-1
    // until it is first drawn, when the table is next flushed).
    bool gridFormat = false;
    int gridRows = 0;
    // The columns' widths in 1/100 mm once one was set, sent with the table's
    // width when the table is next flushed; the office's width and relative
    // sum they were worked out from.
    std::vector<double> widths;
    bool widthsPending = false;
    sal_Int16 relativeSum = 0;
    css::uno::Sequence<css::text::TableColumnSeparator> separators;

    int rows() const { return static_cast<int>(grid.size()); }
    void insertRows(int at, int count)
    {
        grid.insert(grid.begin() + at, static_cast<size_t>(count), std::vector<Cell>(static_cast<size_t>(columns)));
    }
};

// Where the insertion point of a document is.
struct Place
{
    Reference<css::text::XText> text; // the body, or a cell (fetched when needed)
    Reference<css::text::XTextCursor> cursor; // in a cell, made only when needed
    Reference<css::beans::XPropertySet> props; // of the cursor, fetched when needed
    Reference<css::text::XParagraphCursor> paragraph; // of the cursor, fetched when needed
    int table = -1; // index into Doc::tables when in a cell
    int row = 0;
    int column = 0;
    bool atEnd = false; // in a cell: after all of its text
    bool rowEnd = false; // past the last cell of the row
    // In the body, at the start of the paragraph right below this table. A
    // builder leaves a table after each row it adds: the cursor there is
    // made only when something is done in that paragraph.
    int tableAbove = -1;
    // In the body, at its very end (after EndKey): what is typed or inserted
    // there keeps it so, and nothing need be asked of the office about it.
    bool atBodyEnd = false;
    // The font size that text typed at the cursor takes, when it is known:
    // set there last, or given to what was inserted right before it.
    std::optional<float> size;
};

struct Doc
{
    Reference<css::lang::XComponent> component;
    Reference<css::text::XText> body;
    Place at;
    // Text typed in the body ("\r" for each paragraph end) that has not yet
    // reached the office: it goes in at the cursor of `at` in one call with
    // whatever is typed after it, before anything else is asked of the
    // office.
    QString typed;
    std::vector<Table> tables;
    std::optional<float> fontSize; // the size last set through the selection
    bool wholeStory = false;
    Reference<css::beans::XPropertySet> pageStyle;
    std::shared_ptr<struct PageMap> pageMap; // its pages, once a page was asked for
    std::shared_ptr<std::vector<struct PagePart>> parts; // its body's parts, once they were asked for
    std::shared_ptr<struct PageView> view; // its view, once its pages were asked for
};

Place bodyPlace(const Reference<css::text::XText> &body, const Reference<css::text::XTextCursor> &cursor)
{
    Place p;
    p.text = body;
    p.cursor = cursor;
    return p;
}

void closeDocument(const Reference<css::lang::XComponent> &component)
{
    Reference<css::util::XCloseable> c(component, UNO_QUERY);
    if (c.is())
        c->close(true);
    else
        component->dispose();
}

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

// Sends a table's kept rows, text, widths and alignments to the office.
void flushTable(Table &tb)
{
    if (!tb.pending)
        return;
    const int rows = tb.rows();
    flushWidths(tb);
    if (tb.officeRows < rows) {
        // The new rows copy the paragraph and cell format of the last row, as
        // Word's do; the alignments they had in between are kept in their
        // cells.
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
    int r = 0;
    while (r < rows) {
        const auto rowKnown = [&](int row) {
            return std::all_of(tb.grid[size_t(row)].begin(), tb.grid[size_t(row)].end(),
                               [](const Cell &c) { return c.known; });
        };
        const auto rowDirty = [&](int row) {
            return std::any_of(tb.grid[size_t(row)].begin(), tb.grid[size_t(row)].end(),
                               [](const Cell &c) { return c.dirty; });
        };
        if (rowKnown(r) && rowDirty(r)) {
            // A block of rows whose whole text is known goes in one call.
            int last = r;
            while (last + 1 < rows && rowKnown(last + 1) && rowDirty(last + 1))
                ++last;
            css::uno::Sequence<css::uno::Sequence<Any>> data(last - r + 1);
            for (int i = r; i <= last; ++i) {
                css::uno::Sequence<Any> line(tb.columns);
                for (int c = 0; c < tb.columns; ++c) {
                    Cell &cell = tb.grid[size_t(i)][size_t(c)];
                    line.getArray()[c] <<= uno::str(cell.text);
                    cell.dirty = false;
                }
                data.getArray()[i - r] = line;
            }
            Reference<css::sheet::XCellRangeData>(tb.cells->getCellRangeByPosition(0, r, tb.columns - 1, last),
                                                  UNO_QUERY_THROW)
                ->setDataArray(data);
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
    // Alignments after the text, which would otherwise replace them.
    flushAdjust(tb, rows);
    tb.pending = false;
    if (tb.gridFormat && tb.gridRows != rows)
        drawGrid(tb);
}

sal_Int16 paraAdjust(int alignment)
{
    switch (alignment) {
    case Word::AlignParagraphLeft:
        return static_cast<sal_Int16>(css::style::ParagraphAdjust_LEFT);
    case Word::AlignParagraphCenter:
        return static_cast<sal_Int16>(css::style::ParagraphAdjust_CENTER);
    }
    throw OfficeError(QStringLiteral("Выравнивание %1 не поддерживается").arg(alignment));
}

} // namespace

struct WordApp::Impl
{
    Office office;
    std::vector<std::unique_ptr<Doc>> docs; // in the order they were opened
    Doc *active = nullptr;
    OUString clipboard; // URL of the document copied last
    bool quit = false;

    template<class F> auto call(F &&work) -> decltype(work())
    {
        if (quit)
            throw OfficeError(QStringLiteral("LibreOffice уже завершён"));
        return office.impl().call(std::forward<F>(work));
    }

    Doc &doc()
    {
        if (!active)
            throw OfficeError(QStringLiteral("Нет открытого документа"));
        return *active;
    }

    // Everything kept back reaches the office before anything else is asked
    // of it.
    void flush(Doc &d)
    {
        sendTyped(d);
        for (Table &tb : d.tables)
            flushTable(tb);
    }

    // The text typed in the body and kept back, in the office.
    void sendTyped(Doc &d)
    {
        if (d.typed.isEmpty())
            return;
        const QString text = std::exchange(d.typed, QString());
        d.at.text->insertString(range(d.at), uno::str(text), false);
    }

    // Whether text typed now is kept back: in the body, at a cursor the
    // office has.
    static bool typesInBody(const Doc &d) { return d.at.table < 0 && d.at.cursor.is(); }

    Cell *keptCell(Doc &d)
    {
        Place &p = d.at;
        if (p.table < 0 || p.cursor.is() || p.rowEnd)
            return nullptr;
        return &d.tables[size_t(p.table)].grid[size_t(p.row)][size_t(p.column)];
    }

    // The insertion point as a cursor in the office, made when first needed.
    Place &place(Doc &d)
    {
        Place &p = d.at;
        if (p.rowEnd)
            throw OfficeError(QStringLiteral("Курсор стоит в конце строки таблицы"));
        sendTyped(d);
        if (!p.cursor.is() && p.table < 0) {
            p.text = d.body;
            p.cursor = d.body->createTextCursorByRange(d.tables[size_t(p.tableAbove)].below->getStart());
        } else if (!p.cursor.is()) {
            flush(d);
            Table &tb = d.tables[size_t(p.table)];
            tb.grid[size_t(p.row)][size_t(p.column)].known = false;
            p.text.set(tb.cells->getCellByPosition(p.column, p.row), UNO_QUERY_THROW);
            p.cursor = p.atEnd ? p.text->createTextCursorByRange(p.text->getEnd()) : p.text->createTextCursor();
        }
        return p;
    }

    Reference<css::beans::XPropertySet> &cursorProps(Place &p)
    {
        if (!p.props.is())
            p.props.set(p.cursor, UNO_QUERY_THROW);
        return p.props;
    }

    Reference<css::text::XParagraphCursor> &paragraphCursor(Place &p)
    {
        if (!p.paragraph.is())
            p.paragraph.set(p.cursor, UNO_QUERY_THROW);
        return p.paragraph;
    }

    Reference<css::text::XTextRange> range(const Place &p) { return uno::up<css::text::XTextRange>(p.cursor); }

    void adopt(const Reference<css::lang::XComponent> &component, bool building)
    {
        Reference<css::text::XTextDocument> text(component, UNO_QUERY);
        if (!text.is()) {
            closeDocument(component);
            throw OfficeError(QStringLiteral("Документ не является текстовым"));
        }
        auto d = std::make_unique<Doc>();
        d->component = component;
        d->body = text->getText();
        d->at = bodyPlace(d->body, d->body->createTextCursor());
        if (building) {
            // Nobody looks at a document being built: no view follows each
            // change, and no undo is recorded.
            Reference<css::frame::XModel>(component, UNO_QUERY_THROW)->lockControllers();
            Reference<css::document::XUndoManagerSupplier>(component, UNO_QUERY_THROW)->getUndoManager()->lock();
        }
        docs.push_back(std::move(d));
        active = docs.back().get();
    }

    void enterCell(Doc &d, int t, int row, int column)
    {
        const Cell &cell = d.tables[size_t(t)].grid[size_t(row)][size_t(column)];
        Place p;
        p.table = t;
        p.row = row;
        p.column = column;
        p.atEnd = cell.known && cell.text.isEmpty();
        d.at = p;
    }

    void leaveTable(Doc &d, int t)
    {
        d.at = bodyPlace(d.body, {});
        d.at.tableAbove = t;
    }

    void stepRight(Doc &d)
    {
        Place &p = d.at;
        if (p.table >= 0) {
            const Table &tb = d.tables[size_t(p.table)];
            if (p.rowEnd) {
                if (p.row + 1 < tb.rows())
                    enterCell(d, p.table, p.row + 1, 0);
                else
                    leaveTable(d, p.table);
                return;
            }
            // Past the cell's text the step leads out of the cell.
            const bool last
                = p.cursor.is() ? !p.cursor->goRight(1, false) : (p.atEnd || !place(d).cursor->goRight(1, false));
            if (last) {
                if (p.column + 1 < tb.columns)
                    enterCell(d, p.table, p.row, p.column + 1);
                else
                    p.rowEnd = true;
            }
            return;
        }
        // At the end of the document there is nowhere to go, and a paragraph
        // right below a table stays so.
        if (place(d).cursor->goRight(1, false))
            p.tableAbove = -1;
    }

    // The cells of a new table take the size of the text where it was added,
    // as Word's cells take the format of the paragraph they were added in.
    // Rows added later copy it from their neighbours.
    void sizeCells(Table &tb)
    {
        if (tb.charHeight)
            rangeProps(tb, 0, 0, tb.columns - 1, tb.rows() - 1)->setPropertyValue("CharHeight", Any(*tb.charHeight));
    }

    void closeAll() noexcept
    {
        for (auto &d : docs) {
            try {
                if (office.isRunning())
                    closeDocument(d->component);
            } catch (const css::uno::Exception &) {
                // A dead office has nothing left to close.
            }
        }
        docs.clear();
        active = nullptr;
    }

    Reference<css::beans::XPropertySet> &pageStyle()
    {
        Doc &d = doc();
        if (!d.pageStyle.is()) {
            Reference<css::beans::XPropertySet> start(d.body->createTextCursor(), UNO_QUERY_THROW);
            OUString name;
            start->getPropertyValue("PageStyleName") >>= name;
            Reference<css::style::XStyleFamiliesSupplier> families(d.component, UNO_QUERY_THROW);
            Reference<css::container::XNameAccess> pages(families->getStyleFamilies()->getByName("PageStyles"),
                                                         UNO_QUERY_THROW);
            d.pageStyle.set(pages->getByName(name), UNO_QUERY_THROW);
        }
        return d.pageStyle;
    }

    void setMargin(const char *name, double points)
    {
        call([&] {
            const sal_Int32 hundredthsMm = static_cast<sal_Int32>(qRound(points * 2540.0 / 72.0));
            pageStyle()->setPropertyValue(OUString::createFromAscii(name), Any(hundredthsMm));
        });
    }

    double margin(const char *name)
    {
        return call([&] {
            sal_Int32 hundredthsMm = 0;
            pageStyle()->getPropertyValue(OUString::createFromAscii(name)) >>= hundredthsMm;
            return hundredthsMm * 72.0 / 2540.0;
        });
    }

    // The document at url inserted at the insertion point, in the font size
    // set on the selection; the insertion point ends after it. A filter named
    // in filter spares the office finding out what the file is.
    void insertDocument(const OUString &url, const css::uno::Sequence<css::beans::PropertyValue> &filter = {})
    {
        Doc &d = doc();
        d.wholeStory = false;
        Place &p = place(d);
        // Writer starts what it inserts on a paragraph of its own; in Word
        // the first pasted paragraph runs on from the insertion point: after
        // typed text (a ticket's "1. "), or in the empty paragraph that a
        // paragraph end left. At the end of the body both hold.
        bool runOn = true;
        if (!p.atBodyEnd) {
            Reference<css::text::XParagraphCursor> &paragraph = paragraphCursor(p);
            runOn = !paragraph->isStartOfParagraph() || paragraph->isEndOfParagraph();
        }
        Reference<css::document::XDocumentInsertable> insertable(p.cursor, UNO_QUERY_THROW);
        insertable->insertDocumentFromURL(url, filter);
        // The cursor now spans what was inserted.
        if (p.atBodyEnd) {
            // What was inserted runs to the end of the body, and starts on
            // the paragraph after the one it was inserted at the end of: the
            // cursor itself sizes it, takes out that paragraph's end and goes
            // to the end again. Each call costs a round trip to the office,
            // and a ticket makes twenty of these.
            if (d.fontSize)
                cursorProps(p)->setPropertyValue("CharHeight", Any(*d.fontSize));
            p.cursor->collapseToStart();
            p.cursor->goRight(1, true);
            p.cursor->setString(OUString());
            p.cursor->gotoEnd(false);
        } else {
            if (runOn) {
                Reference<css::text::XTextCursor> join = p.text->createTextCursorByRange(p.cursor->getStart());
                Reference<css::text::XParagraphCursor> joinParagraph(join, UNO_QUERY_THROW);
                if (joinParagraph->isEndOfParagraph())
                    join->goRight(1, true);
                else
                    join->goLeft(1, true);
                join->setString(OUString());
            }
            if (d.fontSize)
                cursorProps(p)->setPropertyValue("CharHeight", Any(*d.fontSize));
            p.cursor->collapseToEnd();
        }
        p.size = d.fontSize;
        p.tableAbove = -1;
    }
};

// ---- WordApp

WordApp::WordApp()
    : d(std::make_unique<Impl>())
    , m_documents(d.get())
    , m_selection(d.get())
    , m_document(d.get())
{
}

WordApp::~WordApp()
{
    quit();
}

WordApp::Selection &WordApp::selection()
{
    d->doc();
    return m_selection;
}

WordApp::Document &WordApp::activeDocument()
{
    d->doc();
    return m_document;
}

void WordApp::activateWindow(int n)
{
    const int count = static_cast<int>(d->docs.size());
    if (n < 1 || n > count)
        throw OfficeError(QStringLiteral("Нет окна номер %1").arg(n));
    d->active = d->docs[size_t(count - n)].get();
}

void WordApp::quit()
{
    if (d->quit)
        return;
    d->closeAll();
    d->quit = true;
    d->office.end();
}

bool WordApp::isRunning() const
{
    return !d->quit && d->office.isRunning();
}

qint64 WordApp::processId() const
{
    return d->office.processId();
}

void WordApp::interrupt()
{
    d->office.interrupt();
}

// ---- Documents

void WordApp::Documents::add()
{
    d->call([&] {
        Reference<css::frame::XComponentLoader> loader(d->office.impl().desktop, UNO_QUERY_THROW);
        d->adopt(
            loader->loadComponentFromURL("private:factory/swriter", "_blank", 0, uno::props({{"Hidden", Any(true)}})),
            true);
    });
}

void WordApp::Documents::open(const QString &path)
{
    if (!QFileInfo(path).isFile())
        throw OfficeError(QStringLiteral("Файл не найден: ") + path);
    d->call([&] {
        Reference<css::frame::XComponentLoader> loader(d->office.impl().desktop, UNO_QUERY_THROW);
        Reference<css::lang::XComponent> doc
            = loader->loadComponentFromURL(uno::fileUrl(path), "_blank", 0, uno::props({{"Hidden", Any(true)}}));
        if (!doc.is())
            throw OfficeError(QStringLiteral("LibreOffice не может открыть файл: ") + path);
        d->adopt(doc, false);
    });
}

int WordApp::Documents::count() const
{
    return static_cast<int>(d->docs.size());
}

// ---- Selection

void WordApp::Selection::typeText(const QString &text)
{
    Doc &doc = d->doc();
    doc.wholeStory = false;
    if (Cell *cell = d->keptCell(doc); cell && cell->known && doc.at.atEnd) {
        cell->text += text;
        cell->dirty = true;
        doc.tables[size_t(doc.at.table)].pending = true;
        return;
    }
    if (Impl::typesInBody(doc)) {
        doc.typed += text;
        doc.at.tableAbove = -1;
        return;
    }
    d->call([&] {
        Place &p = d->place(doc);
        p.text->insertString(d->range(p), uno::str(text), false);
        p.tableAbove = -1;
    });
}

void WordApp::Selection::typeParagraph()
{
    Doc &doc = d->doc();
    doc.wholeStory = false;
    // Writer ends a paragraph at each "\r" of the text it is given, in a
    // cell as in the body.
    if (Cell *cell = d->keptCell(doc); cell && cell->known && doc.at.atEnd) {
        cell->text += QLatin1Char('\r');
        cell->dirty = true;
        doc.tables[size_t(doc.at.table)].pending = true;
        return;
    }
    if (Impl::typesInBody(doc)) {
        doc.typed += QLatin1Char('\r');
        doc.at.tableAbove = -1;
        return;
    }
    d->call([&] {
        Place &p = d->place(doc);
        p.text->insertControlCharacter(d->range(p), css::text::ControlCharacter::PARAGRAPH_BREAK, false);
        p.tableAbove = -1;
    });
}

void WordApp::Selection::setFontSize(double points)
{
    Doc &doc = d->doc();
    doc.fontSize = static_cast<float>(points);
    // Text typed at the cursor takes this size already (a builder appending
    // question after question sets it for each): nothing changes.
    if (Impl::typesInBody(doc) && doc.at.size == doc.fontSize)
        return;
    d->call([&] {
        // Set on the collapsed cursor, the size holds for what is typed next
        // there, the paragraph's own mark included.
        Place &p = d->place(doc);
        d->cursorProps(p)->setPropertyValue("CharHeight", Any(*doc.fontSize));
        p.size = doc.fontSize;
    });
}

void WordApp::Selection::setAlignment(int alignment)
{
    const sal_Int16 adjust = paraAdjust(alignment);
    Doc &doc = d->doc();
    if (Cell *cell = d->keptCell(doc); cell && cell->known) {
        cell->adjust = adjust;
        doc.tables[size_t(doc.at.table)].pending = true;
        return;
    }
    d->call([&] { d->cursorProps(d->place(doc))->setPropertyValue("ParaAdjust", Any(adjust)); });
}

void WordApp::Selection::wholeStory()
{
    d->doc().wholeStory = true;
}

void WordApp::Selection::copy()
{
    d->call([&] {
        Doc &doc = d->doc();
        if (!doc.wholeStory)
            throw OfficeError(QStringLiteral("Копируется только весь документ"));
        const OUString url = Reference<css::frame::XModel>(doc.component, UNO_QUERY_THROW)->getURL();
        if (url.isEmpty())
            throw OfficeError(QStringLiteral("Копируется только документ, открытый из файла"));
        d->clipboard = url;
    });
}

void WordApp::Selection::paste()
{
    d->call([&] {
        if (d->clipboard.isEmpty())
            throw OfficeError(QStringLiteral("Нечего вставлять"));
        d->insertDocument(d->clipboard);
    });
}

void WordApp::Selection::insertFile(const QString &path)
{
    if (!QFileInfo(path).isFile())
        throw OfficeError(QStringLiteral("Файл не найден: ") + path);
    // A Word 97 file is read as one straight away: finding out what a file
    // is costs the office a third of inserting it. Anything else (an RTF
    // named .doc, say) is left for the office to recognise.
    QFile file(path);
    const bool word97 = file.open(QIODevice::ReadOnly) && file.read(8) == QByteArray::fromHex("d0cf11e0a1b11ae1");
    const auto filter = word97 ? uno::props({{"FilterName", Any(OUString("MS Word 97"))}})
                               : css::uno::Sequence<css::beans::PropertyValue>();
    d->call([&] { d->insertDocument(uno::fileUrl(path), filter); });
}

void WordApp::Selection::endKey(int unit)
{
    if (unit != Word::Story)
        throw OfficeError(QStringLiteral("EndKey с единицей %1 не поддерживается").arg(unit));
    Doc &doc = d->doc();
    doc.wholeStory = false;
    // Already there (a builder appending question after question): the
    // cursor it has serves, with the font size set on it.
    if (doc.at.atBodyEnd && doc.at.cursor.is())
        return;
    d->call([&] {
        d->sendTyped(doc);
        doc.at = bodyPlace(doc.body, doc.body->createTextCursorByRange(doc.body->getEnd()));
        doc.at.atBodyEnd = true;
    });
}

void WordApp::Selection::moveRight(int unit, int count)
{
    if (unit != Word::Character)
        throw OfficeError(QStringLiteral("MoveRight с единицей %1 не поддерживается").arg(unit));
    d->call([&] {
        Doc &doc = d->doc();
        doc.wholeStory = false;
        for (int i = 0; i < count; ++i)
            d->stepRight(doc);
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

// ---- PageSetup

void WordApp::PageSetup::setTopMargin(double points)
{
    d->setMargin("TopMargin", points);
}

void WordApp::PageSetup::setBottomMargin(double points)
{
    d->setMargin("BottomMargin", points);
}

void WordApp::PageSetup::setLeftMargin(double points)
{
    d->setMargin("LeftMargin", points);
}

void WordApp::PageSetup::setRightMargin(double points)
{
    d->setMargin("RightMargin", points);
}

double WordApp::PageSetup::topMargin() const
{
    return d->margin("TopMargin");
}

double WordApp::PageSetup::bottomMargin() const
{
    return d->margin("BottomMargin");
}

double WordApp::PageSetup::leftMargin() const
{
    return d->margin("LeftMargin");
}

double WordApp::PageSetup::rightMargin() const
{
    return d->margin("RightMargin");
}

// ---- Document

void WordApp::Document::setCompatibility(int option, bool on)
{
    if (option == Word::WW6BorderRules)
        return;
    if (option != Word::UsePrinterMetrics)
        throw OfficeError(QStringLiteral("Параметр совместимости %1 не поддерживается").arg(option));
    d->call([&] {
        Reference<css::lang::XMultiServiceFactory> factory(d->doc().component, UNO_QUERY_THROW);
        Reference<css::beans::XPropertySet> settings(factory->createInstance("com.sun.star.text.DocumentSettings"),
                                                     UNO_QUERY_THROW);
        const sal_Int16 layout = on ? css::document::PrinterIndependentLayout::DISABLED
                                    : css::document::PrinterIndependentLayout::HIGH_RESOLUTION;
        settings->setPropertyValue("PrinterIndependentLayout", Any(layout));
    });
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

namespace {

// Writes a document at path through write(), which stores it at the place it
// is given: beside the target under a name of its own, which takes the
// target's name only once the document is whole. A save that fails, or an
// office killed while it writes, leaves no half-written file under the name,
// and an older file of that name stays as it was.
void writeWhole(const QString &path, const std::function<void(const QString &part)> &write)
{
    const QFileInfo fi(path);
    // The office would make the missing folders; Word fails, and so must we.
    if (!fi.absoluteDir().exists())
        throw OfficeError(QStringLiteral("Нет папки ") + QDir::toNativeSeparators(fi.absolutePath()));
    QString part;
    {
        QTemporaryFile reserve(fi.absoluteDir().filePath(QStringLiteral(".") + fi.fileName() + QStringLiteral(".XXXXXX")));
        if (!reserve.open())
            throw OfficeError(QStringLiteral("Нет доступа на запись в папку ")
                              + QDir::toNativeSeparators(fi.absolutePath()));
        part = reserve.fileName();
    }
    struct Leftover
    {
        QString path;
        ~Leftover() { QFile::remove(path); }
    } leftover {part};
    write(part);
    if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(fi.absoluteFilePath()).constData()) != 0)
        throw OfficeError(QStringLiteral("Файл с этим именем не может быть заменён"));
}

void storeAsWord97(const Reference<css::lang::XComponent> &component, const QString &path)
{
    Reference<css::frame::XStorable>(component, UNO_QUERY_THROW)
        ->storeToURL(uno::fileUrl(path), uno::props({{"FilterName", Any(OUString("MS Word 97"))}, {"Overwrite", Any(true)}}));
}

} // namespace

void WordApp::Document::saveAs(const QString &path)
{
    writeWhole(path, [&](const QString &part) {
        d->call([&] {
            d->flush(d->doc());
            storeAsWord97(d->doc().component, part);
        });
    });
}

void WordApp::Document::close()
{
    d->call([&] {
        Doc &doc = d->doc();
        closeDocument(doc.component);
        for (auto it = d->docs.begin(); it != d->docs.end(); ++it) {
            if (it->get() == &doc) {
                d->docs.erase(it);
                break;
            }
        }
        // As in Word, the window opened last before it comes to the front.
        d->active = d->docs.empty() ? nullptr : d->docs.back().get();
    });
}

void WordApp::Document::printOut(const QString &toFile)
{
    d->call([&] {
        d->flush(d->doc());
        Reference<css::view::XPrintable> printable(d->doc().component, UNO_QUERY_THROW);
        // Wait: print() would otherwise return before the job is out, and the
        // document could be closed under it.
        if (toFile.isEmpty())
            printable->print(uno::props({{"Wait", Any(true)}}));
        else
            printable->print(uno::props({{"Wait", Any(true)}, {"FileName", Any(uno::fileUrl(toFile))}}));
    });
}

// ---- Pages and page breaks

#include <com/sun/star/awt/FontSlant.hpp>
#include <com/sun/star/awt/FontWeight.hpp>
#include <com/sun/star/container/NoSuchElementException.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/style/BreakType.hpp>
#include <com/sun/star/text/XPageCursor.hpp>
#include <com/sun/star/text/XTextViewCursor.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>
#include <com/sun/star/beans/XMultiPropertySet.hpp>
#include <com/sun/star/container/XContentEnumerationAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/frame/XLoadable.hpp>
#include <com/sun/star/text/XBookmarksSupplier.hpp>
#include <com/sun/star/text/XTextTablesSupplier.hpp>

namespace {

// Pages exist only in a document's view: its controller and view cursor.
struct PageView
{
    Reference<css::frame::XController> controller;
    Reference<css::text::XTextViewCursor> cursor;
    Reference<css::text::XPageCursor> pages;

    explicit PageView(const Reference<css::lang::XComponent> &component)
    {
        controller = Reference<css::frame::XModel>(component, UNO_QUERY_THROW)->getCurrentController();
        if (!controller.is())
            throw OfficeError(QStringLiteral("У документа нет представления"));
        cursor = Reference<css::text::XTextViewCursorSupplier>(controller, UNO_QUERY_THROW)->getViewCursor();
        pages.set(cursor, UNO_QUERY_THROW);
    }
};

// Asking for a document's view costs calls to the office: it is asked for
// once a document.
PageView &viewOf(Doc &doc)
{
    if (!doc.view)
        doc.view = std::make_shared<PageView>(doc.component);
    return *doc.view;
}

bool isPageBreak(css::style::BreakType type)
{
    return type == css::style::BreakType_PAGE_BEFORE || type == css::style::BreakType_PAGE_AFTER
        || type == css::style::BreakType_PAGE_BOTH;
}

} // namespace

void WordApp::Selection::setPlainFontToLineStart(const QString &name, double points)
{
    d->call([&] {
        Doc &doc = d->doc();
        doc.wholeStory = false;
        Place &p = d->place(doc);
        p.size.reset();
        Reference<css::text::XTextCursor> line = p.text->createTextCursorByRange(p.cursor->getStart());
        Reference<css::text::XParagraphCursor>(line, UNO_QUERY_THROW)->gotoStartOfParagraph(true);
        Reference<css::beans::XPropertySet> font(line, UNO_QUERY_THROW);
        font->setPropertyValue("CharFontName", Any(uno::str(name)));
        font->setPropertyValue("CharHeight", Any(static_cast<float>(points)));
        font->setPropertyValue("CharWeight", Any(css::awt::FontWeight::NORMAL));
        font->setPropertyValue("CharPosture", Any(css::awt::FontSlant_NONE));
        for (const char *off : {"CharStrikeout", "CharUnderline", "CharRelief", "CharCaseMap", "CharEscapement",
                                "CharKerning"})
            font->setPropertyValue(OUString::createFromAscii(off), Any(sal_Int16(0)));
        for (const char *off : {"CharContoured", "CharShadowed", "CharHidden", "CharAutoKerning", "CharFlash"})
            font->setPropertyValue(OUString::createFromAscii(off), Any(false));
        font->setPropertyValue("CharEscapementHeight", Any(sal_Int8(100)));
        font->setPropertyValue("CharScaleWidth", Any(sal_Int16(100)));
    });
}

void WordApp::Selection::insertPageBreak()
{
    d->call([&] {
        Doc &doc = d->doc();
        if (doc.at.table >= 0)
            throw OfficeError(QStringLiteral("Разрыв страницы в таблице не поддерживается"));
        doc.wholeStory = false;
        Place &p = d->place(doc);
        p.size.reset();
        // Writer keeps a page break on the paragraph that starts the new
        // page: the insertion point's paragraph, or a new one split off at it.
        if (!Reference<css::text::XParagraphCursor>(p.cursor, UNO_QUERY_THROW)->isStartOfParagraph())
            p.text->insertControlCharacter(d->range(p), css::text::ControlCharacter::PARAGRAPH_BREAK, false);
        d->cursorProps(p)->setPropertyValue("BreakType", Any(css::style::BreakType_PAGE_BEFORE));
        p.tableAbove = -1;
    });
}

namespace {

// A paragraph or table of a document's body.
struct PagePart
{
    Reference<css::text::XTextContent> content;
    bool table = false;
};

// A document's pages as they hold its body: every paragraph and table in the
// order of the text, on the page where it starts (with the pictures and
// frames anchored in it), and the page style each page starts with. A page
// that only continues a paragraph or table of the page before, or that the
// layout leaves blank between an odd and an even page, holds nothing of its
// own and is not one of them.
struct PageMap
{
    struct Page
    {
        std::vector<PagePart> parts;
        OUString style;
        int laidOut = 0; // the page of the laid-out document it is
    };
    std::vector<Page> pages;
    int laidOutPages = 0; // of the laid-out document
    // The document as savePage() cuts pages from: a copy with a mark where
    // each page starts, made on the first page saved, and the copies of runs
    // of its pages cut from it since; shared with the other offices that
    // have the same pages.
    std::shared_ptr<WordApp::PageCopies> copies;
    css::uno::Sequence<Any> layoutSettings; // the document's, as layoutSettingNames() lists them
};

} // namespace

// Guarded by its mutex: the offices splitting one document each work on a
// thread of their own.
struct WordApp::PageCopies
{
    struct Copy
    {
        int first = 0;
        int last = 0;
        QString path; // empty while an office makes it
    };
    std::mutex mutex;
    std::condition_variable made;
    std::vector<Copy> copies;
    QTemporaryDir scratch;

    // The copy of pages first..last, made by make() at the path given
    // unless another office has made it or is making it; should that one
    // fail, the next to ask makes it.
    QString obtain(int first, int last, const std::function<void(const QString &path)> &make)
    {
        std::unique_lock lock(mutex);
        for (;;) {
            const auto found = std::find_if(copies.begin(), copies.end(),
                                            [&](const Copy &c) { return c.first == first && c.last == last; });
            if (found == copies.end())
                break;
            if (!found->path.isEmpty())
                return found->path;
            made.wait(lock);
        }
        copies.push_back({first, last, QString()});
        lock.unlock();
        const QString path = scratch.filePath(QStringLiteral("pages-%1-%2.fodt").arg(first).arg(last));
        const auto settle = [&](const QString &result) {
            std::lock_guard again(mutex);
            const auto mine = std::find_if(copies.begin(), copies.end(),
                                           [&](const Copy &c) { return c.first == first && c.last == last; });
            if (result.isEmpty())
                copies.erase(mine);
            else
                mine->path = result;
            made.notify_all();
        };
        try {
            make(path);
        } catch (...) {
            settle(QString());
            throw;
        }
        settle(path);
        return path;
    }
};

std::shared_ptr<WordApp::PageCopies> WordApp::newPageCopies()
{
    auto copies = std::make_shared<PageCopies>();
    if (!copies->scratch.isValid())
        throw OfficeError(QStringLiteral("Нет места для временных файлов"));
    return copies;
}

namespace {

Reference<css::text::XTextRange> startOf(const PagePart &part)
{
    if (!part.table)
        return Reference<css::text::XTextRange>(part.content, UNO_QUERY_THROW)->getStart();
    // A table starts in its first cell.
    Reference<css::table::XCellRange> cells(part.content, UNO_QUERY_THROW);
    return Reference<css::text::XText>(cells->getCellByPosition(0, 0), UNO_QUERY_THROW)->getStart();
}

std::vector<PagePart> &partsOf(Doc &doc)
{
    if (doc.parts)
        return *doc.parts;
    auto list = std::make_shared<std::vector<PagePart>>();
    Reference<css::container::XEnumeration> parts
        = Reference<css::container::XEnumerationAccess>(doc.body, UNO_QUERY_THROW)->createEnumeration();
    for (;;) {
        // Asking whether there is a next part would cost a call a part.
        Any element;
        try {
            element = parts->nextElement();
        } catch (const css::container::NoSuchElementException &) {
            break;
        }
        PagePart part;
        element >>= part.content;
        part.table = Reference<css::text::XTextTable>(element, UNO_QUERY).is();
        list->push_back(part);
    }
    doc.parts = list;
    return *list;
}

// Whether a part starts a page by a break of its own: a page break before
// it, or a page style of its own (a section of the Word format starting on a
// new page).
bool breaksBefore(const PagePart &part)
{
    Reference<css::beans::XPropertySet> props(part.content, UNO_QUERY_THROW);
    css::style::BreakType type = css::style::BreakType_NONE;
    props->getPropertyValue("BreakType") >>= type;
    OUString style;
    props->getPropertyValue("PageDescName") >>= style;
    return type == css::style::BreakType_PAGE_BEFORE || type == css::style::BreakType_PAGE_BOTH || !style.isEmpty();
}

bool breaksAfter(const PagePart &part)
{
    css::style::BreakType type = css::style::BreakType_NONE;
    Reference<css::beans::XPropertySet>(part.content, UNO_QUERY_THROW)->getPropertyValue("BreakType") >>= type;
    return type == css::style::BreakType_PAGE_AFTER || type == css::style::BreakType_PAGE_BOTH;
}

// Whether the page part i starts is one the text ran onto from the page
// before: nothing breaks the page there, and what comes before is text or a
// table, not the empty paragraphs of someone pressing Enter down to the
// next page.
bool runsOn(const std::vector<PagePart> &parts, size_t i)
{
    if (i == 0 || breaksBefore(parts[i]) || breaksAfter(parts[i - 1]))
        return false;
    const PagePart &before = parts[i - 1];
    return before.table || !Reference<css::text::XTextRange>(before.content, UNO_QUERY_THROW)->getString().trim().isEmpty();
}

// The page each of the parts [first, last) starts on, and the page style
// (and whether the text ran onto it) where that page is not the one of the
// part before (and for the first).
std::vector<WordApp::Document::PartPlace> findPlaces(Doc &doc, int first, int last)
{
    const std::vector<PagePart> &parts = partsOf(doc);
    if (first < 0 || last > static_cast<int>(parts.size()) || first > last)
        throw OfficeError(QStringLiteral("В документе нет частей %1–%2").arg(first + 1).arg(last));
    PageView &view = viewOf(doc);
    // Lays the whole document out, so that every part has its page.
    view.pages->jumpToLastPage();
    // The cursor cannot enter a hidden paragraph and stays where it was: on
    // the page of the part before, or here, before every part, when the
    // slice starts with one. Either way the paragraph is on no page of its
    // own, and goes with the one before.
    view.pages->jumpToFirstPage();
    Reference<css::beans::XPropertySet> at(view.cursor, UNO_QUERY_THROW);
    std::vector<WordApp::Document::PartPlace> places;
    places.reserve(size_t(last - first));
    int lastPage = -1;
    for (int i = first; i < last; ++i) {
        view.cursor->gotoRange(startOf(parts[size_t(i)]), false);
        WordApp::Document::PartPlace place;
        place.page = view.pages->getPage();
        if (i == first || (place.page != 0 && place.page != lastPage)) {
            OUString style;
            at->getPropertyValue("PageStyleName") >>= style;
            place.style = uno::qstr(style);
            place.runsOn = place.page != 0 && runsOn(parts, size_t(i));
        }
        if (place.page != 0)
            lastPage = place.page;
        places.push_back(place);
    }
    return places;
}

void usePlaces(Doc &doc, const std::vector<WordApp::Document::PartPlace> &places,
               std::shared_ptr<WordApp::PageCopies> copies)
{
    const std::vector<PagePart> &parts = partsOf(doc);
    if (places.size() != parts.size())
        throw OfficeError(QStringLiteral("Части документа не совпадают"));
    // The parts that start a page: a hidden paragraph is on no page, or on
    // one before the part it follows, and stays with the page before.
    std::vector<bool> startsPage(parts.size());
    int lastPage = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        startsPage[i] = i == 0 || places[i].page > lastPage;
        lastPage = std::max(lastPage, places[i].page);
    }
    // Where the document starts its pages with breaks, a page the text ran
    // onto is the rest of the question before: written apart it would cut
    // that question in two, and take the place of a question to come. A
    // document without a single break has each page a question of its own.
    bool breaks = false;
    for (size_t i = 1; i < parts.size(); ++i)
        breaks = breaks || (startsPage[i] && !places[i].runsOn);
    auto map = std::make_shared<PageMap>();
    lastPage = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        const int page = places[i].page;
        if (startsPage[i] && !(breaks && places[i].runsOn)) {
            map->pages.emplace_back();
            map->pages.back().style = uno::str(places[i].style);
            map->pages.back().laidOut = std::max(page, 1);
        }
        lastPage = std::max(lastPage, page);
        map->pages.back().parts.push_back(parts[i]);
    }
    PageView &view = viewOf(doc);
    view.pages->jumpToLastPage();
    map->laidOutPages = std::max<int>(view.pages->getPage(), lastPage);
    map->copies = copies ? std::move(copies) : WordApp::newPageCopies();
    doc.pageMap = map;
}

PageMap &pageMap(Doc &doc)
{
    if (!doc.pageMap)
        usePlaces(doc, findPlaces(doc, 0, static_cast<int>(partsOf(doc).size())), nullptr);
    return *doc.pageMap;
}

} // namespace

namespace {

const PageMap::Page &pageOf(PageMap &map, int page)
{
    if (page < 1 || page > static_cast<int>(map.pages.size()))
        throw OfficeError(QStringLiteral("В документе нет страницы %1").arg(page));
    return map.pages[size_t(page - 1)];
}

OUString pageMark(size_t page)
{
    return uno::str(QStringLiteral("_PageStart%1").arg(page));
}

void storeOwn(const Reference<css::lang::XComponent> &doc, const QString &path)
{
    Reference<css::frame::XStorable>(doc, UNO_QUERY_THROW)
        ->storeToURL(uno::fileUrl(path), uno::props({{"FilterName", Any(OUString("OpenDocument Text Flat XML"))}}));
}

// A document closed whatever happens.
struct ClosedAtEnd
{
    Reference<css::lang::XComponent> doc;
    ~ClosedAtEnd()
    {
        try {
            closeDocument(doc);
        } catch (const css::uno::Exception &) {
            // A dead office has nothing left to close.
        }
    }
};

// A copy read without a view: nobody looks at it, and without pages to lay
// out it is read and cut at once.
Reference<css::lang::XComponent> loadWithoutView(Office::Impl &office, const QString &path)
{
    Reference<css::lang::XComponent> doc(
        office.remote->getServiceManager()->createInstanceWithContext("com.sun.star.text.TextDocument", office.remote),
        UNO_QUERY_THROW);
    Reference<css::frame::XLoadable>(doc, UNO_QUERY_THROW)
        ->load(uno::props({{"URL", Any(uno::fileUrl(path))}, {"FilterName", Any(OUString("OpenDocument Text Flat XML"))}}));
    return doc;
}

// The copy savePage() cuts pages from: the document with an empty paragraph
// before each page but the first, marked, where the page is cut off from the
// one before. What the page holds is then never at the edge of a cut, which
// would take a table's place in the body, or the pictures and frames
// anchored in a paragraph, along with it. Written in the office's own
// format, which keeps all the office read.
Reference<css::uno::XInterface> settingsOf(const Reference<css::lang::XComponent> &doc)
{
    return Reference<css::lang::XMultiServiceFactory>(doc, UNO_QUERY_THROW)
        ->createInstance("com.sun.star.text.DocumentSettings");
}

// The settings of how a document is laid out that the Word format keeps, in
// the order XMultiPropertySet asks for.
css::uno::Sequence<OUString> layoutSettingNames()
{
    static const char *const names[] = {"AddExternalLeading", "AddParaSpacingToTableCells", "AddParaTableSpacing",
                                        "AddParaTableSpacingAtStart",
                                        "PrinterIndependentLayout", "UseFormerLineSpacing", "UseFormerObjectPositioning",
                                        "UseFormerTextWrapping"};
    css::uno::Sequence<OUString> list(static_cast<sal_Int32>(std::size(names)));
    for (size_t i = 0; i < std::size(names); ++i)
        list.getArray()[i] = OUString::createFromAscii(names[i]);
    return list;
}

void markCopy(Doc &doc, const PageMap &map, const QString &path)
{
    // Its pages are found: the document need not be laid out again for
    // each paragraph split, nor its changes recorded to be undone.
    Reference<css::frame::XModel>(doc.component, UNO_QUERY_THROW)->lockControllers();
    Reference<css::document::XUndoManagerSupplier>(doc.component, UNO_QUERY_THROW)->getUndoManager()->lock();
    Reference<css::lang::XMultiServiceFactory> factory(doc.component, UNO_QUERY_THROW);
    for (size_t page = 2; page <= map.pages.size(); ++page) {
        const PagePart &first = map.pages[page - 1].parts.front();
        Reference<css::text::XTextCursor> seam;
        if (!first.table) {
            // The paragraph split at its start: the empty one comes first.
            seam = doc.body->createTextCursorByRange(
                Reference<css::text::XTextRange>(first.content, UNO_QUERY_THROW)->getStart());
            doc.body->insertControlCharacter(uno::up<css::text::XTextRange>(seam),
                                             css::text::ControlCharacter::PARAGRAPH_BREAK, false);
            seam->goLeft(1, false);
        } else {
            // No place in the body comes before a table but the end of the
            // paragraph before it, which a Word document always has.
            const PagePart &before = map.pages[page - 2].parts.back();
            if (before.table)
                throw OfficeError(QStringLiteral("Таблица на странице %1 стоит сразу за таблицей предыдущей страницы")
                                      .arg(page));
            seam = doc.body->createTextCursorByRange(
                Reference<css::text::XTextRange>(before.content, UNO_QUERY_THROW)->getEnd());
            doc.body->insertControlCharacter(uno::up<css::text::XTextRange>(seam),
                                             css::text::ControlCharacter::PARAGRAPH_BREAK, false);
        }
        Reference<css::text::XTextContent> mark(factory->createInstance("com.sun.star.text.Bookmark"), UNO_QUERY_THROW);
        Reference<css::container::XNamed>(mark, UNO_QUERY_THROW)->setName(pageMark(page));
        doc.body->insertTextContent(uno::up<css::text::XTextRange>(seam), mark, false);
    }
    storeOwn(doc.component, path);
}

// The text from the start of the body to a position, or from a position to
// the end, taken out with the tables, pictures and frames in it.
void cutBefore(const Reference<css::text::XText> &body, const Reference<css::text::XTextRange> &at)
{
    // A cursor at the start of a body that starts with a table stands in
    // its first cell, and cannot reach the body: the tables there go first.
    Reference<css::container::XEnumeration> parts
        = Reference<css::container::XEnumerationAccess>(body, UNO_QUERY_THROW)->createEnumeration();
    for (Reference<css::text::XTextTable> table(parts->nextElement(), UNO_QUERY); table.is();
         table.set(parts->nextElement(), UNO_QUERY))
        table->dispose();
    Reference<css::text::XTextCursor> cut = body->createTextCursor();
    cut->gotoRange(at, true);
    cut->setString(OUString());
}

Reference<css::text::XTextCursor> cutFrom(const Reference<css::text::XText> &body,
                                          const Reference<css::text::XTextRange> &at)
{
    Reference<css::text::XTextCursor> cut = body->createTextCursorByRange(at);
    cut->gotoEnd(true);
    cut->setString(OUString());
    return cut;
}

// A copy of pages first..last cut from a marked copy: what comes before the
// first page's mark and from the mark after the last page on goes, and the
// marks of the pages kept stay.
Reference<css::text::XTextCursor> cutToPages(const Reference<css::lang::XComponent> &doc, size_t first, size_t last,
                                             size_t pages)
{
    Reference<css::text::XText> body = Reference<css::text::XTextDocument>(doc, UNO_QUERY_THROW)->getText();
    Reference<css::container::XNameAccess> marks(
        Reference<css::text::XBookmarksSupplier>(doc, UNO_QUERY_THROW)->getBookmarks(), UNO_QUERY_THROW);
    // A mark at the edge of a copy may have gone with the cut that made it:
    // that side is cut already, and the empty paragraph left of it is there.
    const auto mark = [&](size_t page) {
        return Reference<css::text::XTextContent>(marks->getByName(pageMark(page)), UNO_QUERY_THROW)->getAnchor();
    };
    Reference<css::text::XTextCursor> end;
    if (last < pages)
        end = marks->hasByName(pageMark(last + 1)) ? cutFrom(body, mark(last + 1))
                                                   : body->createTextCursorByRange(body->getEnd());
    if (first > 1 && marks->hasByName(pageMark(first)))
        cutBefore(body, mark(first));
    return end;
}

// Pages to cut one page from at once: a copy of more is first halved, and
// the half with the page kept for the pages after it. Cutting a page from
// the whole document each time would read the whole document for every
// page.
constexpr int PagesCutAtOnce = 32;

// The smallest copy there is of a run of pages with the page: the marked
// copy halved, and the half with the page halved again, down to
// PagesCutAtOnce pages. The halves are the same whichever office asks, so
// that each is made once.
QString copyWith(Office::Impl &office, Doc &doc, PageMap &map, int page)
{
    const int pages = static_cast<int>(map.pages.size());
    QString from = map.copies->obtain(1, pages, [&](const QString &path) { markCopy(doc, map, path); });
    for (int first = 1, last = pages; last - first + 1 > PagesCutAtOnce;) {
        const int middle = (first + last) / 2;
        if (page <= middle)
            last = middle;
        else
            first = middle + 1;
        from = map.copies->obtain(first, last, [&](const QString &path) {
            Reference<css::lang::XComponent> half = loadWithoutView(office, from);
            ClosedAtEnd closer {half};
            cutToPages(half, size_t(first), size_t(last), map.pages.size());
            storeOwn(half, path);
        });
    }
    return from;
}

// Sets properties on an object in one call; the names in the order
// XMultiPropertySet asks for.
void setAll(const Reference<css::uno::XInterface> &object, std::initializer_list<std::pair<const char *, Any>> values)
{
    css::uno::Sequence<OUString> names(static_cast<sal_Int32>(values.size()));
    css::uno::Sequence<Any> anys(static_cast<sal_Int32>(values.size()));
    sal_Int32 i = 0;
    for (const auto &[name, value] : values) {
        names.getArray()[i] = OUString::createFromAscii(name);
        anys.getArray()[i++] = value;
    }
    // A table sets its properties one at a time.
    if (Reference<css::beans::XMultiPropertySet> all(object, UNO_QUERY); all.is()) {
        all->setPropertyValues(names, anys);
        return;
    }
    Reference<css::beans::XPropertySet> one(object, UNO_QUERY_THROW);
    for (sal_Int32 k = 0; k < names.getLength(); ++k)
        one->setPropertyValue(names[k], anys[k]);
}

// The empty paragraph a cut leaves before or after a page: hidden, with no
// break and no room of its own, and starting the page style given (none when
// empty).
void hideSeam(const Reference<css::uno::XInterface> &paragraph, const OUString &pageStyle)
{
    // The page style first: setting it brings a page break.
    setAll(paragraph, {{"PageDescName", Any(pageStyle)}});
    setAll(paragraph, {{"BreakType", Any(css::style::BreakType_NONE)},
                       {"CharHeight", Any(1.0f)},
                       {"CharHidden", Any(true)},
                       {"ParaBottomMargin", Any(sal_Int32(0))},
                       {"ParaTopMargin", Any(sal_Int32(0))}});
}

// Whether an empty paragraph shows anything: a picture or frame anchored in
// it, or a field, a note or an object in its text.
bool showsSomething(const Reference<css::text::XTextContent> &paragraph)
{
    Reference<css::container::XContentEnumerationAccess> anchored(paragraph, UNO_QUERY);
    if (anchored.is() && anchored->createContentEnumeration("com.sun.star.text.TextContent")->hasMoreElements())
        return true;
    Reference<css::container::XEnumeration> portions
        = Reference<css::container::XEnumerationAccess>(paragraph, UNO_QUERY_THROW)->createEnumeration();
    while (portions->hasMoreElements()) {
        OUString type;
        Reference<css::beans::XPropertySet>(portions->nextElement(), UNO_QUERY_THROW)->getPropertyValue("TextPortionType")
            >>= type;
        if (type != "Text" && type != "Bookmark" && type != "SoftPageBreak")
            return true;
    }
    return false;
}

bool none(const Reference<css::uno::XInterface> &objects)
{
    return !Reference<css::container::XElementAccess>(objects, UNO_QUERY_THROW)->hasElements();
}

// Frames, pictures, objects or drawings: what the Word format places as the
// page is laid out. Each of them stands on the document's draw page.
bool hasFrames(const Reference<css::lang::XComponent> &doc)
{
    // Marked outdated for drawings of many pages; a text document has one,
    // and only this gives it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return !none(Reference<css::drawing::XDrawPageSupplier>(doc, UNO_QUERY_THROW)->getDrawPage());
#pragma GCC diagnostic pop
}

// A page that in the source came after the first of its page style showed
// that style's own header and footer, not those of a different first page;
// in its file it is the first page of the style.
void showAsLaterPage(const Reference<css::lang::XComponent> &doc, const OUString &pageStyle)
{
    Reference<css::container::XNameAccess> styles(
        Reference<css::style::XStyleFamiliesSupplier>(doc, UNO_QUERY_THROW)->getStyleFamilies()->getByName("PageStyles"),
        UNO_QUERY_THROW);
    if (pageStyle.isEmpty() || !styles->hasByName(pageStyle))
        return;
    Reference<css::beans::XPropertySet> style(styles->getByName(pageStyle), UNO_QUERY_THROW);
    bool shared = true;
    style->getPropertyValue("FirstIsShared") >>= shared;
    if (!shared)
        style->setPropertyValue("FirstIsShared", Any(true));
}

// A document with nothing to see: no text, no table, no picture or frame.
bool isEmpty(const Reference<css::lang::XComponent> &doc, const Reference<css::text::XText> &body)
{
    return body->getString().trim().isEmpty()
        && none(Reference<css::text::XTextTablesSupplier>(doc, UNO_QUERY_THROW)->getTextTables()) && !hasFrames(doc);
}

} // namespace

void WordApp::Document::savePage(int page, const QString &path)
{
    writeWhole(path, [&](const QString &part) {
        d->call([&] {
            Doc &doc = d->doc();
            d->flush(doc);
            PageMap &map = pageMap(doc);
            const PageMap::Page &on = pageOf(map, page);
            if (!map.layoutSettings.hasElements())
                map.layoutSettings = Reference<css::beans::XMultiPropertySet>(settingsOf(doc.component), UNO_QUERY_THROW)
                                         ->getPropertyValues(layoutSettingNames());
            Office::Impl &office = d->office.impl();
            const QString from = copyWith(office, doc, map, page);
            // The page is cut in a copy read without a view, and written
            // from one with a view: the Word format places frames as the
            // page is laid out, and a document without a view has none.
            // Read whole, a page is laid out at once.
            Reference<css::lang::XComponent> cut = loadWithoutView(office, from);
            ClosedAtEnd closer {cut};
            Reference<css::text::XText> body = Reference<css::text::XTextDocument>(cut, UNO_QUERY_THROW)->getText();
            const size_t n = size_t(page);
            Reference<css::text::XTextCursor> end = cutToPages(cut, n, n, map.pages.size());
            if (end.is()) {
                // What is left of the cut is the empty paragraph before the
                // next page. After a paragraph it goes; after a table, where
                // the body cannot end, it stays hidden.
                if (on.parts.back().table) {
                    hideSeam(end, OUString());
                } else {
                    end->goLeft(1, true);
                    end->setString(OUString());
                }
            }
            // The marks go: none of them is the document's own.
            Reference<css::container::XNameAccess> marks(
                Reference<css::text::XBookmarksSupplier>(cut, UNO_QUERY_THROW)->getBookmarks(), UNO_QUERY_THROW);
            for (size_t k : {n, n + 1})
                if (marks->hasByName(pageMark(k)))
                    Reference<css::lang::XComponent>(marks->getByName(pageMark(k)), UNO_QUERY_THROW)->dispose();
            // The page's first part loses its manual page break. Before it
            // the empty paragraph left of the cut stays, hidden, and starts
            // the page's own style, with its header and footer: taking it
            // out would take the pictures anchored at the start of the page
            // along. Before a table it goes: the table keeps the page style
            // it has, and starting on another one would put it on a page of
            // its own.
            Reference<css::container::XEnumeration> parts
                = Reference<css::container::XEnumerationAccess>(body, UNO_QUERY_THROW)->createEnumeration();
            Reference<css::uno::XInterface> first(parts->nextElement(), UNO_QUERY_THROW);
            if (n > 1) {
                Reference<css::uno::XInterface> seam = first;
                first.set(parts->nextElement(), UNO_QUERY_THROW);
                if (Reference<css::text::XTextTable>(first, UNO_QUERY).is()) {
                    Reference<css::lang::XComponent>(seam, UNO_QUERY_THROW)->dispose();
                } else {
                    hideSeam(seam, on.style);
                    setAll(first, {{"PageDescName", Any(OUString())}});
                }
            }
            setAll(first, {{"BreakType", Any(css::style::BreakType_NONE)}});
            if (n > 1 && map.pages[n - 2].style == on.style)
                showAsLaterPage(cut, on.style);
            // A document read without a view knows no printer: the settings
            // that depend on one are given again, as the document has them.
            Reference<css::beans::XMultiPropertySet>(settingsOf(cut), UNO_QUERY_THROW)
                ->setPropertyValues(layoutSettingNames(), map.layoutSettings);
            if (isEmpty(cut, body))
                throw OfficeError(QStringLiteral("Страница %1 оказалась пустой").arg(page));
            if (!hasFrames(cut)) {
                storeAsWord97(cut, part);
                return;
            }
            const QString pageCopy = map.copies->scratch.filePath(QStringLiteral("page-%1.fodt").arg(page));
            storeOwn(cut, pageCopy);
            Reference<css::lang::XComponent> laidOut
                = Reference<css::frame::XComponentLoader>(office.desktop, UNO_QUERY_THROW)
                      ->loadComponentFromURL(uno::fileUrl(pageCopy), "_blank", 0, uno::props({{"Hidden", Any(true)}}));
            ClosedAtEnd laidOutCloser {laidOut};
            storeAsWord97(laidOut, part);
            QFile::remove(pageCopy);
        });
    });
}

bool WordApp::Document::pageIsBlank(int page)
{
    return d->call([&] {
        Doc &doc = d->doc();
        d->flush(doc);
        for (const PagePart &part : pageOf(pageMap(doc), page).parts) {
            if (part.table || !Reference<css::text::XTextRange>(part.content, UNO_QUERY_THROW)->getString().trim().isEmpty()
                || showsSomething(part.content))
                return false;
        }
        return true;
    });
}

int WordApp::Document::pageLength(int page)
{
    return d->call([&] {
        Doc &doc = d->doc();
        d->flush(doc);
        PageMap &map = pageMap(doc);
        const int first = pageOf(map, page).laidOut;
        const int next = size_t(page) < map.pages.size() ? map.pages[size_t(page)].laidOut : map.laidOutPages + 1;
        return std::max(1, next - first);
    });
}

int WordApp::Document::pageCount()
{
    return d->call([&] {
        Doc &doc = d->doc();
        d->flush(doc);
        return static_cast<int>(pageMap(doc).pages.size());
    });
}

int WordApp::Document::partCount()
{
    return d->call([&] {
        Doc &doc = d->doc();
        d->flush(doc);
        return static_cast<int>(partsOf(doc).size());
    });
}

std::vector<WordApp::Document::PartPlace> WordApp::Document::placeParts(int first, int last)
{
    return d->call([&] {
        Doc &doc = d->doc();
        d->flush(doc);
        return findPlaces(doc, first, last);
    });
}

void WordApp::Document::usePartPlaces(const std::vector<PartPlace> &places, std::shared_ptr<PageCopies> copies)
{
    d->call([&] { usePlaces(d->doc(), places, std::move(copies)); });
}

int WordApp::Document::removeManualPageBreaks()
{
    return d->call([&] {
        Doc &doc = d->doc();
        d->flush(doc);
        int removed = 0;
        // Writer keeps a manual page break as a property of the paragraph (or
        // table) that starts the new page.
        Reference<css::container::XEnumeration> parts
            = Reference<css::container::XEnumerationAccess>(doc.body, UNO_QUERY_THROW)->createEnumeration();
        while (parts->hasMoreElements()) {
            Reference<css::beans::XPropertySet> part(parts->nextElement(), UNO_QUERY);
            css::style::BreakType type = css::style::BreakType_NONE;
            if (!part.is() || !(part->getPropertyValue("BreakType") >>= type) || !isPageBreak(type))
                continue;
            part->setPropertyValue("BreakType", Any(css::style::BreakType_NONE));
            ++removed;
        }
        return removed;
    });
}

void WordApp::exportPdf(const QString &documentPath, const QString &pdfPath)
{
    if (d->quit)
        throw OfficeError(QStringLiteral("LibreOffice уже завершён"));
    d->office.exportPdf(documentPath, pdfPath);
}

// ---- Selection: the table layout and the moves of the document builders

void WordApp::Selection::setFontName(const QString &name)
{
    d->call([&] {
        Doc &doc = d->doc();
        d->cursorProps(d->place(doc))->setPropertyValue("CharFontName", Any(uno::str(name)));
    });
}

void WordApp::Selection::moveDown(int unit, int count)
{
    if (unit != Word::Paragraph)
        throw OfficeError(QStringLiteral("MoveDown с единицей %1 не поддерживается").arg(unit));
    d->call([&] {
        Doc &doc = d->doc();
        doc.wholeStory = false;
        for (int i = 0; i < count; ++i) {
            Place &p = doc.at;
            if (p.table >= 0) {
                const Table &tb = doc.tables[size_t(p.table)];
                if (!p.rowEnd && p.column + 1 < tb.columns)
                    d->enterCell(doc, p.table, p.row, p.column + 1);
                else if (p.row + 1 < tb.rows())
                    d->enterCell(doc, p.table, p.row + 1, 0);
                else
                    d->leaveTable(doc, p.table);
                continue;
            }
            Reference<css::text::XParagraphCursor> paragraph(d->place(doc).cursor, UNO_QUERY_THROW);
            // A paragraph right below a table stays so while nothing moves.
            if (paragraph->gotoNextParagraph(false))
                p.tableAbove = -1;
            else
                paragraph->gotoEndOfParagraph(false);
        }
    });
}

namespace {

// The table the insertion point is in.
Table &tableAtInsertionPoint(Doc &doc)
{
    if (doc.at.table < 0)
        throw OfficeError(QStringLiteral("Курсор не в таблице"));
    return doc.tables[size_t(doc.at.table)];
}

} // namespace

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

// ---- Document: the printer

QString WordApp::Document::printerName()
{
    return d->call([&] {
        Reference<css::view::XPrintable> printable(d->doc().component, UNO_QUERY_THROW);
        const auto printer = printable->getPrinter();
        OUString name;
        for (const auto &property : printer)
            if (property.Name == "Name")
                property.Value >>= name;
        // The office's stand-in when the print system offers no printer: its
        // jobs go nowhere.
        if (name == "Generic Printer")
            return QString();
        return uno::qstr(name);
    });
}

// ---- Selection: the table's format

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

