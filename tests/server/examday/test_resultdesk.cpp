/*
 * Tests how the exam server takes a result sent over a client connection. It grades the result
 * itself, stores it as a numbered .rez file and an ocenki row, and reports through the
 * terminalChanged, storeFailed and resultRefused signals. Each test follows the same steps: a
 * Client connects and asks for the list, admit ties a student and drawn questions to that
 * connection, and Protocol::resultRequest carries a result built by resultFor. The cases cover
 * result numbering that wraps after 32767, forged results that leave no trace, storage failures
 * that keep the file, refusals with their reasons, and the refused-results file with its size
 * limit and per-computer share.
 */
#include "tests/server/examday/examserverfixture.h"

TEST_F(ExamServerTest, AResultIsStoredAsTheServerGradesIt)
{
    // When the last emission's second argument turns Idle, storing is over. The checks below then
    // expect 1 as its first argument and an empty string as its third.
    QSignalSpy spy(server.get(), &ExamServer::terminalChanged);
    Client c(server->serverPort());
    c.askList();
    admit(c, ivanovId, kDrawn);
    // Keys of 5, 2, 8, 1, 3 are A, C, D, B, D: three right, 60 %, grade 3 on
    // the scale of "sinf.tst", whatever the client claims.
    const TestResult r = resultFor(ivanovId, kDrawn, {1, 3, 1, 2, 0});
    c.send(Protocol::resultRequest(r));
    // Waiting for Idle before querying means the row and the file are already written when they
    // are read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.last().at(1).value<State>() == State::Idle; }));
    EXPECT_EQ(spy.last().at(0).toInt(), 1);
    EXPECT_TRUE(spy.last().at(2).toString().isEmpty());

    QSqlQuery q(m.db);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT student, ekzamen, ocenka, tipoc, kolpravotv, procpravotv, datetest, "
                                      "timetest, otvety, zadvop FROM ocenki")));
    ASSERT_TRUE(q.next());
    // Answers and question numbers are stored as fifty underscore-terminated fields: the five real
    // ones, then 45 zeros.
    const QString zeros = QStringLiteral("0_").repeated(45);
    EXPECT_EQ(q.value(0).toInt(), ivanovId);
    EXPECT_EQ(q.value(1).toInt(), examId);
    EXPECT_EQ(q.value(2).toInt(), 3);
    EXPECT_EQ(q.value(3).toInt(), 2);
    EXPECT_EQ(q.value(4).toInt(), 3);
    EXPECT_EQ(q.value(5).toInt(), 60);
    EXPECT_EQ(q.value(6).toString(), QStringLiteral("2026-03-01"));
    // Only the hh:mm:ss shape of the time is checked, because the clock time of the run varies.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(q.value(7).toString()).hasMatch());
    EXPECT_EQ(q.value(8).toString(), QStringLiteral("1_3_1_2_0_") + zeros);
    EXPECT_EQ(q.value(9).toString(), QStringLiteral("5_2_8_1_3_") + zeros);
    EXPECT_FALSE(q.next());
    // The first result of the run goes to 1.rez, holding exactly the bytes the client encoded.
    EXPECT_EQ(folder.read(QStringLiteral("1.rez")), r.encode());
    EXPECT_TRUE(c.nothingMore());

    // The next result of the run is file number 2.
    Client other(server->serverPort());
    other.askList();
    admit(other, petrovId, {1, 2, 3, 4, 5});
    const TestResult second = resultFor(petrovId, {1, 2, 3, 4, 5}, {2, 3, 4, 5, 1});
    other.send(Protocol::resultRequest(second));
    // This client has no spy, so the test waits for the second row to appear instead.
    ASSERT_TRUE(QTest::qWaitFor([&] { return storedRows() == 2; }));
    EXPECT_EQ(folder.read(QStringLiteral("2.rez")), second.encode());
    EXPECT_EQ(server->lastResultNumber(), 2);
}

TEST_F(ExamServerTest, ResultNumbersStartAgainAfterTheLastSixteenBitOne)
{
    // 32767 is the largest signed 16-bit value, so the next result wraps to number 1 instead of
    // 32768: file 1.rez, and lastResultNumber becomes 1.
    server->setLastResultNumber(32767);
    Client c(server->serverPort());
    c.askList();
    admit(c, ivanovId, kDrawn);
    const TestResult r = resultFor(ivanovId, kDrawn, {1, 1, 1, 1, 1});
    c.send(Protocol::resultRequest(r));
    ASSERT_TRUE(QTest::qWaitFor([&] { return folder.exists(QStringLiteral("1.rez")); }));
    EXPECT_EQ(folder.read(QStringLiteral("1.rez")), r.encode());
    EXPECT_EQ(server->lastResultNumber(), 1);
}

