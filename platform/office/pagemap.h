#pragma once
// The pages of a document as the split finds them: for the page cutting's
// own files alone.
#include "platform/office/pagecutter.h"
#include "platform/office/wordstate.h"

#include <com/sun/star/text/XTextContent.hpp>

#include <optional>
#include <set>
#include <utility>

namespace PageCutting {

struct OpenCopy;
struct PageView;

// A paragraph or table of a document's body.
struct PagePart
{
    Reference<css::text::XTextContent> content;
    // A paragraph's text, asked for once: every interface an object is
    // asked for again is another call to the office. None for a table.
    Reference<css::text::XTextRange> text;
    bool table = false;
    // Known in the parts of the page map alone: the page of the laid-out
    // document it starts on, 0 on none (hidden), and, where that is not the
    // page of the part before, whether the text ran onto it
    // (PageCutter::PartPlace::runsOn).
    int laidOut = 0;
    bool runsOn = false;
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
    // The copies of runs of the document's pages, with a mark where each
    // page starts, that savePage() cuts pages from; shared with the other
    // offices that have the same pages.
    std::shared_ptr<PageCopies> copies;
    // Whether the document still holds every page: an office gives it up
    // when it cuts its own document down to the section it copies.
    bool holding = true;
    // Page styles whose first page shares the header and footer of the rest.
    std::set<OUString> firstShared;
    bool warm = false; // the office has read and written a copy
    std::shared_ptr<OpenCopy> open; // the copy of the run of pages the office cuts pages from now
    std::pair<int, int> ownRun; // the pages the document was cut down to, while nothing was cut from them yet
    css::uno::Sequence<Any> layoutSettings; // the document's, as layoutSettingNames() lists them
};

// What the page cutting keeps of a document, each found when first asked
// for: asking the office again would cost a call for every part.
struct DocumentPages
{
    std::shared_ptr<std::vector<PagePart>> parts; // its body's parts
    std::shared_ptr<PageMap> map; // its pages
    std::shared_ptr<PageView> view; // its view
};

// Whether a text shows only blanks (spaces of any kind, tabs).
bool isBlankText(const OUString &text);
// Whether a page holds nothing to see: only blank paragraphs and tables
// start on it, with no picture or frame.
bool isBlankPage(const PageMap::Page &page);
// The paragraphs and tables of a document's body, in the order of the text.
std::vector<PagePart> &partsOf(WordState::Doc &doc);
// Whether a table that starts on page n of the map ends on a later page of
// the laid-out document: with no break inside it, the office lays its rows
// onto the next page, and the page cannot be cut there.
bool tableRunsOver(WordState::Doc &doc, PageMap &map, int page);
// The document's pages, found on first use.
PageMap &pageMap(WordState::Doc &doc);
// Page n of the map; throws OfficeError when there is none.
const PageMap::Page &pageOf(PageMap &map, int page);
// The page each of the parts [first, last) starts on, and the page style
// (and whether the text ran onto it) where that page is not the one of the
// part before (and for the first).
std::vector<PageCutter::PartPlace> findPlaces(WordState::Doc &doc, int first, int last);
// Page 1 of the document told from the places of its first parts alone,
// before the pages are found: its parts, and the first part of the page
// after it, with their page styles. None when those parts do not tell where
// page 1 ends, or page 1 is blank and no question.
std::optional<PageMap> firstPageAhead(WordState::Doc &doc);
// Forgets the parts of the document found so far: they are to be found
// again once what held them was taken out and put back.
void forgetParts(WordState::Doc &doc);
// The document's pages taken from the places of all its parts; the copies
// its pages are cut from shared with the offices that have the same (new
// ones when none are given).
void usePlaces(WordState::Doc &doc, const std::vector<PageCutter::PartPlace> &places,
               std::shared_ptr<PageCopies> copies);

} // namespace PageCutting
