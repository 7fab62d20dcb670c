#include "platform/office/pagemap.h"

#include <com/sun/star/container/NoSuchElementException.hpp>
#include <com/sun/star/container/XContentEnumerationAccess.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/style/BreakType.hpp>
#include <com/sun/star/text/XPageCursor.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/text/XTextViewCursor.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>

#include <algorithm>
#include <limits>

// The page map: which paragraphs and tables start on which page, as the
// document is laid out, shared out among the offices of a split.

using namespace WordState;

namespace PageCutting {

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

} // namespace PageCutting

using namespace PageCutting;

namespace {

// What the page cutting keeps of the document, made on first use.
DocumentPages &keptOf(Doc &doc)
{
    if (!doc.pages)
        doc.pages = std::make_shared<DocumentPages>();
    return *doc.pages;
}

// Asking for a document's view costs calls to the office: it is asked for
// once a document.
PageView &viewOf(Doc &doc)
{
    DocumentPages &kept = keptOf(doc);
    if (!kept.view)
        kept.view = std::make_shared<PageView>(doc.component);
    return *kept.view;
}

Reference<css::text::XTextRange> startOf(const PagePart &part)
{
    if (!part.table)
        return part.text->getStart();
    // A table starts in its first cell.
    Reference<css::table::XCellRange> cells(part.content, UNO_QUERY_THROW);
    return Reference<css::text::XText>(cells->getCellByPosition(0, 0), UNO_QUERY_THROW)->getStart();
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
    return before.table || !before.text->getString().trim().isEmpty();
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


// Whether a table shows nothing: each of its cells holds only blank
// paragraphs, with nothing anchored or placed in them, or tables as blank.
bool blankTable(const Reference<css::text::XTextContent> &table)
{
    const Reference<css::text::XTextTable> cells(table, UNO_QUERY_THROW);
    for (const OUString &name : cells->getCellNames()) {
        const Reference<css::text::XText> cell(cells->getCellByName(name), UNO_QUERY_THROW);
        if (!isBlankText(cell->getString()))
            return false;
        Reference<css::container::XEnumeration> parts
            = Reference<css::container::XEnumerationAccess>(cell, UNO_QUERY_THROW)->createEnumeration();
        while (parts->hasMoreElements()) {
            const Reference<css::text::XTextContent> part(parts->nextElement(), UNO_QUERY_THROW);
            const bool nested = !Reference<css::text::XTextRange>(part, UNO_QUERY).is();
            if (nested ? !blankTable(part) : showsSomething(part))
                return false;
        }
    }
    return true;
}

// The first parts of a body, up to count of them, in the order of the text.
// The body's parts, in the order of the text, read from where the
// enumeration stands onto the end of list until it holds count of them or
// the body has no more.
void readParts(const Reference<css::container::XEnumeration> &parts, std::vector<PagePart> &list, size_t count)
{
    while (list.size() < count) {
        // Asking whether there is a next part would cost a call a part.
        Any element;
        try {
            element = parts->nextElement();
        } catch (const css::container::NoSuchElementException &) {
            break;
        }
        PagePart part;
        element >>= part.content;
        part.text.set(element, UNO_QUERY);
        part.table = !part.text.is();
        list.push_back(part);
    }
}

Reference<css::container::XEnumeration> partsEnumeration(const Doc &doc)
{
    return Reference<css::container::XEnumerationAccess>(doc.body, UNO_QUERY_THROW)->createEnumeration();
}

// The page each of the parts [first, last) starts on, as findPlaces() finds
// them.
std::vector<PageCutter::PartPlace> placesOf(Doc &doc, const std::vector<PagePart> &parts, int first, int last)
{
    PageView &view = viewOf(doc);
    // Lays the whole document out, so that every part has its page.
    view.pages->jumpToLastPage();
    // The cursor cannot enter a hidden paragraph and stays where it was: on
    // the page of the part before, or here, before every part, when the
    // slice starts with one. Either way the paragraph is on no page of its
    // own, and goes with the one before.
    view.pages->jumpToFirstPage();
    Reference<css::beans::XPropertySet> at(view.cursor, UNO_QUERY_THROW);
    std::vector<PageCutter::PartPlace> places;
    places.reserve(size_t(last - first));
    int lastPage = -1;
    for (int i = first; i < last; ++i) {
        view.cursor->gotoRange(startOf(parts[size_t(i)]), false);
        PageCutter::PartPlace place;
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

// The parts that start a page: a hidden paragraph is on no page, or on one
// before the part it follows, and stays with the page before.
std::vector<bool> pageStarts(const std::vector<PageCutter::PartPlace> &places)
{
    std::vector<bool> starts(places.size());
    int lastPage = 0;
    for (size_t i = 0; i < places.size(); ++i) {
        starts[i] = i == 0 || places[i].page > lastPage;
        lastPage = std::max(lastPage, places[i].page);
    }
    return starts;
}

} // namespace

namespace PageCutting {

// Spaces of any width, no-break spaces and tabs among them, which a trim of
// spaces leaves.
bool isBlankText(const OUString &text)
{
    const QString shown = uno::qstr(text);
    return std::all_of(shown.begin(), shown.end(), [](QChar c) { return c.isSpace(); });
}

bool isBlankPage(const PageMap::Page &page)
{
    for (const PagePart &part : page.parts) {
        if (part.table ? !blankTable(part.content)
                       : !isBlankText(part.text->getString()) || showsSomething(part.content))
            return false;
    }
    return true;
}

bool tableRunsOver(Doc &doc, PageMap &map, int page)
{
    const PageMap::Page &own = pageOf(map, page);
    // The part right after part k of the page, if any.
    const auto partAfter = [&](size_t k) -> const PagePart * {
        if (k + 1 < own.parts.size())
            return &own.parts[k + 1];
        return size_t(page) < map.pages.size() ? &map.pages[size_t(page)].parts.front() : nullptr;
    };
    for (size_t k = 0; k < own.parts.size(); ++k) {
        const PagePart &part = own.parts[k];
        if (!part.table || part.laidOut == 0)
            continue;
        // Where the part after the table starts tells most tables' end
        // without asking the view: on the table's own page, or on the next
        // one by a break.
        const PagePart *next = partAfter(k);
        if (next ? next->laidOut != 0
                    && (next->laidOut <= part.laidOut || (next->laidOut == part.laidOut + 1 && !next->runsOn))
                 : part.laidOut >= map.laidOutPages)
            continue;
        const Reference<css::text::XTextTable> table(part.content, UNO_QUERY_THROW);
        const css::uno::Sequence<OUString> cells = table->getCellNames();
        if (!cells.hasElements())
            continue;
        PageView &view = viewOf(doc);
        view.cursor->gotoRange(
            Reference<css::text::XText>(table->getCellByName(cells[cells.getLength() - 1]), UNO_QUERY_THROW)->getEnd(),
            false);
        if (view.pages->getPage() > part.laidOut)
            return true;
    }
    return false;
}

std::vector<PagePart> &partsOf(Doc &doc)
{
    DocumentPages &kept = keptOf(doc);
    if (!kept.parts) {
        auto parts = std::make_shared<std::vector<PagePart>>();
        readParts(partsEnumeration(doc), *parts, std::numeric_limits<size_t>::max());
        kept.parts = parts;
    }
    return *kept.parts;
}

PageMap &pageMap(Doc &doc)
{
    DocumentPages &kept = keptOf(doc);
    if (!kept.map)
        usePlaces(doc, findPlaces(doc, 0, static_cast<int>(partsOf(doc).size())), nullptr);
    return *kept.map;
}

const PageMap::Page &pageOf(PageMap &map, int page)
{
    if (page < 1 || page > static_cast<int>(map.pages.size()))
        throw OfficeError(QStringLiteral("В документе нет страницы %1").arg(page));
    return map.pages[size_t(page - 1)];
}

std::vector<PageCutter::PartPlace> findPlaces(Doc &doc, int first, int last)
{
    const std::vector<PagePart> &parts = partsOf(doc);
    if (first < 0 || last > static_cast<int>(parts.size()) || first > last)
        throw OfficeError(QStringLiteral("В документе нет частей %1–%2").arg(first + 1).arg(last));
    return placesOf(doc, parts, first, last);
}

std::optional<PageMap> firstPageAhead(Doc &doc)
{
    // A question's page holds a few parts: its question, a table of answers
    // or a few paragraphs of them. Placing a part costs a call to the office
    // and back, so a few are placed first; a page of more than a few dozen
    // waits for the pages to be found, as any other page does.
    const Reference<css::container::XEnumeration> enumeration = partsEnumeration(doc);
    std::vector<PagePart> parts;
    std::vector<PageCutter::PartPlace> places;
    for (const size_t count : {size_t(4), size_t(16), size_t(64)}) {
        const int placed = static_cast<int>(parts.size());
        readParts(enumeration, parts, count);
        const std::vector<PageCutter::PartPlace> more = placesOf(doc, parts, placed, static_cast<int>(parts.size()));
        places.insert(places.end(), more.begin(), more.end());
        const std::vector<bool> starts = pageStarts(places);
        // A page started by a break of its own ends page 1: with a break
        // in the document, a page the text ran onto before it is still page
        // 1's. Without one among these parts, whether the document has any
        // is not known yet, nor so where page 1 ends.
        for (size_t i = 1; i < parts.size(); ++i) {
            if (!starts[i] || places[i].runsOn)
                continue;
            PageMap map;
            map.pages.push_back({{parts.begin(), parts.begin() + ptrdiff_t(i)}, uno::str(places[0].style),
                                 std::max(places[0].page, 1)});
            map.pages.push_back({{parts[i]}, uno::str(places[i].style), places[i].page});
            if (isBlankPage(map.pages.front()))
                return std::nullopt;
            return map;
        }
        if (parts.size() < count)
            break;
    }
    return std::nullopt;
}

void forgetParts(Doc &doc)
{
    keptOf(doc).parts.reset();
}

void usePlaces(Doc &doc, const std::vector<PageCutter::PartPlace> &places,
               std::shared_ptr<PageCopies> copies)
{
    const std::vector<PagePart> &parts = partsOf(doc);
    if (places.size() != parts.size())
        throw OfficeError(QStringLiteral("Части документа не совпадают"));
    const std::vector<bool> startsPage = pageStarts(places);
    // Where the document starts its pages with breaks, a page the text ran
    // onto is the rest of the question before: written apart it would cut
    // that question in two, and take the place of a question to come. A
    // document without a single break has each page a question of its own.
    bool breaks = false;
    for (size_t i = 1; i < parts.size(); ++i)
        breaks = breaks || (startsPage[i] && !places[i].runsOn);
    auto map = std::make_shared<PageMap>();
    int lastPage = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        const int page = places[i].page;
        if (startsPage[i] && !(breaks && places[i].runsOn)) {
            map->pages.emplace_back();
            map->pages.back().style = uno::str(places[i].style);
            map->pages.back().laidOut = std::max(page, 1);
        }
        lastPage = std::max(lastPage, page);
        map->pages.back().parts.push_back(parts[i]);
        map->pages.back().parts.back().laidOut = page;
        map->pages.back().parts.back().runsOn = places[i].runsOn;
    }
    PageView &view = viewOf(doc);
    view.pages->jumpToLastPage();
    map->laidOutPages = std::max<int>(view.pages->getPage(), lastPage);
    map->copies = copies ? std::move(copies) : PageCutter::newPageCopies();
    keptOf(doc).map = map;
}

} // namespace PageCutting
