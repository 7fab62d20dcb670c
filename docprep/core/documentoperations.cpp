#include "docprep/core/documentoperations.h"

#include "docprep/core/questionfiles.h"
#include "platform/office/officeteam.h"
#include "platform/office/pagecutter.h"
#include "platform/office/wordapp.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace DocumentOperations {

namespace {

const QString numberFont = QStringLiteral("Times New Roman");
constexpr double numberPoints = 14;

// A step of the office work, its failure told as a sentence that names the
// file it was working on.
template<class F> void onFile(const QString &doing, const QString &path, F &&work)
{
    try {
        work();
    } catch (const OfficeError &e) {
        throw OfficeError(doing + QLatin1Char(' ') + QDir::toNativeSeparators(path) + QStringLiteral("\r\n")
                          + e.text());
    }
}

// An office started for an operation, a failure to start it told as the
// operations tell it.
template<class Start> auto started(Start &&start) -> decltype(start())
{
    try {
        return start();
    } catch (const OfficeError &e) {
        throw OfficeError(QStringLiteral("Не удается запустить LibreOffice.\r\n") + e.text());
    }
}

std::unique_ptr<WordApp> startOffice()
{
    return started([] { return std::make_unique<WordApp>(); });
}

// A split's member's own office.
WordApp &startOffice(OfficeTeam::Member &member)
{
    return started([&]() -> WordApp & { return member.office(); });
}

void openDocument(WordApp &wordApp, const QString &path)
{
    onFile(QStringLiteral("Не удается открыть документ"), path, [&] { wordApp.documents().open(path); });
}

void saveAndClose(WordApp &wordApp, const QString &path)
{
    onFile(QStringLiteral("Не удается сохранить документ"), path, [&] {
        wordApp.activeDocument().saveAs(path);
        wordApp.activeDocument().close();
    });
}

QString emptyDocument(const QString &path)
{
    return QStringLiteral("В документе ") + QDir::toNativeSeparators(path)
        + QStringLiteral(" нет ни одного вопроса: файлы с вопросами не созданы.");
}

// What the examiner can do about a page that gave no file.
const QString pageAdvice = QStringLiteral(
    "Остальные файлы записаны под своими номерами. Проверьте, что папка доступна для записи и файлы вопросов не "
    "открыты в другой программе; исправьте названные страницы документа (или перенесите их вопросы в отдельные "
    "файлы вручную) и повторите разбиение.");

// What the examiner can do about a document the split cannot take apart.
const QString documentAdvice = QStringLiteral(
    "Откройте документ в LibreOffice или Word, сохраните его заново как документ Word 97 и повторите разбиение.");

QString questionNotWritten(int n, int page, const QString &file, const QString &reason)
{
    return QStringLiteral("Вопрос %1 (страница %2 документа) не записан в файл %3:\r\n%4")
        .arg(n)
        .arg(page)
        .arg(QDir::toNativeSeparators(file), reason);
}

// Success is told only when it is true: every question has its file, and
// the office saw a question in each file it wrote (a page of blanks gives
// none).
void checkWritten(Outcome &out, const QDir &folder, const std::vector<int> &pages, const std::set<int> &written,
                  const QStringList &failures)
{
    const int questions = static_cast<int>(pages.size());
    QStringList missing;
    for (int i = 1; i <= questions; ++i) {
        if (!written.count(i) || !QFileInfo(folder.filePath(QuestionFiles::questionName(i))).isFile())
            missing << QStringLiteral("%1 (страница %2 документа)")
                           .arg(QuestionFiles::questionName(i))
                           .arg(pages[size_t(i - 1)]);
    }
    if (missing.isEmpty() && failures.isEmpty() && out.written == questions)
        return;
    out.kind = Outcome::Failed;
    out.error = QStringLiteral("Документ разбит не полностью: записано файлов — %1 из %2.").arg(out.written).arg(questions);
    if (!failures.isEmpty())
        out.error += QStringLiteral("\r\n") + failures.join(QStringLiteral("\r\n"));
    else if (!missing.isEmpty())
        out.error += QStringLiteral("\r\nНе записаны: ") + missing.join(QStringLiteral(", ")) + QLatin1Char('.');
    out.error += QStringLiteral("\r\n") + pageAdvice;
}

Outcome failed(Outcome out, const OfficeError &e)
{
    out.kind = Outcome::Failed;
    out.error = e.text();
    return out;
}

} // namespace

