#include "platform/office/wordstate.h"
#include "platform/office/wordpages.h"

#include <com/sun/star/beans/XMultiPropertySet.hpp>
#include <com/sun/star/container/NoSuchElementException.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/document/XUndoManager.hpp>
#include <com/sun/star/document/XUndoManagerSupplier.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XLoadable.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/style/BreakType.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/text/XBookmarksSupplier.hpp>
#include <com/sun/star/text/XRelativeTextContentInsert.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextTablesSupplier.hpp>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>

// Copying pages: a page of the document written as a document of its own,
// cut from a marked copy of the run of pages it is in.

using namespace WordState;

// Pages in a run that pages are cut from: a copy of more is first cut into
// parts of about that many pages (PartsAtOnce at most). An office reads a
// run's copy once for all the pages it writes of it, and cuts it down a
// block at a time (below): a section of up to this many pages is written
// from the office's own document, without a part copied and read again.
// The offices then begin at pages further apart, and on "Стоп" they still
// write every question before the last one begun: at most the pages of
// three runs.
constexpr int PagesCutAtOnce = 30;
constexpr int PartsAtOnce = 8;
// Pages of a run a copy is cut down to while they are written: each page's
// cut takes longer the more pages the copy holds, and a run is cut down to
// a few pages at a time, in one cut undone after them.
constexpr int PagesPerBlock = 5;

// The copies of runs of the document's pages that pages are cut from, the
// same whichever office asks, so that each is made once. The document is
// first shared out in sections, one to each office that has it open: each
// marks its own document and cuts it down to its section, so that nobody
// writes and reads the whole document again. Sections are then cut into
// parts down to PagesCutAtOnce pages. An office whose own document was cut
// down to the run it writes writes that run's pages from it. Guarded by its
// mutex: the offices splitting one document each work on a thread of their
// own.
struct WordApp::PageCopies
{
    struct Run
    {
        int first;
        int last;
    };
    struct Copy
    {
        Run run;
        QString path; // empty while an office makes it
    };
    std::mutex mutex;
    std::condition_variable made;
    std::vector<Copy> copies; // made, or being made
    int expected = 0; // offices that will have the whole document open, its pages found
    std::vector<Run> sections; // fixed when the first is made
    QTemporaryDir scratch;

    // Makes a copy at a path.
    using Make = std::function<void(const QString &path)>;
    // One office's work on the copies.
    struct Worker
    {
        bool &holding; // the office's document still holds every page
        bool &warm; // the office has read and written a document without a view
        // Makes a section of the document, or a smaller run, from the
        // office's own copy of it, which is then cut down to it.
        std::function<void(Run section, const QString &path)> makeSection;
        // Makes a part of a copy.
        std::function<void(const Copy &from, Run part, const QString &path)> cutPart;
        // Makes a part of the section the office's own document was cut to.
        std::function<void(Run part, const QString &path)> cutOwn;
        std::function<void()> warmUp;
        std::function<bool()> stopped;
    };

    // An office that opened the document and is finding its pages with the
    // others: it will take a section too.
    void expect()
    {
        std::lock_guard lock(mutex);
        ++expected;
    }

