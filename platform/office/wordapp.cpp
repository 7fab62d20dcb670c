#include "platform/office/wordapp.h"
#include "platform/office/officeimpl.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/document/PrinterIndependentLayout.hpp>
#include <com/sun/star/document/XDocumentInsertable.hpp>
#include <com/sun/star/document/XUndoManager.hpp>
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
#include <QTemporaryFile>

#include <cstdio>

#include <algorithm>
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
    std::shared_ptr<struct PageView> view; // its view, once a page was copied or pasted
    Reference<css::container::XNameAccess> pageStyles; // once one was asked for by name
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

    // The page copyPage() copied: its parts as the view hands them out
    // (XTransferable each) and its page set-up; empty before.
    std::vector<Any> copiedParts;
    css::uno::Sequence<Any> copiedSetup;
    bool copiedStartsWithTable = false;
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

void WordApp::Document::saveAs(const QString &path)
{
    const QFileInfo fi(path);
    // The office would make the missing folders; Word fails, and so must we.
    if (!fi.absoluteDir().exists())
        throw OfficeError(QStringLiteral("Нет папки ") + QDir::toNativeSeparators(fi.absolutePath()));
    // The document is written under a name of its own beside the target and
    // takes the target's name only once it is whole: a save that fails, or
    // an office killed while it writes, leaves no half-written file under
    // the name, and an older file of that name stays as it was.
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
    d->call([&] {
        d->flush(d->doc());
        Reference<css::frame::XStorable> storable(d->doc().component, UNO_QUERY_THROW);
        storable->storeToURL(uno::fileUrl(part),
                             uno::props({{"FilterName", Any(OUString("MS Word 97"))}, {"Overwrite", Any(true)}}));
    });
    if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(fi.absoluteFilePath()).constData()) != 0)
        throw OfficeError(QStringLiteral("Файл с этим именем не может быть заменён"));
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
#include <com/sun/star/datatransfer/XTransferable.hpp>
#include <com/sun/star/datatransfer/XTransferableSupplier.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/style/BreakType.hpp>
#include <com/sun/star/text/XPageCursor.hpp>
#include <com/sun/star/text/XTextViewCursor.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>
#include <com/sun/star/beans/XMultiPropertySet.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>
#include <com/sun/star/beans/XMultiPropertyStates.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/text/XTextSectionsSupplier.hpp>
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
    Reference<css::datatransfer::XTransferableSupplier> transfers() const
    {
        return Reference<css::datatransfer::XTransferableSupplier>(controller, UNO_QUERY_THROW);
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
    };
    std::vector<Page> pages;
    std::vector<std::pair<OUString, css::uno::Sequence<Any>>> setups; // by page style
};

// What a page keeps of its style: size, orientation and margins. In the
// order XMultiPropertySet asks for.
css::uno::Sequence<OUString> pageSetupNames()
{
    css::uno::Sequence<OUString> names(7);
    OUString *n = names.getArray();
    n[0] = "BottomMargin";
    n[1] = "Height";
    n[2] = "IsLandscape";
    n[3] = "LeftMargin";
    n[4] = "RightMargin";
    n[5] = "TopMargin";
    n[6] = "Width";
    return names;
}

Reference<css::beans::XMultiPropertySet> pageStyleNamed(Doc &doc, const OUString &name)
{
    if (!doc.pageStyles.is()) {
        Reference<css::style::XStyleFamiliesSupplier> families(doc.component, UNO_QUERY_THROW);
        doc.pageStyles.set(families->getStyleFamilies()->getByName("PageStyles"), UNO_QUERY_THROW);
    }
    return Reference<css::beans::XMultiPropertySet>(doc.pageStyles->getByName(name), UNO_QUERY_THROW);
}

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

// The page each of the parts [first, last) starts on, and the page style
// where that page is not the one of the part before (and for the first).
std::vector<WordApp::Document::PartPlace> findPlaces(Doc &doc, int first, int last)
{
    const std::vector<PagePart> &parts = partsOf(doc);
    if (first < 0 || last > static_cast<int>(parts.size()) || first > last)
        throw OfficeError(QStringLiteral("В документе нет частей %1–%2").arg(first + 1).arg(last));
    PageView &view = viewOf(doc);
    // Lays the whole document out, so that every part has its page.
    view.pages->jumpToLastPage();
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
        }
        if (place.page != 0)
            lastPage = place.page;
        places.push_back(place);
    }
    return places;
}

