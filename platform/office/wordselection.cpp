#include "platform/office/wordstate.h"

#include <com/sun/star/awt/FontSlant.hpp>
#include <com/sun/star/awt/FontWeight.hpp>
#include <com/sun/star/document/XDocumentInsertable.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/style/BreakType.hpp>
#include <com/sun/star/style/ParagraphAdjust.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>

#include <QFile>
#include <QFileInfo>

// The active document's selection: text typed, fonts, paragraphs, moves and
// documents inserted at the insertion point.

using namespace WordState;

namespace {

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