    // The smallest copy of the document's pages with the page. An office
    // still holding the whole document makes a section from it; one that
    // would wait for a copy another office is making makes one that is still
    // to be made meanwhile, so that no office waits while there is a copy to
    // make: the copies for the pages after this one are ready when they are
    // taken. Ends with an OfficeError when the office is stopped meanwhile.
    Copy smallestWith(int page, int pages, Worker &worker)
    {
        std::unique_lock lock(mutex);
        fixSections(pages);
        for (;;) {
            const Step step = nextFor(page);
            if (step.ready) {
                // An office that has written a page has nothing to get
                // ready for.
                worker.warm = true;
                return step.from;
            }
            if (worker.holding) {
                if (const std::optional<Run> section = sectionToMake(page)) {
                    worker.holding = false;
                    makeLocked(lock, *section, [&](const QString &path) { worker.makeSection(*section, path); });
                    // The office's own document is now the section: its
                    // first part is cut from it there, without reading the
                    // section back.
                    if (const Copy *made = find(*section); made && !made->path.isEmpty() && cutFurther(*section)) {
                        const Run first = parts(*section).front();
                        if (!find(first))
                            makeLocked(lock, first, [&](const QString &path) { worker.cutOwn(first, path); });
                    }
                    continue;
                }
                // An office that came to hold the document once every
                // section was taken makes the smallest copy with the page
                // from it, the way a section is made: it need not wait for
                // the section and read it.
                if (const Run smallest = smallestRunWith(page); !find(smallest)) {
                    worker.holding = false;
                    makeLocked(lock, smallest, [&](const QString &path) { worker.makeSection(smallest, path); });
                    continue;
                }
            }
            std::optional<std::pair<Run, Copy>> next;
            if (step.toMake && !isSection(*step.toMake))
                next = std::make_pair(*step.toMake, step.from);
            else
                next = anyToMake();
            if (next) {
                cutLocked(lock, worker, next->second, next->first);
                continue;
            }
            // Waiting, an office gets ready for its first page: what it
            // reads and writes the first time costs it several pages.
            if (!worker.warm) {
                worker.warm = true;
                lock.unlock();
                worker.warmUp();
                lock.lock();
                continue;
            }
            made.wait_for(lock, std::chrono::milliseconds(50));
            if (worker.stopped())
                throw OfficeError(QStringLiteral("LibreOffice уже завершён"));
        }
    }

    // The runs of pages each cut from a copy of its own, in the order of the
    // pages: the sections, each in the parts it is cut into.
    std::vector<Run> runs(int pages)
    {
        std::lock_guard lock(mutex);
        fixSections(pages);
        std::vector<Run> out;
        for (const Run section : sections)
            addSmallest(section, out);
        return out;
    }

private:
    // The sections go to the offices expected to hold the document when
    // they are first asked for.
    void fixSections(int pages)
    {
        if (sections.empty())
            sections = parts({1, pages}, expected);
    }
    static void addSmallest(Run run, std::vector<Run> &out)
    {
        if (!cutFurther(run)) {
            out.push_back(run);
            return;
        }
        for (const Run part : parts(run))
            addSmallest(part, out);
    }

    struct Step
    {
        bool ready = false;
        Copy from {{0, 0}, {}}; // the smallest copy made on the way to the page
        std::optional<Run> toMake; // the next copy on the way, when nobody makes it
    };

    static bool same(Run a, Run b) { return a.first == b.first && a.last == b.last; }
    const Copy *find(Run run) const
    {
        const auto found = std::find_if(copies.begin(), copies.end(), [&](const Copy &c) { return same(c.run, run); });
        return found == copies.end() ? nullptr : &*found;
    }
    bool isSection(Run run) const
    {
        return std::any_of(sections.begin(), sections.end(), [&](Run s) { return same(s, run); });
    }
    static bool cutFurther(Run run) { return run.last - run.first + 1 > PagesCutAtOnce; }
    // A run in count parts (at least one, at most a page each) of nearly the
    // same number of pages.
    static std::vector<Run> parts(Run run, int count)
    {
        const int size = run.last - run.first + 1;
        count = std::clamp(count, 1, size);
        std::vector<Run> out;
        for (int k = 0; k < count; ++k)
            out.push_back({run.first + size * k / count, run.first + size * (k + 1) / count - 1});
        return out;
    }
    static std::vector<Run> parts(Run run)
    {
        const int size = run.last - run.first + 1;
        return parts(run, std::min(PartsAtOnce, (size + PagesCutAtOnce - 1) / PagesCutAtOnce));
    }
    static Run with(const std::vector<Run> &runs, int page)
    {
        for (const Run r : runs)
            if (page <= r.last)
                return r;
        return runs.back();
    }

    // The smallest run with the page, cut from no other.
    Run smallestRunWith(int page) const
    {
        Run run = with(sections, page);
        while (cutFurther(run))
            run = with(parts(run), page);
        return run;
    }