Outcome merge(const QString &folder, int count, bool numbered, bool pageBreaks,
              const std::function<void(int percent)> &progress, const std::function<bool()> &stopRequested)
{
    Outcome out;
    out.file = QDir(folder).filePath(QuestionFiles::mergedName(count));
    const double step = 100.0 / count;
    int percent = 0;
    try {
        const auto wordApp = startOffice();
        wordApp->documents().add();
        for (int i = 1; i <= count; ++i) {
            if (stopRequested()) {
                out.kind = Outcome::Stopped;
                return out;
            }
            const QString question = QDir(folder).filePath(QuestionFiles::questionName(i));
            openDocument(*wordApp, question);
            onFile(QStringLiteral("Не удается скопировать документ"), question, [&] {
                wordApp->selection().wholeStory();
                wordApp->selection().copy();
                wordApp->activeDocument().close();
            });
            onFile(QStringLiteral("Не удается вставить в документ"), out.file, [&] {
                WordApp::Selection &s = wordApp->selection();
                if (numbered) {
                    s.typeText(QString::number(i) + QStringLiteral(") "));
                    s.setPlainFontToLineStart(numberFont, numberPoints);
                }
                s.paste();
                s.typeParagraph();
                if (pageBreaks && i < count)
                    s.insertPageBreak();
            });
            percent = QuestionFiles::nextPercent(percent, step);
            progress(percent);
        }
        saveAndClose(*wordApp, out.file);
        wordApp->quit();
    } catch (const OfficeError &e) {
        return failed(out, e);
    }
    return out;
}

namespace {

// Copying pages out of the document is the office's work on one processor:
// for every PagesPerOffice pages another office of its own, with the document
// open, takes pages at the same time (MaxSplitOffices in all, and no more
// than the computer has processors to spare), which makes a split of a
// hundred pages three times as quick. The pages are copied a run at a time,
// each run from a copy of its own that the office reads once for all its
// pages. Each office takes the next run not yet taken, and an office slow to
// start simply takes fewer runs. On "Стоп" the offices still write the
// questions before the last one begun, so that what a stop leaves is
// "1.doc" .. "<n>.doc" without gaps.
constexpr int PagesPerOffice = 10;
constexpr int MaxSplitOffices = 4;
// Parts of the document one office places on their pages at a time.
constexpr int PartsPerSlice = 16;
// Questions left in a run for a second office to help with it: reading the
// run's copy costs it about as much as writing two pages of a run of ten,
// four or five of a run of thirty.
constexpr int MinQuestionsToShare = 4;
// How long the offices with the document open wait for the others to open
// it before they share out its pages.
constexpr std::chrono::milliseconds LateOfficeWait(150);

// A document's questions as an office found them, up to the count asked
// for.
struct FoundQuestions
{
    std::vector<int> pages; // the page each question starts on
    std::vector<int> blank; // the pages left out as blank
    std::vector<int> longOnes; // the questions that run over more than one page
    std::vector<int> tablesWhole; // the questions whose table runs over a page, kept whole
};

// The pages of one split, shared by the offices of its team, and what they
// did, reported to the events one at a time. The team hands out the runs
// of pages and ends the split on "Стоп" or the first failure.
class PageSharing
{
public:
    // The percentage is of the pages asked for.
    PageSharing(Outcome &out, const SplitEvents &events, OfficeTeam &team, int asked)
        : m_out(out)
        , m_events(events)
        , m_team(team)
        , m_asked(asked)
        , m_step(100.0 / asked)
    {
    }

