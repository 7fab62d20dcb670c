#include "platform/office/pagescopy.h"

#include <com/sun/star/container/NoSuchElementException.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/document/XUndoManager.hpp>
#include <com/sun/star/document/XUndoManagerSupplier.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XLoadable.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/text/XBookmarksSupplier.hpp>
#include <com/sun/star/text/XRelativeTextContentInsert.hpp>
#include <com/sun/star/text/XTextCopy.hpp>
#include <com/sun/star/text/XTextDocument.hpp>

#include <QFile>

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

// A run's copy: the document marked where each page starts, cut down to a
// run of its pages and stored in the office's own format; copies read again
// without a view to cut smaller runs from.

using namespace WordState;
using namespace PageCutting;

// Every call to the office, and every reference to one of its objects we
// let go of, is a message to it and back: a page written costs a few dozen,
// and they take as much of its time as the office's own work. What a
// page's copy is asked for is therefore asked once, and no object is asked
// for another interface where the one it came with will do.

namespace {

OUString pageMark(size_t page)
{
    return uno::str(QStringLiteral("_PageStart%1").arg(page));
}

// A copy of pages in the scratch folder, of no use after a crash: the office
// need not wait for the disk to have it.
void storeOwn(const Reference<css::lang::XComponent> &doc, const QString &path)
{
    Reference<css::frame::XStorable>(doc, UNO_QUERY_THROW)
        ->storeToURL(uno::fileUrl(path), uno::props({{"FilterName", Any(OUString("OpenDocument Text Flat XML"))},
                                                     {"NoFileSync", Any(true)}}));
}

// A document read without a view, closed whatever happens: with no window
// to close first, it is let go at once.
struct ClosedAtEnd
{
    Reference<css::lang::XComponent> doc;
    ~ClosedAtEnd()
    {
        try {
            doc->dispose();
        } catch (const css::uno::Exception &) {
            // A dead office has nothing left to close.
        }
    }
};

// A text document of the office's own, without a view, not yet read or
// begun.
Reference<css::frame::XLoadable> newTextDocument(Office::Impl &office)
{
    return Reference<css::frame::XLoadable>(
        office.services->createInstanceWithContext("com.sun.star.text.TextDocument", office.remote), UNO_QUERY_THROW);
}

// A copy read without a view: nobody looks at it, and without pages to lay
// out it is read and cut at once.
Reference<css::text::XTextDocument> loadWithoutView(Office::Impl &office, const QString &path)
{
    Reference<css::frame::XLoadable> doc = newTextDocument(office);
    doc->load(uno::props({{"URL", Any(uno::fileUrl(path))}, {"FilterName", Any(OUString("OpenDocument Text Flat XML"))}}));
    return Reference<css::text::XTextDocument>(doc, UNO_QUERY_THROW);
}

// A page's mark, or none where a cut has taken it.
Reference<css::text::XTextContent> markOf(const PagesCopy &copy, size_t page)
{
    try {
        return Reference<css::text::XTextContent>(copy.marks->getByName(pageMark(page)), UNO_QUERY_THROW);
    } catch (const css::container::NoSuchElementException &) {
        return {};
    }
}

// The text from the start of the body to a position, or from a position to
// the end, taken out with the tables, pictures and frames in it.
void cutBefore(const PagesCopy &copy, const Reference<css::text::XTextRange> &at)
{
    const Reference<css::text::XText> &body = copy.body;
    // A cursor at the start of a body that starts with a table stands in
    // its first cell, and cannot reach the body: the tables there go first.
    if (copy.tableFirst) {
        Reference<css::container::XEnumeration> parts
            = Reference<css::container::XEnumerationAccess>(body, UNO_QUERY_THROW)->createEnumeration();
        for (Reference<css::text::XTextTable> table(parts->nextElement(), UNO_QUERY); table.is();
             table.set(parts->nextElement(), UNO_QUERY))
            table->dispose();
    }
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

} // namespace

namespace PageCutting {

PagesCopy pagesCopy(const Reference<css::lang::XComponent> &doc, const Reference<css::text::XText> &body,
                    bool tableFirst)
{
    return {doc, body, Reference<css::text::XBookmarksSupplier>(doc, UNO_QUERY_THROW)->getBookmarks(), tableFirst};
}

bool tableFirst(const PageMap &map, int first)
{
    return first == 1 && map.pages.front().parts.front().table;
}

Reference<css::text::XTextCursor> cutToPages(const PagesCopy &copy, size_t first, size_t last, size_t pages,
                                             Marks marks)
{
    const auto placeOf = [&](const Reference<css::text::XTextContent> &mark) {
        Reference<css::text::XTextRange> at = mark->getAnchor();
        if (marks == Marks::Go)
            mark->dispose();
        return at;
    };
    // A mark at the edge of a copy may have gone with the cut that made it:
    // that side is cut already, and the empty paragraph left of it is there.
    Reference<css::text::XTextCursor> end;
    if (last < pages) {
        const Reference<css::text::XTextContent> next = markOf(copy, last + 1);
        end = next.is() ? cutFrom(copy.body, placeOf(next))
                        : copy.body->createTextCursorByRange(copy.body->getEnd());
    }
    if (first > 1)
        if (const Reference<css::text::XTextContent> mark = markOf(copy, first); mark.is())
            cutBefore(copy, placeOf(mark));
    return end;
}

Reference<css::uno::XInterface> settingsOf(const Reference<css::lang::XComponent> &doc)
{
    return Reference<css::lang::XMultiServiceFactory>(doc, UNO_QUERY_THROW)
        ->createInstance("com.sun.star.text.DocumentSettings");
}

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

} // namespace PageCutting

namespace {

// Set by tests alone, to see the pages of runs cut from the source.
std::atomic<bool> runCopiesSpoiled {false};

// Pages first..last of a marked copy, written at path in the office's own
// format, which keeps all the office read.
void storeRun(const PagesCopy &copy, PageCopies::Run run, size_t pages, const QString &path)
{
    cutToPages(copy, size_t(run.first), size_t(run.last), pages);
    storeOwn(copy.doc, path);
    if (runCopiesSpoiled) {
        QFile stored(path);
        if (stored.open(QIODevice::ReadWrite))
            stored.resize(stored.size() / 2);
    }
}

// A document read with a view, closed whatever happens unless kept.
struct ClosedUnlessKept
{
    Reference<css::lang::XComponent> doc;
    ~ClosedUnlessKept() { uno::closeQuietly(doc); }
};

// The table a page's first table continues: the one ending the page before,
// or, where that one is all its page holds and itself continues a table,
// the first of them all.
const PagePart &tableContinued(const PageMap &map, size_t page)
{
    size_t from = page - 1;
    while (from > 1 && map.pages[from - 1].parts.size() == 1 && map.pages[from - 2].parts.back().table)
        --from;
    return map.pages[from - 1].parts.back();
}

// The row of a table a cell is in, counted from 1, by the cell's name: "B3",
// or "B3.1.2" for a cell split inside the third row.
sal_Int32 rowOfCell(const OUString &name)
{
    sal_Int32 digits = 0;
    while (digits < name.getLength() && (name[digits] < '0' || name[digits] > '9'))
        ++digits;
    return name.copy(digits).toInt32();
}

// The heading rows a table repeats on each page it runs over put at the top
// of the piece of it that a later page starts with, repeated there too:
// the page's file then shows the heading as the page did. A piece that
// starts with them already keeps its own. The cells get the heading's text
// with its formatting, and the cell's background, borders and alignment.
void repeatHeading(const PagePart &table, const PagePart &piece)
{
    const Reference<css::beans::XPropertySet> tableProps(table.content, UNO_QUERY_THROW);
    bool repeats = false;
    sal_Int32 rows = 0;
    tableProps->getPropertyValue("RepeatHeadline") >>= repeats;
    tableProps->getPropertyValue("HeaderRowCount") >>= rows;
    if (!repeats || rows < 1)
        return;
    const Reference<css::text::XTextTable> from(table.content, UNO_QUERY_THROW);
    const Reference<css::text::XTextTable> to(piece.content, UNO_QUERY_THROW);
    std::vector<OUString> heading;
    for (const OUString &name : from->getCellNames())
        if (rowOfCell(name) <= rows)
            heading.push_back(name);
    const auto textOf = [](const Reference<css::text::XTextTable> &cells, const OUString &name) {
        return Reference<css::text::XText>(cells->getCellByName(name), UNO_QUERY);
    };
    if (std::all_of(heading.begin(), heading.end(), [&](const OUString &name) {
            const Reference<css::text::XText> there = textOf(to, name);
            return there.is() && there->getString() == textOf(from, name)->getString();
        }))
        return;
    to->getRows()->insertByIndex(0, rows);
    static const char *const looks[] = {"BackColor", "BackTransparent", "LeftBorder", "RightBorder",
                                        "TopBorder", "BottomBorder", "VertOrient"};
    for (const OUString &name : heading) {
        const Reference<css::text::XText> source = textOf(from, name);
        const Reference<css::text::XText> copy = textOf(to, name);
        // A piece whose first row is cut otherwise than the heading has no
        // such cell: the heading's other cells are still there.
        if (!copy.is())
            continue;
        Reference<css::text::XTextCopy>(copy, UNO_QUERY_THROW)
            ->copyText(Reference<css::text::XTextCopy>(source, UNO_QUERY_THROW));
        const Reference<css::beans::XPropertySet> sourceCell(source, UNO_QUERY_THROW);
        const Reference<css::beans::XPropertySet> copyCell(copy, UNO_QUERY_THROW);
        for (const char *look : looks) {
            const OUString property = OUString::createFromAscii(look);
            copyCell->setPropertyValue(property, sourceCell->getPropertyValue(property));
        }
    }
    const Reference<css::beans::XPropertySet> pieceProps(piece.content, UNO_QUERY_THROW);
    pieceProps->setPropertyValue("RepeatHeadline", Any(true));
    pieceProps->setPropertyValue("HeaderRowCount", Any(rows));
}

// A section of the copies savePage() cuts pages from, made from the office's
// own open document: the document with an empty paragraph before each of the
// section's pages (but the document's first), marked, where the page is cut
// off from the one before, and cut down to the section. What a page holds is
// then never at the edge of a cut, which would take a table's place in the
// body, or the pictures and frames anchored in a paragraph, along with it.
void markPages(Doc &doc, const PageMap &map, PageCopies::Run section)
{
    stopRecordingChanges(doc.component);
    // Its pages are found: the document need not be laid out again for
    // each paragraph split, nor its changes recorded to be undone.
    Reference<css::frame::XModel>(doc.component, UNO_QUERY_THROW)->lockControllers();
    Reference<css::document::XUndoManagerSupplier>(doc.component, UNO_QUERY_THROW)->getUndoManager()->lock();
    markPageStarts(doc, map, section);
}

} // namespace

namespace PageCutting {

void stopRecordingChanges(const Reference<css::lang::XComponent> &doc)
{
    // A document that records changes shows them, and keeps them; the cuts
    // are the split's own and are not recorded: each copy would otherwise
    // hold every page, the others struck through.
    Reference<css::beans::XPropertySet>(doc, UNO_QUERY_THROW)->setPropertyValue("RecordChanges", Any(false));
}

void markPageStarts(Doc &doc, const PageMap &map, PageCopies::Run section)
{
    Reference<css::lang::XMultiServiceFactory> factory(doc.component, UNO_QUERY_THROW);
    const auto markAt = [&](const Reference<css::text::XTextRange> &seam, size_t page) {
        Reference<css::text::XTextContent> mark(factory->createInstance("com.sun.star.text.Bookmark"), UNO_QUERY_THROW);
        Reference<css::container::XNamed>(mark, UNO_QUERY_THROW)->setName(pageMark(page));
        doc.body->insertTextContent(seam, mark, false);
    };
    // Tables that continue one of the page before, with their pages.
    std::vector<std::pair<Reference<css::uno::XInterface>, size_t>> continued;
    const size_t last = std::min(map.pages.size(), size_t(section.last) + 1);
    for (size_t page = std::max(2, section.first); page <= last; ++page) {
        const PagePart &first = map.pages[page - 1].parts.front();
        const PagePart &before = map.pages[page - 2].parts.back();
        Reference<css::text::XTextCursor> seam;
        if (!first.table) {
            // The paragraph split at its start: the empty one comes first.
            seam = doc.body->createTextCursorByRange(first.text->getStart());
            doc.body->insertControlCharacter(uno::up<css::text::XTextRange>(seam),
                                             css::text::ControlCharacter::PARAGRAPH_BREAK, false);
            seam->goLeft(1, false);
        } else if (!before.table) {
            // No place in the body comes before a table but the end of the
            // paragraph before it, which a Word document always has.
            seam = doc.body->createTextCursorByRange(before.text->getEnd());
            doc.body->insertControlCharacter(uno::up<css::text::XTextRange>(seam),
                                             css::text::ControlCharacter::PARAGRAPH_BREAK, false);
        } else {
            // A table continued over the page break: the page's rows are a
            // table of their own, right after the rows of the page before,
            // and show the heading the table repeats on each page. An empty
            // paragraph put between the two is the place to cut; only the
            // office's own way of putting one there does it, marked outdated
            // though it is.
            try {
                repeatHeading(tableContinued(map, page), first);
            } catch (const css::lang::DisposedException &) {
                throw;
            } catch (const css::uno::Exception &) {
                // A heading the office cannot copy leaves the page's rows
                // without it: they are written all the same.
            }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
            Reference<css::text::XRelativeTextContentInsert>(doc.body, UNO_QUERY_THROW)
                ->insertTextContentBefore(
                    Reference<css::text::XTextContent>(factory->createInstance("com.sun.star.text.Paragraph"),
                                                       UNO_QUERY_THROW),
                    first.content);
#pragma GCC diagnostic pop
            continued.emplace_back(first.content, page);
            continue;
        }
        markAt(uno::up<css::text::XTextRange>(seam), page);
    }
    // The paragraphs put between tables are found in one walk of the body.
    if (!continued.empty()) {
        Reference<css::container::XEnumeration> parts
            = Reference<css::container::XEnumerationAccess>(doc.body, UNO_QUERY_THROW)->createEnumeration();
        Reference<css::text::XTextRange> previous;
        while (parts->hasMoreElements()) {
            const Reference<css::uno::XInterface> part(parts->nextElement(), UNO_QUERY_THROW);
            const auto found = std::find_if(continued.begin(), continued.end(),
                                            [&](const auto &table) { return table.first == part; });
            if (found != continued.end() && previous.is())
                markAt(previous->getStart(), found->second);
            previous.set(part, UNO_QUERY);
        }
    }
}

} // namespace PageCutting

namespace {

void markSection(Doc &doc, const PageMap &map, PageCopies::Run section, const QString &path)
{
    markPages(doc, map, section);
    storeRun(pagesCopy(doc.component, doc.body, tableFirst(map, 1)), section, map.pages.size(), path);
}

// An office's first copy and first page load what reading a copy and
// writing the Word format take: done while the office would only wait.
void warmUp(Office::Impl &office, const QTemporaryDir &scratch)
{
    const QString blank = scratch.filePath(QStringLiteral("blank-%1.fodt").arg(office.pid.load()));
    {
        Reference<css::frame::XLoadable> doc = newTextDocument(office);
        doc->initNew();
        const Reference<css::lang::XComponent> made(doc, UNO_QUERY_THROW);
        ClosedAtEnd closer {made};
        storeOwn(made, blank);
    }
    const Reference<css::lang::XComponent> doc = uno::up<css::lang::XComponent>(loadWithoutView(office, blank));
    ClosedAtEnd closer {doc};
    settingsOf(doc);
    storeAsWord97(doc, blank + QStringLiteral(".doc"));
    QFile::remove(blank);
    QFile::remove(blank + QStringLiteral(".doc"));
}

} // namespace

namespace PageCutting {

PageCopies::Copy copyWith(Office::Impl &office, Doc &doc, PageMap &map, int page)
{
    PageCopies::Worker worker {
        map.holding, map.warm,
        [&](PageCopies::Run section, const QString &path) {
            markSection(doc, map, section, path);
            map.ownRun = {section.first, section.last};
        },
        [&](const PageCopies::Copy &from, PageCopies::Run part, const QString &path) {
            Reference<css::text::XTextDocument> copy;
            try {
                copy = loadWithoutView(office, from.path);
            } catch (const css::uno::Exception &) {
                // The office cannot read its own copy back: the part is
                // cut from the source instead.
                const PagesCopy source = freshSource(office, doc, map, part);
                const ClosedUnlessKept closer {source.doc};
                storeRun(source, part, map.pages.size(), path);
                return;
            }
            ClosedAtEnd closer {uno::up<css::lang::XComponent>(copy)};
            storeRun(pagesCopy(closer.doc, copy->getText(), tableFirst(map, from.run.first)), part, map.pages.size(),
                     path);
        },
        [&](PageCopies::Run part, const QString &path) {
            storeRun(pagesCopy(doc.component, doc.body, tableFirst(map, part.first)), part, map.pages.size(), path);
            map.ownRun = {part.first, part.last};
        },
        [&] { warmUp(office, map.copies->scratch); },
        [&] { return office.interrupted || office.timedOut; }};
    return map.copies->smallestWith(page, static_cast<int>(map.pages.size()), worker);
}

PagesCopy freshSource(Office::Impl &office, Doc &doc, const PageMap &map, PageCopies::Run run)
{
    const OUString url = Reference<css::frame::XModel>(doc.component, UNO_QUERY_THROW)->getURL();
    ClosedUnlessKept read {Reference<css::frame::XComponentLoader>(office.desktop, UNO_QUERY_THROW)
                               ->loadComponentFromURL(url, "_blank", 0, uno::props({{"Hidden", Any(true)}}))};
    if (!read.doc.is())
        throw OfficeError(QStringLiteral("LibreOffice не может открыть документ заново: ") + uno::qstr(url));
    // Its parts are the source's in the same order, and so go to the same
    // pages.
    Doc fresh;
    fresh.component = read.doc;
    fresh.body = Reference<css::text::XTextDocument>(read.doc, UNO_QUERY_THROW)->getText();
    const std::vector<PagePart> &parts = partsOf(fresh);
    PageMap same;
    size_t next = 0;
    for (const PageMap::Page &page : map.pages) {
        same.pages.push_back({{}, page.style, page.laidOut});
        for (size_t k = 0; k < page.parts.size() && next < parts.size(); ++k)
            same.pages.back().parts.push_back(parts[next++]);
        if (same.pages.back().parts.size() != page.parts.size())
            break;
    }
    if (next != parts.size() || same.pages.size() != map.pages.size())
        throw OfficeError(QStringLiteral("Документ, прочитанный заново, не совпадает с открытым"));
    markPages(fresh, same, run);
    const PagesCopy copy = pagesCopy(read.doc, fresh.body, tableFirst(map, 1));
    read.doc.clear();
    return copy;
}

void spoilRunCopies(bool spoil)
{
    runCopiesSpoiled = spoil;
}

} // namespace PageCutting
