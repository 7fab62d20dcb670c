/*
 * Tests how the main window serves exam terminals. Each test calls load() from the fixture first,
 * which builds `window` and starts its exam server, before using either. A `Client` then connects
 * to `WorkFolder::examPort()` and drives the server: it asks for the list, gets students admitted
 * and sends results or refused results. Each test then checks what the window shows for it: the
 * terminal icons and their tooltips, the hint line, and the boxes recorded by `boxes`. The server
 * handles sockets inside the event loop, so every check that follows network traffic waits with
 * `QTest::qWaitFor` instead of reading the widget at once.
 */
#include "tests/server/examday/examserverfixture.h"

TEST_F(MainWindowServerTest, TheIconsFollowEachTerminal)
{
    ASSERT_TRUE(load());
    // A clean load shows no box; if one appears, its text is streamed into the failure message so
    // the cause can be read.
    ASSERT_TRUE(boxes.shown().isEmpty()) << boxes.last().text.toStdString();
    ASSERT_TRUE(window->examServer->isListening());
    // Only one client connects in this test, and the checks expect its computer to be shown by the
    // first icon.
    QLabel *icon = window->terminalIcons[0];

    Client c(WorkFolder::examPort());
    c.askList();
    // `isVisibleTo` checks the icon against the main window instead of the screen, so the test
    // passes even when the window is not on screen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return icon->isVisibleTo(window.get()); }));
    EXPECT_EQ(icon->pixmap().toImage(), picture(QStringLiteral("compoff.gif")));
    EXPECT_TRUE(icon->toolTip().isEmpty());

    // Once a student is admitted, the tooltip shows the student and the exam, and the icon changes
    // to the "on" picture.
    admit(c, ivanovId, kDrawn);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !icon->toolTip().isEmpty(); }));
    EXPECT_EQ(icon->toolTip(), QStringLiteral("Иванов И.И. - Физика, экзамен"));
    EXPECT_EQ(icon->pixmap().toImage(), picture(QStringLiteral("compon.gif")));

    // A result for the admitted student ends the test on that computer: the tooltip clears and the
    // icon goes back to "off". The icon stays visible because the computer is still connected.
    c.send(Protocol::resultRequest(resultFor(ivanovId, kDrawn, {1, 3, 1, 2, 0})));
    ASSERT_TRUE(QTest::qWaitFor([&] { return icon->toolTip().isEmpty(); }));
    EXPECT_EQ(icon->pixmap().toImage(), picture(QStringLiteral("compoff.gif")));
    EXPECT_TRUE(icon->isVisibleTo(window.get()));

    // A computer that leaves while its student tests leaves nobody testing.
    admit(c, petrovId, {1, 2, 3, 4, 5});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !icon->toolTip().isEmpty(); }));
    // Dropping the connection while Петров is admitted hides the icon and clears its tooltip, so
    // nobody is left shown as testing on it.
    c.socket.disconnectFromHost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !icon->isVisibleTo(window.get()); }));
    EXPECT_TRUE(icon->toolTip().isEmpty());
}

TEST_F(MainWindowServerTest, APortThatCannotBeOpenedIsToldAndTheProgramGoesOn)
{
    QTcpServer occupant;
    // Port 0 lets the system choose a free port, and `occupant` keeps it busy so that the exam
    // server's own listen on it must fail.
    ASSERT_TRUE(occupant.listen(QHostAddress::Any, 0));
    const QByteArray port = QByteArray::number(occupant.serverPort());
    // The exam server takes its port from `EXAM_PORT`, so this points it at the port that is
    // already taken.
    qputenv("EXAM_PORT", port);

    // load() still succeeds: a failed listen is reported in a box but does not stop the program.
    EXPECT_TRUE(load());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.last().style, Msg::Critical);
    EXPECT_EQ(boxes.last().title, QStringLiteral("Ошибка"));
    EXPECT_TRUE(boxes.last().text.contains(QString::fromLatin1(port))) << boxes.last().text.toStdString();
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("EXAM_PORT")));
    EXPECT_FALSE(window->examServer->isListening());
}

TEST_F(MainWindowServerTest, AStoreFailureIsToldOnTheHintLineThenInABox)
{
    ASSERT_TRUE(load());
    bool boxDuringServing = true;
    // The slot runs when `storeFailed` is emitted and records whether a box was already up at that
    // moment. The test expects none, which shows the hint line is told before the box.
    QObject::connect(window->examServer, &ExamServerHost::storeFailed, window.get(),
            [&] { boxDuringServing = !boxes.shown().isEmpty(); });

    Client c(WorkFolder::examPort());
    c.askList();
    admit(c, ivanovId, kDrawn);
    // Deleting the admitted student's row makes storing the result fail.
    exec(QStringLiteral("DELETE FROM students WHERE id=?"), {ivanovId});
    c.send(Protocol::resultRequest(resultFor(ivanovId, kDrawn, {1, 3, 1, 2, 0})));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.shown().isEmpty(); }));
    EXPECT_FALSE(boxDuringServing);
    EXPECT_FALSE(window->hintLabel->text().isEmpty());
    EXPECT_EQ(boxes.last().style, Msg::Critical);
    EXPECT_EQ(boxes.last().title, QStringLiteral("Ошибка"));
    // The error box is expected to name the file `1.rez`.
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("1.rez")));
    EXPECT_EQ(boxes.shown().size(), 1);
}