TEST_F(ExamServerTest, AForgedResultIsNotStored)
{
    Client admitted(server->serverPort());
    admitted.askList();
    admit(admitted, ivanovId, kDrawn);
    Client stranger(server->serverPort());
    stranger.askList();
    // The stranger asked for the list but was never admitted. Checking that it is still connected
    // ensures its send really reaches the server.
    ASSERT_TRUE(stranger.connected());

    struct Case
    {
        const char *what;
        Client *sender;
        std::function<void(TestResult &)> forge;
    };
    // Each case starts from the genuine result and alters one thing. Answers run from 0 (none)
    // through 1 to 5 (A to E), so 6 is beyond E, and 6 right answers exceeds the five questions.
    const Case cases[] = {
        {"from a connection nobody was admitted on", &stranger, [](TestResult &) {}},
        {"for another student", &admitted, [&](TestResult &r) { r.studentId = petrovId; }},
        {"for another exam", &admitted, [&](TestResult &r) { r.examId = otherExamId; }},
        {"with other questions", &admitted, [](TestResult &r) { r.questionNumbers[2] = 7; }},
        {"with an answer beyond E", &admitted, [](TestResult &r) { r.answers[1] = 6; }},
        {"claiming more right answers than questions", &admitted, [](TestResult &r) { r.correctCount = 6; }},
        {"claiming more than 100 %", &admitted, [](TestResult &r) { r.correctPercent = 101; }},
    };
    for (const Case &c : cases) {
        TestResult r = resultFor(ivanovId, kDrawn, {1, 3, 1, 2, 0});
        c.forge(r);
        c.sender->send(Protocol::resultRequest(r));
        // A forged send gets only the inform reply. It leaves no row and no 1.rez, and the
        // connection stays usable for the next case.
        expectOnlyAnInformReply(*c.sender);
        EXPECT_EQ(storedRows(), 0) << c.what;
        EXPECT_FALSE(folder.exists(QStringLiteral("1.rez"))) << c.what;
    }

    // The admission itself is still good, once.
    const QByteArray genuine = Protocol::resultRequest(resultFor(ivanovId, kDrawn, {1, 3, 1, 2, 0}));
    // The same result is sent twice on one connection. One row and no 2.rez show that the first
    // copy used up the admission.
    admitted.send(genuine);
    admitted.send(genuine);
    expectOnlyAnInformReply(admitted);
    EXPECT_EQ(storedRows(), 1);
    EXPECT_FALSE(folder.exists(QStringLiteral("2.rez")));
}

TEST_F(ExamServerTest, AResultThatCannotBeStoredIsReportedAndItsFileKept)
{
    struct Case
    {
        const char *what;
        // breakIt damages storage after admission, saying is the text expected in the storeFailed
        // message, and rows is how many ocenki rows should exist afterwards.
        std::function<void()> breakIt;
        QString saying;
        int rows;
    };
    const Case cases[] = {
        {"the result file cannot be written", [&] { QDir().mkpath(folder.path(QStringLiteral("1.rez/x"))); },
         QStringLiteral("Не удалось записать файл результата"), 1},
        // The student was deleted while he was testing.
        {"the database refuses the row",
         [&] { exec(QStringLiteral("DELETE FROM students WHERE id=?"), {ivanovId}); },
         QStringLiteral("не записан в базу данных"), 0},
    };
    for (const Case &c : cases) {
        // Resetting the counter, the 1.rez directory and the rows makes each case number its
        // result 1 again.
        server->setLastResultNumber(0);
        QDir(folder.path(QStringLiteral("1.rez"))).removeRecursively();
        exec(QStringLiteral("DELETE FROM ocenki"));
        QSignalSpy failures(server.get(), &ExamServer::storeFailed);
        Client client(server->serverPort());
        client.askList();
        admit(client, ivanovId, kDrawn);
        c.breakIt();
        const TestResult r = resultFor(ivanovId, kDrawn, {1, 3, 1, 2, 0});
        client.send(Protocol::resultRequest(r));
        ASSERT_TRUE(failures.wait(5000)) << c.what;
        const QString message = failures.last().at(0).toString();
        EXPECT_TRUE(message.contains(c.saying)) << c.what << ": " << message.toStdString();
        // The message names the kept file and the student's short name, which is what the examiner
        // needs to find the result.
        EXPECT_TRUE(message.contains(QStringLiteral("1.rez"))) << c.what;
        EXPECT_TRUE(message.contains(QStringLiteral("Иванов И.И."))) << c.what;
        EXPECT_EQ(storedRows(), c.rows) << c.what;
        if (c.rows == 0) {
            EXPECT_EQ(folder.read(QStringLiteral("1.rez")), r.encode()) << c.what;
        }
        expectOnlyAnInformReply(client); // serving goes on
    }
    // boxes records dialogs. Failures reach the examiner only through the signal.
    EXPECT_TRUE(boxes.shown().isEmpty()); // the server itself opens no box
}

