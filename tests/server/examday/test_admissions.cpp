/*
 * Each test drives the exam server started by the fixture from loopback clients: a student asks
 * for the list, is admitted by a files request, and later sends a result, often on a new
 * connection or to a server rebuilt on the same database. The checks are what each client gets
 * back, the rows in the `ocenki` table, the numbered `.rez` files, the refused-results file and
 * the `resultRefused` and `terminalChanged` signals. Several tests shorten the exam minute so that
 * the 30-minute test and its 15-minute margin run out in under a few seconds.
 */
#include "tests/server/examday/examserverfixture.h"

TEST_F(ExamServerTest, AfterARestartWithNoExamOpenAnAdmittedResultIsStoredOnceAndAnUnadmittedOneKept)
{
    // The admission has to outlive the dropped connection and the restart, because the result
    // below is sent to a server that has no exam open.
    ASSERT_NO_FATAL_FAILURE(admitThenDrop(ivanovId, kDrawn));
    ASSERT_NO_FATAL_FAILURE(restartWithNoExamOpen());
    QSignalSpy refused(server.get(), &ExamServer::resultRefused);

    // The classroom program sends its result first thing on its new
    // connection, and asks for the list again and again while there is none.
    const TestResult r = resultFor(ivanovId, kDrawn, {1, 3, 1, 2, 0});
    // The client never asks for the list, so the result request is the first thing the new
    // connection sends.
    Client c(server->serverPort());
    c.send(Protocol::resultRequest(r));
    // With no exam open, the result request and the "Inform" that follows are each answered with
    // "Nonnet", but the result is still taken, as the row count below shows.
    EXPECT_EQ(c.take(6), "Nonnet");
    c.send("Inform");
    EXPECT_EQ(c.take(6), "Nonnet");
    // Storing runs apart from the reply, so the rows are read only after the store has finished.
    server->waitForStore();
    ASSERT_EQ(storedRows(), 1);
    QSqlQuery q(m.db);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT student, ekzamen, ocenka, kolpravotv FROM ocenki")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), ivanovId);
    EXPECT_EQ(q.value(1).toInt(), examId);
    // Drawn questions 5, 2, 8, 1 and 3 have keys 1, 3, 4, 2 and 4 (q % 5 + 1), so the answers 1,
    // 3, 1, 2, 0 get three right. That is 60 percent, inside the 50-to-70 band of the scale in
    // sinf.tst, and the test expects grade 3 in place of the claimed 5.
    EXPECT_EQ(q.value(2).toInt(), 3); // graded by the server
    EXPECT_EQ(q.value(3).toInt(), 3);
    // The first stored result is also written out byte for byte as 1.rez.
    EXPECT_EQ(folder.read(QStringLiteral("1.rez")), r.encode());

    // The examiner opens the exams again; the program has the list and
    // sends the result it kept once more: nothing is added.
    reopenTheExams();
    // Taking the whole list first means the expected "Inform" reply below is the only thing still
    // to come on this connection.
    c.askList();
    c.send(Protocol::resultRequest(r));
    expectOnlyAnInformReply(c);
    EXPECT_EQ(storedRows(), 1);
    // A duplicate is dropped without a refusal: no second row, no 2.rez and no resultRefused
    // signal.
    EXPECT_FALSE(folder.exists(QStringLiteral("2.rez")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(refused.isEmpty());

    // A result nobody admitted, sent while no exam is open, goes to the
    // file of refused results, with the true reason.
    m.exams.cancel(1);
    m.exams.cancel(3);
    // The stranger comes from its own loopback address, so the refused file can be checked for
    // that address.
    Client stranger(server->serverPort(), computer(5));
    stranger.send(Protocol::resultRequest(resultFor(petrovId, kDrawn, {1, 1, 1, 1, 1})));
    EXPECT_EQ(stranger.take(6), "Nonnet");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !refused.isEmpty(); }));
    const QString told = refused.last().at(0).toString();
    EXPECT_TRUE(told.contains(QStringLiteral("Петров П.П."))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("студент не был допущен к этому тестированию"))) << told.toStdString();
    // Besides naming the student and the reason, the test expects the signal's second argument to
    // be true.
    EXPECT_TRUE(refused.last().at(1).toBool());
    const QString kept = refusedEntries();
    EXPECT_TRUE(kept.contains(QStringLiteral("Петров П.П.")));
    EXPECT_TRUE(kept.contains(computer(5).toString()));
    EXPECT_EQ(storedRows(), 1);
}