TEST_F(MainWindowServerTest, RefusedResultsAreCountedInOneNoticeWhileTheHintsGoOn)
{
    // Hints are switched on so that the hint line is in use while the refusals arrive.
    m.settings.showHints = true;
    ASSERT_TRUE(load());
    QPushButton *someButton = window->gradesButton;
    std::vector<std::unique_ptr<Client>> forgers;
    const auto send = [&](int n) {
        // No student is admitted in this test, so every result sent is refused. The clients are
        // kept in `forgers` so their sockets stay open until the test ends.
        forgers.push_back(std::make_unique<Client>(WorkFolder::examPort(), computer(9)));
        forgers.back()->send(Protocol::resultRequest(resultFor(petrovId, kDrawn, {1, 1, 1, 1, n})));
    };
    // Three results are sent, each with a different last answer `n`.
    for (int n = 1; n <= 3; ++n)
        send(n);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // The one open notice updates its count in place; the wait ends once it reads 3.
        return boxes.openNotice(MainWindow::RefusedNotice).text.contains(QStringLiteral("Не принято результатов с "
                                                                                     "появления этого сообщения: 3"));
    })) << boxes.openNotice(MainWindow::RefusedNotice).text.toStdString();
    // One box, however many came.
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.last().title, QStringLiteral("Непринятые результаты"));
    EXPECT_EQ(boxes.last().style, Msg::Exclamation);
    EXPECT_TRUE(boxes.openNotice(MainWindow::RefusedNotice).text.contains(QStringLiteral("записано в файл: 3")));
    // The hint line tells of them, until the pointer brings a hint: the
    // notice left open holds no hint back.
    EXPECT_TRUE(window->hintLabel->text().contains(QStringLiteral("Петров П.П.")))
        << window->hintLabel->text().toStdString();
    // Moving over the window and then over a button shows that the notice left open does not stop
    // the button's own hint from replacing the refusal text.
    moveOver(window.get());
    moveOver(someButton);
    EXPECT_EQ(window->hintLabel->text(), window->hints->hint(someButton));

    // Seen: the next refusal opens a notice of its own.
    boxes.closeNotice(MainWindow::RefusedNotice);
    // After the notice was closed, a fourth refusal opens a second box whose text starts afresh
    // with this one student.
    send(4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.noticeOpen(MainWindow::RefusedNotice); }));
    EXPECT_EQ(boxes.shown().size(), 2);
    EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("Результат студента Петров П.П. не принят")))
        << boxes.last().text.toStdString();
}

TEST_F(MainWindowServerTest, AfterTheLogInTheExaminerIsToldOfTestsStillAwaitedAndAskedOnLeaving)
{
    // The program was ended while three students were testing.
    QString why;
    // A separate connection, "last run", writes admissions the way an earlier run would have left
    // them.
    auto db = DatabaseFile::open(&why, QStringLiteral("last run"));
    ASSERT_TRUE(db) << why.toStdString();
    // The guard releases the handle and closes the "last run" connection when the test ends, even
    // if an ASSERT returns early.
    const auto closeIt = qScopeGuard([&] {
        *db = QSqlDatabase();
        Db::close(QStringLiteral("last run"));
    });
    for (qint32 student : {ivanovId, petrovId, sidorovId}) {
        Admission a;
        a.studentId = student;
        // Сидоров goes to a different exam from the other two, so the notice should list two
        // exams: one with 1 student and one with 2.
        a.examId = student == sidorovId ? otherExamId : examId;
        a.studentName = QStringLiteral("студент");
        a.examName = student == sidorovId ? QStringLiteral("Физика, зачёт") : QStringLiteral("Физика, экзамен");
        a.slot = student == sidorovId ? slotThree.record : slotOne.record;
        a.questionNumbers = positions(kDrawn);
        a.terminal = QHostAddress::LocalHost;
        // The due time is an hour ahead, so no admission has expired when the window reads them.
        a.resultDueMs = QDateTime::currentMSecsSinceEpoch() + 3600 * 1000;
        ASSERT_TRUE(AdmissionQueries::save(*db, a, &why)) << why.toStdString();
    }
    m.exams.cancel(1);
    m.exams.cancel(3);
    bool ended = false;
    // Ending the program is replaced by a flag, so a confirmed exit would be seen here without
    // ending the test run.
    m.endProgram = [&](int) { ended = true; };
    ASSERT_TRUE(load());
    // The notice is asked for directly, so exactly one box is expected.
    window->tellUnfinishedTests();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.last().style, Msg::Information);
    EXPECT_EQ(boxes.last().text,
              QStringLiteral("Программа была закрыта, когда не все студенты завершили тестирование.\r\n"
                             "Ожидаются результаты:\r\n"
                             "«Физика, зачёт» - студентов: 1\r\n"
                             "«Физика, экзамен» - студентов: 2\r\n"
                             "Их результаты принимаются по мере поступления."));

    // Leaving with no exam open still asks, and says how many are testing.
    boxes.answer(Msg::No);
    QTest::mouseClick(window->exitButton, Qt::LeftButton);
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.last().title, QStringLiteral("Выход"));
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("Не завершили тестирование студентов: 3.")))
        << boxes.last().text.toStdString();
    EXPECT_FALSE(ended);
}
