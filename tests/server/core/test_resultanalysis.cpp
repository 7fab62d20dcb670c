// The analysis of one student's test without a window, on a scratch work
// folder: which results the list shows, the questions and answers spread from
// the stored lists, the right answers from the key file (letters and
// blanks), the failures that leave the right answers unknown, and the
// report's lines and file name.
#include "server/core/resultanalysis.h"

#include "platform/core/database.h"
#include "platform/core/recordset.h"
#include "platform/core/workfolder.h"
#include "tests/support/catalogue.h"
#include "tests/support/scratchfolder.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Only 1 to 5 become A to E; 0 (no answer), 6, negatives and 65 all show as a space.
TEST(AnswerLetter, OnlyOneToFiveAreLetters)
{
    const QList<std::pair<int, QString>> cases = {{0, " "}, {1, "A"}, {2, "B"}, {3, "C"}, {4, "D"},
                                                  {5, "E"}, {6, " "}, {-1, " "}, {65, " "}};
    for (const auto &[value, letter] : cases)
        EXPECT_EQ(answerLetter(value), letter) << value;
}

// One spreadAnswers case: a label, the stored answer and question lists, the question count, and
// the two lists expected back.
struct SpreadCase
{
    const char *what;
    QString answers;
    QString questions;
    int count;
    QList<int> given;
    QList<int> asked;
};

// Items are taken up to the question count or the end of the list, whichever comes first. "5_1_3"
// with count 5 gives three items, a trailing "_" adds a 0 item, and an empty string gives a single
// 0. An empty stored list at count 60 stops at its 50 items.
TEST(SpreadAnswers, ItemsUpToTheQuestionCountOrTheListsEnd)
{
    const QList<SpreadCase> cases = {
        {"stored lists", storedList({5, 1, 0, 2}), storedList({3, 7, 1, 12}), 4, {5, 1, 0, 2}, {3, 7, 1, 12}},
        {"fewer questions than items", storedList({5, 1, 0}), storedList({3, 7, 1}), 2, {5, 1}, {3, 7}},
        {"a list cut short ends at its last item", "5_1_3", "7_2_9", 5, {5, 1, 3}, {7, 2, 9}},
        {"a list ending in its separator", "5_1_", "7_2_", 5, {5, 1, 0}, {7, 2, 0}},
        {"nothing stored", "", "", 3, {0}, {0}},
        {"more questions than a list holds", storedList({}), storedList({}), 60, QList<int>(50, 0), QList<int>(50, 0)},
    };
    for (const SpreadCase &c : cases) {
        const SpreadAnswers s = spreadAnswers(c.answers, c.questions, c.count);
        EXPECT_EQ(s.given, c.given) << c.what;
        EXPECT_EQ(s.asked, c.asked) << c.what;
    }
}