void usePlaces(Doc &doc, const std::vector<WordApp::Document::PartPlace> &places)
{
    const std::vector<PagePart> &parts = partsOf(doc);
    if (places.size() != parts.size())
        throw OfficeError(QStringLiteral("Части документа не совпадают"));
    auto map = std::make_shared<PageMap>();
    int lastPage = -1;
    for (size_t i = 0; i < parts.size(); ++i) {
        const int page = places[i].page;
        // A hidden paragraph is on no page: it stays with the one before.
        if (map->pages.empty() || (page != 0 && page != lastPage)) {
            map->pages.emplace_back();
            map->pages.back().style = uno::str(places[i].style);
        }
        if (page != 0)
            lastPage = page;
        map->pages.back().parts.push_back(parts[i]);
    }
    doc.pageMap = map;
}

PageMap &pageMap(Doc &doc)
{
    if (!doc.pageMap)
        usePlaces(doc, findPlaces(doc, 0, static_cast<int>(partsOf(doc).size())));
    return *doc.pageMap;
}

const css::uno::Sequence<Any> &pageSetup(Doc &doc, PageMap &map, const OUString &style)
{
    for (const auto &[name, setup] : map.setups)
        if (name == style)
            return setup;
    map.setups.emplace_back(style, pageStyleNamed(doc, style)->getPropertyValues(pageSetupNames()));
    return map.setups.back().second;
}

} // namespace

void WordApp::Selection::copyPage(int page)
{
    d->call([&] {
        Doc &doc = d->doc();
        d->flush(doc);
        PageMap &map = pageMap(doc);
        if (page < 1 || page > static_cast<int>(map.pages.size()))
            throw OfficeError(QStringLiteral("В документе нет страницы %1").arg(page));
        const PageMap::Page &on = map.pages[size_t(page - 1)];
        PageView &view = viewOf(doc);
        Reference<css::view::XSelectionSupplier> select(view.controller, UNO_QUERY_THROW);
        std::vector<Any> copied;
        const auto copy = [&](const Any &what) {
            if (!select->select(what))
                throw OfficeError(QStringLiteral("Часть страницы %1 не выделяется").arg(page));
            copied.push_back(Any(view.transfers()->getTransferable()));
        };
        // The view takes a table as the range of all its cells.
        const auto wholeTable = [](const PagePart &part) {
            const auto names = Reference<css::text::XTextTable>(part.content, UNO_QUERY_THROW)->getCellNames();
            return Any(Reference<css::table::XCellRange>(part.content, UNO_QUERY_THROW)
                           ->getCellRangeByName(names[0] + ":" + names[names.getLength() - 1]));
        };
        // The view selects text within one text only: a table at either end
        // of the page is taken by itself, the text between in one piece,
        // with whatever tables stand inside it.
        const size_t count = on.parts.size();
        size_t first = 0;
        while (first < count && on.parts[first].table)
            copy(wholeTable(on.parts[first++]));
        size_t last = count;
        while (last > first && on.parts[last - 1].table)
            --last;
        // Tables at the end of the page go with the text when the next page
        // starts with a paragraph: the text then runs up to the start of it,
        // and one piece costs the office half as much as two.
        const PageMap::Page *next = size_t(page) < map.pages.size() ? &map.pages[size_t(page)] : nullptr;
        const bool runOn = first < last && last < count && next && !next->parts.front().table;
        if (first < last) {
            Reference<css::text::XTextCursor> text = doc.body->createTextCursorByRange(
                Reference<css::text::XTextRange>(on.parts[first].content, UNO_QUERY_THROW)->getStart());
            if (runOn)
                text->gotoRange(
                    Reference<css::text::XTextRange>(next->parts.front().content, UNO_QUERY_THROW)->getStart(), true);
            else
                text->gotoRange(
                    Reference<css::text::XTextRange>(on.parts[last - 1].content, UNO_QUERY_THROW)->getEnd(), true);
            copy(Any(text));
        }
        for (size_t i = last; i < count && !runOn; ++i)
            copy(wholeTable(on.parts[i]));
        d->copiedParts = std::move(copied);
        d->copiedStartsWithTable = first > 0;
        d->copiedSetup = pageSetup(doc, map, on.style);
    });
}

