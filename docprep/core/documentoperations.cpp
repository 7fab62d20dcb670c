#include "docprep/core/documentoperations.h"

#include "docprep/core/questionfiles.h"
#include "platform/office/wordapp.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <memory>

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

Outcome split(const QString &path, int count, const QString &previewFolder, const SplitEvents &events)
{
    Outcome out;
    const QDir folder = QFileInfo(path).absoluteDir();
    const double step = 100.0 / count;
    int percent = 0;
    try {
        const auto wordApp = startOffice();
        openDocument(*wordApp, path);
        onFile(QStringLiteral("Не удается разбить на страницы документ"), path,
               [&] { out.pages = wordApp->activeDocument().pageCount(); });
        // Pages beyond the document's last would repeat its last page, and a
        // question folder would then hold one question twice.
        const int pages = std::min(count, out.pages);
        // One document takes the pages one after another: window 1 is it,
        // window 2 the document being split.
        onFile(QStringLiteral("Не удается создать документ"), path, [&] { wordApp->documents().add(); });
        for (int i = 1; i <= pages; ++i) {
            if (events.stopRequested()) {
                out.kind = Outcome::Stopped;
                break;
            }
            const QString file = folder.filePath(QuestionFiles::questionName(i));
            onFile(QStringLiteral("Не удается скопировать страницу %1 документа").arg(i), path, [&] {
                wordApp->activateWindow(2);
                wordApp->selection().copyPage(i);
                wordApp->activateWindow(1);
            });
            onFile(QStringLiteral("Не удается сохранить документ"), file, [&] {
                WordApp::Document &page = wordApp->activeDocument();
                page.deleteContent();
                wordApp->selection().pastePage();
                page.saveAs(file);
            });
            ++out.written;
            percent = QuestionFiles::nextPercent(percent, step);
            events.progress(percent);
            QString preview;
            if (events.previewWanted()) {
                preview = QDir(previewFolder).filePath(QString::number(i) + QStringLiteral(".pdf"));
                try {
                    wordApp->exportPdf(file, preview);
                } catch (const OfficeError &) {
                    // The file is written; only its preview is missing.
                    preview.clear();
                    if (!wordApp->isRunning())
                        throw;
                }
            }
            events.written(i, file, preview);
        }
        wordApp->quit();
    } catch (const OfficeError &e) {
        return failed(out, e);
    }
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