// Seeds an exam of 5 questions and rewrites its key file with question 12 unset. Every test then
// starts from keys where exactly one asked question has no right answer.
class ResultAnalysisTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db = openScratchDatabase(folder);
        ASSERT_TRUE(db.isOpen());
        SeedOptions o;
        o.questions = 5;
        seeded = seedExam(db, folder, o);
        // Question 12 has no right answer yet.
        KeyArray keys = seeded.keys;
        keys[12] = 0;
        QString why;
        // KeyFile::write stores the changed keys under the seeded discipline folder, which
        // loadResultAnalysis later reads.
        ASSERT_TRUE(KeyFile::write(seeded.folder, keys, &why)) << why.toStdString();
    }
    void TearDown() override { closeScratchDatabase(db); }

    // Inserts a row and returns its id. On failure it records a failed expectation with the reason
    // and returns 0, so the test can go on.
    qint64 insert(const QString &table, const Db::Fields &fields)
    {
        QString why;
        const auto id = Db::insert(db, table, fields, &why);
        EXPECT_TRUE(id) << why.toStdString();
        return id.value_or(0);
    }
    // Adds a result row of grade 4 with 3 right answers at 60% for the seeded exam; only student,
    // date, type and the two lists vary between calls.
    qint64 result(qint64 student, const QString &date, int type = 2, const QString &answers = QString(),
                  const QString &questions = QString())
    {
        return insert(QStringLiteral("ocenki"), {{QStringLiteral("student"), student},
                                                 {QStringLiteral("ekzamen"), seeded.examId},
                                                 {QStringLiteral("ocenka"), 4},
                                                 {QStringLiteral("tipoc"), type},
                                                 {QStringLiteral("kolpravotv"), 3},
                                                 {QStringLiteral("procpravotv"), 60},
                                                 {QStringLiteral("datetest"), date},
                                                 {QStringLiteral("timetest"), QStringLiteral("10:15:00")},
                                                 {QStringLiteral("otvety"), answers},
                                                 {QStringLiteral("zadvop"), questions}});
    }
    // Ivanov's test: questions 3, 7, 1, 12 and 5; the third left unanswered.
    ResultRow ivanovsTest()
    {
        // Five questions asked in the order 3, 7, 1, 12, 5 with answers 5, 1, 0, 2, 4. With the
        // fixture's keys, question 1 is unanswered and question 12 has no key.
        return {.id = 1,
                .examId = seeded.examId,
                .correctCount = 3,
                .correctPercent = 60,
                .answers = storedList({5, 1, 0, 2, 4}),
                .questions = storedList({3, 7, 1, 12, 5})};
    }
    // Changes the discipline's obkolvop, the count analysis reads as disciplineQuestionCount.
    void setObkolvop(int n)
    {
        QString why;
        ASSERT_TRUE(Db::update(db, QStringLiteral("disciplines"), seeded.disciplineId,
                               {{QStringLiteral("obkolvop"), n}}, &why));
    }

    ScratchFolder folder;
    QSqlDatabase db;
    SeededExam seeded;
};

// Only type 2 results count. Ivanov's two attempts on his latest day both show, in insert order,
// and his earlier day does not. Petrova's type 4 grade does not make 1 March her latest day,
// Sidorov's only result is type 1, and Орлов is in another group.
TEST_F(ResultAnalysisTest, EachStudentShowsTheResultsOfHisLatestTestDay)
{
    const qint64 ivanov = seeded.studentIds[0];
    const qint64 petrova = seeded.studentIds[1];
    const qint64 sidorov = seeded.studentIds[2];
    const qint64 otherGroup = insert(QStringLiteral("groups"), {{QStringLiteral("gruppa"), QStringLiteral("ИС-22")}});
    const qint64 stranger = insert(QStringLiteral("students"), {{QStringLiteral("fio"), QStringLiteral("Орлов О.О.")},
                                                                {QStringLiteral("shifr"), QStringLiteral("77")},
                                                                {QStringLiteral("gruppa"), otherGroup},
                                                                {QStringLiteral("primech"), 0}});
    result(ivanov, QStringLiteral("2026-01-10"));
    const qint64 firstAttempt = result(ivanov, QStringLiteral("2026-01-12"));
    const qint64 secondAttempt = result(ivanov, QStringLiteral("2026-01-12"));
    result(petrova, QStringLiteral("2026-01-09"));
    const qint64 petrovaLater = result(petrova, QStringLiteral("2026-02-01"));
    result(petrova, QStringLiteral("2026-03-01"), 4); // a final grade is no test result
    result(sidorov, QStringLiteral("2026-01-15"), 1);
    result(stranger, QStringLiteral("2026-01-20"));

    RecordSet rs(db);
    rs.setRecordSource(AnalysisLists::latestResults(seeded.groupId, seeded.examId));
    ASSERT_TRUE(rs.refresh()) << rs.lastError().toStdString();
    QList<qint64> ids;
    for (int r = 0; r < rs.recordCount(); ++r)
        ids << rs.value(r, ResultIdColumn).toLongLong();
    EXPECT_EQ(ids, (QList<qint64>{firstAttempt, secondAttempt, petrovaLater}));
    // The list has 12 columns, and the student's name is read from the ResultStudentColumn column.
    EXPECT_EQ(rs.fieldCount(), 12);
    EXPECT_EQ(rs.value(0, ResultStudentColumn).toString(), QStringLiteral("Иванов И.И."));
}

