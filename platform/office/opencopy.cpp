#include "platform/office/opencopy.h"

#include <com/sun/star/beans/XMultiPropertySet.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/document/XUndoManagerSupplier.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/style/BreakType.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextTablesSupplier.hpp>

#include <algorithm>

// A page's cut: the open copy of the run of pages it is in, cut down to the
// page, written, and the cut undone for the next page.

using namespace WordState;
using namespace PageCutting;

namespace {

// Pages of a run a copy is cut down to while they are written: each page's
// cut takes longer the more pages the copy holds, and a run is cut down to
// a few pages at a time, in one cut undone after them.
constexpr int PagesPerBlock = 5;

using PropertyValues = std::initializer_list<std::pair<const char *, Any>>;

// Sets properties of a paragraph or a cursor in one call; the names in the
// order XMultiPropertySet asks for.
void setAll(const Reference<css::beans::XMultiPropertySet> &object, PropertyValues values)
{
    css::uno::Sequence<OUString> names(static_cast<sal_Int32>(values.size()));
    css::uno::Sequence<Any> anys(static_cast<sal_Int32>(values.size()));
    sal_Int32 i = 0;
    for (const auto &[name, value] : values) {
        names.getArray()[i] = OUString::createFromAscii(name);
        anys.getArray()[i++] = value;
    }
    object->setPropertyValues(names, anys);
}

// The same for any object; a table sets its properties one at a time.
void setAll(const Reference<css::uno::XInterface> &object, PropertyValues values)
{
    if (Reference<css::beans::XMultiPropertySet> all(object, UNO_QUERY); all.is()) {
        setAll(all, values);
        return;
    }
    Reference<css::beans::XPropertySet> one(object, UNO_QUERY_THROW);
    for (const auto &[name, value] : values)
        one->setPropertyValue(OUString::createFromAscii(name), value);
}

// The empty paragraph a cut leaves before or after a page: hidden, with no
// break and no room of its own, and starting the page style given (none when
// empty).
void hideSeam(const Reference<css::uno::XInterface> &object, const OUString &pageStyle)
{
    const Reference<css::beans::XMultiPropertySet> paragraph(object, UNO_QUERY_THROW);
    // The page style first: setting it brings a page break.
    setAll(paragraph, {{"PageDescName", Any(pageStyle)}});
    setAll(paragraph, {{"BreakType", Any(css::style::BreakType_NONE)},
                       {"CharHeight", Any(1.0f)},
                       {"CharHidden", Any(true)},
                       {"ParaBottomMargin", Any(sal_Int32(0))},
                       {"ParaTopMargin", Any(sal_Int32(0))}});
}

// Whether a container of the office's (an XElementAccess) holds nothing.
template<class Container> bool none(const Reference<Container> &objects)
{
    return !objects->hasElements();
}

// Frames, pictures, objects or drawings: what the Word format places as the
// page is laid out. Each of them stands on the document's draw page.
Reference<css::container::XElementAccess> drawPageOf(const Reference<css::lang::XComponent> &doc)
{
    // Marked outdated for drawings of many pages; a text document has one,
    // and only this gives it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return Reference<css::container::XElementAccess>(
        Reference<css::drawing::XDrawPageSupplier>(doc, UNO_QUERY_THROW)->getDrawPage(), UNO_QUERY_THROW);
#pragma GCC diagnostic pop
}

// A page style of a document; none when it has no such style.
Reference<css::beans::XPropertySet> pageStyleOf(const Reference<css::lang::XComponent> &doc, const OUString &name)
{
    Reference<css::container::XNameAccess> styles(
        Reference<css::style::XStyleFamiliesSupplier>(doc, UNO_QUERY_THROW)->getStyleFamilies()->getByName("PageStyles"),
        UNO_QUERY_THROW);
    if (name.isEmpty() || !styles->hasByName(name))
        return {};
    return Reference<css::beans::XPropertySet>(styles->getByName(name), UNO_QUERY_THROW);
}