    // Finding the page each part of the document (a paragraph or a table)
    // starts on asks the office about each: the offices that have the
    // document open take slices of the parts to place until none is left,
    // then each takes all the places found. An office that counts other
    // parts than the first one did places none and finds its pages itself;
    // the others each take a share of copying the pages too.
    void joinPlacing(int parts)
    {
        std::lock_guard lock(m_mutex);
        if (m_partCount < 0) {
            m_partCount = parts;
            m_places.resize(size_t(parts));
        }
        if (parts == m_partCount && !m_team.stopping())
            PageCutter::expectHolder(*m_copies);
        ++m_joined;
        m_allJoined.notify_all();
    }
    std::optional<std::pair<int, int>> takeParts(int parts)
    {
        std::lock_guard lock(m_mutex);
        if (m_team.stopping() || parts != m_partCount || m_nextPart >= parts || !m_team.goOn())
            return std::nullopt;
        const int first = m_nextPart;
        m_nextPart = std::min(parts, first + PartsPerSlice);
        return std::make_pair(first, m_nextPart);
    }
    void placed(int first, const std::vector<PageCutter::PartPlace> &places)
    {
        std::lock_guard lock(m_mutex);
        std::copy(places.begin(), places.end(), m_places.begin() + first);
        m_placedParts += static_cast<int>(places.size());
        m_allPlaced.notify_all();
    }
    // Every place, once all are found; nothing when the split is over first
    // (or this office counted other parts).
    std::optional<std::vector<PageCutter::PartPlace>> allPlaced(int parts)
    {
        std::unique_lock lock(m_mutex);
        // "Стоп", and a failure of another office, are looked at while the
        // other offices place their parts.
        while (m_team.goOn() && parts == m_partCount && m_placedParts < m_partCount)
            m_allPlaced.wait_for(lock, std::chrono::milliseconds(50));
        if (m_team.stopping() || parts != m_partCount)
            return std::nullopt;
        return m_places;
    }
    // The copies of pages that the offices with the places above cut from.
    const std::shared_ptr<PageCopies> &pageCopies() const { return m_copies; }

    // The document's pages are shared out in sections among the offices
    // that have it open when its questions are found. The last office to
    // open it often comes a tenth of a second after the others. Without it,
    // the others each take a third of the pages, and two of them first read
    // a copy of theirs, which costs them more than the wait. An office that
    // comes later than LateOfficeWait is not waited for.
    void awaitLateOffices()
    {
        std::unique_lock lock(m_mutex);
        if (!m_lateDeadline)
            m_lateDeadline = std::chrono::steady_clock::now() + LateOfficeWait;
        m_allJoined.wait_until(lock, *m_lateDeadline,
                               [&] { return m_joined >= m_team.size() || m_team.stopping(); });
    }

    // The first office to have the document open writes question 1 ahead
    // of the pages being found, when the document's first parts tell where
    // its first page ends: the examiner sees a file, and its preview, while
    // the rest is laid out. Question 1 is then that office's alone.
    bool takeFirstAhead()
    {
        std::lock_guard lock(m_mutex);
        if (m_firstAhead || m_counted || m_asked < 1 || m_team.stopping())
            return false;
        m_firstAhead = true;
        m_begun = std::max(m_begun, 1);
        return true;
    }
    // Question 1 as written ahead: from so many parts of the document's
    // first page, none when it was not.
    void aheadWritten(std::optional<int> parts)
    {
        std::lock_guard lock(m_mutex);
        m_aheadParts = parts;
    }
    // Whether question 1, taken to be written ahead, is still to be
    // written: it was not, or not as the pages found have it (its page is
    // not the document's first, or holds other parts).
    bool firstOwed(int firstPageParts)
    {
        std::lock_guard lock(m_mutex);
        if (!m_firstAhead || m_questionPages.empty())
            return false;
        return !(m_aheadParts && m_questionPages.front() == 1 && *m_aheadParts == firstPageParts);
    }

