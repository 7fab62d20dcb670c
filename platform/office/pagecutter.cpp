/*
 * Each method runs its work on the office's thread through d->call; most go through onDocument,
 * which first flushes anything kept back into the active document. The page map is built lazily by
 * pageMap() the first time any page query needs it. Offices can split that work: partCount() and
 * placeParts() find slices of places, and usePartPlaces() installs the whole list together with
 * shared copies. savePage() and saveFirstPageAhead() hand their writing to writeWhole, which
 * passes the lambda the path it is to write.
 */
#include "platform/office/pagecutter.h"

#include "platform/office/opencopy.h"
#include "platform/office/pagecopies.h"
#include "platform/office/pagemap.h"
#include "platform/office/pagescopy.h"

#include <com/sun/star/beans/XMultiPropertySet.hpp>

#include <algorithm>

// The page cutting as the split asks for it: the document's pages found,
// shared out among the offices of a split, and each written as a document
// of its own.

using namespace WordState;
using namespace PageCutting;

std::shared_ptr<PageCopies> PageCutter::newPageCopies()
{
    auto copies = std::make_shared<PageCopies>();
    // Throws when the scratch folder is not valid, so no PageCopies without scratch space reaches
    // a map.
    if (!copies->scratch.isValid())
        throw OfficeError(QStringLiteral("Нет места для временных файлов"));
    return copies;
}

void PageCutter::expectHolder(PageCopies &copies)
{
    copies.expect();
}

std::vector<std::pair<int, int>> PageCutter::pageRuns(PageCopies &copies, int pages)
{
    std::vector<std::pair<int, int>> out;
    for (const PageCopies::Run run : copies.runs(pages))
        out.emplace_back(run.first, run.last);
    return out;
}

namespace {

// Work on the active document, once everything kept back has reached the
// office, on the office's thread.
template<class Work> auto onDocument(WordApp::Impl &d, Work &&work)
{
    return d.call([&] {
        Doc &doc = d.doc();
        d.flush(doc);
        return work(doc);
    });
}

} // namespace

PageCutter::PageCutter(WordApp &wordApp)
    : d(&wordApp.impl())
{
}

int PageCutter::pageCount()
{
    return onDocument(*d, [&](Doc &doc) {
        // The first call places every body part in the view, which costs one office call per part;
        // later calls reuse the kept map.
        return static_cast<int>(pageMap(doc).pages.size());
    });
}

int PageCutter::partCount()
{
    return onDocument(*d, [&](Doc &doc) {
        return static_cast<int>(partsOf(doc).size());
    });
}

std::vector<PageCutter::PartPlace> PageCutter::placeParts(int first, int last)
{
    return onDocument(*d, [&](Doc &doc) {
        return findPlaces(doc, first, last);
    });
}

void PageCutter::usePartPlaces(const std::vector<PartPlace> &places, std::shared_ptr<PageCopies> copies)
{
    // No flush here: usePlaces throws when the number of places differs from the number of parts
    // in the document.
    d->call([&] { usePlaces(d->doc(), places, std::move(copies)); });
}

void PageCutter::savePage(int page, const QString &path)
{
    writeWhole(path, [&](const QString &part) {
        onDocument(*d, [&](Doc &doc) {
            PageMap &map = pageMap(doc);
            // Called only so that a missing page throws before any settings are read.
            pageOf(map, page);
            // The layout settings are read once per map and kept for every later page.
            if (!map.layoutSettings.hasElements())
                map.layoutSettings = Reference<css::beans::XMultiPropertySet>(settingsOf(doc.component), UNO_QUERY_THROW)
                                         ->getPropertyValues(layoutSettingNames());
            const size_t n = size_t(page);
            bool whole = false;
            try {
                whole = writePage(map, copyReadyFor(d->office.impl(), doc, map, n), n, part);
            } catch (...) {
                // Any failure drops the open copy, so the next page reads its copy again instead
                // of using one left part-cut.
                map.open.reset();
                throw;
            }
            // A copy left cut would give the next page this one's text: the
            // next page reads its copy again.
            if (!whole)
                map.open.reset();
        });
    });
}

std::optional<int> PageCutter::saveFirstPageAhead(const QString &path)
{
    std::optional<PageMap> ahead = onDocument(*d, [](Doc &doc) { return firstPageAhead(doc); });
    if (!ahead)
        return std::nullopt;
    writeWhole(path, [&](const QString &part) { d->call([&] { writeAhead(d->doc(), *ahead, part); }); });
    // The count is taken from page 1 of the ahead map, which holds only the parts before the first
    // break.
    return static_cast<int>(ahead->pages.front().parts.size());
}

int PageCutter::partsOnPage(int page)
{
    return onDocument(*d, [&](Doc &doc) {
        return static_cast<int>(pageOf(pageMap(doc), page).parts.size());
    });
}

bool PageCutter::pageIsBlank(int page)
{
    return onDocument(*d, [&](Doc &doc) {
        return isBlankPage(pageOf(pageMap(doc), page));
    });
}

int PageCutter::pageLength(int page)
{
    return onDocument(*d, [&](Doc &doc) {
        PageMap &map = pageMap(doc);
        const int first = pageOf(map, page).laidOut;
        // Pages are counted from 1, so pages[page] is the next page. For example, if page laidOut
        // values are 3 and 6, page 1 spans 3 pages; for the last page at 6 with laidOutPages 7, it
        // spans 2. The max keeps the result at least 1 when the next page starts on the same
        // laid-out page.
        const int next = size_t(page) < map.pages.size() ? map.pages[size_t(page)].laidOut : map.laidOutPages + 1;
        return std::max(1, next - first);
    });
}

bool PageCutter::tableRunsOver(int page)
{
    return onDocument(*d, [&](Doc &doc) {
        return PageCutting::tableRunsOver(doc, pageMap(doc), page);
    });
}

void PageCutter::makeRunCopiesUnreadable(bool unreadable)
{
    spoilRunCopies(unreadable);
}
