/*
 * Tests the window listing the day's test results for the open exams: each case seeds two exams in
 * a scratch database, opens exam slots in the ServerContext, inserts rows into ocenki and checks
 * the FlexGrid the window fills, both when it opens and when the refresh button or its timer
 * reloads it. A failing query must leave the earlier rows in place and keep the timer running.
 */
#include "server/core/databasefile.h"
#include "server/exam/examscreenwindow.h"
#include "server/core/servercontext.h"
#include "platform/core/database.h"
#include "platform/core/fixedrecord.h"
#include "platform/gui/flexgrid.h"
#include "platform/gui/messageservice.h"
#include "tests/support/catalogue.h"
#include "tests/support/scratchfolder.h"

#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class ExamScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m.db = openScratchDatabase(folder);
        ASSERT_TRUE(m.db.isOpen());
        // Results count only on this date, so the grade dated 2026-12-14 stays out.
        m.startDate = QDate(2026, 12, 13);
        seeded = seedExam(m.db, folder);
        // A second group with one student, its own question folder and its own exam, for results
        // that must not match the first slot.
        other = seedExam(m.db, folder, SeedOptions{.group = QStringLiteral("ЭК-11"), .students = {QStringLiteral("Орлов")},
                                                   .folder = QStringLiteral("Вопросы\\Ф2"), .exam = QStringLiteral("Другой")});
    }
    void TearDown() override
    {
        // The window goes before the database it reads; the QPointer is null if the window was
        // never opened, and deleting null does nothing.
        delete screen.data();
        closeScratchDatabase(m.db);
    }

    // Inserts one result with a fixed count, percent and time, so only the student, exam, type and
    // date vary between rows.
    void grade(qint64 student, qint64 exam, int type, const QString &date, int ocenka = 4)
    {
        QString error;
        ASSERT_TRUE(Db::insert(m.db, QStringLiteral("ocenki"),
                               {{QStringLiteral("student"), student}, {QStringLiteral("ekzamen"), exam},
                                {QStringLiteral("ocenka"), ocenka}, {QStringLiteral("tipoc"), type},
                                {QStringLiteral("kolpravotv"), 4}, {QStringLiteral("procpravotv"), 80},
                                {QStringLiteral("datetest"), date}, {QStringLiteral("timetest"), QStringLiteral("10:15:00")},
                                {QStringLiteral("otvety"), QString()}, {QStringLiteral("zadvop"), QString()}},
                               &error))
            << error.toStdString();
    }
    void openSlot(int i, const SeededExam &e, const QString &group)
    {
        ExamSlot s;
        s.groupId = static_cast<qint16>(e.groupId);
        s.examId = static_cast<qint32>(e.examId);
        // Group names are fixed to 15 characters in a slot.
        s.groupName = fixedText(group, 15);
        m.exams.open(i, s);
    }
    ExamScreenWindow *open()
    {
        screen = new ExamScreenWindow(m);
        screen->showModal();
        return screen;
    }

    ScratchFolder folder;
    ScriptedMessages boxes;
    ServerContext m;
    SeededExam seeded, other;
    QPointer<ExamScreenWindow> screen;
};

} // namespace

TEST_F(ExamScreenTest, ShowsOnlyTheDaysTestResultsOfTheOpenExamsGroups)
{
    grade(seeded.studentIds[0], seeded.examId, 2, QStringLiteral("2026-12-13"), 5);
    grade(seeded.studentIds[1], seeded.examId, 2, QStringLiteral("2026-12-14"));  // after midnight
    grade(seeded.studentIds[2], seeded.examId, 4, QStringLiteral("2026-12-13"));  // a final grade
    grade(other.studentIds[0], seeded.examId, 2, QStringLiteral("2026-12-13"));   // another group
    grade(seeded.studentIds[2], other.examId, 2, QStringLiteral("2026-12-13"));   // an exam not open
    openSlot(2, seeded, QStringLiteral("ИС-21"));
    open();
    FlexGrid *g = screen->resultList;
    // One header row plus the single result dated on the start date, of type 2, for the group and
    // exam of the open slot.
    ASSERT_EQ(g->rows(), 2);
    EXPECT_EQ(g->textMatrix(1, 1), QStringLiteral("Иванов И.И."));
    EXPECT_EQ(g->textMatrix(1, 3), QStringLiteral("ИС-21"));
    EXPECT_EQ(g->textMatrix(1, 5), QStringLiteral("5"));
    EXPECT_EQ(g->textMatrix(1, 8), QStringLiteral("13.12.2026"));
    EXPECT_EQ(g->textMatrix(1, 9), QStringLiteral("10:15:00"));
    EXPECT_EQ(g->textMatrix(0, 6), QStringLiteral("Кол.пр.отв."));
    EXPECT_TRUE(g->isColumnHidden(0));
    EXPECT_EQ(g->colAlignment(5), FlexGrid::CenterTop);

    // Now both groups and both exams are open; a filter matching groups and exams separately would
    // also take the two earlier cross-pair rows and show five rows, while matching by pair shows
    // three.
    openSlot(4, other, QStringLiteral("ЭК-11"));
    grade(other.studentIds[0], other.examId, 2, QStringLiteral("2026-12-13"));
    QTest::mouseClick(screen->refreshButton, Qt::LeftButton);
    // The second slot's result counts; the earlier rows of the wrong exam-group pairs still do not.
    EXPECT_EQ(g->rows(), 3);
}

TEST_F(ExamScreenTest, WithoutOpenExamsOnlyTheHeadersShow)
{
    grade(seeded.studentIds[0], seeded.examId, 2, QStringLiteral("2026-12-13"));
    open();
    // Only the header row, whose column 1 holds the name heading, even though a result of the
    // seeded exam exists.
    EXPECT_EQ(screen->resultList->rows(), 1);
    EXPECT_EQ(screen->resultList->textMatrix(0, 1), QStringLiteral("Фамилия И.О."));
    QTest::mouseClick(screen->refreshButton, Qt::LeftButton);
    EXPECT_EQ(screen->resultList->rows(), 1);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(ExamScreenTest, TheTimerBringsInNewResults)
{
    openSlot(0, seeded, QStringLiteral("ИС-21"));
    open();
    EXPECT_EQ(screen->refreshTimer->interval(), 30000);
    EXPECT_TRUE(screen->refreshTimer->isActive());
    EXPECT_EQ(screen->resultList->rows(), 1);
    grade(seeded.studentIds[1], seeded.examId, 2, QStringLiteral("2026-12-13"));
    // Restarting at 5 ms brings the next tick in at once instead of after 30 seconds.
    screen->refreshTimer->start(5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->resultList->rows() == 2; }, 5000));
}

TEST_F(ExamScreenTest, AFailedQueryIsReportedOnceAndKeepsTheGrid)
{
    openSlot(0, seeded, QStringLiteral("ИС-21"));
    grade(seeded.studentIds[0], seeded.examId, 2, QStringLiteral("2026-12-13"));
    open();
    ASSERT_EQ(screen->resultList->rows(), 2);
    // Renaming the table makes the next query fail without touching the rows already in the grid.
    QSqlQuery(m.db).exec(QStringLiteral("ALTER TABLE ocenki RENAME TO ocenki_old"));
    QTest::mouseClick(screen->refreshButton, Qt::LeftButton);
    EXPECT_EQ(boxes.last().text, QStringLiteral("Ошибка запроса"));
    EXPECT_EQ(boxes.last().style, Msg::Critical);
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(screen->resultList->rows(), 2);
    EXPECT_TRUE(screen->refreshTimer->isActive()); // tries again at the next tick
}
