#pragma once
// The copy of a run of pages an office has open to cut pages from: for the
// page cutting's own files alone.
#include "platform/office/pagescopy.h"

#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/document/XUndoManager.hpp>
#include <com/sun/star/frame/XStorable.hpp>

#include <optional>
#include <set>

namespace PageCutting {

// The copy of a run of pages an office has open, with a view, to cut the
// pages of the run from in turn: each page's cut is undone once the page is
// written, so that the copy is read once for all of them. Only a document
// with a view records what is done to it to be undone; its layout is held
// still meanwhile, as nothing is drawn or laid out again for the cuts.
struct OpenCopy
{
    PageCopies::Run run;
    PagesCopy copy;
    // What each page asks of the copy, asked for once.
    Reference<css::document::XUndoManager> undo;
    Reference<css::frame::XStorable> storable;
    Reference<css::container::XEnumerationAccess> parts;
    Reference<css::container::XElementAccess> drawPage; // its frames, pictures, objects and drawings
    sal_Int32 textLength = 0; // of the whole run, to see each cut undone
    // The pages the copy is cut down to now, with its text length then; none
    // while it holds the whole run.
    std::optional<PageCopies::Run> block;
    sal_Int32 blockLength = 0;
    bool own = false; // the office's own document, closed with the others
    // Page styles whose first page this copy has made share the header and
    // footer of the rest. The office undoes no change of a style, and
    // forgets what it could undo when a style changes: these are changed
    // apart from the cuts, and stay so for the later pages of the style.
    std::set<OUString> shared;

    ~OpenCopy();
};

// The office's open copy of the run with page n, ready for the page: its
// style as the page showed it in the source, and the copy cut down to the
// block with the page.
OpenCopy &copyReadyFor(Office::Impl &office, WordState::Doc &doc, PageMap &map, size_t n);
// Page n cut from the open copy of its run and written at path; whether the
// copy is as whole again afterwards as before.
bool writePage(PageMap &map, OpenCopy &open, size_t n, const QString &path);

// Page 1 of the map written at path from the document itself, before its
// pages are found: the page after it marked, the page cut out and written,
// and both undone, so that the document is as it was. The map need hold no
// more than page 1 and the start of the next; the parts found before are
// found again.
void writeAhead(WordState::Doc &doc, PageMap &ahead, const QString &path);

} // namespace PageCutting
