#pragma once
// A marked copy of a run of a document's pages, cut down and stored: for the
// page cutting's own files alone.
#include "platform/office/pagecopies.h"
#include "platform/office/pagemap.h"

#include <com/sun/star/container/XNameAccess.hpp>

namespace PageCutting {

// A copy of pages being cut, with its body and its page marks.
struct PagesCopy
{
    Reference<css::lang::XComponent> doc;
    Reference<css::text::XText> body;
    Reference<css::container::XNameAccess> marks;
    // Its body may start with a table: it starts where the document does,
    // and the document with a table. Any later page's copy starts with the
    // empty paragraph left before that page.
    bool tableFirst;
};

PagesCopy pagesCopy(const Reference<css::lang::XComponent> &doc, const Reference<css::text::XText> &body,
                    bool tableFirst);

// Whether a copy of the pages from first on may start with a table.
bool tableFirst(const PageMap &map, int first);

enum class Marks { Stay, Go };

// A copy of pages first..last cut from a marked copy: what comes before the
// first page's mark and from the mark after the last page on goes. The marks
// of the pages kept stay; the two at the cuts go too when a page is written,
// none of them being the document's own. The cursor where the text after
// the pages was cut away, none after the document's last page.
Reference<css::text::XTextCursor> cutToPages(const PagesCopy &copy, size_t first, size_t last, size_t pages,
                                             Marks marks = Marks::Stay);

// The document's own changes are kept, the cuts made from now on not
// recorded as changes.
void stopRecordingChanges(const Reference<css::lang::XComponent> &doc);

// The pages of a section (and the page after it) marked where each starts,
// in the document itself: an empty paragraph put before each but the
// document's first, and the mark there.
void markPageStarts(WordState::Doc &doc, const PageMap &map, PageCopies::Run section);

// The smallest copy there is of a run of pages with the page.
PageCopies::Copy copyWith(Office::Impl &office, WordState::Doc &doc, PageMap &map, int page);

// The source read afresh, with a view, and marked as a section of its pages
// is, as a copy of all its pages for the run's pages to be cut from: an
// embedded object can keep the office from reading back its own copy of a
// run. The caller closes it.
PagesCopy freshSource(Office::Impl &office, WordState::Doc &doc, const PageMap &map, PageCopies::Run run);

// Whether every copy of a run stored from now on is made unreadable, as an
// object the office writes but cannot read again makes it: for tests alone,
// through PageCutter.
void spoilRunCopies(bool spoil);

// The document's settings, as the office keeps them.
Reference<css::uno::XInterface> settingsOf(const Reference<css::lang::XComponent> &doc);
// The settings of how a document is laid out that the Word format keeps, in
// the order XMultiPropertySet asks for.
css::uno::Sequence<OUString> layoutSettingNames();

} // namespace PageCutting
