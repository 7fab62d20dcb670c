#pragma once
#include "platform/office/wordapp.h"

#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class PageCopies;

// The pages of a document cut out one by one, each written as a document of
// its own: the active document of a WordApp (whichever is active at each
// call), its pages found as the office lays it out. Every failure throws
// OfficeError.
class PageCutter
{
public:
    // The copies of a document's pages that savePage() cuts pages from,
    // shared by the offices splitting one document: each copy is made once,
    // by the first office that needs it.
    static std::shared_ptr<PageCopies> newPageCopies();
    // An office with the document open that will take the places the
    // offices find together, and so share in making the copies.
    static void expectHolder(PageCopies &copies);
    // The runs of a document's pages (first, last; of so many pages in all)
    // that savePage() cuts from one copy each: an office that saves the
    // pages of one run in turn reads that copy once for all of them.
    static std::vector<std::pair<int, int>> pageRuns(PageCopies &copies, int pages);

    explicit PageCutter(WordApp &wordApp);

    // The number of pages as the document is laid out that something
    // starts on: a page that only continues the page before, or that the
    // layout leaves blank between an odd and an even page, is not counted.
    // Where pages are started by breaks of their own, a page the text
    // simply ran onto from the page before goes with that page too.
    int pageCount();
    // Finding the pages asks the office about each paragraph and table
    // of the body. Offices with the same document open can share that
    // out: each places some of its parts (paragraphs and tables, in the
    // order of the text) on the page each starts on, and every one then
    // takes all the places found as its own pages, as pageCount() and
    // savePage() would have found them.
    struct PartPlace
    {
        int page = 0; // 0: on no page (hidden)
        QString style; // the page style there; asked for only where the page changes
        // Where the page changes: no break starts this page (no page
        // break before the part or after the one before it, no page
        // style of its own), and the page before ends in text or a
        // table rather than in empty paragraphs pushed down: the text ran
        // on from the page before.
        bool runsOn = false;
    };
    int partCount();
    std::vector<PartPlace> placeParts(int first, int last);
    // The offices that take the same places share the copies of pages
    // their savePage() cuts from.
    void usePartPlaces(const std::vector<PartPlace> &places, std::shared_ptr<PageCopies> copies);
    // Page n (counted as pageCount() counts them) as a document of its
    // own at path, written as WordApp::Document::saveAs() writes: the
    // document itself with all but what starts on the page taken out, so
    // that the page keeps everything it holds (tables of any shape, hidden
    // text, pictures and frames) and looks as it did: the document's
    // styles, default font and settings, and the page's style with its
    // size, margins, header and footer. Its manual page break is gone, and
    // nothing the next page starts with is left to add a page of its own.
    // Throws OfficeError when there is no page n. The first page saved cuts
    // the open document down to a section of its pages to copy them from:
    // after it, the document is only for saving pages. The pages of one
    // run (pageRuns()) saved in turn are all cut from one reading of the
    // run's copy.
    void savePage(int page, const QString &path);
    // Page 1 written at path as savePage(1, path) writes it, before the
    // pages are found, from the places of the document's first parts alone,
    // with the number of parts (paragraphs and tables) it holds: the file the
    // examiner waits for comes while the rest of the document is laid out.
    // Nothing is written when those parts do not tell where page 1 ends, or
    // it is blank. The document is as it was afterwards, but that it no
    // longer records changes, as no document the pages are cut from does;
    // unless this throws: then it is to be opened again.
    std::optional<int> saveFirstPageAhead(const QString &path);
    // The number of parts (paragraphs and tables) that start on page n.
    int partsOnPage(int page);
    // Page n holds nothing to see: only blank paragraphs and tables (spaces,
    // no-break spaces, tabs, empty cells) start on it, with no picture or
    // frame.
    bool pageIsBlank(int page);
    // How many pages of the laid-out document page n runs over, the
    // pages that only continue it included.
    int pageLength(int page);
    // Whether a table that starts on page n runs onto a later page of the
    // laid-out document: with no break inside it to cut at, savePage()
    // writes it whole.
    bool tableRunsOver(int page);

    // Tests alone: every copy of a run of pages stored from now on is made
    // unreadable, as an object the office writes but cannot read again
    // makes it, to see the run's pages cut from the source instead.
    static void makeRunCopiesUnreadable(bool unreadable);

private:
    WordApp::Impl *d;
};