TEST_F(ExamServerTest, AStudentWhoseConnectionDroppedCountsAsTestingUntilHisResultOrHisTimeIsOver)
{
    const auto minute = std::chrono::milliseconds(40);
    // One exam minute is 40 ms here, so the 30 minutes of the exam plus 15 of margin last 1.8
    // seconds.
    server->setExamMinute(minute);
    ASSERT_NO_FATAL_FAILURE(admitThenDrop(ivanovId, kDrawn));
    ASSERT_NO_FATAL_FAILURE(admitThenDrop(petrovId, {1, 2, 3, 4, 5}));
    // The list is sorted so that the comparison does not depend on the order in which awaitedTests
    // returns the admissions.
    const auto names = [&] {
        QStringList out;
        for (const ExamServer::AwaitedTest &a : server->awaitedTests())
            out << a.studentName + QStringLiteral(" - ") + a.examName;
        out.sort();
        return out;
    };
    EXPECT_TRUE(server->someoneTesting());
    EXPECT_EQ(names(), QStringList({QStringLiteral("Иванов И.И. - Физика, экзамен"),
                                    QStringLiteral("Петров П.П. - Физика, экзамен")}));

    // A restarted program awaits them too.
    server->waitForStore();
    // The pending store finishes before the server is destroyed, and the server built next is
    // given the same shortened minute, so it finds both admissions and their time runs as before.
    server.reset();
    server = std::make_unique<ExamServer>(m, m.db);
    server->setExamMinute(minute);
    ASSERT_TRUE(server->listen(0));
    EXPECT_EQ(names().size(), 2);

    Client c(server->serverPort());
    c.send(Protocol::resultRequest(resultFor(ivanovId, kDrawn, {1, 3, 1, 2, 0})));
    expectOnlyAnInformReply(c);
    // Ivanov's result ends his wait; Petrov stays awaited until the 45 shortened minutes are past,
    // and the 5 extra seconds of the wait below allow for a slow machine.
    EXPECT_EQ(names(), QStringList({QStringLiteral("Петров П.П. - Физика, экзамен")}));
    // Past the exam's time and margin nobody is awaited.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !server->someoneTesting(); }, 45 * minute.count() + 5000));
}

TEST_F(ExamServerTest, OneExamOpenForTwoGroupsAdmitsTheStudentsOfEach)
{
    // "Физика, зачёт" is opened for ИС-21 in slot 1, then for ИС-22 in slot 3.
    slotOne = makeSlot(1, otherExamId, QStringLiteral("Физика, зачёт"), slotOne.record.groupId,
                       QStringLiteral("ИС-21"), {*StudentEntry::decode(slotOne.students.first(StudentEntry::Size))});
    // Slot 1 now carries the same exam as slot 3, for Ivanov's group; the exchange files are
    // rewritten to match it.
    writeExchangeFiles();
    Client first(server->serverPort());
    Client second(server->serverPort());
    first.askList();
    second.askList();
    // Slot 3's student asks first and slot 1's second, and each must get '1', though two open
    // slots carry this exam.
    for (auto [client, student] : {std::pair{&second, sidorovId}, std::pair{&first, ivanovId}}) {
        client->send(filesRequest(student, otherExamId, kDrawn));
        EXPECT_EQ(client->take(2 + documents(kDrawn).size()).left(1), QByteArray("1")) << student;
    }
}

