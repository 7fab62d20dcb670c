#pragma once
#include "server/core/gradesheet.h"
#include "server/core/sheetheader.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QTime>
#include <functional>
#include <optional>

class WordApp;
class WordBuild;

// The grade sheet as a Word document: the head from "vedom.set", the table
// with its two-line header cell, a row per student, the totals and the
// signature lines, saved as a Word 97 document. The build takes no decision
// a person must answer: the window asks its questions through the job's
// callbacks and shows what the build's outcome calls for. The office part of
// the build may run beside the window.
namespace GradeSheetDocument {

struct Job
{
    QSqlDatabase db;
    // The group and exam whose results were listed.
    qint64 groupId = 0;
    QString groupName;
    QString examName;
    QList<GradeSheet::ListedResult> results;
    // Modular mode: the number of modules whose conversion table applies.
    std::optional<int> moduleCount;
    // Modular mode: store the derived grades.
    bool writeBack = false;
    SheetHeader header;
    QDate today;
    QTime now;

    // The progress of the build, 0 to 100.
    std::function<void(int)> progress = [](int) {};
    // Runs f where the database and the window live, and waits for it; the
    // build's reading and storing of grades and its questions go through
    // it. In place when the build runs on the window's thread.
    std::function<void(const std::function<void()> &f)> onWindowThread = [](const std::function<void()> &f) { f(); };
    // Modular mode, no conversion table for the number of modules: the build
    // stops after this has been called.
    std::function<void()> noConversionTable = [] {};
    // Modular mode, listed students without a rating score (their names
    // padded to 30 characters): whether the sheet is built all the same.
    std::function<bool(const QStringList &)> goOnWithoutRatings = [](const QStringList &) { return true; };
};

// The steps of one build inside `build` (which started no office yet): the
// office is started, the head and the table's header row written, the rows
// gathered, the derived grades stored, the rows, totals and signatures
// written, and the sheet saved under GradeSheet::sheetPath(), replacing an
// earlier sheet only once the new one is whole. False when the build was
// stopped (no conversion table, or the examiner said no), and when it failed
// (the build then tells why), with nothing saved.
bool run(WordBuild &build, const Job &job);

// The document's pieces, each typed at the selection of the active document.
void writeHead(WordApp &wordApp, const SheetHeader &header, const QString &groupName, const QString &examName,
               const QDate &today);
void writeTableHeader(WordApp &wordApp, bool modular);
void writeRows(WordApp &wordApp, const QList<GradeSheet::Row> &rows, bool modular);
void writeTotals(WordApp &wordApp, int rowCount, const GradeSheet::Counts &counts);
void writeSignatures(WordApp &wordApp, const SheetHeader &header);

// The date as the sheet's head shows it: the Russian short form, "dd.MM.yyyy".
QString shortDate(const QDate &date);

} // namespace GradeSheetDocument