TEST_F(ResultAnalysisTest, AResultShowsItsQuestionsTheStudentsLettersAndTheRightOnes)
{
    // The exam's 5 questions and the discipline's pool of 12 are loaded along with the discipline
    // folder.
    const ResultAnalysis a = loadResultAnalysis(db, ivanovsTest());
    ASSERT_TRUE(a.loaded()) << a.message.toStdString();
    EXPECT_EQ(a.examQuestionCount, 5);
    EXPECT_EQ(a.disciplineQuestionCount, 12);
    EXPECT_EQ(a.disciplineFolder, seeded.folder);
    // Keys 3 E, 7 A, 1 C, 5 D; question 12 not set: a blank, as is the
    // answer not given.
    const QList<std::array<QString, 4>> expected = {{"1", "3", "E", "E"},
                                                    {"2", "7", "A", "A"},
                                                    {"3", "1", " ", "C"},
                                                    {"4", "12", "B", " "},
                                                    {"5", "5", "D", "D"}};
    // Each row is position, question number, the student's letter and the right letter. Question 1
    // was not answered and question 12 has no key, so both show a space.
    EXPECT_EQ(analysisColumns(a), expected);
}

enum class KeyFault { NoFile, CutShort, BelowMask, PoolAbove500 };

// Reuses the fixture's seeded exam with one key fault per parameter; keyFile is the seeded key
// file relative to the scratch folder.
class KeyFailures : public ResultAnalysisTest, public ::testing::WithParamInterface<KeyFault>
{
protected:
    const QString keyFile = QStringLiteral("Вопросы/Физика/quest.tst");
};

TEST_P(KeyFailures, LeaveTheRightAnswersUnknownAndTheKeyFileAsItWas)
{
    // The four faults are no file, a file of the wrong size, a masked key below its mask for
    // question 2, and a discipline pool of 501 questions.
    switch (GetParam()) {
    case KeyFault::NoFile:
        ASSERT_TRUE(QFile::remove(folder.path(keyFile)));
        break;
    case KeyFault::CutShort:
        folder.write(keyFile, QByteArray(700, 3));
        break;
    case KeyFault::BelowMask: {
        QByteArray bytes = folder.read(keyFile);
        // Blocks start at 0, 501 and 1002, so question q's masked key is at 501 + q and its mask
        // at 1002 + q.
        bytes[501 + 2] = 1;     // masked key of question 2
        bytes[2 * 501 + 2] = 9; // its mask
        folder.write(keyFile, bytes);
        break;
    }
    case KeyFault::PoolAbove500:
        setObkolvop(501);
        break;
    }
    // The file is captured after the fault is made, to prove that loading leaves it byte for byte
    // as it was.
    const bool hadFile = folder.exists(keyFile);
    const QByteArray before = hadFile ? folder.read(keyFile) : QByteArray();

    const ResultAnalysis a = loadResultAnalysis(db, ivanovsTest());
    EXPECT_EQ(a.outcome, ResultAnalysis::KeysUnreadable);
    EXPECT_EQ(a.message, QStringLiteral("Не могу найти или открыть файл с ключами"));
    // The questions and answers are shown, no right answer is.
    const auto columns = analysisColumns(a);
    ASSERT_EQ(columns.size(), 5);
    // With the keys unreadable the right answer is an empty string, not the space an unset key
    // gives, and keyOf returns 0.
    EXPECT_EQ(columns[0], (std::array<QString, 4>{"1", "3", "E", ""}));
    EXPECT_EQ(a.keyOf(3), 0);
    // The load never writes a key file.
    ASSERT_EQ(folder.exists(keyFile), hadFile);
    if (hadFile) {
        EXPECT_EQ(folder.read(keyFile), before);
    }
}