// A page that in the source came after the first of its page style showed
// that style's own header and footer, not those of a different first page;
// in its file it is the first page of the style. The style, when its first
// page has a header and footer of its own, to be made to share them; styles
// found to share them already are remembered, as every copy has them so.
Reference<css::beans::XPropertySet> styleToShowAsLaterPage(const Reference<css::lang::XComponent> &doc,
                                                           const OUString &pageStyle, std::set<OUString> &sharedAlready)
{
    if (sharedAlready.count(pageStyle))
        return {};
    const Reference<css::beans::XPropertySet> style = pageStyleOf(doc, pageStyle);
    if (!style.is())
        return {};
    bool shared = true;
    style->getPropertyValue("FirstIsShared") >>= shared;
    if (shared) {
        sharedAlready.insert(pageStyle);
        return {};
    }
    return style;
}

// A document without a picture or frame that has nothing else to see
// either: no text, no table.
bool isEmpty(const Reference<css::lang::XComponent> &doc, const Reference<css::text::XText> &body)
{
    return isBlankText(body->getString())
        && none(Reference<css::text::XTextTablesSupplier>(doc, UNO_QUERY_THROW)->getTextTables());
}

// Whether page n came after the first of its page style in the source.
bool laterPage(const PageMap &map, size_t n)
{
    return n > 1 && map.pages[n - 2].style == map.pages[n - 1].style;
}

// What cutting pages from a document with a view, holding a run of pages,
// asks of it, asked for once.
void takeCopy(OpenCopy &open, const PageMap &map, const Reference<css::lang::XComponent> &doc,
              const Reference<css::text::XText> &body, PageCopies::Run run)
{
    open.run = run;
    open.copy = pagesCopy(doc, body, tableFirst(map, run.first));
    open.undo = Reference<css::document::XUndoManagerSupplier>(doc, UNO_QUERY_THROW)->getUndoManager();
    open.storable.set(doc, UNO_QUERY_THROW);
    open.parts.set(body, UNO_QUERY_THROW);
    open.drawPage = drawPageOf(doc);
}

// A document with a view, holding just a run of pages, kept open as the
// office's copy of the run: what is cut from it from now on is undone.
OpenCopy &keepOpen(PageMap &map, std::shared_ptr<OpenCopy> open, const Reference<css::lang::XComponent> &doc,
                   const Reference<css::text::XText> &body, PageCopies::Run run)
{
    takeCopy(*open, map, doc, body, run);
    // Marking and cutting the office's own document was not to be undone.
    if (open->undo->isLocked())
        open->undo->unlock();
    open->undo->reset();
    open->textLength = body->getString().getLength();
    map.open = std::move(open);
    return *map.open;
}