    // Whether the document's questions are still to be found (each office
    // would find the same).
    bool counting()
    {
        std::lock_guard lock(m_mutex);
        return !m_counted && !m_team.stopping();
    }
    // The first office to find the questions lets the offices begin. A
    // document without a question is refused.
    Result<> counted(const FoundQuestions &found, int documentPages, const QString &path)
    {
        std::lock_guard lock(m_mutex);
        if (m_counted)
            return {};
        m_counted = true;
        m_out.pages = static_cast<int>(found.pages.size());
        m_out.blankPages = found.blank;
        m_out.longQuestions = found.longOnes;
        m_out.tableQuestions = found.tablesWhole;
        m_questionPages = found.pages;
        if (found.pages.empty())
            return Failure{emptyDocument(path)};
        // The questions that start in each run of pages copied together.
        size_t next = 0;
        for (const auto &[first, last] : PageCutter::pageRuns(*m_copies, documentPages)) {
            const size_t from = next;
            while (next < m_questionPages.size() && m_questionPages[next] <= last)
                ++next;
            if (next > from)
                m_questionRuns.push_back({static_cast<int>(from) + 1, static_cast<int>(next)});
        }
        m_team.handOut(static_cast<int>(m_questionRuns.size()));
        return {};
    }
    // The run of questions an office takes: the next one nobody has taken;
    // once all are taken, the one with the most questions left, whose
    // office it then helps (an office that would only wait meanwhile reads
    // that run's copy too, and the two end together).
    std::optional<int> takeRun()
    {
        if (const std::optional<int> next = m_team.next())
            return next;
        std::lock_guard lock(m_mutex);
        std::optional<int> most;
        int mostLeft = MinQuestionsToShare - 1;
        for (size_t k = 0; k < m_questionRuns.size(); ++k) {
            const int left = m_questionRuns[k].last - m_questionRuns[k].next + 1;
            if (m_questionRuns[k].taken && left > mostLeft && writable(m_questionRuns[k].next)) {
                most = static_cast<int>(k);
                mostLeft = left;
            }
        }
        return most;
    }
    // The next question of a run to write, if any. After "Стоп" only those
    // before the last question begun are written, so that no gap is left.
    std::optional<int> nextQuestion(int run)
    {
        std::lock_guard lock(m_mutex);
        QuestionRun &questions = m_questionRuns[size_t(run)];
        questions.taken = true;
        if (questions.next == 1 && m_firstAhead)
            ++questions.next;
        if (questions.next > questions.last || !writable(questions.next))
            return std::nullopt;
        m_begun = std::max(m_begun, questions.next);
        return questions.next++;
    }
    // The page of the document that question n starts on.
    int pageOf(int n)
    {
        std::lock_guard lock(m_mutex);
        return m_questionPages[size_t(n - 1)];
    }

    void written(int n)
    {
        std::lock_guard lock(m_mutex);
        // Question 1 written ahead may be written again once its page is
        // found to hold other parts: it is still one file.
        if (!m_written.insert(n).second)
            return;
        ++m_out.written;
        m_percent = QuestionFiles::nextPercent(m_percent, m_step);
        m_events.progress(m_percent);
    }
    // A question whose page could not be written: the others are written
    // still, under their own numbers, and the split then fails naming it.
    void notWritten(int n, const QString &file, const QString &reason)
    {
        std::lock_guard lock(m_mutex);
        m_failures << questionNotWritten(n, m_questionPages[size_t(n - 1)], file, reason);
    }
    // Once the offices are done.
    void check(const QDir &folder)
    {
        std::lock_guard lock(m_mutex);
        checkWritten(m_out, folder, m_questionPages, m_written, m_failures);
    }

    bool previewWanted()
    {
        std::lock_guard lock(m_mutex);
        return m_events.previewWanted();
    }
    void shown(int i, const QString &file, const QString &preview)
    {
        std::lock_guard lock(m_mutex);
        m_events.written(i, file, preview);
    }

private:
    // Under the mutex.
    bool writable(int question) { return m_team.goOn() || (m_team.stopped() && question < m_begun); }

