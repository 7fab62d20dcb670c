#pragma once
// The copies of a document's pages that the page cutting cuts pages from:
// for the page cutting's own files alone.
#include <QString>
#include <QTemporaryDir>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

// The copies of runs of the document's pages that pages are cut from, the
// same whichever office asks, so that each is made once. The document is
// first shared out in sections, one to each office that has it open: each
// marks its own document and cuts it down to its section, so that nobody
// writes and reads the whole document again. Sections are then cut into
// parts down to PagesCutAtOnce pages. An office whose own document was cut
// down to the run it writes writes that run's pages from it. Guarded by its
// mutex: the offices splitting one document each work on a thread of their
// own.
class PageCopies
{
public:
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
    // Where the copies are written, and what an office tries out first.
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
    void expect();

    // The smallest copy of the document's pages with the page. An office
    // still holding the whole document makes a section from it; one that
    // would wait for a copy another office is making makes one that is still
    // to be made meanwhile, so that no office waits while there is a copy to
    // make: the copies for the pages after this one are ready when they are
    // taken. Ends with an OfficeError when the office is stopped meanwhile.
    Copy smallestWith(int page, int pages, Worker &worker);

    // The runs of pages each cut from a copy of its own, in the order of the
    // pages: the sections, each in the parts it is cut into.
    std::vector<Run> runs(int pages);

private:
    std::mutex mutex;
    std::condition_variable made;
    std::vector<Copy> copies; // made, or being made
    int expected = 0; // offices that will have the whole document open, its pages found
    std::vector<Run> sections; // fixed when the first is made

    // The sections go to the offices expected to hold the document when
    // they are first asked for.
    void fixSections(int pages);
    static void addSmallest(Run run, std::vector<Run> &out);

    struct Step
    {
        bool ready = false;
        Copy from {{0, 0}, {}}; // the smallest copy made on the way to the page
        std::optional<Run> toMake; // the next copy on the way, when nobody makes it
    };

    static bool same(Run a, Run b) { return a.first == b.first && a.last == b.last; }
    const Copy *find(Run run) const;
    bool isSection(Run run) const;
    static bool cutFurther(Run run);
    // A run in count parts (at least one, at most a page each) of nearly the
    // same number of pages.
    static std::vector<Run> parts(Run run, int count);
    static std::vector<Run> parts(Run run);
    static Run with(const std::vector<Run> &runs, int page);

    // The smallest run with the page, cut from no other.
    Run smallestRunWith(int page) const;

    // From the page's section down the parts with the page: the last copy
    // made, and the next one when nobody is making it yet.
    Step nextFor(int page) const;

    // The section nobody makes yet: the page's own first, then the
    // earliest.
    std::optional<Run> sectionToMake(int page) const;

    // A part nobody makes yet of a copy that is made, the one with the
    // earliest pages first: pages are taken in order.
    std::optional<std::pair<Run, Copy>> anyToMake() const;

    // Makes part of a copy made, as makeLocked() does.
    void cutLocked(std::unique_lock<std::mutex> &lock, Worker &worker, const Copy &from, Run part);

    // Makes one copy, the lock released meanwhile; should it fail, the next
    // office to need it makes it.
    void makeLocked(std::unique_lock<std::mutex> &lock, Run run, const Make &make);
};