TEST_F(ExamServerTest, AResultFileNotStoredInTheDatabaseIsNotWrittenOver)
{
    Client c(server->serverPort());
    c.askList();
    admit(c, ivanovId, kDrawn);
    exec(QStringLiteral("DELETE FROM students WHERE id=?"), {ivanovId});
    QSignalSpy failures(server.get(), &ExamServer::storeFailed);
    const TestResult lost = resultFor(ivanovId, kDrawn, {1, 3, 1, 2, 0});
    c.send(Protocol::resultRequest(lost));
    ASSERT_TRUE(failures.wait(5000));

    // The counter comes round to 1 again: that file still holds the only
    // copy of a result, so the next one is numbered 2.
    server->setLastResultNumber(32767);
    // The same connection is admitted again, this time for another student.
    admit(c, petrovId, {1, 2, 3, 4, 5});
    const TestResult next = resultFor(petrovId, {1, 2, 3, 4, 5}, {2, 3, 4, 5, 1});
    c.send(Protocol::resultRequest(next));
    expectOnlyAnInformReply(c);
    EXPECT_EQ(folder.read(QStringLiteral("1.rez")), lost.encode());
    EXPECT_EQ(folder.read(QStringLiteral("2.rez")), next.encode());
    EXPECT_EQ(storedRows(), 1);
}

TEST_F(ExamServerTest, ARefusedResultIsToldWithItsTrueReason)
{
    ASSERT_NO_FATAL_FAILURE(admitThenDrop(ivanovId, kDrawn));
    QSignalSpy refused(server.get(), &ExamServer::resultRefused);
    // Each case sends from computer(from). Its reason must appear both in the signal and in the
    // refused-results file. The time-expired wording ("истекли") must never appear, because none
    // of these refusals is about time.
    struct Case
    {
        const char *what;
        int from;
        std::function<void(TestResult &)> forge;
        QString reason;
    };
    const Case cases[] = {
        {"nobody admitted him", 3, [&](TestResult &r) { r.studentId = petrovId; },
         QStringLiteral("студент не был допущен к этому тестированию")},
        {"from another computer within the time", 2, [](TestResult &) {},
         QStringLiteral("результат пришел не с того компьютера, на котором студент был допущен")},
        {"with questions he was not given", 2, [](TestResult &r) { r.questionNumbers[2] = 7; },
         QStringLiteral("результат не соответствует тесту, выданному студенту")},
    };
    for (const Case &c : cases) {
        TestResult r = resultFor(ivanovId, kDrawn, {1, 3, 1, 2, 0});
        c.forge(r);
        Client client(server->serverPort(), computer(c.from));
        client.send(Protocol::resultRequest(r));
        ASSERT_TRUE(refused.wait(5000)) << c.what;
        const QString told = refused.last().at(0).toString();
        EXPECT_TRUE(told.contains(c.reason)) << c.what << ": " << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("истекли"))) << c.what;
        EXPECT_TRUE(refusedEntries().contains(c.reason)) << c.what;
    }
    EXPECT_EQ(storedRows(), 0);
    // The admission itself still takes the result from its own computer.
    Client own(server->serverPort());
    own.send(Protocol::resultRequest(resultFor(ivanovId, kDrawn, {1, 3, 1, 2, 0})));
    expectOnlyAnInformReply(own);
    EXPECT_EQ(storedRows(), 1);
}