// The office's open copy of the run of pages with the page, read when the
// page is in another run than the one it had open, or is the first of a
// page style the copy has changed.
OpenCopy &openCopyWith(Office::Impl &office, Doc &doc, PageMap &map, int page)
{
    if (map.open && page >= map.open->run.first && page <= map.open->run.last
        && (laterPage(map, size_t(page)) || !map.open->shared.count(map.pages[size_t(page) - 1].style)))
        return *map.open;
    map.open.reset();
    const PageCopies::Copy from = copyWith(office, doc, map, page);
    if (map.ownRun == std::make_pair(from.run.first, from.run.last)) {
        // The office's own document holds just the run, laid out and
        // marked: its pages are written from it, read by nobody again.
        map.ownRun = {};
        auto open = std::make_shared<OpenCopy>();
        open->own = true;
        return keepOpen(map, std::move(open), doc.component, doc.body, from.run);
    }
    Reference<css::lang::XComponent> read;
    try {
        read = Reference<css::frame::XComponentLoader>(office.desktop, UNO_QUERY_THROW)
                   ->loadComponentFromURL(uno::fileUrl(from.path), "_blank", 0,
                                          uno::props({{"Hidden", Any(true)},
                                                      {"FilterName", Any(OUString("OpenDocument Text Flat XML"))}}));
    } catch (const css::uno::Exception &) {
        // Told apart below: no copy was read.
    }
    if (!read.is()) {
        // The office cannot read its own copy back (an embedded object it
        // wrote but cannot read again): the run's pages are cut from the
        // source read afresh, never left out.
        auto open = std::make_shared<OpenCopy>();
        const PagesCopy source = freshSource(office, doc, map, from.run);
        open->copy.doc = source.doc; // closed with it, should it go no further
        cutToPages(source, size_t(from.run.first), size_t(from.run.last), map.pages.size());
        return keepOpen(map, std::move(open), source.doc, source.body, from.run);
    }
    auto open = std::make_shared<OpenCopy>();
    open->copy.doc = read; // closed with it, should it go no further
    Reference<css::frame::XModel>(read, UNO_QUERY_THROW)->lockControllers();
    // The copy was written by an office that may have read it without a
    // view and so without a printer: the settings that depend on one are
    // given again, as the document has them.
    Reference<css::beans::XMultiPropertySet>(settingsOf(read), UNO_QUERY_THROW)
        ->setPropertyValues(layoutSettingNames(), map.layoutSettings);
    return keepOpen(map, std::move(open), read, Reference<css::text::XTextDocument>(read, UNO_QUERY_THROW)->getText(),
                    from.run);
}

// The open copy with the run whole again, the block it was cut down to
// undone; whether it is whole.
bool leaveBlock(OpenCopy &open)
{
    if (!open.block)
        return true;
    open.block.reset();
    open.undo->undo();
    return open.copy.body->getString().getLength() == open.textLength;
}

// The open copy cut down to the pages from n on that it writes next, when
// its run holds more.
void enterBlock(const PageMap &map, OpenCopy &open, size_t n)
{
    const size_t last = std::min(size_t(open.run.last), n + PagesPerBlock - 1);
    if (n == size_t(open.run.first) && last == size_t(open.run.last))
        return;
    open.undo->enterUndoContext("pages");
    cutToPages(open.copy, n, last, map.pages.size());
    open.undo->leaveUndoContext();
    open.block = PageCopies::Run {int(n), int(last)};
    open.blockLength = open.copy.body->getString().getLength();
}

} // namespace