TEST_F(ExamServerTest, TheRetakeBanRefusesASecondTestOnTheSameDay)
{
    struct Case
    {
        const char *what;
        bool ban;
        QDate earlier;
        int earlierType;
        char admitted;
        State icon;
    };
    // Only a result of type 2 from the same day, with the ban on, gets a '0'; a grade of another
    // type or an earlier date does not count, and neither does anything with the ban off.
    const Case cases[] = {
        {"ban on, a test result today", true, today, 2, '0', State::Idle},
        {"ban on, a test result yesterday", true, today.addDays(-1), 2, '1', State::Testing},
        {"ban on, a grade of another type today", true, today, 4, '1', State::Testing},
        {"ban off, a test result today", false, today, 2, '1', State::Testing},
    };
    // Each case starts from exactly one earlier row in `ocenki`, so the row count afterwards is 1
    // when the student was refused and 2 when his result was taken.
    for (const Case &c : cases) {
        exec(QStringLiteral("DELETE FROM ocenki"));
        add(QStringLiteral("ocenki"), {{QStringLiteral("student"), ivanovId},
                                       {QStringLiteral("ekzamen"), examId},
                                       {QStringLiteral("ocenka"), 4},
                                       {QStringLiteral("tipoc"), c.earlierType},
                                       {QStringLiteral("datetest"), c.earlier.toString(Qt::ISODate)}});
        m.settings.noRetakeSameDay = c.ban;
        QSignalSpy spy(server.get(), &ExamServer::terminalChanged);
        Client client(server->serverPort());
        client.askList();
        client.send(filesRequest(ivanovId, examId, kDrawn));
        // The documents go in every case.
        EXPECT_EQ(client.take(2 + documents(kDrawn).size()), c.admitted + QByteArray("7") + documents(kDrawn)) << c.what;
        // The second argument of the last terminalChanged signal is the state the examiner's
        // window shows for this computer.
        ASSERT_FALSE(spy.isEmpty()) << c.what;
        EXPECT_EQ(spy.last().at(1).value<State>(), c.icon) << c.what;

        // A refused student has no test whose result could be stored.
        client.send(Protocol::resultRequest(resultFor(ivanovId, kDrawn, {1, 3, 4, 2, 4})));
        expectOnlyAnInformReply(client);
        // In the refused case the result finds no admission, so only the seeded row remains.
        EXPECT_EQ(storedRows(), c.admitted == '1' ? 2 : 1) << c.what;
    }
}

TEST_F(ExamServerTest, FilesIsRefusedForWhatNoOpenSlotCovers)
{
    struct Case
    {
        const char *what;
        qint32 student;
        qint32 exam;
        QList<int> numbers;
        std::function<void()> before;
    };
    const QString doc4 = folder.path(QStringLiteral("Вопросы/Физика/4.doc"));
    // Each case breaks one condition, and every other field would get an admission, since the same
    // request with Ivanov, examId and questions 1 to 5 is admitted elsewhere.
    const Case cases[] = {
        {"an exam not open in a slot", ivanovId, closedExamId, {1, 2, 3, 4, 5}, {}},
        {"a student of another slot's group", sidorovId, examId, {1, 2, 3, 4, 5}, {}},
        {"a student on no list", 9999, examId, {1, 2, 3, 4, 5}, {}},
        {"question 0", ivanovId, examId, {0, 2, 3, 4, 5}, {}},
        {"a question beyond the folder's documents", ivanovId, examId, {1, 2, 3, 4, 9}, {}},
        {"a question drawn twice", ivanovId, examId, {1, 2, 3, 2, 5}, {}},
        {"a document gone", ivanovId, examId, {1, 2, 3, 4, 5}, [&] { QFile::remove(doc4); }},
        {"a document whose size changed", ivanovId, examId, {1, 2, 3, 4, 5},
         [&] { folder.write(QStringLiteral("Вопросы/Физика/4.doc"), document(4) + 'x'); }},
        {"a student no longer in the database", petrovId, examId, {1, 2, 3, 6, 5},
         [&] { exec(QStringLiteral("DELETE FROM students WHERE id=?"), {petrovId}); }},
    };
    for (const Case &c : cases) {
        // Document 4 is rewritten before every case, which undoes the deleted and resized document
        // of the earlier cases.
        folder.write(QStringLiteral("Вопросы/Физика/4.doc"), document(4));
        if (c.before)
            c.before();
        QSignalSpy spy(server.get(), &ExamServer::terminalChanged);
        Client client(server->serverPort());
        client.askList();
        client.send(filesRequest(c.student, c.exam, c.numbers));
        // A refusal is "Nonnet" alone: no admission byte and no documents follow, and no computer
        // is shown as testing.
        EXPECT_EQ(client.take(6), "Nonnet") << c.what;
        EXPECT_TRUE(client.nothingMore()) << c.what;
        for (const auto &change : spy)
            EXPECT_NE(change.at(1).value<State>(), State::Testing) << c.what;
    }
}