    std::mutex m_mutex;
    std::condition_variable m_allPlaced;
    Outcome &m_out;
    const SplitEvents &m_events;
    OfficeTeam &m_team;
    const int m_asked;
    bool m_counted = false;
    bool m_firstAhead = false; // question 1 is written ahead by the office that took it
    std::optional<int> m_aheadParts; // the parts question 1 was written ahead from
    std::vector<int> m_questionPages; // the page each question starts on
    struct QuestionRun
    {
        int first;
        int last;
        int next = first; // the next to write
        bool taken = false;
    };
    std::vector<QuestionRun> m_questionRuns; // the questions of each run of pages, in order
    int m_begun = 0; // the last question begun
    std::set<int> m_written; // the questions written, each with its question in it
    QStringList m_failures; // of the questions not written, in the order they failed
    const double m_step;
    int m_percent = 0;
    int m_joined = 0; // offices that have the document open and counted its parts
    std::condition_variable m_allJoined;
    std::optional<std::chrono::steady_clock::time_point> m_lateDeadline;
    int m_partCount = -1; // not yet counted
    int m_nextPart = 0;
    int m_placedParts = 0;
    std::vector<PageCutter::PartPlace> m_places;
    const std::shared_ptr<PageCopies> m_copies = PageCutter::newPageCopies();
};

// The questions of the document: the pages they start on up to the count
// asked for, passing over the pages that hold only blanks (spaces, empty
// paragraphs, empty tables). A question whose table runs over a page keeps
// it whole; a document is never refused for the shape of its tables.
Result<> findQuestions(PageCutter &cutter, PageSharing &share, int asked, const QString &path)
{
    FoundQuestions found;
    const int count = cutter.pageCount();
    for (int page = 1; page <= count && static_cast<int>(found.pages.size()) < asked; ++page) {
        if (cutter.pageIsBlank(page)) {
            found.blank.push_back(page);
            continue;
        }
        found.pages.push_back(page);
        const int question = static_cast<int>(found.pages.size());
        if (cutter.pageLength(page) > 1)
            found.longOnes.push_back(question);
        if (cutter.tableRunsOver(page))
            found.tablesWhole.push_back(question);
    }
    share.awaitLateOffices();
    return share.counted(found, count, path);
}

void writeFirstAhead(WordApp &wordApp, const QString &path, const QString &previewFolder, PageSharing &share);

// The document opened in one office of the split, its pages found; the
// first office to open it writes question 1 ahead (and says so in
// firstAhead).
Result<> findPages(WordApp &wordApp, const QString &path, int asked, const QString &previewFolder,
                   PageSharing &share, bool &firstAhead)
{
    Result<> found;
    try {
        openDocument(wordApp, path);
        firstAhead = share.takeFirstAhead();
        if (firstAhead)
            writeFirstAhead(wordApp, path, previewFolder, share);
        onFile(QStringLiteral("Не удается разбить на страницы документ"), path, [&] {
            PageCutter cutter(wordApp);
            const int parts = cutter.partCount();
            share.joinPlacing(parts);
            while (const auto slice = share.takeParts(parts))
                share.placed(slice->first, cutter.placeParts(slice->first, slice->second));
            if (const auto places = share.allPlaced(parts))
                cutter.usePartPlaces(*places, share.pageCopies());
            if (share.counting())
                found = findQuestions(cutter, share, asked, path);
        });
    } catch (const OfficeError &e) {
        // An office still running could not take the document as it is.
        if (!wordApp.isRunning())
            throw;
        throw OfficeError(e.text() + QStringLiteral("\r\n") + documentAdvice);
    }
    return found;
}

// Question i's file, written, told to the events with its preview when one
// is wanted.
void shareWritten(WordApp &wordApp, int i, const QString &file, const QString &previewFolder, PageSharing &share)
{
    share.written(i);
    QString preview;
    if (share.previewWanted()) {
        preview = QDir(previewFolder).filePath(QString::number(i) + QStringLiteral(".pdf"));
        try {
            wordApp.exportPdf(file, preview);
        } catch (const OfficeError &) {
            // The file is written; only its preview is missing.
            preview.clear();
            if (!wordApp.isRunning())
                throw;
        }
    }
    share.shown(i, file, preview);
}

// Question i written as its file, with its preview when one is wanted.
void writeQuestion(WordApp &wordApp, const QDir &folder, int i, const QString &previewFolder, PageSharing &share)
{
    const QString file = folder.filePath(QuestionFiles::questionName(i));
    try {
        PageCutter(wordApp).savePage(share.pageOf(i), file);
    } catch (const OfficeError &e) {
        // An office gone takes the split with it; a page it could not write
        // leaves a gap the split names.
        if (!wordApp.isRunning())
            throw OfficeError(questionNotWritten(i, share.pageOf(i), file, e.text()) + QStringLiteral("\r\n")
                              + QStringLiteral("Разбиение остановлено, файлы вопросов до него записаны. Повторите "
                                               "разбиение; если страница снова не записывается, исправьте её в "
                                               "документе."));
        share.notWritten(i, file, e.text());
        return;
    }
    shareWritten(wordApp, i, file, previewFolder, share);
}

// Question 1 written ahead of the pages being found, when it can be.
void writeFirstAhead(WordApp &wordApp, const QString &path, const QString &previewFolder, PageSharing &share)
{
    const QString file = QFileInfo(path).absoluteDir().filePath(QuestionFiles::questionName(1));
    std::optional<int> parts;
    try {
        parts = PageCutter(wordApp).saveFirstPageAhead(file);
    } catch (const OfficeError &) {
        if (!wordApp.isRunning())
            throw;
        // The document may be left cut: it is read again, and question 1
        // is written with the others.
        wordApp.activeDocument().close();
        openDocument(wordApp, path);
    }
    share.aheadWritten(parts);
    if (parts)
        shareWritten(wordApp, 1, file, previewFolder, share);
}

// One office's share of the split: the runs of pages it takes, each page
// written as a question document in turn.
void writePages(WordApp &wordApp, const QString &path, const QString &previewFolder, PageSharing &share)
{
    const QDir folder = QFileInfo(path).absoluteDir();
    while (const std::optional<int> run = share.takeRun()) {
        while (const std::optional<int> i = share.nextQuestion(*run))
            writeQuestion(wordApp, folder, *i, previewFolder, share);
    }
}

// One member of the split's team: its office started, the document opened
// and its pages found, then pages written until none is left.
Result<> splitShare(OfficeTeam::Member &member, const QString &path, int asked, const QString &previewFolder,
                    PageSharing &share)
{
    try {
        if (member.team().stopping())
            return {};
        WordApp &wordApp = startOffice(member);
        bool firstAhead = false;
        if (const Result<> found = findPages(wordApp, path, asked, previewFolder, share, firstAhead);
            !found || member.team().stopping())
            return found;
        if (firstAhead && share.firstOwed(PageCutter(wordApp).partsOnPage(1)))
            writeQuestion(wordApp, QFileInfo(path).absoluteDir(), 1, previewFolder, share);
        writePages(wordApp, path, previewFolder, share);
        return {};
    } catch (const OfficeError &e) {
        return failureOf(e);
    } catch (const std::exception &e) {
        return Failure{QStringLiteral("Не удается разбить на страницы документ ") + QDir::toNativeSeparators(path)
                       + QStringLiteral("\r\n") + QString::fromLocal8Bit(e.what()) + QStringLiteral("\r\n")
                       + documentAdvice};
    }
}

} // namespace

