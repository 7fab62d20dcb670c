/*
 * Builds the analysis of one stored test result. The question and answer lists are split from the
 * row's underscore lists, and the right answers come from the key file of the exam's discipline.
 * The grid columns and the report text are then derived from the loaded ResultAnalysis. Loading
 * stops at the first missing piece but keeps what it already has, so the grid can still show
 * questions and answers without right letters. Every key lookup goes through keyOf, which turns
 * anything unloaded or out of range into 0.
 */
#include "server/core/resultanalysis.h"

#include "server/core/cataloguequeries.h"
#include "server/core/gradetypes.h"
#include "server/core/names.h"
#include "platform/core/database.h"
#include "platform/core/valuetext.h"
#include "platform/core/workfolder.h"

#include <QSqlQuery>

namespace {

const QString KeysUnreadableText = QStringLiteral("Не могу найти или открыть файл с ключами");

struct DisciplineFolder
{
    QString folder;
    int questionCount = 0;
};

// The question folder and pool size of a discipline; nothing when there is
// no such discipline or the query failed.
std::optional<DisciplineFolder> disciplineFolderOf(const QSqlDatabase &db, qint64 disciplineId)
{
    QSqlQuery q(db);
    QString why;
    if (!Db::select(q, QStringLiteral("SELECT papka, obkolvop FROM disciplines WHERE id=?"), {disciplineId}, &why)
        || !q.next())
        return std::nullopt;
    return DisciplineFolder{q.value(0).toString(), q.value(1).toInt()};
}

// The leading number of a list item, as a whole number.
int itemNumber(const QString &item)
{
    // Rounded half to even: an item of 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int>(valuetext::roundHalfEven(valuetext::numberOrZero(item)));
}

// The plain keys of questions 1..count of the folder's key file; nothing when
// the file is missing, unreadable or damaged, or the count is no pool size.
std::optional<KeyArray> folderKeys(const QString &folder, int count)
{
    // A count above 500 would index past the key arrays, so it is refused before the file is
    // touched; a count of 0 or below reads the file and returns all zeros.
    if (count > QuestionKeys::Questions || !KeyFile::exists(folder))
        return std::nullopt;
    const auto file = KeyFile::read(folder);
    if (!file)
        return std::nullopt;
    KeyArray keys{};
    for (int q = 1; q <= count; ++q) {
        // Only questions 1..count are tested, so a damaged byte beyond the pool size does not stop
        // the analysis.
        if (file->maskedKeys[q] < file->keyMask[q])
            return std::nullopt;
        keys[q] = static_cast<quint8>(file->maskedKeys[q] - file->keyMask[q]);
    }
    return keys;
}

QString withoutSpaces(const QString &text)
{
    return valuetext::trimBlanks(text);
}

} // namespace

QString answerLetter(int value)
{
    if (value >= 1 && value <= 5)
        return QString(QChar(u'A' + value - 1));
    return QStringLiteral(" ");
}

namespace AnalysisLists {

// The five bound values follow the five placeholders: group, grade type and exam for the inner
// query that finds each student's day, then grade type and exam again, so the rows of that day are
// also limited to this exam's test results.
SqlSource latestResults(qint64 groupId, qint64 examId)
{
    // The latest day of each student is found once, among his own results of
    // the exam (so a later attempt of another student changes nothing), and
    // his results of that day are then reached through it: the work grows
    // with the grades, not with their square.
    return {QStringLiteral(
                "SELECT bbb.id, bbb.student, bbb.ekzamen, students.fio, students.shifr, bbb.ocenka, bbb.kolpravotv, "
                "bbb.procpravotv, bbb.datetest, bbb.timetest, bbb.otvety, bbb.zadvop FROM (SELECT ocenki.student, "
                "MAX(ocenki.datetest) AS day FROM students INNER JOIN ocenki ON students.id=ocenki.student WHERE "
                "students.gruppa=? AND ocenki.tipoc=? AND ocenki.ekzamen=? GROUP BY ocenki.student) AS latest "
                "INNER JOIN ocenki AS bbb ON bbb.student=latest.student AND bbb.datetest=latest.day "
                "INNER JOIN students ON students.id=bbb.student INNER JOIN ekzameny ON ekzameny.id=bbb.ekzamen "
                "WHERE bbb.tipoc=? AND bbb.ekzamen=? ORDER BY bbb.id"),
            {groupId, GradeType::TestResult, examId, GradeType::TestResult, examId}};
}

} // namespace AnalysisLists

SpreadAnswers spreadAnswers(const QString &answers, const QString &questions, int count)
{
    SpreadAnswers out;
    const QChar sep = QLatin1Char('_');
    qsizetype pA = 0;
    qsizetype pQ = 0;
    // Both lists are cut in step and each gets one item per round, so asked and given always have
    // the same size, which analysisColumns and analysisReport rely on when indexing by i.
    for (int i = 1; i <= qMin(count, MaxTestQuestions); ++i) {
        const qsizetype a = answers.indexOf(sep, pA);
        const qsizetype q = questions.indexOf(sep, pQ);
        // Example: answers "1_3_2", questions "7_12_40", count 5: rounds 1 and 2 take 1/7 and
        // 3/12, round 3 finds no separator and takes the rests 2 and 40, then stops at three
        // items.
        if (a < 0 || q < 0) {
            // A short list: its rest is the last item.
            out.given << itemNumber(answers.mid(pA));
            out.asked << itemNumber(questions.mid(pQ));
            break;
        }
        out.given << itemNumber(answers.mid(pA, a - pA));
        out.asked << itemNumber(questions.mid(pQ, q - pQ));
        pA = a + 1;
        pQ = q + 1;
    }
    return out;
}

