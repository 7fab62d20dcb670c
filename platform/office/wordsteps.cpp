/*
 * Holds the steps that document builders share over a WordApp: setting up the page, saving the
 * active document either directly or beside its target under a hidden part name that is later
 * renamed into place, appending a question file to the document being built, and locating question
 * files. workPath is an out-parameter that is set to the path each step acts on.
 */
#include "platform/office/wordsteps.h"

#include "platform/core/workfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace WordSteps {

void pageSetup(WordApp &wordApp)
{
    WordApp::PageSetup &page = wordApp.activeDocument().pageSetup();
    page.setTopMargin(WordApp::centimetersToPoints(1));
    page.setBottomMargin(WordApp::centimetersToPoints(1));
    page.setLeftMargin(WordApp::centimetersToPoints(2.5));
    page.setRightMargin(WordApp::centimetersToPoints(1));
    wordApp.activeDocument().setCompatibility(Word::UsePrinterMetrics, true);
    wordApp.activeDocument().setCompatibility(Word::WW6BorderRules, true);
}

void saveAndClose(WordApp &wordApp, QString &workPath, const QString &path)
{
    workPath = path;
    wordApp.activeDocument().saveAs(workPath);
    wordApp.activeDocument().close();
}

QString saveAside(WordApp &wordApp, QString &workPath, const QString &path)
{
    const QFileInfo target(path);
    // For a path such as "/w/keys.doc" this gives "/w/.keys.doc.part", so the rename in putInPlace
    // stays within one folder.
    const QString part = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".part");
    try {
        saveAndClose(wordApp, workPath, part);
    } catch (...) {
        // A failed save leaves no part behind, and workPath goes back to the target path, just as
        // it does on success.
        QFile::remove(part);
        workPath = path;
        throw;
    }
    workPath = path;
    return part;
}

void putInPlace(const QString &part, const QString &path)
{
    // The error_code overload reports failure without throwing, so it can become an OfficeError
    // carrying the examiner's message.
    std::error_code failed;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(part).toStdString()),
                            std::filesystem::path(QFile::encodeName(path).toStdString()), failed);
    if (failed) {
        QFile::remove(part);
        throw OfficeError(QStringLiteral("Не могу сохранить файл ") + QDir::toNativeSeparators(path));
    }
}

void copyQuestion(WordApp &wordApp, QString &workPath, const QString &questionPath,
                  const std::function<void(WordApp::Selection &)> &typeCaption)
{
    workPath = questionPath;
    WordApp::Selection &selection = wordApp.selection();
    // The cursor moves to the end of the whole story before the size is set, so the caption and
    // the inserted file both take size 14.
    selection.endKey(Word::Story);
    selection.setFontSize(14);
    if (typeCaption)
        typeCaption(selection);
    // Inserted straight from its file: opening the question, copying it and
    // pasting it would load the same file twice, which made a ticket of
    // twenty questions cost five times what the office needs.
    selection.insertFile(workPath);
    selection.typeParagraph();
}

QString questionPath(const QString &folder, int n)
{
    return WorkFolder::path(folder.trimmed() + QLatin1Char('/') + QString::number(n) + QStringLiteral(".doc"));
}

std::optional<QString> findQuestion(const QString &folder, int n)
{
    const QString lower = questionPath(folder, n);
    if (WorkFolder::existsExactly(lower))
        return lower;
    // This drops the four characters ".doc", so "…/3.doc" becomes "…/3.DOC".
    const QString upper = lower.left(lower.size() - 4) + QStringLiteral(".DOC");
    if (WorkFolder::existsExactly(upper))
        return upper;
    return std::nullopt;
}

} // namespace WordSteps