Outcome split(const QString &path, int count, const QString &previewFolder, const SplitEvents &events)
{
    Outcome out;
    if (QFileInfo(path).isFile() && QFileInfo(path).size() == 0) {
        out.kind = Outcome::Failed;
        out.error = emptyDocument(path);
        return out;
    }
    // The other offices start with the first, and each takes pages as soon
    // as it has the document open: starting and opening take as long as a
    // dozen pages.
    OfficeTeam team(OfficeTeam::sizeFor(count, PagesPerOffice, MaxSplitOffices, OfficeTeam::Processors::SpareOnly),
                    events.stopRequested);
    PageSharing share(out, events, team, count);
    const Result<> done = team.run(
        [&](OfficeTeam::Member &member) { return splitShare(member, path, count, previewFolder, share); });
    if (!done) {
        out.kind = Outcome::Failed;
        out.error = done.reason();
    } else if (team.stopped()) {
        out.kind = Outcome::Stopped;
    } else {
        share.check(QFileInfo(path).absoluteDir());
    }
    return out;
}

namespace {

QString joined(const std::vector<int> &numbers, const QString &suffix = QString())
{
    QStringList list;
    for (int n : numbers)
        list << QString::number(n) + suffix;
    return list.join(QStringLiteral(", "));
}

} // namespace

