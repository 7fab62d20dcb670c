#include "platform/office/pagecopies.h"

#include "platform/office/office.h"

#include <algorithm>
#include <chrono>

// Who makes which copy of a document's pages, and when.

namespace {

// Pages in a run that pages are cut from: a copy of more is first cut into
// parts of about that many pages (PartsAtOnce at most). An office reads a
// run's copy once for all the pages it writes of it, and cuts it down a
// block at a time (as its open copy does): a section of up to this many
// pages is written from the office's own document, without a part copied and
// read again. The offices then begin at pages further apart, and on "Стоп"
// they still write every question before the last one begun: at most the
// pages of three runs.
constexpr int PagesCutAtOnce = 30;
constexpr int PartsAtOnce = 8;

} // namespace

void PageCopies::expect()
{
    std::lock_guard lock(mutex);
    ++expected;
}

PageCopies::Copy PageCopies::smallestWith(int page, int pages, Worker &worker)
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

std::vector<PageCopies::Run> PageCopies::runs(int pages)
{
    std::lock_guard lock(mutex);
    fixSections(pages);
    std::vector<Run> out;
    for (const Run section : sections)
        addSmallest(section, out);
    return out;
}

void PageCopies::fixSections(int pages)
{
    if (sections.empty())
        sections = parts({1, pages}, expected);
}

void PageCopies::addSmallest(Run run, std::vector<Run> &out)
{
    if (!cutFurther(run)) {
        out.push_back(run);
        return;
    }
    for (const Run part : parts(run))
        addSmallest(part, out);
}

const PageCopies::Copy *PageCopies::find(Run run) const
{
    const auto found = std::find_if(copies.begin(), copies.end(), [&](const Copy &c) { return same(c.run, run); });
    return found == copies.end() ? nullptr : &*found;
}

bool PageCopies::isSection(Run run) const
{
    return std::any_of(sections.begin(), sections.end(), [&](Run s) { return same(s, run); });
}

bool PageCopies::cutFurther(Run run)
{
    return run.last - run.first + 1 > PagesCutAtOnce;
}

std::vector<PageCopies::Run> PageCopies::parts(Run run, int count)
{
    const int size = run.last - run.first + 1;
    count = std::clamp(count, 1, size);
    std::vector<Run> out;
    for (int k = 0; k < count; ++k)
        out.push_back({run.first + size * k / count, run.first + size * (k + 1) / count - 1});
    return out;
}

std::vector<PageCopies::Run> PageCopies::parts(Run run)
{
    const int size = run.last - run.first + 1;
    return parts(run, std::min(PartsAtOnce, (size + PagesCutAtOnce - 1) / PagesCutAtOnce));
}

PageCopies::Run PageCopies::with(const std::vector<Run> &runs, int page)
{
    for (const Run r : runs)
        if (page <= r.last)
            return r;
    return runs.back();
}

PageCopies::Run PageCopies::smallestRunWith(int page) const
{
    Run run = with(sections, page);
    while (cutFurther(run))
        run = with(parts(run), page);
    return run;
}

PageCopies::Step PageCopies::nextFor(int page) const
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

std::optional<PageCopies::Run> PageCopies::sectionToMake(int page) const
{
    if (const Run own = with(sections, page); !find(own))
        return own;
    for (const Run s : sections)
        if (!find(s))
            return s;
    return std::nullopt;
}

std::optional<std::pair<PageCopies::Run, PageCopies::Copy>> PageCopies::anyToMake() const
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

void PageCopies::cutLocked(std::unique_lock<std::mutex> &lock, Worker &worker, const Copy &from, Run part)
{
    makeLocked(lock, part, [&](const QString &path) { worker.cutPart(from, part, path); });
}

void PageCopies::makeLocked(std::unique_lock<std::mutex> &lock, Run run, const Make &make)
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