TEST_F(ExamServerTest, AResultIsTakenOnceOnANewConnectionAfterTheTestsConnectionClosed)
{
    ASSERT_NO_FATAL_FAILURE(admitThenDrop(ivanovId, kDrawn));

    Client again(server->serverPort());
    ASSERT_TRUE(again.connected());
    struct Case
    {
        const char *what;
        std::function<void(TestResult &)> forge;
    };
    // Each forged result changes one thing against the kept admission; questionNumbers[2] is the
    // second drawn question, so 2 becomes 7.
    const Case cases[] = {
        {"for questions that were not drawn", [](TestResult &r) { r.questionNumbers[2] = 7; }},
        {"for a student who was not admitted", [&](TestResult &r) { r.studentId = petrovId; }},
        {"for another exam", [&](TestResult &r) { r.examId = otherExamId; }},
    };
    for (const Case &c : cases) {
        TestResult r = resultFor(ivanovId, kDrawn, {1, 3, 1, 2, 0});
        c.forge(r);
        again.send(Protocol::resultRequest(r));
        // The "Inform" reply shows that the server has already read and handled the result, so the
        // row count can be checked at once.
        expectOnlyAnInformReply(again);
        EXPECT_EQ(storedRows(), 0) << c.what;
    }

    const TestResult r = resultFor(ivanovId, kDrawn, {1, 3, 1, 2, 0});
    // The same result is sent twice in a row: the admission is used up by the first and the second
    // is dropped.
    again.send(Protocol::resultRequest(r));
    again.send(Protocol::resultRequest(r));
    expectOnlyAnInformReply(again);
    ASSERT_EQ(storedRows(), 1);
    QSqlQuery q(m.db);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT student, ocenka, kolpravotv FROM ocenki")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), ivanovId);
    EXPECT_EQ(q.value(1).toInt(), 3); // graded by the server, not as claimed
    EXPECT_EQ(q.value(2).toInt(), 3);
    // Only one result file exists; 2.rez would mean that the duplicate had been written too.
    EXPECT_EQ(folder.read(QStringLiteral("1.rez")), r.encode());
    EXPECT_FALSE(folder.exists(QStringLiteral("2.rez")));

    // Nor is it taken again on yet another connection.
    Client third(server->serverPort());
    third.send(Protocol::resultRequest(r));
    expectOnlyAnInformReply(third);
    EXPECT_EQ(storedRows(), 1);
}

