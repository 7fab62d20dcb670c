// From a freshly prepared work folder to an exam a classroom computer lists,
// through the examiner's windows only: a session, a group with three
// students, a discipline with its question folder, an exam, the set-up.
#include "server/catalogue/disciplineswindow.h"
#include "server/catalogue/examswindow.h"
#include "server/catalogue/groupswindow.h"
#include "server/catalogue/sessionswindow.h"
#include "server/catalogue/studentswindow.h"
#include "server/core/databasefile.h"
#include "server/core/questionkeys.h"
#include "server/core/servercontext.h"
#include "server/exam/examsetupwindow.h"
#include "server/mainwindow.h"
#include "server/startup.h"
#include "platform/core/database.h"
#include "platform/core/fixedrecord.h"
#include "platform/gui/flexgrid.h"
#include "platform/gui/messageservice.h"
#include "tests/support/catalogue.h"
#include "tests/support/guidrivers.h"
#include "tests/support/scratchfolder.h"
#include "tests/support/testterminal.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// The examiner's own question folder: twelve documents and their keys.
void prepareQuestionFolder(const ScratchFolder &folder, const QString &name)
{
    // Builds the question folder that the discipline below points at: a folder named after it
    // under the scratch root, documents 1.doc to 12.doc copied from the test catalogue, and a key
    // file written under the same name, with the reason for any failure passed into the
    // assertion's message.
    ASSERT_TRUE(QDir(folder.root()).mkdir(name));
    for (int q = 1; q <= 12; ++q)
        ASSERT_TRUE(QFile::copy(questionDocument(q), folder.path(name + QStringLiteral("/%1.doc").arg(q))));
    QString why;
    ASSERT_TRUE(KeyFile::write(name, questionDocumentKeys(), &why)) << why.toStdString();
}

} // namespace

// Each window here needs the records made in the ones before it: the exam needs the discipline and
// the session, and the set-up needs the group and the exam.
TEST(CatalogueToExam, AnExamEnteredThroughTheWindowsIsListedByAClassroomComputer)
{
    ScratchFolder folder;
    ScriptedMessages boxes;
    ServerContext m;
    // A call to endProgram from the program's code does nothing, so the test keeps running.
    m.endProgram = [](int) {};
    prepareQuestionFolder(folder, QStringLiteral("Физика"));
    ExamServerHost examServer(m);
    auto main = std::make_unique<MainWindow>(m, &examServer);
    ASSERT_TRUE(ServerStartup::openServices(m, &examServer));
    main->showModeless();
    // Port 0 lets the system pick any free port; the terminal below reads it back through
    // serverPort().
    ASSERT_TRUE(main->examServer->listen(0));

    clickButton(main->sessionsButton);
    SessionsWindow *sessions = shownWindow<SessionsWindow>();
    ASSERT_NE(sessions, nullptr);
    typeInto(sessions->nameBox, QStringLiteral("Зимняя сессия"));
    clickButton(sessions->addButton);
    sessions->close();

    clickButton(main->groupsButton);
    GroupsWindow *groups = shownWindow<GroupsWindow>();
    ASSERT_NE(groups, nullptr);
    typeInto(groups->nameBox, QStringLiteral("ИС-21"));
    clickButton(groups->addButton);
    // The group just added is the only row, so row 1 is the one whose students are edited.
    clickRow(groups->groupList, 1);
    clickButton(groups->editStudentsButton);
    StudentsWindow *students = groups->studentsWindow();
    ASSERT_NE(students, nullptr);
    const QStringList names = {QStringLiteral("Иванов И.И."), QStringLiteral("Петрова А.С."),
                               QStringLiteral("Сидоров К.Л.")};
    for (int i = 0; i < names.size(); ++i) {
        typeInto(students->nameBox, names[i]);
        // The record books become 1001, 1002 and 1003.
        typeInto(students->recordBookBox, QStringLiteral("100%1").arg(i + 1));
        clickButton(students->addButton);
    }
    students->close();
    groups->close();

    clickButton(main->disciplinesButton);
    DisciplinesWindow *disciplines = shownWindow<DisciplinesWindow>();
    ASSERT_NE(disciplines, nullptr);
    typeInto(disciplines->nameBox, QStringLiteral("Физика"));
    typeInto(disciplines->folderBox, QStringLiteral("Физика"));
    // Twelve matches the twelve documents in the folder prepared above, and comes back as
    // fileCount.
    typeInto(disciplines->questionCountBox, QStringLiteral("12"));
    clickButton(disciplines->addButton);
    disciplines->close();

    clickButton(main->examsButton);
    ExamsWindow *exams = shownWindow<ExamsWindow>();
    ASSERT_NE(exams, nullptr);
    typeInto(exams->examNameBox, QStringLiteral("Физика, зачёт"));
    clickButton(exams->pickDisciplineButton);
    // A double-click picks the only discipline; the same happens for the only session below.
    doubleClickRow(exams->disciplineList, 1);
    clickButton(exams->pickSessionButton);
    doubleClickRow(exams->sessionList, 1);
    // The exam asks 5 of the 12 questions in 10 minutes, the figures checked in the list reply.
    typeInto(exams->questionCountBox, QStringLiteral("5"));
    typeInto(exams->minutesBox, QStringLiteral("10"));
    clickButton(exams->addButton);
    exams->close();
    // ScriptedMessages records every message box, and any box means a window refused what was
    // typed; the last box's text explains the failure.
    ASSERT_TRUE(boxes.shown().isEmpty()) << boxes.last().text.toStdString();

    clickButton(main->examSetupButton);
    ExamSetupWindow *setup = shownWindow<ExamSetupWindow>();
    ASSERT_NE(setup, nullptr);
    clickButton(setup->chooseGroupButton);
    clickRow(setup->groupList, 1);
    clickRow(setup->examList, 1);
    clickButton(setup->addExamButton);
    ASSERT_TRUE(boxes.shown().isEmpty()) << boxes.last().text.toStdString();
    setup->close();
    ASSERT_TRUE(m.exams.running());

    // TestTerminal asks the server on its listening port for the list, as a classroom computer
    // would.
    TestTerminal terminal(main->examServer->serverPort());
    const std::optional<InformReply> list = terminal.askList();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->exams.size(), 1);
    const InformReply::Exam &exam = list->exams[0];
    // Names are trimmed, so padding around the names in the reply is not compared.
    EXPECT_EQ(exam.slot.examName.trimmed(), QStringLiteral("Физика, зачёт"));
    EXPECT_EQ(exam.slot.groupName.trimmed(), QStringLiteral("ИС-21"));
    EXPECT_EQ(exam.slot.questionCount, 5);
    EXPECT_EQ(exam.slot.testMinutes, 10);
    EXPECT_EQ(exam.slot.fileCount, 12);
    QStringList listed;
    for (const StudentEntry &s : exam.students)
        listed << s.studentName.trimmed();
    // Sorted, the comparison doesn't depend on the order the server lists students in; the names
    // were entered already in this order (И, П, С).
    listed.sort();
    EXPECT_EQ(listed, names);
}