void WordApp::Selection::pastePage()
{
    d->call([&] {
        Doc &doc = d->doc();
        if (d->copiedParts.empty())
            throw OfficeError(QStringLiteral("Нечего вставлять"));
        if (doc.at.table >= 0)
            throw OfficeError(QStringLiteral("Вставка страницы в таблицу не поддерживается"));
        d->flush(doc);
        doc.wholeStory = false;
        doc.pageMap.reset();
        doc.parts.reset();
        PageView &view = viewOf(doc);
        Reference<css::view::XSelectionSupplier> select(view.controller, UNO_QUERY_THROW);
        for (const Any &part : d->copiedParts) {
            select->select(Any(doc.body->getEnd()));
            view.transfers()->insertTransferable(Reference<css::datatransfer::XTransferable>(part, UNO_QUERY_THROW));
        }
        // The page comes without its manual page break, which Writer keeps
        // on what starts the page (a paragraph or a table) or, made to come
        // after, on its last paragraph. The start of the next page, copied
        // with a table that ends this one, brings no page style either.
        Reference<css::container::XEnumeration> parts
            = Reference<css::container::XEnumerationAccess>(doc.body, UNO_QUERY_THROW)->createEnumeration();
        Reference<css::beans::XPropertySet> first(parts->nextElement(), UNO_QUERY_THROW);
        // A table pasted first goes in after the empty paragraph it was
        // pasted in, which would stand alone above it.
        if (d->copiedStartsWithTable && !Reference<css::text::XTextTable>(first, UNO_QUERY).is()
            && Reference<css::text::XTextRange>(first, UNO_QUERY_THROW)->getString().isEmpty()
            && parts->hasMoreElements()) {
            Reference<css::beans::XPropertySet> table(parts->nextElement(), UNO_QUERY_THROW);
            Reference<css::lang::XComponent>(first, UNO_QUERY_THROW)->dispose();
            first = table;
        }
        first->setPropertyValue("BreakType", Any(css::style::BreakType_NONE));
        Reference<css::beans::XPropertySet> end(doc.body->createTextCursorByRange(doc.body->getEnd()), UNO_QUERY_THROW);
        end->setPropertyValue("BreakType", Any(css::style::BreakType_NONE));
        OUString endStyle;
        if ((end->getPropertyValue("PageDescName") >>= endStyle) && !endStyle.isEmpty())
            end->setPropertyValue("PageDescName", Any(OUString()));
        // The page keeps its size, orientation and margins: whatever page
        // style the pasted text starts on gets those of the copied page.
        OUString style;
        Reference<css::beans::XPropertySet>(doc.body->createTextCursor(), UNO_QUERY_THROW)
            ->getPropertyValue("PageStyleName")
            >>= style;
        pageStyleNamed(doc, style)->setPropertyValues(pageSetupNames(), d->copiedSetup);
        doc.pageStyle.clear();
        doc.at = bodyPlace(doc.body, doc.body->createTextCursorByRange(doc.body->getEnd()));
    });
}

void WordApp::Document::deleteContent()
{
    d->call([&] {
        Doc &doc = d->doc();
        d->flush(doc);
        // Tables and sections go first: the body's text alone can then be
        // emptied at once, which takes the frames and pictures anchored in
        // it along.
        Reference<css::container::XIndexAccess> tables(
            Reference<css::text::XTextTablesSupplier>(doc.component, UNO_QUERY_THROW)->getTextTables(), UNO_QUERY_THROW);
        for (sal_Int32 i = tables->getCount(); i > 0; --i)
            Reference<css::lang::XComponent>(tables->getByIndex(i - 1), UNO_QUERY_THROW)->dispose();
        Reference<css::container::XIndexAccess> sections(
            Reference<css::text::XTextSectionsSupplier>(doc.component, UNO_QUERY_THROW)->getTextSections(),
            UNO_QUERY_THROW);
        for (sal_Int32 i = sections->getCount(); i > 0; --i)
            Reference<css::lang::XComponent>(sections->getByIndex(i - 1), UNO_QUERY_THROW)->dispose();
        doc.body->setString(OUString());
        Reference<css::text::XTextCursor> rest = doc.body->createTextCursor();
        Reference<css::beans::XMultiPropertyStates>(rest, UNO_QUERY_THROW)->setAllPropertiesToDefault();
        Reference<css::beans::XPropertySet>(rest, UNO_QUERY_THROW)->setPropertyValue("ParaStyleName", Any(OUString("Standard")));
        doc.tables.clear();
        doc.pageMap.reset();
        doc.parts.reset();
        doc.pageStyle.clear();
        doc.wholeStory = false;
        doc.at = bodyPlace(doc.body, doc.body->createTextCursor());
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

void WordApp::Document::usePartPlaces(const std::vector<PartPlace> &places)
{
    d->call([&] { usePlaces(d->doc(), places); });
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