    // From the page's section down the parts with the page: the last copy
    // made, and the next one when nobody is making it yet.
    Step nextFor(int page) const
    {
        Step step;
        if (const Copy *smallest = find(smallestRunWith(page)); smallest && !smallest->path.isEmpty())
            return {true, *smallest, std::nullopt};
        Run run = with(sections, page);
        for (;;) {
            const Copy *copy = find(run);
            if (!copy)
                return {false, step.from, run};
            if (copy->path.isEmpty())
                return {false, step.from, std::nullopt};
            step.from = *copy;
            if (!cutFurther(run))
                return {true, step.from, std::nullopt};
            run = with(parts(run), page);
        }
    }

    // The section nobody makes yet: the page's own first, then the
    // earliest.
    std::optional<Run> sectionToMake(int page) const
    {
        if (const Run own = with(sections, page); !find(own))
            return own;
        for (const Run s : sections)
            if (!find(s))
                return s;
        return std::nullopt;
    }

    // A part nobody makes yet of a copy that is made, the one with the
    // earliest pages first: pages are taken in order.
    std::optional<std::pair<Run, Copy>> anyToMake() const
    {
        std::optional<std::pair<Run, Copy>> best;
        for (const Copy &c : copies) {
            if (c.path.isEmpty() || !cutFurther(c.run))
                continue;
            for (const Run part : parts(c.run))
                if (!find(part) && (!best || part.first < best->first.first))
                    best = std::make_pair(part, c);
        }
        return best;
    }

    // Makes part of a copy made, as makeLocked() does.
    void cutLocked(std::unique_lock<std::mutex> &lock, Worker &worker, const Copy &from, Run part)
    {
        makeLocked(lock, part, [&](const QString &path) { worker.cutPart(from, part, path); });
    }

    // Makes one copy, the lock released meanwhile; should it fail, the next
    // office to need it makes it.
    void makeLocked(std::unique_lock<std::mutex> &lock, Run run, const Make &make)
    {
        copies.push_back({run, QString()});
        lock.unlock();
        const QString path = scratch.filePath(QStringLiteral("pages-%1-%2.fodt").arg(run.first).arg(run.last));
        const auto settle = [&](const QString &result) {
            lock.lock();
            const auto mine = std::find_if(copies.begin(), copies.end(), [&](const Copy &c) { return same(c.run, run); });
            if (result.isEmpty())
                copies.erase(mine);
            else
                mine->path = result;
            made.notify_all();
        };
        try {
            make(path);
        } catch (...) {
            settle(QString());
            throw;
        }
        settle(path);
    }
};

void WordApp::expectHolder(PageCopies &copies)
{
    copies.expect();
}

std::vector<std::pair<int, int>> WordApp::pageRuns(PageCopies &copies, int pages)
{
    std::vector<std::pair<int, int>> out;
    for (const PageCopies::Run run : copies.runs(pages))
        out.emplace_back(run.first, run.last);
    return out;
}

std::shared_ptr<WordApp::PageCopies> WordApp::newPageCopies()
{
    auto copies = std::make_shared<PageCopies>();
    if (!copies->scratch.isValid())
        throw OfficeError(QStringLiteral("Нет места для временных файлов"));
    return copies;
}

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

// Every call to the office, and every reference to one of its objects we
// let go of, is a message to it and back: a page written costs a few dozen,
// and they take as much of its time as the office's own work. What a
// page's copy is asked for is therefore asked once, and no object is asked
// for another interface where the one it came with will do.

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

Reference<css::uno::XInterface> settingsOf(const Reference<css::lang::XComponent> &doc)
{
    return Reference<css::lang::XMultiServiceFactory>(doc, UNO_QUERY_THROW)
        ->createInstance("com.sun.star.text.DocumentSettings");
}

// The settings of how a document is laid out that the Word format keeps, in
// the order XMultiPropertySet asks for.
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
                    bool tableFirst)
{
    return {doc, body, Reference<css::text::XBookmarksSupplier>(doc, UNO_QUERY_THROW)->getBookmarks(), tableFirst};
}

