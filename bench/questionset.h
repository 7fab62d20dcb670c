#pragma once
// A set of question documents of our own making, in the shapes examiners'
// documents come in, for measuring the split on many at once: each written
// as flat XML, read by the office, given what flat XML cannot carry
// (embedded objects, change recording) and stored as Word 97.
#include <QString>
#include <QStringList>

#include <vector>

class Office;

namespace QuestionSet {

// What starts a page of a made document.
enum class PageKind {
    Plain, // a question and its answers
    AnswerTable, // the answers in a table right before the page break
    Picture, // a picture beside the question
    Frame, // a framed note beside the question
    Tracked, // a question with a tracked insertion and a tracked deletion
    TextObject, // an embedded text document (a Word object in the Word format)
    Chart, // an embedded chart
    LongTable, // a table with a repeated heading row, over three pages
    LongQuestion, // a question running onto a second page
    Boxed, // the question in a table of one cell
    NoBreakSpaces, // only paragraphs of no-break spaces: blank
    EmptyCells, // only empty one-cell tables: blank
    EmptyParagraphs, // only empty paragraphs: blank
};

enum class Headers { None, HeaderAndFooter, FirstPageOwn, FooterOnly };

struct PageSize
{
    const char *name;
    double widthCm;
    double heightCm;
    double marginCm;
};

struct Document
{
    QString name;
    PageSize size;
    bool landscape = false;
    // The page (1-based, of the made document's pages) from which a
    // second page style, turned the other way, holds; 0 for none.
    int turnedFrom = 0;
    Headers headers = Headers::None;
    bool recording = false; // change recording left on
    std::vector<PageKind> pages;

    // The pages of the laid-out document each made page takes.
    static int span(PageKind kind);
    static bool blank(PageKind kind);
    int laidOutPages() const;
    int questions() const;
    // The laid-out pages that hold nothing but blanks.
    std::vector<int> blankPages() const;
    // The questions that run over more than one page.
    std::vector<int> longQuestions() const;
    // The header text each question's file should show on its first page
    // (empty when none).
    QString headerOf(int question) const;
    // Words of headers and footers, which repeat on every page.
    QStringList runningWords() const;
    // One letter a page, for the table.
    QString shape() const;
};

// The set: `count` documents of 2 to 10 pages, every shape above mixed in.
std::vector<Document> documents(int count);

// The document as Word 97 at path, made by the office. Throws OfficeError.
void make(Office &office, const Document &document, const QString &path);

} // namespace QuestionSet