int ResultAnalysis::keyOf(int q) const
{
    // Anything out of range gives 0, shown as a space, so callers may pass any asked number,
    // including 0 or a negative one from a garbled list.
    if (!loaded() || q < 1 || q > disciplineQuestionCount || q > QuestionKeys::Questions)
        return 0;
    return keyAnswers[q];
}

ResultAnalysis loadResultAnalysis(const QSqlDatabase &db, const ResultRow &row)
{
    ResultAnalysis a;
    a.resultId = row.id;
    a.correctCount = row.correctCount;
    a.correctPercent = row.correctPercent;
    QString why;
    const auto exam = examById(db, row.examId, &why);
    if (!exam) {
        a.outcome = ResultAnalysis::ExamUnreadable;
        a.message = QStringLiteral("Ошибка обращения к базе данных");
        return a;
    }
    a.examQuestionCount = static_cast<int>(exam->questionCount);
    // Spread before the discipline is looked up, so DisciplineMissing and KeysUnreadable results
    // still carry the questions and answers.
    const SpreadAnswers spread = spreadAnswers(row.answers, row.questions, a.examQuestionCount);
    a.askedQuestions = spread.asked;
    a.givenAnswers = spread.given;

    const auto discipline = disciplineFolderOf(db, exam->disciplineId);
    if (!discipline) {
        a.outcome = ResultAnalysis::DisciplineMissing;
        a.message = QStringLiteral("Не могу найти дисциплину, прописанную для данного экзамена.");
        return a;
    }
    a.disciplineQuestionCount = discipline->questionCount;
    a.disciplineFolder = discipline->folder;

    const auto keys = folderKeys(withoutSpaces(a.disciplineFolder), a.disciplineQuestionCount);
    // Only the upper bound is tested; numbers below 1 are left to keyOf, which answers 0 for them.
    // A single number above 500 marks the whole result KeysUnreadable even when the key file was
    // read.
    const bool questionsInRange = std::all_of(a.askedQuestions.cbegin(), a.askedQuestions.cend(),
                                              [](int q) { return q <= QuestionKeys::Questions; });
    if (!keys || !questionsInRange) {
        a.outcome = ResultAnalysis::KeysUnreadable;
        a.message = KeysUnreadableText;
        return a;
    }
    a.keyAnswers = *keys;
    a.outcome = ResultAnalysis::Loaded;
    return a;
}

const std::array<QString, 4> &analysisRowTitles()
{
    // Built once on the first call and shared; the reference stays valid for the rest of the
    // program.
    static const std::array<QString, 4> titles = {QStringLiteral("№ п/п"), QStringLiteral("№ вопроса"),
                                                  QStringLiteral("Ответ студента"),
                                                  QStringLiteral("Правил-й ответ")};
    return titles;
}

QList<std::array<QString, 4>> analysisColumns(const ResultAnalysis &analysis)
{
    QList<std::array<QString, 4>> columns;
    for (int i = 0; i < analysis.askedQuestions.size(); ++i) {
        const int q = analysis.askedQuestions[i];
        // The right letter is an empty cell before loading but a space once loaded with an unset
        // key, so the two cases look different in the grid.
        columns.append({QString::number(i + 1), QString::number(q), answerLetter(analysis.givenAnswers[i]),
                        analysis.loaded() ? answerLetter(analysis.keyOf(q)) : QString()});
    }
    return columns;
}

std::optional<AnalysisReportContent> analysisReport(const ResultAnalysis &analysis, const QString &student,
                                                    const QString &group, const QString &exam, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // The names become part of the report's file name: one holding a
    // separator would put the report elsewhere or nowhere.
    if (!isValidName(student) || !isValidName(group) || !isValidName(exam))
        return fail(QStringLiteral("имя студента, группы или экзамена содержит символы, недопустимые в имени файла"));
    const QString folder = withoutSpaces(analysis.disciplineFolder);
    const auto folderPath = WorkFolder::inside(folder);
    // Both tests must pass, since the discipline folder becomes the directory of every question
    // document named in the report.
    if (!folderPath || !staysInWorkFolder(folder))
        return fail(QStringLiteral("папка с вопросами дисциплины находится вне рабочей папки"));

    AnalysisReportContent r;
    // The student name enters untrimmed while group and exam are trimmed first, so blanks around a
    // student name stay in the file name.
    r.file = WorkFolder::path(QStringLiteral("Документы/Отчет о результатах теста_") + student + QLatin1Char('_')
                              + withoutSpaces(group) + QLatin1Char('_') + withoutSpaces(exam)
                              + QStringLiteral(".doc"));
    r.title = QStringLiteral("Отчет о результатах тестирования");
    r.examLine = exam;
    r.studentLine = QStringLiteral("Студент  ") + student + QStringLiteral("         Группа ") + group;
    r.scoreLine = QStringLiteral("Вопросов в тесте:  ") + QString::number(analysis.examQuestionCount)
        + QStringLiteral("   Правильных ответов:  ") + QString::number(analysis.correctCount) + QStringLiteral(" - ")
        + QString::number(analysis.correctPercent) + QStringLiteral("%");
    for (int i = 0; i < analysis.askedQuestions.size(); ++i) {
        const int q = analysis.askedQuestions[i];
        // keyOf gives 0 when the analysis is not loaded, so such a report shows a space as every
        // right answer.
        r.questions.append({QStringLiteral("Вопрос ") + QString::number(i + 1) + QLatin1Char('(') + QString::number(q)
                                + QStringLiteral(")      Ответ студента - ") + answerLetter(analysis.givenAnswers[i])
                                + QStringLiteral("     Правильный вариант - ") + answerLetter(analysis.keyOf(q)),
                            *folderPath + QLatin1Char('/') + QString::number(q) + QStringLiteral(".doc")});
    }
    return r;
}