// Whether a copy of the pages from first on may start with a table.
bool tableFirst(const PageMap &map, int first)
{
    return first == 1 && map.pages.front().parts.front().table;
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

enum class Marks { Stay, Go };

// A copy of pages first..last cut from a marked copy: what comes before the
// first page's mark and from the mark after the last page on goes. The marks
// of the pages kept stay; the two at the cuts go too when a page is written,
// none of them being the document's own. The cursor where the text after
// the pages was cut away, none after the document's last page.
Reference<css::text::XTextCursor> cutToPages(const PagesCopy &copy, size_t first, size_t last, size_t pages,
                                             Marks marks = Marks::Stay)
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

// Pages first..last of a marked copy, written at path in the office's own
// format, which keeps all the office read.
void storeRun(const PagesCopy &copy, WordApp::PageCopies::Run run, size_t pages, const QString &path)
{
    cutToPages(copy, size_t(run.first), size_t(run.last), pages);
    storeOwn(copy.doc, path);
}

// A section of the copies savePage() cuts pages from, made from the office's
// own open document: the document with an empty paragraph before each of the
// section's pages (but the document's first), marked, where the page is cut
// off from the one before, and cut down to the section. What a page holds is
// then never at the edge of a cut, which would take a table's place in the
// body, or the pictures and frames anchored in a paragraph, along with it.
void markSection(Doc &doc, const PageMap &map, WordApp::PageCopies::Run section, const QString &path)
{
    // A document that records changes shows them, and keeps them; the cuts
    // are the split's own and are not recorded: each copy would otherwise
    // hold every page, the others struck through.
    Reference<css::beans::XPropertySet>(doc.component, UNO_QUERY_THROW)->setPropertyValue("RecordChanges", Any(false));
    // Its pages are found: the document need not be laid out again for
    // each paragraph split, nor its changes recorded to be undone.
    Reference<css::frame::XModel>(doc.component, UNO_QUERY_THROW)->lockControllers();
    Reference<css::document::XUndoManagerSupplier>(doc.component, UNO_QUERY_THROW)->getUndoManager()->lock();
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
            // table of their own, right after the rows of the page before.
            // An empty paragraph put between the two is the place to cut;
            // only the office's own way of putting one there does it, marked
            // outdated though it is.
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

// The smallest copy there is of a run of pages with the page.
WordApp::PageCopies::Copy copyWith(Office::Impl &office, Doc &doc, PageMap &map, int page)
{
    WordApp::PageCopies::Worker worker {
        map.holding, map.warm,
        [&](WordApp::PageCopies::Run section, const QString &path) {
            markSection(doc, map, section, path);
            map.ownRun = {section.first, section.last};
        },
        [&](const WordApp::PageCopies::Copy &from, WordApp::PageCopies::Run part, const QString &path) {
            const Reference<css::text::XTextDocument> copy = loadWithoutView(office, from.path);
            ClosedAtEnd closer {uno::up<css::lang::XComponent>(copy)};
            storeRun(pagesCopy(closer.doc, copy->getText(), tableFirst(map, from.run.first)), part, map.pages.size(),
                     path);
        },
        [&](WordApp::PageCopies::Run part, const QString &path) {
            storeRun(pagesCopy(doc.component, doc.body, tableFirst(map, part.first)), part, map.pages.size(), path);
            map.ownRun = {part.first, part.last};
        },
        [&] { warmUp(office, map.copies->scratch); },
        [&] { return office.interrupted || office.timedOut; }};
    return map.copies->smallestWith(page, static_cast<int>(map.pages.size()), worker);
}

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

} // namespace

namespace WordState {

// The copy of a run of pages an office has open, with a view, to cut the
// pages of the run from in turn: each page's cut is undone once the page is
// written, so that the copy is read once for all of them. Only a document
// with a view records what is done to it to be undone; its layout is held
// still meanwhile, as nothing is drawn or laid out again for the cuts.
struct OpenCopy
{
    WordApp::PageCopies::Run run;
    PagesCopy copy;
    // What each page asks of the copy, asked for once.
    Reference<css::document::XUndoManager> undo;
    Reference<css::frame::XStorable> storable;
    Reference<css::container::XEnumerationAccess> parts;
    Reference<css::container::XElementAccess> drawPage; // its frames, pictures, objects and drawings
    sal_Int32 textLength = 0; // of the whole run, to see each cut undone
    // The pages the copy is cut down to now, with its text length then; none
    // while it holds the whole run.
    std::optional<WordApp::PageCopies::Run> block;
    sal_Int32 blockLength = 0;
    bool own = false; // the office's own document, closed with the others
    // Page styles whose first page this copy has made share the header and
    // footer of the rest. The office undoes no change of a style, and
    // forgets what it could undo when a style changes: these are changed
    // apart from the cuts, and stay so for the later pages of the style.
    std::set<OUString> shared;

    ~OpenCopy()
    {
        if (own)
            return;
        try {
            closeDocument(copy.doc);
        } catch (const css::uno::Exception &) {
            // A dead office has nothing left to close.
        }
    }
};

} // namespace WordState

namespace {

// Whether page n came after the first of its page style in the source.
bool laterPage(const PageMap &map, size_t n)
{
    return n > 1 && map.pages[n - 2].style == map.pages[n - 1].style;
}

// A document with a view, holding just a run of pages, kept open as the
// office's copy of the run: what is cut from it from now on is undone.
OpenCopy &keepOpen(PageMap &map, std::shared_ptr<OpenCopy> open, const Reference<css::lang::XComponent> &doc,
                   const Reference<css::text::XText> &body, WordApp::PageCopies::Run run)
{
    open->run = run;
    open->copy = pagesCopy(doc, body, tableFirst(map, run.first));
    open->undo = Reference<css::document::XUndoManagerSupplier>(doc, UNO_QUERY_THROW)->getUndoManager();
    open->storable.set(doc, UNO_QUERY_THROW);
    open->parts.set(body, UNO_QUERY_THROW);
    open->drawPage = drawPageOf(doc);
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
    const WordApp::PageCopies::Copy from = copyWith(office, doc, map, page);
    if (map.ownRun == std::make_pair(from.run.first, from.run.last)) {
        // The office's own document holds just the run, laid out and
        // marked: its pages are written from it, read by nobody again.
        map.ownRun = {};
        auto open = std::make_shared<OpenCopy>();
        open->own = true;
        return keepOpen(map, std::move(open), doc.component, doc.body, from.run);
    }
    const Reference<css::lang::XComponent> read
        = Reference<css::frame::XComponentLoader>(office.desktop, UNO_QUERY_THROW)
              ->loadComponentFromURL(uno::fileUrl(from.path), "_blank", 0,
                                     uno::props({{"Hidden", Any(true)},
                                                 {"FilterName", Any(OUString("OpenDocument Text Flat XML"))}}));
    if (!read.is())
        throw OfficeError(QStringLiteral("LibreOffice не может открыть файл: ") + from.path);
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
    open.block = WordApp::PageCopies::Run {int(n), int(last)};
    open.blockLength = open.copy.body->getString().getLength();
}

// The office's open copy of the run with page n, ready for the page: its
// style as the page showed it in the source, and the copy cut down to the
// block with the page.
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

// Page n cut from the open copy of its run and written at path; whether the
// copy is as whole again afterwards as before.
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

} // namespace

void WordApp::Document::savePage(int page, const QString &path)
{
    writeWhole(path, [&](const QString &part) {
        d->call([&] {
            Doc &doc = d->doc();
            d->flush(doc);
            PageMap &map = pageMap(doc);
            pageOf(map, page);
            if (!map.layoutSettings.hasElements())
                map.layoutSettings = Reference<css::beans::XMultiPropertySet>(settingsOf(doc.component), UNO_QUERY_THROW)
                                         ->getPropertyValues(layoutSettingNames());
            const size_t n = size_t(page);
            bool whole = false;
            try {
                whole = writePage(map, copyReadyFor(d->office.impl(), doc, map, n), n, part);
            } catch (...) {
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