INSTANTIATE_TEST_SUITE_P(ResultAnalysis, KeyFailures,
                         ::testing::Values(KeyFault::NoFile, KeyFault::CutShort, KeyFault::BelowMask,
                                           KeyFault::PoolAbove500));

// A question number above 500 has no place in the key file, so all right answers become unknown
// while the row still shows 501 and the student's A.
TEST_F(ResultAnalysisTest, AQuestionNumberAbove500LeavesTheRightAnswersUnknown)
{
    ResultRow row = ivanovsTest();
    row.questions = storedList({3, 501, 1, 12, 5});
    const ResultAnalysis a = loadResultAnalysis(db, row);
    EXPECT_EQ(a.outcome, ResultAnalysis::KeysUnreadable);
    EXPECT_EQ(analysisColumns(a)[1], (std::array<QString, 4>{"2", "501", "A", ""}));
}

TEST_F(ResultAnalysisTest, TheReportNamesTheStudentAsShownAndListsTheQuestionsInTheOrderAsked)
{
    const ResultAnalysis a = loadResultAnalysis(db, ivanovsTest());
    ASSERT_TRUE(a.loaded());
    // The student's name keeps its trailing spaces in the file name, while the group and the exam
    // are trimmed there; the exam line keeps its trailing space.
    const auto r = analysisReport(a, QStringLiteral("Иванов И.И.  "), QStringLiteral(" ИС-21 "),
                                  QStringLiteral("Физика, зачёт "));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->file, WorkFolder::path(QStringLiteral("Документы/Отчет о результатах теста_Иванов И.И.  _ИС-21_Физика, "
                                                       "зачёт.doc")));
    EXPECT_EQ(r->title, QStringLiteral("Отчет о результатах тестирования"));
    EXPECT_EQ(r->examLine, QStringLiteral("Физика, зачёт "));
    EXPECT_EQ(r->studentLine, QStringLiteral("Студент  Иванов И.И.           Группа  ИС-21 "));
    EXPECT_EQ(r->scoreLine, QStringLiteral("Вопросов в тесте:  5   Правильных ответов:  3 - 60%"));
    ASSERT_EQ(r->questions.size(), 5);
    EXPECT_EQ(r->questions[0].line, QStringLiteral("Вопрос 1(3)      Ответ студента - E     Правильный вариант - E"));
    EXPECT_EQ(r->questions[2].line, QStringLiteral("Вопрос 3(1)      Ответ студента -       Правильный вариант - C"));
    EXPECT_EQ(r->questions[3].line, QStringLiteral("Вопрос 4(12)      Ответ студента - B     Правильный вариант -  "));
    // Each question also carries the path of its document, numbered by the question and not by the
    // position.
    EXPECT_EQ(r->questions[3].document, WorkFolder::path(QStringLiteral("Вопросы/Физика/12.doc")));
}

TEST_F(ResultAnalysisTest, NoReportLeavesTheDocumentsFolderOrReadsOutsideTheWorkFolder)
{
    ResultAnalysis a = loadResultAnalysis(db, ivanovsTest());
    QString why;
    // A student name that climbs out of the Documents folder is refused with a reason.
    EXPECT_FALSE(analysisReport(a, QStringLiteral("../../Иванов"), QStringLiteral("ИС-21"), QStringLiteral("Физика"),
                                &why));
    EXPECT_FALSE(why.isEmpty());
    // A slash in the group is refused as well, as is a discipline folder pointing outside the work
    // folder, which the report would read question documents from.
    EXPECT_FALSE(analysisReport(a, QStringLiteral("Иванов"), QStringLiteral("ИС/21"), QStringLiteral("Физика")));
    a.disciplineFolder = QStringLiteral("..\\..\\etc");
    EXPECT_FALSE(analysisReport(a, QStringLiteral("Иванов"), QStringLiteral("ИС-21"), QStringLiteral("Физика")));
}

} // namespace
