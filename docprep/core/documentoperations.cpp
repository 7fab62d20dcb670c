#include "docprep/core/documentoperations.h"

#include "docprep/core/questionfiles.h"
#include "platform/office/wordapp.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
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

std::unique_ptr<WordApp> startOffice()
{
    try {
        return std::make_unique<WordApp>();
    } catch (const OfficeError &e) {
        throw OfficeError(QStringLiteral("Не удается запустить LibreOffice.\r\n") + e.text());
    }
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

// Success is told only when it is true: every question has its file, and
// none of them is empty.
void checkWritten(Outcome &out, const QDir &folder, int questions)
{
    QStringList missing;
    for (int i = 1; i <= questions; ++i) {
        const QFileInfo file(folder.filePath(QuestionFiles::questionName(i)));
        if (!file.isFile() || file.size() == 0)
            missing << QuestionFiles::questionName(i);
    }
    if (missing.isEmpty() && out.written == questions)
        return;
    out.kind = Outcome::Failed;
    out.error = QStringLiteral("Документ разбит не полностью: записано файлов — %1 из %2.").arg(out.written).arg(questions);
    if (!missing.isEmpty())
        out.error += QStringLiteral("\r\nНе записаны: ") + missing.join(QStringLiteral(", ")) + QLatin1Char('.');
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
// hundred pages three times as quick. Each office takes the next page not
// yet taken, so that what a stop leaves is "1.doc" .. "<n>.doc" without gaps,
// and an office slow to start simply takes fewer pages.
constexpr int PagesPerOffice = 10;
constexpr int MaxSplitOffices = 4;
// Parts of the document one office places on their pages at a time.
constexpr int PartsPerSlice = 16;

// The pages of one split, handed out to its offices, and what they did,
// reported to the events one at a time.
class PageSharing
{
public:
    // The percentage is of the pages asked for.
    PageSharing(Outcome &out, const SplitEvents &events, const QString &path, int asked)
        : m_out(out)
        , m_events(events)
        , m_path(path)
        , m_asked(asked)
        , m_step(100.0 / asked)
    {
    }

    // Finding the page each part of the document (a paragraph or a table)
    // starts on asks the office about each: the offices that have the
    // document open take slices of the parts to place until none is left,
    // then each takes all the places found. An office that counts other
    // parts than the first one did places none and finds its pages itself.
    std::optional<std::pair<int, int>> takeParts(int parts)
    {
        std::lock_guard lock(m_mutex);
        if (m_partCount < 0) {
            m_partCount = parts;
            m_places.resize(size_t(parts));
        }
        if (m_over || parts != m_partCount || m_nextPart >= parts || stopIfAsked())
            return std::nullopt;
        const int first = m_nextPart;
        m_nextPart = std::min(parts, first + PartsPerSlice);
        return std::make_pair(first, m_nextPart);
    }
    void placed(int first, const std::vector<WordApp::Document::PartPlace> &places)
    {
        std::lock_guard lock(m_mutex);
        std::copy(places.begin(), places.end(), m_places.begin() + first);
        m_placedParts += static_cast<int>(places.size());
        m_allPlaced.notify_all();
    }
    // Every place, once all are found; nothing when the split is over first
    // (or this office counted other parts).
    std::optional<std::vector<WordApp::Document::PartPlace>> allPlaced(int parts)
    {
        std::unique_lock lock(m_mutex);
        while (!m_over && parts == m_partCount && m_placedParts < m_partCount) {
            // "Стоп" is looked at while the other offices place their parts.
            m_allPlaced.wait_for(lock, std::chrono::milliseconds(50));
            stopIfAsked();
        }
        if (m_over || parts != m_partCount)
            return std::nullopt;
        return m_places;
    }
    // The copies of pages that the offices with the places above cut from.
    const std::shared_ptr<WordApp::PageCopies> &pageCopies() const { return m_copies; }

    // Whether the document's questions are still to be found (each office
    // would find the same).
    bool counting()
    {
        std::lock_guard lock(m_mutex);
        return !m_counted && !m_over;
    }
    // The first office to find the questions lets the offices begin: the
    // pages they start on, the pages left out as blank, and the number of
    // pages each question runs over. A document without a question is
    // refused.
    void counted(const std::vector<int> &pages, const std::vector<int> &blank, const std::vector<int> &lengths)
    {
        std::lock_guard lock(m_mutex);
        if (m_counted)
            return;
        m_counted = true;
        m_out.pages = static_cast<int>(pages.size());
        m_out.blankPages = blank;
        // Pages beyond the document's last would repeat its last page, and a
        // question folder would then hold one question twice.
        m_questionPages.assign(pages.begin(), pages.begin() + std::min<ptrdiff_t>(m_asked, ptrdiff_t(pages.size())));
        for (size_t i = 0; i < m_questionPages.size(); ++i)
            if (lengths[i] > 1)
                m_out.longQuestions.push_back(static_cast<int>(i) + 1);
        if (pages.empty())
            failLocked(emptyDocument(m_path));
    }
    // The page of the document that question n starts on.
    int pageOf(int n)
    {
        std::lock_guard lock(m_mutex);
        return m_questionPages[size_t(n - 1)];
    }
    int questionCount()
    {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(m_questionPages.size());
    }

    // The next page for an office that has counted them to write; nothing
    // once they are all taken, "Стоп" was pressed or an office has failed.
    std::optional<int> take()
    {
        std::lock_guard lock(m_mutex);
        if (m_over || m_next > static_cast<int>(m_questionPages.size()) || stopIfAsked())
            return std::nullopt;
        return m_next++;
    }
    bool over()
    {
        std::lock_guard lock(m_mutex);
        return m_over;
    }

    void written()
    {
        std::lock_guard lock(m_mutex);
        ++m_out.written;
        m_percent = QuestionFiles::nextPercent(m_percent, m_step);
        m_events.progress(m_percent);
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

    // The first failure is the one the examiner is told; the other offices
    // stop after the page in hand.
    void fail(const QString &error)
    {
        std::lock_guard lock(m_mutex);
        failLocked(error);
    }

private:
    void failLocked(const QString &error)
    {
        m_over = true;
        m_allPlaced.notify_all();
        if (m_out.kind != Outcome::Failed) {
            m_out.kind = Outcome::Failed;
            m_out.error = error;
        }
    }

    // Under the lock.
    bool stopIfAsked()
    {
        // A failure already told stays the one the examiner is told.
        if (m_over || !m_events.stopRequested())
            return m_over;
        m_out.kind = Outcome::Stopped;
        m_over = true;
        m_allPlaced.notify_all();
        return true;
    }

    std::mutex m_mutex;
    std::condition_variable m_allPlaced;
    Outcome &m_out;
    const SplitEvents &m_events;
    const QString m_path;
    const int m_asked;
    bool m_counted = false;
    std::vector<int> m_questionPages; // the page each question starts on
    const double m_step;
    int m_next = 1;
    int m_percent = 0;
    bool m_over = false;
    int m_partCount = -1; // not yet counted
    int m_nextPart = 0;
    int m_placedParts = 0;
    std::vector<WordApp::Document::PartPlace> m_places;
    const std::shared_ptr<WordApp::PageCopies> m_copies = WordApp::newPageCopies();
};

// The questions of the document: the pages they start on up to the count
// asked for, passing over the pages on which only empty paragraphs start.
void findQuestions(WordApp::Document &document, PageSharing &share, int asked)
{
    std::vector<int> pages;
    std::vector<int> blank;
    std::vector<int> lengths;
    const int count = document.pageCount();
    for (int page = 1; page <= count && static_cast<int>(pages.size()) < asked; ++page) {
        if (document.pageIsBlank(page)) {
            blank.push_back(page);
            continue;
        }
        pages.push_back(page);
        lengths.push_back(document.pageLength(page));
    }
    share.counted(pages, blank, lengths);
}

// One office's share of the split.
void writePages(WordApp &wordApp, const QString &path, int asked, const QString &previewFolder, PageSharing &share)
{
    openDocument(wordApp, path);
    onFile(QStringLiteral("Не удается разбить на страницы документ"), path, [&] {
        WordApp::Document &document = wordApp.activeDocument();
        const int parts = document.partCount();
        while (const auto slice = share.takeParts(parts))
            share.placed(slice->first, document.placeParts(slice->first, slice->second));
        if (const auto places = share.allPlaced(parts))
            document.usePartPlaces(*places, share.pageCopies());
        else if (share.over())
            return;
        if (share.counting())
            findQuestions(document, share, asked);
    });
    const QDir folder = QFileInfo(path).absoluteDir();
    while (const std::optional<int> next = share.take()) {
        const int i = *next;
        const QString file = folder.filePath(QuestionFiles::questionName(i));
        onFile(QStringLiteral("Не удается сохранить документ"), file,
               [&] { wordApp.activeDocument().savePage(share.pageOf(i), file); });
        share.written();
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
}

// One office's share of the pages: the office is started and ended on the
// calling thread, as an office belongs to the thread that made it.
void writePagesInOwnOffice(const QString &path, int asked, const QString &previewFolder, PageSharing &share)
{
    try {
        if (share.over())
            return;
        const auto wordApp = startOffice();
        writePages(*wordApp, path, asked, previewFolder, share);
        wordApp->quit();
    } catch (const OfficeError &e) {
        share.fail(e.text());
    } catch (const std::exception &e) {
        share.fail(QStringLiteral("Не удается разбить на страницы документ ") + QDir::toNativeSeparators(path)
                   + QStringLiteral("\r\n") + QString::fromLocal8Bit(e.what()));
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
    PageSharing share(out, events, path, count);
    // The other offices start with this one, and each takes pages as soon
    // as it has the document open: starting and opening take as long as a
    // dozen pages.
    const int offices = std::clamp(count / PagesPerOffice, 1, std::min(MaxSplitOffices, Office::parallelOffices()));
    std::vector<std::unique_ptr<QThread>> helpers;
    for (int k = 1; k < offices; ++k) {
        helpers.emplace_back(QThread::create(writePagesInOwnOffice, path, count, previewFolder, std::ref(share)));
        helpers.back()->start();
    }
    writePagesInOwnOffice(path, count, previewFolder, share);
    // Every office has ended before the split returns, whatever happened.
    for (const auto &helper : helpers)
        helper->wait();
    if (out.kind == Outcome::Done)
        checkWritten(out, QFileInfo(path).absoluteDir(), share.questionCount());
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
    if (!outcome.blankPages.empty())
        text += QStringLiteral("\r\nСтраницы документа, на которых только пустые абзацы, пропущены: ")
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
