#include "platform/office/wordstate.h"

#include <com/sun/star/awt/FontSlant.hpp>
#include <com/sun/star/awt/FontWeight.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/style/BreakType.hpp>
#include <com/sun/star/style/ParagraphAdjust.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/text/VertOrientation.hpp>

#include <QFile>
#include <QFileInfo>

// The active document's selection: text typed, fonts, paragraphs, moves and
// documents inserted at the insertion point, and the rows, widths,
// alignments and format of the table it is in.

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
