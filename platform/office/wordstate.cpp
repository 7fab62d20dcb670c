#include "platform/office/wordstate.h"

#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/document/XDocumentInsertable.hpp>
#include <com/sun/star/document/XUndoManager.hpp>
#include <com/sun/star/document/XUndoManagerSupplier.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/text/XTextDocument.hpp>

// What the façade keeps of its documents and does for them: the text kept
// back until the office needs it, the insertion point, its moves through
// tables, documents inserted at it, and the active document's page style.

using namespace WordState;

// Everything kept back reaches the office before anything else is asked
// of it.
void WordApp::Impl::flush(Doc &d)
{
    sendTyped(d);
    for (Table &tb : d.tables)
        flushTable(tb);
}

// The text typed in the body and kept back, in the office.
void WordApp::Impl::sendTyped(Doc &d)
{
    if (d.typed.isEmpty())
        return;
    const QString text = std::exchange(d.typed, QString());
    d.at.text->insertString(range(d.at), uno::str(text), false);
}

Cell *WordApp::Impl::keptCell(Doc &d)
{
    Place &p = d.at;
    if (p.table < 0 || p.cursor.is() || p.rowEnd)
        return nullptr;
    return &d.tables[size_t(p.table)].grid[size_t(p.row)][size_t(p.column)];
}

// The insertion point as a cursor in the office, made when first needed.
Place &WordApp::Impl::place(Doc &d)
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

Reference<css::beans::XPropertySet> &WordApp::Impl::cursorProps(Place &p)
{
    if (!p.props.is())
        p.props.set(p.cursor, UNO_QUERY_THROW);
    return p.props;
}

Reference<css::text::XParagraphCursor> &WordApp::Impl::paragraphCursor(Place &p)
{
    if (!p.paragraph.is())
        p.paragraph.set(p.cursor, UNO_QUERY_THROW);
    return p.paragraph;
}

void WordApp::Impl::enterCell(Doc &d, int t, int row, int column)
{
    const Cell &cell = d.tables[size_t(t)].grid[size_t(row)][size_t(column)];
    Place p;
    p.table = t;
    p.row = row;
    p.column = column;
    p.atEnd = cell.known && cell.text.isEmpty();
    d.at = p;
}

void WordApp::Impl::leaveTable(Doc &d, int t)
{
    d.at = bodyPlace(d.body, {});
    d.at.tableAbove = t;
}

void WordApp::Impl::stepRight(Doc &d)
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

// The document at url inserted at the insertion point, in the font size
// set on the selection; the insertion point ends after it. A filter named
// in filter spares the office finding out what the file is.
void WordApp::Impl::insertDocument(const OUString &url, const css::uno::Sequence<css::beans::PropertyValue> &filter)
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

void WordApp::Impl::adopt(const Reference<css::lang::XComponent> &component, bool building)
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

void WordApp::Impl::closeAll() noexcept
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

Reference<css::beans::XPropertySet> &WordApp::Impl::pageStyle()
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

void WordApp::Impl::setMargin(const char *name, double points)
{
    call([&] {
        const sal_Int32 hundredthsMm = static_cast<sal_Int32>(qRound(points * 2540.0 / 72.0));
        pageStyle()->setPropertyValue(OUString::createFromAscii(name), Any(hundredthsMm));
    });
}

double WordApp::Impl::margin(const char *name)
{
    return call([&] {
        sal_Int32 hundredthsMm = 0;
        pageStyle()->getPropertyValue(OUString::createFromAscii(name)) >>= hundredthsMm;
        return hundredthsMm * 72.0 / 2540.0;
    });
}
