#pragma once
// What the document façade (WordApp) keeps of its documents, and its Impl:
// for the office layer's own files only (the façade's, and the page cutting
// that works on its documents).
#include "platform/office/officeimpl.h"
#include "platform/office/wordapp.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/TableColumnSeparator.hpp>
#include <com/sun/star/text/XParagraphCursor.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextTable.hpp>

#include <functional>
#include <optional>
#include <vector>
#include <memory>

using css::uno::Any;
using rtl::OUString;

namespace PageCutting {
struct DocumentPages;
}

namespace WordState {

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
    // What the page cutting found of it (its parts, pages and view), once
    // a page was asked for; let go with the document.
    std::shared_ptr<PageCutting::DocumentPages> pages;
};

// The body's insertion point at cursor.
Place bodyPlace(const Reference<css::text::XText> &body, const Reference<css::text::XTextCursor> &cursor);
// Closes a document without saving it.
void closeDocument(const Reference<css::lang::XComponent> &component);
// Sends a table's kept rows, text, widths and alignments to the office.
void flushTable(Table &tb);
// The cells of a new table take the size of the text where it was added,
// as Word's cells take the format of the paragraph they were added in.
// Rows added later copy it from their neighbours.
void sizeCells(Table &tb);
// The table the insertion point is in.
Table &tableAtInsertionPoint(Doc &doc);
// Writes a document at path through write(), which stores it at the place
// it is given, taking the name only once the document is whole.
void writeWhole(const QString &path, const std::function<void(const QString &part)> &write);
void storeAsWord97(const Reference<css::lang::XComponent> &component, const QString &path);
void storeAsWord97(const Reference<css::frame::XStorable> &document, const QString &path);

} // namespace WordState

struct WordApp::Impl
{
    using Cell = WordState::Cell;
    using Table = WordState::Table;
    using Place = WordState::Place;
    using Doc = WordState::Doc;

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
    void flush(Doc &d);

    // The text typed in the body and kept back, in the office.
    void sendTyped(Doc &d);

    // Whether text typed now is kept back: in the body, at a cursor the
    // office has.
    static bool typesInBody(const Doc &d) { return d.at.table < 0 && d.at.cursor.is(); }

    Cell *keptCell(Doc &d);

    // The insertion point as a cursor in the office, made when first needed.
    Place &place(Doc &d);

    Reference<css::beans::XPropertySet> &cursorProps(Place &p);

    Reference<css::text::XParagraphCursor> &paragraphCursor(Place &p);

    Reference<css::text::XTextRange> range(const Place &p) { return uno::up<css::text::XTextRange>(p.cursor); }

    void adopt(const Reference<css::lang::XComponent> &component, bool building);

    void enterCell(Doc &d, int t, int row, int column);

    void leaveTable(Doc &d, int t);

    void stepRight(Doc &d);

    void closeAll() noexcept;

    Reference<css::beans::XPropertySet> &pageStyle();

    void setMargin(const char *name, double points);

    double margin(const char *name);

    // The document at url inserted at the insertion point, in the font size
    // set on the selection; the insertion point ends after it. A filter named
    // in filter spares the office finding out what the file is.
    void insertDocument(const OUString &url, const css::uno::Sequence<css::beans::PropertyValue> &filter = {});
};