// What a finished split tells: that every question has its file, and what
// the examiner should know of the numbering.
QString splitReport(const DocumentOperations::Outcome &outcome, int asked)
{
    QString text = QStringLiteral("Документ разбит на файлы с вопросами.");
    if (outcome.pages < asked)
        text += (outcome.longQuestions.empty()
                     ? QStringLiteral("\r\nСтраниц в документе меньше, чем указано вопросов: записано файлов — ")
                     : QStringLiteral("\r\nВопросов в документе меньше, чем указано: записано файлов — "))
            + QString::number(outcome.written) + QLatin1Char('.');
    if (outcome.longQuestions.size() == 1)
        text += QStringLiteral("\r\nВопрос в файле ") + joined(outcome.longQuestions, QStringLiteral(".doc"))
            + QStringLiteral(" занимает больше одной страницы документа; после него нумерация файлов "
                             "продолжается со следующего вопроса.");
    else if (!outcome.longQuestions.empty())
        text += QStringLiteral("\r\nВопросы в файлах ") + joined(outcome.longQuestions, QStringLiteral(".doc"))
            + QStringLiteral(" занимают больше одной страницы документа; после каждого из них нумерация файлов "
                             "продолжается со следующего вопроса.");
    if (outcome.tableQuestions.size() == 1)
        text += QStringLiteral("\r\nТаблица вопроса в файле ") + joined(outcome.tableQuestions, QStringLiteral(".doc"))
            + QStringLiteral(" не умещается на одной странице документа и записана в файл целиком.");
    else if (!outcome.tableQuestions.empty())
        text += QStringLiteral("\r\nТаблицы вопросов в файлах ") + joined(outcome.tableQuestions, QStringLiteral(".doc"))
            + QStringLiteral(" не умещаются на одной странице документа и записаны в файлы целиком.");
    if (!outcome.blankPages.empty())
        text += QStringLiteral("\r\nСтраницы документа без текста (только пробелы, пустые абзацы или пустые "
                               "таблицы) пропущены: ")
            + joined(outcome.blankPages) + QLatin1Char('.');
    return text;
}

Outcome removePageBreaks(const QString &path, const std::function<std::optional<QString>()> &saveAs,
                         const std::function<bool()> &stopRequested)
{
    Outcome out;
    out.kind = Outcome::Stopped;
    try {
        const auto wordApp = startOffice();
        if (stopRequested())
            return out;
        openDocument(*wordApp, path);
        if (stopRequested())
            return out;
        onFile(QStringLiteral("Не удается удалить разделители страниц в документе"), path,
               [&] { wordApp->activeDocument().removeManualPageBreaks(); });
        const auto target = saveAs();
        if (!target || stopRequested()) {
            out.kind = Outcome::Stopped;
            return out;
        }
        out.file = *target;
        saveAndClose(*wordApp, out.file);
        wordApp->quit();
        out.kind = Outcome::Done;
    } catch (const OfficeError &e) {
        return failed(out, e);
    }
    return out;
}

} // namespace DocumentOperations
