#pragma once
#include "platform/core/recordset.h"
#include "server/core/questionkeys.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// The detailed analysis of one student's test: which question documents he
// was given, what he answered and what was right, as the analysis window
// shows it and its report writes it. Nothing here opens a message box: a
// failure comes back with the sentence the window shows.

// The stored lists of a test result hold 50 items: no test has more questions.
constexpr int MaxTestQuestions = 50;

// 1..5 -> "A".."E" (Latin capitals); anything else, 0 (no answer) and an
// unset key included, -> one space.
QString answerLetter(int value);

namespace AnalysisLists {

// The test results of every student of the group for the exam, each student
// with the results of the latest day he has one (two attempts on that day
// give two rows). Columns: 0 id, 1 student, 2 ekzamen, 3 fio, 4 shifr,
// 5 ocenka, 6 kolpravotv, 7 procpravotv, 8 datetest, 9 timetest, 10 otvety,
// 11 zadvop.
SqlSource latestResults(qint64 groupId, qint64 examId);

} // namespace AnalysisLists

// The columns of a result row that the analysis reads.
enum ResultColumn {
    ResultIdColumn = 0,
    ResultExamColumn = 2,
    ResultStudentColumn = 3,
    ResultCorrectCountColumn = 6,
    ResultCorrectPercentColumn = 7,
    ResultAnswersColumn = 10,
    ResultQuestionsColumn = 11,
};

// One test result as its row in the results list holds it.
struct ResultRow
{
    qint64 id = 0;
    qint64 examId = 0;
    int correctCount = 0;
    int correctPercent = 0;
    QString answers;   // otvety, an underscore list
    QString questions; // zadvop, an underscore list
};

// The question numbers and answers of a result, item by item. A list with
// fewer items than the test had questions ends at its last item (the text
// after the last "_", 0 when empty); at most `count` items are taken.
struct SpreadAnswers
{
    QList<int> asked;
    QList<int> given;
};
SpreadAnswers spreadAnswers(const QString &answers, const QString &questions, int count);

// The answer set of one loaded result.
struct ResultAnalysis
{
    enum Outcome {
        Loaded,            // questions, answers and right answers known
        ExamUnreadable,    // nothing loaded
        DisciplineMissing, // questions and answers known, right answers not
        KeysUnreadable,    // questions and answers known, right answers not
    };

    Outcome outcome = ExamUnreadable;
    // What the examiner is told when the load did not succeed.
    QString message;

    qint64 resultId = 0;
    int examQuestionCount = 0;       // the exam's kolvop
    int disciplineQuestionCount = 0; // the discipline's obkolvop
    int correctCount = 0;
    int correctPercent = 0;
    // The question numbers and answers of the test, question 1 first; fewer
    // than examQuestionCount when the stored lists were short.
    QList<int> askedQuestions;
    QList<int> givenAnswers;
    // The discipline's question folder, relative to the work folder.
    QString disciplineFolder;
    // The plain keys of questions 1..disciplineQuestionCount (0 elsewhere);
    // meaningful only once Loaded.
    KeyArray keyAnswers{};

    bool loaded() const { return outcome == Loaded; }
    // The right answer of question q of the folder; 0 when not set or unknown.
    int keyOf(int q) const;
};

// Loads the result of `row`: the exam's question count and discipline, the
// questions and answers spread from the row, the discipline's keys from its
// key file (which is only read, never created).
ResultAnalysis loadResultAnalysis(const QSqlDatabase &db, const ResultRow &row);

// The analysis grid's row titles (column 0 of rows 0..3).
const std::array<QString, 4> &analysisRowTitles();

// The cells of rows 0..3 of each question column: its number, the question
// number asked, the student's letter and the right letter (empty while the
// right answers are not known).
QList<std::array<QString, 4>> analysisColumns(const ResultAnalysis &analysis);

// The report of one student's analysis: what is typed, in order, and the
// question documents copied after their lines.
struct AnalysisReportContent
{
    struct Question
    {
        QString line;     // "Вопрос <i>(<q>)      Ответ студента - ..."
        QString document; // the question document's full path
    };

    QString file; // full path of the report in "Документы"
    QString title;
    QString examLine;
    QString studentLine;
    QString scoreLine;
    QList<Question> questions;
};

// The report of `analysis` for the student, group and exam as the lists show
// them. Nothing, with the reason in *error, when a name cannot be part of a
// file name or the question folder leads outside the work folder.
std::optional<AnalysisReportContent> analysisReport(const ResultAnalysis &analysis, const QString &student,
                                                    const QString &group, const QString &exam,
                                                    QString *error = nullptr);
