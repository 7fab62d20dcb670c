#include "docprep/core/documentoperations.h"

#include "docprep/core/questionfiles.h"
#include "platform/office/wordapp.h"

#include <QDir>
#include <QFileInfo>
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
    PageSharing(Outcome &out, const SplitEvents &events, int asked)
        : m_out(out)
        , m_events(events)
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

    // An office has counted the document's pages (each comes to the same
    // count): the first count lets the offices begin.
    void counted(int pages)
    {
        std::lock_guard lock(m_mutex);
        if (m_pages >= 0)
            return;
        m_out.pages = pages;
        // Pages beyond the document's last would repeat its last page, and a
        // question folder would then hold one question twice.
        m_pages = std::min(m_asked, pages);
    }

    // The next page for an office that has counted them to write; nothing
    // once they are all taken, "Стоп" was pressed or an office has failed.
    std::optional<int> take()
    {
        std::lock_guard lock(m_mutex);
        if (m_over || m_next > m_pages || stopIfAsked())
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
        m_over = true;
        m_allPlaced.notify_all();
        if (m_out.kind != Outcome::Failed) {
            m_out.kind = Outcome::Failed;
            m_out.error = error;
        }
    }

private:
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
    const int m_asked;
    int m_pages = -1; // not yet counted
    const double m_step;
    int m_next = 1;
    int m_percent = 0;
    bool m_over = false;
    int m_partCount = -1; // not yet counted
    int m_nextPart = 0;
    int m_placedParts = 0;
    std::vector<WordApp::Document::PartPlace> m_places;
};

// One office's share of the split.
void writePages(WordApp &wordApp, const QString &path, const QString &previewFolder, PageSharing &share)
{
    openDocument(wordApp, path);
    onFile(QStringLiteral("Не удается разбить на страницы документ"), path, [&] {
        WordApp::Document &document = wordApp.activeDocument();
        const int parts = document.partCount();
        while (const auto slice = share.takeParts(parts))
            share.placed(slice->first, document.placeParts(slice->first, slice->second));
        if (const auto places = share.allPlaced(parts))
            document.usePartPlaces(*places);
        else if (share.over())
            return;
        share.counted(document.pageCount());
    });
    const QDir folder = QFileInfo(path).absoluteDir();
    // One document takes the pages one after another: window 1 is it,
    // window 2 the document being split.
    onFile(QStringLiteral("Не удается создать документ"), path, [&] { wordApp.documents().add(); });
    while (const std::optional<int> next = share.take()) {
        const int i = *next;
        const QString file = folder.filePath(QuestionFiles::questionName(i));
        onFile(QStringLiteral("Не удается скопировать страницу %1 документа").arg(i), path, [&] {
            wordApp.activateWindow(2);
            wordApp.selection().copyPage(i);
            wordApp.activateWindow(1);
        });
        onFile(QStringLiteral("Не удается сохранить документ"), file, [&] {
            WordApp::Document &page = wordApp.activeDocument();
            page.deleteContent();
            wordApp.selection().pastePage();
            page.saveAs(file);
        });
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
void writePagesInOwnOffice(const QString &path, const QString &previewFolder, PageSharing &share)
{
    try {
        if (share.over())
            return;
        const auto wordApp = startOffice();
        writePages(*wordApp, path, previewFolder, share);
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
    PageSharing share(out, events, count);
    // The other offices start with this one, and each takes pages as soon
    // as it has the document open: starting and opening take as long as a
    // dozen pages.
    const int offices = std::clamp(count / PagesPerOffice, 1, std::min(MaxSplitOffices, Office::parallelOffices()));
    std::vector<std::unique_ptr<QThread>> helpers;
    for (int k = 1; k < offices; ++k) {
        helpers.emplace_back(QThread::create(writePagesInOwnOffice, path, previewFolder, std::ref(share)));
        helpers.back()->start();
    }
    writePagesInOwnOffice(path, previewFolder, share);
    // Every office has ended before the split returns, whatever happened.
    for (const auto &helper : helpers)
        helper->wait();
    return out;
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