TEST_F(ExamServerTest, ARefusedResultIsWrittenOnceOrNotTakenUntilItCanBe)
{
    // The bare file name is used with folder, and the native path is used because messages show it
    // that way.
    const QString fileName = QFileInfo(ResultStore::refusedFile()).fileName();
    const QString nativeFile = QDir::toNativeSeparators(ResultStore::refusedFile());
    // Entries of computer 1 that fill its share of the file.
    const auto shareOfComputerOne = [&] {
        const QByteArray entry = (QStringLiteral("01.03.2026 10:00:00  компьютер ") + computer(1).toString()
                                  + QStringLiteral("\r\nРезультат не принят.\r\n\r\n"))
                                     .toUtf8();
        QByteArray all;
        while (all.size() + entry.size() <= ResultStore::RefusedShare)
            all += entry;
        folder.write(fileName, all);
    };
    // Removes a directory that may block the path, then leaves an empty file the server can append
    // to.
    const auto emptyFile = [&] {
        QDir(ResultStore::refusedFile()).removeRecursively();
        folder.write(fileName, QByteArray());
    };
    struct Case
    {
        const char *what;
        std::function<void()> prepare;
        int from;
        QString saying; // what the examiner is told became of the entry
    };
    const Case cases[] = {
        {"a file with room", [] {}, 1, QStringLiteral("и записан в файл")},
        {"a full file", [&] { folder.write(fileName, QByteArray(ResultStore::RefusedFileLimit - 10, 'x')); }, 1,
         QStringLiteral("файл %1 заполнен").arg(nativeFile)},
        {"a file that cannot be written", [&] { QDir().mkpath(ResultStore::refusedFile()); }, 1,
         QStringLiteral("не удается записать файл %1").arg(nativeFile)},
        {"a computer that has used its share", shareOfComputerOne, 1,
         QStringLiteral("с этого компьютера в нем записано уже слишком много")},
        {"another computer beside it", shareOfComputerOne, 2, QStringLiteral("и записан в файл")},
    };
    // This is the list reply expected for the test's session.
    const QByteArray list = informFor({1, 3});
    int n = 0;
    for (const Case &c : cases) {
        QDir(ResultStore::refusedFile()).removeRecursively();
        QFile::remove(ResultStore::refusedFile());
        c.prepare();
        // Whether the entry should be written is read off the expected wording, so each case needs
        // only one expectation.
        const bool written = c.saying.contains(QStringLiteral("и записан"));
        QSignalSpy refused(server.get(), &ExamServer::resultRefused);
        // A result of its own each time, sent as the classroom program sends
        // it: the list asked for right behind it.
        const QByteArray result = Protocol::resultRequest(resultFor(petrovId, kDrawn, {1, 2, 0, 4, ++n % 6}));
        // The reply starts with "Nonnet" only when the result was not taken, and the list then
        // follows. Otherwise the first six bytes are the start of the list itself. The other
        // labels mark a reply that matches neither shape.
        const auto sendIt = [&] {
            Client client(server->serverPort(), computer(c.from));
            client.send(result + "Inform");
            const QByteArray first = client.take(6);
            if (first == "Nonnet")
                return client.take(list.size()) == list ? QByteArray("Nonnet") : QByteArray("unpaired");
            return first + client.take(list.size() - 6) == list ? QByteArray("list") : QByteArray("garbled");
        };
        ASSERT_EQ(sendIt(), written ? "list" : "Nonnet") << c.what;
        // The signal may already have arrived while the reply was being read, so its count is
        // checked before waiting.
        ASSERT_TRUE(refused.size() == 1 || refused.wait(5000)) << c.what;
        const QString told = refused.last().at(0).toString();
        // The signal's second argument says whether the entry reached the file.
        EXPECT_EQ(refused.last().at(1).toBool(), written) << c.what;
        EXPECT_TRUE(told.contains(c.saying)) << c.what << ": " << told.toStdString();
        // "записан в файл" counts as written only if the negated "не записан" is absent.
        EXPECT_EQ(told.contains(QStringLiteral("записан в файл")) && !told.contains(QStringLiteral("не записан")),
                  written)
            << c.what << ": " << told.toStdString();
        // What the examiner needs to enter it by hand.
        for (const QString &figure :
             {QStringLiteral("Петров П.П."), QStringLiteral("Физика, экзамен"), QStringLiteral("оценка 5"),
              QStringLiteral("5 - A, 2 - B, 8 - нет ответа, 1 - D, 3 - ")})
            EXPECT_TRUE(told.contains(figure)) << c.what << ": " << told.toStdString();

        if (!written) {
            // Sent again while nothing can be written: not taken again, and
            // the examiner, told once, is not told again.
            ASSERT_EQ(sendIt(), "Nonnet") << c.what;
            // Waiting for the store and processing events lets any late signal arrive before the
            // emissions are counted.
            server->waitForStore();
            QCoreApplication::processEvents();
            EXPECT_EQ(refused.size(), 1) << c.what;
            // While the file cannot take entries, nothing about this student is in it.
            EXPECT_TRUE(refusedEntries().count(QStringLiteral("Петров П.П.")) == 0) << c.what;
            // The examiner empties the file: the next copy is written.
            emptyFile();
            ASSERT_EQ(sendIt(), "list") << c.what;
            ASSERT_TRUE(refused.size() == 2 || refused.wait(5000)) << c.what;
            EXPECT_TRUE(refused.last().at(1).toBool()) << c.what;
        }
        // Once written, a copy sent again is dropped: it is in the file once.
        ASSERT_EQ(sendIt(), "list") << c.what;
        server->waitForStore();
        EXPECT_EQ(refusedEntries().count(QStringLiteral("Студент: Петров П.П.")), 1) << c.what;
        EXPECT_EQ(storedRows(), 0) << c.what;
    }
    // Removes anything a case left as a directory at the refused-file path.
    QDir(ResultStore::refusedFile()).removeRecursively();
}