TEST_F(ExamServerTest, AResultOnANewConnectionIsTakenUntilTheExamsTimeAndMarginArePast)
{
    // The exam lasts 30 of these minutes, and the margin 15 more.
    const auto minute = std::chrono::milliseconds(50);
    // 50 ms per minute puts the end of the exam at 1.5 seconds and the end of the margin at 2.25
    // seconds after each admission.
    server->setExamMinute(minute);
    QElapsedTimer sinceAdmissions;
    sinceAdmissions.start();
    ASSERT_NO_FATAL_FAILURE(admitThenDrop(ivanovId, kDrawn));
    ASSERT_NO_FATAL_FAILURE(admitThenDrop(petrovId, {1, 2, 3, 4, 5}));
    // This is when Petrov's admission is known to be done, so his deadline is at most this plus 45
    // minutes.
    const qint64 lastAdmission = sinceAdmissions.elapsed();
    // Nothing to wait on but time itself: the admissions run out unseen.
    const auto waitUntilMinute = [&](int m) {
        QTest::qWait(std::max<int>(0, static_cast<int>(m * minute.count() - sinceAdmissions.elapsed())));
    };
    Client again(server->serverPort());
    ASSERT_TRUE(again.connected());

    // At minute 37 Ivanov's 30 minutes are over while his margin, which ends no earlier than
    // minute 45, is not.
    waitUntilMinute(37); // the exam's time is over, the margin is not
    // If the machine has passed minute 44, the margin may be almost over, so no outcome could be
    // told apart.
    ASSERT_LT(sinceAdmissions.elapsed(), 44 * minute.count()) << "the machine was too slow to tell";
    again.send(Protocol::resultRequest(resultFor(ivanovId, kDrawn, {1, 3, 1, 2, 0})));
    expectOnlyAnInformReply(again);
    EXPECT_EQ(storedRows(), 1);

    // Minute 47 after Petrov's admission is past 45 for both students, which leaves two minutes of
    // slack.
    QTest::qWait(static_cast<int>(lastAdmission + 47 * minute.count() - sinceAdmissions.elapsed())); // both are over
    Client late(server->serverPort());
    ASSERT_TRUE(late.connected());
    late.send(Protocol::resultRequest(resultFor(petrovId, {1, 2, 3, 4, 5}, {2, 3, 4, 5, 1})));
    expectOnlyAnInformReply(late);
    EXPECT_EQ(storedRows(), 1);
    EXPECT_FALSE(folder.exists(QStringLiteral("2.rez")));
}

TEST_F(ExamServerTest, ANewAdmissionReplacesOneWhoseConnectionClosed)
{
    ASSERT_NO_FATAL_FAILURE(admitThenDrop(ivanovId, kDrawn));
    Client second(server->serverPort());
    second.askList();
    // The second admission of the same student, with other questions, takes the place of the one
    // kept from the dropped connection.
    admit(second, ivanovId, {1, 2, 3, 4, 5});

    Client late(server->serverPort());
    late.send(Protocol::resultRequest(resultFor(ivanovId, kDrawn, {1, 3, 1, 2, 0})));
    expectOnlyAnInformReply(late);
    // A result for the replaced questions is not stored, although those questions were the first
    // ones Ivanov drew.
    EXPECT_EQ(storedRows(), 0);
    second.send(Protocol::resultRequest(resultFor(ivanovId, {1, 2, 3, 4, 5}, {2, 3, 4, 5, 1})));
    expectOnlyAnInformReply(second);
    EXPECT_EQ(storedRows(), 1);
}

TEST_F(ExamServerTest, AResultSentFirstOnANewConnectionEndsTheHoldOfASilentOldOne)
{
    QSignalSpy spy(server.get(), &ExamServer::terminalChanged);
    Client old(server->serverPort());
    old.askList();
    admit(old, ivanovId, kDrawn);
    ASSERT_TRUE(server->someoneTesting());

    // The old connection stays open and silent, as a pulled cable leaves it.
    const TestResult r = resultFor(ivanovId, kDrawn, {1, 3, 1, 2, 0});
    Client again(server->serverPort());
    ASSERT_TRUE(again.connected());
    // The old connection still holds the admission; the result sent on the new one is taken and
    // the admission ends.
    again.send(Protocol::resultRequest(r));
    expectOnlyAnInformReply(again);
    EXPECT_EQ(storedRows(), 1);
    EXPECT_EQ(folder.read(QStringLiteral("1.rez")), r.encode());
    EXPECT_FALSE(server->someoneTesting());
    // Ending the hold leaves the old socket open; the server does not close it.
    EXPECT_EQ(old.socket.state(), QAbstractSocket::ConnectedState);

    // A second copy is refused, on the old connection or on yet another.
    old.send(Protocol::resultRequest(r));
    // Both later copies are dropped whichever connection they come on, which the single row and
    // the missing 2.rez confirm.
    expectOnlyAnInformReply(old);
    Client third(server->serverPort());
    ASSERT_TRUE(third.connected());
    third.send(Protocol::resultRequest(r));
    expectOnlyAnInformReply(third);
    EXPECT_EQ(storedRows(), 1);
    EXPECT_FALSE(folder.exists(QStringLiteral("2.rez")));
}

