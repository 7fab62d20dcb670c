#pragma once
// The pages of a document as the split finds and copies them: for
// wordpagemap.cpp and wordpagecopy.cpp alone.
#include "platform/office/wordstate.h"

#include <com/sun/star/text/XTextContent.hpp>

#include <set>
#include <utility>

namespace WordState {

struct OpenCopy;

// A paragraph or table of a document's body.
struct PagePart
{
    Reference<css::text::XTextContent> content;
    // A paragraph's text, asked for once: every interface an object is
    // asked for again is another call to the office. None for a table.
    Reference<css::text::XTextRange> text;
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
    // The copies of runs of the document's pages, with a mark where each
    // page starts, that savePage() cuts pages from; shared with the other
    // offices that have the same pages.
    std::shared_ptr<WordApp::PageCopies> copies;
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

// Whether a text shows only blanks (spaces of any kind, tabs).
bool isBlankText(const OUString &text);
// The paragraphs and tables of a document's body, in the order of the text.
std::vector<PagePart> &partsOf(Doc &doc);
// The document's pages, found on first use.
PageMap &pageMap(Doc &doc);
// Page n of the map; throws OfficeError when there is none.
const PageMap::Page &pageOf(PageMap &map, int page);

} // namespace WordState
