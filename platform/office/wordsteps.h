#pragma once
#include "platform/office/wordapp.h"

#include <QString>
#include <functional>
#include <optional>

// The steps that every document builder takes alike, over `wordApp`. Each
// throws OfficeError when the office or the document fails.
namespace WordSteps {

// Page set-up and compatibility, after the content and before saving:
// margins top 1, bottom 1, left 2.5, right 1 cm, then Compatibility 26 and 27.
void pageSetup(WordApp &wordApp);

// Saving and closing: path into workPath, SaveAs of the active document with
// workPath, then Close.
void saveAndClose(WordApp &wordApp, QString &workPath, const QString &path);

// Saving so that a build failing later leaves no file, or the one there was,
// under path: the active document saved and closed beside it under a hidden
// name of its own, which is returned (path into workPath, whatever happens);
// putInPlace() then gives it path's name, replacing what is there, or throws
// with the sentence for the examiner (the part removed either way).
QString saveAside(WordApp &wordApp, QString &workPath, const QString &path);
void putInPlace(const QString &part, const QString &path);

// Copies question document questionPath to the end of the active document at
// font size 14: its path into workPath, the end of the document being built,
// size 14, the builder's caption, then the whole question inserted from its
// file and the paragraph ended. The question document itself is never opened
// and stays unchanged.
void copyQuestion(WordApp &wordApp, QString &workPath, const QString &questionPath,
                  const std::function<void(WordApp::Selection &)> &typeCaption);

// Question document n of a question folder (relative to the work folder):
// the folder with surrounding spaces removed, then n + ".doc".
QString questionPath(const QString &folder, int n);

// The question document n that previews show: the file named n + ".doc" or
// n + ".DOC" in the folder, letter case exact; nothing when neither exists
// (a name such as n + ".Doc" counts as missing).
std::optional<QString> findQuestion(const QString &folder, int n);

} // namespace WordSteps