TEST_F(ExamServerTest, ARestartedServerTakesAResentResultOnceAndKeepsOneItRefuses)
{
    admitThenDrop(ivanovId, kDrawn);
    // The examiner's program ends and starts again.
    server.reset();
    server = std::make_unique<ExamServer>(m, m.db);
    ASSERT_TRUE(server->listen(0));
    QSignalSpy refused(server.get(), &ExamServer::resultRefused);
    const TestResult r = resultFor(ivanovId, kDrawn, {1, 3, 1, 2, 0});
    // Each copy goes on a connection of its own, the way a program resends after a reconnect; only
    // the first is stored, and the second is not refused.
    for (int sending = 0; sending < 2; ++sending) {
        Client c(server->serverPort());
        c.send(Protocol::resultRequest(r));
        expectOnlyAnInformReply(c);
    }
    EXPECT_EQ(storedRows(), 1);
    EXPECT_TRUE(refused.isEmpty());

    // A result no admission asked for is kept for the examiner to judge.
    Client stranger(server->serverPort());
    stranger.send(Protocol::resultRequest(resultFor(petrovId, kDrawn, {1, 1, 1, 1, 1})));
    ASSERT_TRUE(refused.wait(5000));
    // The refused entry is written by the store, so the file is read only after the store has
    // finished.
    server->waitForStore();
    const QString told = refused.last().at(0).toString();
    EXPECT_TRUE(told.contains(QStringLiteral("Петров П.П."))) << told.toStdString();
    const QString kept = QString::fromUtf8(folder.read(QFileInfo(ResultStore::refusedFile()).fileName()));
    EXPECT_TRUE(told.contains(QFileInfo(ResultStore::refusedFile()).fileName()));
    EXPECT_TRUE(kept.contains(QStringLiteral("Петров П.П.")));
    // The kept entry holds the answers as a run joined by underscores, as here for 1, 1, 1, 1, 1.
    EXPECT_TRUE(kept.contains(QStringLiteral("1_1_1_1_1_")));
    EXPECT_EQ(storedRows(), 1);
}

TEST_F(ExamServerTest, AfterARestartALateResultIsToldAsLate)
{
    const auto minute = std::chrono::milliseconds(20);
    server->setExamMinute(minute);
    ASSERT_NO_FATAL_FAILURE(admitThenDrop(ivanovId, kDrawn));
    // 20 ms per minute; the wait lasts until the 45 minutes are past and the student is no longer
    // counted as testing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server->someoneTesting(); }, 45 * minute.count() + 5000));
    server->waitForStore();
    server.reset();
    server = std::make_unique<ExamServer>(m, m.db);
    ASSERT_TRUE(server->listen(0));
    QSignalSpy refused(server.get(), &ExamServer::resultRefused);

    Client c(server->serverPort());
    c.send(Protocol::resultRequest(resultFor(ivanovId, kDrawn, {1, 3, 1, 2, 0})));
    // A late result is refused, and the reason names the time that is over, not a missing
    // admission.
    ASSERT_TRUE(refused.wait(5000));
    const QString told = refused.last().at(0).toString();
    EXPECT_TRUE(told.contains(QStringLiteral("время экзамена и запас на передачу истекли"))) << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("не был допущен"))) << told.toStdString();
    EXPECT_EQ(storedRows(), 0);
}