namespace PageCutting {

OpenCopy::~OpenCopy()
{
    if (!own)
        uno::closeQuietly(copy.doc);
}

OpenCopy &copyReadyFor(Office::Impl &office, Doc &doc, PageMap &map, size_t n)
{
    const int page = static_cast<int>(n);
    OpenCopy *open = &openCopyWith(office, doc, map, page);
    // A style this copy changed is not the source's: what the source has is
    // asked of it only in copies that did not change it. A style's change
    // leaves nothing to undo: the copy is first made whole again.
    const OUString &style = map.pages[n - 1].style;
    const auto toRestyle = [&]() -> Reference<css::beans::XPropertySet> {
        if (!laterPage(map, n) || open->shared.count(style))
            return {};
        return styleToShowAsLaterPage(open->copy.doc, style, map.firstShared);
    };
    Reference<css::beans::XPropertySet> restyle = toRestyle();
    if (open->block && (restyle.is() || page < open->block->first || page > open->block->last)
        && !leaveBlock(*open)) {
        // A copy read afresh has the source's styles again.
        map.open.reset();
        open = &openCopyWith(office, doc, map, page);
        restyle = toRestyle();
    }
    if (restyle.is()) {
        restyle->setPropertyValue("FirstIsShared", Any(true));
        open->shared.insert(style);
    }
    if (!open->block)
        enterBlock(map, *open, n);
    return *open;
}

bool writePage(PageMap &map, OpenCopy &open, size_t n, const QString &path)
{
    const PageMap::Page &on = pageOf(map, static_cast<int>(n));
    const PagesCopy &copy = open.copy;
    const Reference<css::text::XText> &body = copy.body;
    open.undo->enterUndoContext("page");
    Reference<css::text::XTextCursor> end = cutToPages(copy, n, n, map.pages.size(), Marks::Go);
    if (end.is()) {
        // What is left of the cut is the empty paragraph before the next
        // page. After a paragraph it goes; after a table, where the body
        // cannot end, it stays hidden.
        if (on.parts.back().table) {
            hideSeam(end, OUString());
        } else {
            end->goLeft(1, true);
            end->setString(OUString());
        }
    }
    // The page's first part loses its manual page break. Before it the empty
    // paragraph left of the cut stays, hidden, and starts the page's own
    // style, with its header and footer: taking it out would take the
    // pictures anchored at the start of the page along. Before a table it
    // goes: the table keeps the page style it has, and starting on another
    // one would put it on a page of its own.
    Reference<css::container::XEnumeration> parts = open.parts->createEnumeration();
    Reference<css::text::XTextContent> first(parts->nextElement(), UNO_QUERY_THROW);
    const bool afterSeam = n > 1 && !on.parts.front().table;
    if (n > 1) {
        const Reference<css::text::XTextContent> seam = first;
        first.set(parts->nextElement(), UNO_QUERY_THROW);
        if (afterSeam)
            hideSeam(seam, on.style);
        else
            seam->dispose();
    }
    if (afterSeam)
        setAll(first, {{"BreakType", Any(css::style::BreakType_NONE)}, {"PageDescName", Any(OUString())}});
    else
        setAll(first, {{"BreakType", Any(css::style::BreakType_NONE)}});
    open.undo->leaveUndoContext();
    if (none(open.drawPage) && isEmpty(copy.doc, body))
        throw OfficeError(QStringLiteral("Страница %1 оказалась пустой").arg(n));
    // Written from a copy with a view, frames stand where the page had them:
    // the Word format places them as the page is laid out.
    storeAsWord97(open.storable, path);
    open.undo->undo();
    return body->getString().getLength() == (open.block ? open.blockLength : open.textLength);
}

namespace {

// What was done to a document just opened undone, as far as the office can:
// it was opened for the split, and nothing else was done to it.
void putBack(const Reference<css::document::XUndoManager> &undo)
{
    try {
        // A context left open is closed; none open is told by an exception.
        try {
            undo->leaveUndoContext();
        } catch (const css::uno::Exception &) {
        }
        while (undo->isUndoPossible())
            undo->undo();
    } catch (const css::uno::Exception &) {
        // What is left is told by the text's length.
    }
}

} // namespace

void writeAhead(Doc &doc, PageMap &ahead, const QString &path)
{
    const Reference<css::frame::XModel> model(doc.component, UNO_QUERY_THROW);
    const Reference<css::document::XUndoManager> undo
        = Reference<css::document::XUndoManagerSupplier>(doc.component, UNO_QUERY_THROW)->getUndoManager();
    const sal_Int32 length = doc.body->getString().getLength();
    stopRecordingChanges(doc.component);
    // Nothing is laid out again for the cut: the office lays the document
    // out once more when its pages are asked for next.
    model->lockControllers();
    struct Unlocked
    {
        const Reference<css::frame::XModel> &model;
        ~Unlocked()
        {
            try {
                model->unlockControllers();
            } catch (const css::uno::Exception &) {
                // A dead office has nothing left to lay out.
            }
        }
    } unlocked {model};
    undo->enterUndoContext("mark");
    markPageStarts(doc, ahead, {1, 1});
    undo->leaveUndoContext();
    OpenCopy open;
    open.own = true;
    takeCopy(open, ahead, doc.component, doc.body, {1, 1});
    try {
        writePage(ahead, open, 1, path);
        undo->undo();
    } catch (...) {
        putBack(undo);
        throw;
    }
    // What was cut and put back is held by other objects of the office now.
    forgetParts(doc);
    if (doc.body->getString().getLength() != length)
        throw OfficeError(QStringLiteral("Документ не восстановлен после записи первой страницы"));
}

} // namespace PageCutting
