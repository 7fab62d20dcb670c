#pragma once
#include <QString>
#include <functional>
#include <optional>
#include <vector>

// The three operations of docprep over an office of their own. Each starts
// its office, does its work and ends the office before it returns, whatever
// happened; a failure ends the operation with a sentence that names the file,
// and what was written before it stays. None shows a box: the window is told
// what happened.
namespace DocumentOperations {

struct Outcome
{
    enum Kind { Done, Stopped, Failed };
    Kind kind = Done;
    QString file; // the document saved (merge, removal)
    int written = 0; // question documents the split wrote
    int pages = 0; // pages of the split's document that a question starts on
    // Pages of the split's document (counted as the split counts them) that
    // hold only blanks (spaces, empty paragraphs, empty tables): they give no
    // file.
    std::vector<int> blankPages;
    // Question documents whose question runs over more than one page of the
    // split's document.
    std::vector<int> longQuestions;
    // Question documents whose question holds a table that runs over a page
    // of the split's document with no break inside it to cut at: the table
    // is written whole.
    std::vector<int> tableQuestions;
    QString error; // Failed: what the examiner is told
};

// Merges "1.doc" .. "<count>.doc" of folder into "Тесты_<count>.doc" there:
// each question, with "<i>) " in plain 14-point "Times New Roman" before it
// when numbered, and a page break between questions when pageBreaks. Every
// file must be there (QuestionFiles::firstMissing) before it is called.
// progress gets the percentage after each question; stopRequested, asked
// before each, ends the merge without saving (Stopped).
Outcome merge(const QString &folder, int count, bool numbered, bool pageBreaks,
              const std::function<void(int percent)> &progress, const std::function<bool()> &stopRequested);

struct SplitEvents
{
    // "Стоп": asked before each page.
    std::function<bool()> stopRequested;
    // The percentage after each page.
    std::function<void(int percent)> progress;
    // Whether the page just written is to be shown: it is then also written
    // as PDF into the preview folder, and written() names that file.
    std::function<bool()> previewWanted;
    std::function<void(int n, const QString &file, const QString &preview)> written;
};

// Writes the question of each page of the document at path, its manual page
// break removed, as "<i>.doc" beside it, for i = 1 .. count: what starts on
// the page (tables, hidden text, pictures and frames included) in the
// document's own styles, settings and page style (header and footer
// included). A page that holds only blanks (spaces, empty paragraphs, empty
// tables) gives no file, and the questions after it take the next numbers. A document with fewer
// questions gives one file per question (Outcome::pages and written say
// so); one without any is refused (Failed). Done only when every file was
// written and holds its question.
Outcome split(const QString &path, int count, const QString &previewFolder, const SplitEvents &events);

// The message of a split that ended Done: the sentence of success, and what
// the examiner should know of the files (fewer questions than asked, the
// questions that run over a page, the tables written whole, the pages left
// out as blank).
QString splitReport(const Outcome &outcome, int asked);

// Removes every manual page break of the document at path and saves it at
// the path saveAs() gives once the breaks are gone; when saveAs() gives
// nothing, or stopRequested() says so between the steps, the operation ends
// without saving (Stopped).
Outcome removePageBreaks(const QString &path, const std::function<std::optional<QString>()> &saveAs,
                         const std::function<bool()> &stopRequested);

} // namespace DocumentOperations