TEST_F(ExamServerTest, AnAdmissionIsInTheDatabaseBeforeAnyByteOfItsTestLeaves)
{
    // Another writer holds the database as a slow disk would: no admission
    // can be written while it does.
    const QString holderName = QStringLiteral("holder");
    // The guard closes the holder's connection even when an ASSERT below returns early.
    const auto cleanUp = qScopeGuard([&] { Db::close(holderName); });
    QString why;
    auto holder = DatabaseFile::open(&why, holderName);
    ASSERT_TRUE(holder) << why.toStdString();
    QSqlQuery hold(*holder);
    // With BEGIN IMMEDIATE, SQLite gives the write lock to the holder: readers still see committed
    // data, but no other connection can write the admission.
    ASSERT_TRUE(hold.exec(QStringLiteral("BEGIN IMMEDIATE")));
    const auto admissionKept = [&] {
        QSqlQuery q(m.db);
        q.prepare(QStringLiteral("SELECT count(*) FROM admissions WHERE student = ? AND ekzamen = ?"));
        q.addBindValue(ivanovId);
        q.addBindValue(examId);
        return q.exec() && q.next() && q.value(0).toInt() == 1;
    };

    Client c(server->serverPort());
    c.askList();
    c.send(filesRequest(ivanovId, examId, kDrawn));
    // The client waits only half a second for the first byte while the lock is held.
    QByteArray first = c.take(1, 500);
    const bool cameWhileHeld = !first.isEmpty();
    const bool keptWhenItCame = admissionKept();
    // A byte that came while the lock was held would only pass if the admission had already been
    // kept, which the held lock does not allow.
    EXPECT_FALSE(cameWhileHeld && !keptWhenItCame) << "a byte of the test left before its admission was kept";
    // Once the lock is released, the admission can be written and the reply can start.
    ASSERT_TRUE(hold.exec(QStringLiteral("ROLLBACK")));
    if (first.isEmpty()) {
        first = c.take(1);
        EXPECT_TRUE(admissionKept());
    }
    // The whole reply is '1', '7' and the documents, whether its first byte came before or after
    // the rollback.
    EXPECT_EQ(first + c.take(1 + documents(kDrawn).size()), "17" + documents(kDrawn));
    // The connection is served on as before.
    expectOnlyAnInformReply(c);
}

TEST_F(ExamServerTest, AdmissionsOfComputersAskingAtOnceAreEachKeptWithTheirOwnTest)
{
    // Asked in one turn of the server, the two admissions are written
    // together: each must come back after a restart as its own.
    const QList<int> petrovDrawn{5, 4, 3, 2, 1};
    Client ivanov(server->serverPort());
    // The second computer has its own loopback address, so the two admissions come from two
    // computers.
    Client petrov(server->serverPort(), QHostAddress(QStringLiteral("127.0.0.2")));
    ivanov.askList();
    petrov.askList();
    // Both requests go out before either reply is taken, so the server can read them in the same
    // turn.
    ivanov.send(filesRequest(ivanovId, examId, kDrawn));
    petrov.send(filesRequest(petrovId, examId, petrovDrawn));
    ASSERT_EQ(ivanov.take(2 + documents(kDrawn).size()).left(1), "1");
    ASSERT_EQ(petrov.take(2 + documents(petrovDrawn).size()).left(1), "1");

    server.reset();
    server = std::make_unique<ExamServer>(m, m.db);
    ASSERT_TRUE(server->listen(0));
    QSignalSpy refused(server.get(), &ExamServer::resultRefused);
    Client ivanovAgain(server->serverPort());
    Client petrovAgain(server->serverPort(), QHostAddress(QStringLiteral("127.0.0.2")));
    // Each result carries the questions of its own admission; if the two lists had been swapped
    // when written, both results would be refused.
    ivanovAgain.send(Protocol::resultRequest(resultFor(ivanovId, kDrawn, {1, 3, 1, 2, 0})));
    petrovAgain.send(Protocol::resultRequest(resultFor(petrovId, petrovDrawn, {1, 1, 1, 1, 1})));
    expectOnlyAnInformReply(ivanovAgain);
    expectOnlyAnInformReply(petrovAgain);
    // Two rows and no refusal show that both admissions came back from the database, each with its
    // own questions.
    EXPECT_EQ(storedRows(), 2);
    EXPECT_TRUE(refused.isEmpty());
}
