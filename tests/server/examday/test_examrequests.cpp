/*
 * Exercises the exam server's request handling from the classroom side. Each test opens loopback
 * Client connections to the fixture's server, sends raw Inform, Files or result requests, and
 * compares the reply with bytes built from the exchange files and question documents on disk. take
 * waits for an exact byte count, and nothingMore then shows that nothing followed, so each check
 * pins both the content and the length of a reply. Tests that ask for documents take the whole
 * list first with askList, as a classroom program does before it asks for a test.
 */
#include "tests/server/examday/examserverfixture.h"

TEST_F(ExamServerTest, InformHoldsTheOpenSlotsInTheirOrder)
{
    Client c(server->serverPort());
    c.send("Inform");
    const QByteArray expected = informFor({1, 3});
    // The sum spells out the reply. It is 6 bytes of the word, a 1-byte count, slot 1's 3654-byte
    // record with two 51-byte student entries, slot 3's record with one entry, the 18-byte grade
    // scale and the 6-byte terminator: 7492 bytes in all.
    EXPECT_EQ(expected.size(), 6 + 1 + (3654 + 2 * 51) + (3654 + 51) + 18 + 6);
    EXPECT_EQ(c.take(expected.size()), expected);
    // Shows that the reply stops at the terminator, with no second copy and no trailing byte.
    EXPECT_TRUE(c.nothingMore());
}

TEST_F(ExamServerTest, ASlotWhoseFilesAreGoneOrDamagedIsLeftOut)
{
    struct Case
    {
        const char *what;
        std::function<void()> damage;
        QList<int> offered; // empty: no exam can be offered, "Nonnet"
    };
    // A record that matches slot 1's in every field but the exam id, which now names closedExamId,
    // an exam no slot has open.
    ExamSlot otherExam = slotOne.record;
    otherExam.examId = closedExamId;
    // Slot 1 lists two students, so keeping 51 bytes leaves one entry against a count of two.
    // Likewise, 3000 bytes fall short of the 3654-byte record that the Inform sum accounts for.
    const Case cases[] = {
        {"info1 gone", [&] { QFile::remove(folder.path(QStringLiteral("info1.tst"))); }, {3}},
        {"spis1 gone", [&] { QFile::remove(folder.path(QStringLiteral("spis1.tst"))); }, {3}},
        {"spis1 a record short", [&] { folder.write(QStringLiteral("spis1.tst"), slotOne.students.left(51)); }, {3}},
        {"info1 cut short", [&] { folder.write(QStringLiteral("info1.tst"), slotOne.record.encode().left(3000)); }, {3}},
        {"info1 of another exam", [&] { folder.write(QStringLiteral("info1.tst"), otherExam.encode()); }, {3}},
        {"spis3 gone", [&] { QFile::remove(folder.path(QStringLiteral("spis3.tst"))); }, {1}},
        {"every slot's files gone",
         [&] {
             QFile::remove(folder.path(QStringLiteral("info1.tst")));
             QFile::remove(folder.path(QStringLiteral("info3.tst")));
         },
         {}},
        {"grade scale gone", [&] { QFile::remove(folder.path(QStringLiteral("sinf.tst"))); }, {}},
        // A file of a terabyte (sparse: it takes no disk) is left out unread.
        {"spis1 grown huge",
         [&] {
             QFile huge(folder.path(QStringLiteral("spis1.tst")));
             ASSERT_TRUE(huge.open(QIODevice::ReadWrite) && huge.resize(qint64(1) << 40));
         },
         {3}},
    };
    for (const Case &c : cases) {
        // Every case starts again from intact exchange files, so the damage done by one case never
        // carries into the next.
        writeExchangeFiles();
        c.damage();
        Client client(server->serverPort());
        client.send("Inform");
        // When no slot is left, or the grade scale is gone, the whole reply is the six bytes
        // "Nonnet", with no count or terminator.
        const QByteArray expected = c.offered.isEmpty() ? QByteArray("Nonnet") : informFor(c.offered);
        EXPECT_EQ(client.take(expected.size()), expected) << c.what;
        EXPECT_TRUE(client.nothingMore()) << c.what;
    }
}

TEST_F(ExamServerTest, EveryRequestGetsNonnetWhileNoSessionIsOpenYetAnAdmittedResultIsStored)
{
    Client c(server->serverPort());
    c.askList();
    admit(c, ivanovId, kDrawn);
    // Both slots are cancelled after the student was already admitted, so the session closes while
    // his test is still out.
    m.exams.cancel(1);
    m.exams.cancel(3);
    QSignalSpy refused(server.get(), &ExamServer::resultRefused);
    const TestResult r = resultFor(ivanovId, kDrawn, {1, 1, 1, 1, 1});
    // The result is answered "Nonnet" like anything else, so its program
    // keeps it and sends it again: that copy is dropped.
    const QByteArray requests[] = {
        "Inform",
        filesRequest(ivanovId, examId, kDrawn),
        Protocol::resultRequest(r),
        Protocol::resultRequest(r),
    };
    for (const QByteArray &request : requests) {
        c.send(request);
        // Each of the four requests, the duplicate result included, is answered with exactly six
        // bytes and nothing else.
        EXPECT_EQ(c.take(6), "Nonnet") << request.left(6).constData();
    }
    EXPECT_TRUE(c.nothingMore());
    // The row count is read only after any store in progress has finished, so a store that has not
    // yet completed is not missed.
    server->waitForStore();
    EXPECT_EQ(storedRows(), 1);
    // Only one result file, number 1, is written for the two copies of the same result.
    EXPECT_EQ(folder.read(QStringLiteral("1.rez")), r.encode());
    EXPECT_FALSE(folder.exists(QStringLiteral("2.rez")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(refused.isEmpty());
    // Once the admitted result is in, nobody counts as testing any more, even with no session
    // open.
    EXPECT_FALSE(server->someoneTesting());
}

TEST_F(ExamServerTest, FilesSendsTheDrawnDocumentsInRequestOrder)
{
    QSignalSpy spy(server.get(), &ExamServer::terminalChanged);
    Client c(server->serverPort());
    c.askList();
    c.send(filesRequest(ivanovId, examId, kDrawn));
    // Admitted, his status 7, then documents 5, 2, 8, 1 and 3 whole.
    const QByteArray expected = "17" + documents(kDrawn);
    // The expected reply is 2 bytes, the admission flag and the status, plus the drawn documents'
    // sizes from slot 1's record. This shows that each document goes whole, with nothing added.
    qsizetype sizes = 0;
    for (int q : kDrawn)
        sizes += slotOne.record.fileSizes[q];
    EXPECT_EQ(expected.size(), 2 + sizes);
    EXPECT_EQ(c.take(expected.size()), expected);
    EXPECT_TRUE(c.nothingMore());
    ASSERT_FALSE(spy.isEmpty());
    // The last terminalChanged signal carries the place number, the new state and the tooltip
    // text. This single connection holds place 1.
    EXPECT_EQ(spy.last().at(0).toInt(), 1);
    EXPECT_EQ(spy.last().at(1).value<State>(), State::Testing);
    EXPECT_EQ(spy.last().at(2).toString(), QStringLiteral("Иванов И.И. - Физика, экзамен"));
}

TEST_F(ExamServerTest, AnExamOpenedAnewIsServedOnlyAfterTheListIsAskedAgain)
{
    Client c(server->serverPort());
    c.askList();
    // The examiner cancels the exam and opens it again after a question
    // document changed: the terminal's list holds the old sizes.
    folder.write(QStringLiteral("Вопросы/Физика/2.doc"), document(2) + "more");
    // The record grows by the 4 bytes of "more", so the reopened slot's sizes no longer match the
    // list that the connection took earlier.
    slotOne.record.fileSizes[2] += 4;
    m.exams.open(1, slotOne.record);
    writeExchangeFiles();
    c.send(filesRequest(ivanovId, examId, kDrawn));
    // The request is refused even though it names the same student, exam and questions, because
    // the connection has not taken the new list.
    EXPECT_EQ(c.take(6), QByteArray("Nonnet"));
    EXPECT_TRUE(c.nothingMore());
    c.askList();
    c.send(filesRequest(ivanovId, examId, kDrawn));
    // After a fresh askList the same request is admitted. Only the first byte, the admission flag,
    // is checked.
    EXPECT_EQ(c.take(2).left(1), QByteArray("1"));
}

TEST_F(ExamServerTest, AComputerGoneHalfwayThroughItsTestLeavesTheNextOneServedWhole)
{
    // Documents far larger than the sockets' buffers, so that the first
    // reply is still being fed to its connection when the computer goes.
    for (int q : kDrawn) {
        // Each drawn document gains 3 MiB of its digit, about 15 MiB in all. The record's sizes
        // are updated to match, so the request stays valid.
        const QByteArray big = document(q) + QByteArray(3 * 1024 * 1024, char('0' + q));
        folder.write(QStringLiteral("Вопросы/Физика/%1.doc").arg(q), big);
        slotOne.record.fileSizes[q] = static_cast<qint32>(big.size());
    }
    m.exams.open(1, slotOne.record);
    writeExchangeFiles();
    // The second student's status is 0, so his reply begins with the admitted flag '1' and then
    // '0'.
    QByteArray expected = "10";
    for (int q : kDrawn)
        expected += folder.read(QStringLiteral("Вопросы/Физика/%1.doc").arg(q));

    {
        Client gone(server->serverPort(), computer(1));
        gone.askList();
        gone.send(filesRequest(ivanovId, examId, kDrawn));
        // Taking 4 KiB shows that the first reply was already under way when the connection is
        // aborted.
        ASSERT_EQ(gone.take(4096).size(), 4096);
        gone.socket.abort();
    }
    Client next(server->serverPort(), computer(2));
    next.askList();
    next.send(filesRequest(petrovId, examId, kDrawn));
    // A longer wait than take's default leaves room for a reply of roughly 15 MiB.
    EXPECT_EQ(next.take(expected.size(), 30000), expected);
    EXPECT_TRUE(next.nothingMore());
}

TEST_F(ExamServerTest, RequestsAreTakenWholeHoweverTheyArrive)
{
    const QByteArray inform = informFor({1, 3});
    const QByteArray files = filesRequest(petrovId, examId, {1, 2, 3, 4, 5});
    const QByteArray filesReply = "10" + documents({1, 2, 3, 4, 5});
    QByteArray inFiller = files;
    inFiller.replace(5 + 110, 6, "Inform"); // the filler carries no meaning, whatever it holds

    // Each step's bytes are read by the server before the next step's are
    // sent; its reply is what the server must have sent for them.
    struct Step
    {
        QByteArray send;
        QByteArray reply;
    };
    struct Case
    {
        const char *what;
        QList<Step> steps;
    };
    const Case cases[] = {
        {"a Files request in pieces", {{files.left(3), {}}, {files.mid(3, 100), {}}, {files.mid(103), filesReply}}},
        {"Inform in two pieces", {{"Inf", {}}, {"orm", inform}}},
        {"two requests in one batch", {{"Inform" + files, inform + filesReply}}},
        {"a request and the start of the next", {{files + "Inf", filesReply}, {"orm", inform}}},
        {"bytes that start no request before one", {{QByteArray("hello\0\r\n", 8) + "Inform", inform}}},
        {"starts that break off", {{"InfoRes", {}}, {"FilInform", inform}}},
        {"Inform in a Files request's filler", {{inFiller + "Inform", filesReply + inform}}},
    };
    for (const Case &c : cases) {
        Client client(server->serverPort());
        client.askList();
        ASSERT_TRUE(client.connected());
        for (const Step &step : c.steps) {
            // sendAlone waits until the bytes have left and events have run, so each step reaches
            // the server as a read of its own.
            client.sendAlone(step.send);
            // An empty expected reply makes take return at once. nothingMore then checks that a
            // partial request drew no answer.
            EXPECT_EQ(client.take(step.reply.size()), step.reply) << c.what;
            EXPECT_TRUE(client.nothingMore()) << c.what;
        }
    }
}

TEST_F(ExamServerTest, AFloodOfGarbageGetsNoReplyAndTheConnectionGoesOn)
{
    Client c(server->serverPort());
    // Two MiB of a byte that starts no request. The Inform sent next must still come back whole,
    // with nothing before it.
    c.send(QByteArray(2 * 1024 * 1024, 'x'));
    expectOnlyAnInformReply(c);
    EXPECT_TRUE(c.nothingMore());
}

TEST_F(ExamServerTest, ALinkedFileIsNotServed)
{
    // The copy is placed outside the work folder and named by process id, so runs side by side do
    // not share it.
    const QString outside = folder.path(QStringLiteral("../outside-%1.doc").arg(QCoreApplication::applicationPid()));
    QFile(outside).remove();
    ASSERT_TRUE(QFile::copy(folder.path(QStringLiteral("Вопросы/Физика/2.doc")), outside));
    const auto cleanup = qScopeGuard([&] { QFile::remove(outside); });
    Client c(server->serverPort());
    c.askList();
    ASSERT_TRUE(QFile::remove(folder.path(QStringLiteral("Вопросы/Физика/2.doc"))));
    // The document is replaced by a symbolic link to an identical copy, so the link itself is the
    // only thing that differs.
    ASSERT_TRUE(QFile::link(outside, folder.path(QStringLiteral("Вопросы/Физика/2.doc"))));
    c.send(filesRequest(ivanovId, examId, {1, 2, 3, 4, 5}));
    EXPECT_EQ(c.take(6), "Nonnet");
    // A linked exchange file takes its slot out of the list.
    ASSERT_TRUE(QFile::rename(folder.path(QStringLiteral("spis3.tst")), outside + QStringLiteral(".spis")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral(".spis"), folder.path(QStringLiteral("spis3.tst"))));
    const auto cleanupList = qScopeGuard([&] { QFile::remove(outside + QStringLiteral(".spis")); });
    c.send("Inform");
    const QByteArray onlyOne = informFor({1});
    EXPECT_EQ(c.take(onlyOne.size()), onlyOne);
}

TEST_F(ExamServerTest, AResultIsStoredAndAnsweredForWhileTheWindowsThreadIsBusy)
{
    // The fixture's server is dropped, and an ExamServerHost takes its place on a port the system
    // chooses.
    server.reset();
    ExamServerHost host(m);
    ASSERT_TRUE(host.listen(0)) << host.errorString().toStdString();
    const quint16 port = host.serverPort();
    const QByteArray inform = informFor({1, 3});
    const qsizetype filesReply = 2 + documents(kDrawn).size();
    const QByteArray result = Protocol::resultRequest(resultFor(ivanovId, kDrawn, {1, 3, 1, 2, 0}));

    // A classroom computer on a thread of its own; this thread stands for
    // the windows' one, held by a long document build until it is done.
    auto terminal = std::async(std::launch::async, [&] {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port);
        if (!s.waitForConnected(5000))
            return QByteArray("no connection");
        const auto ask = [&](const QByteArray &request, qsizetype n) {
            s.write(request);
            QByteArray got;
            // Reading stops once n bytes have come, or when no byte arrives for ten seconds. Bytes
            // already buffered are drained before each wait.
            while (got.size() < n && (s.bytesAvailable() > 0 || s.waitForReadyRead(10000)))
                got += s.readAll();
            return got;
        };
        if (ask("Inform", inform.size()) != inform)
            return QByteArray("no list");
        if (ask(filesRequest(ivanovId, examId, kDrawn), filesReply).left(1) != "1")
            return QByteArray("not admitted");
        s.write(result);
        // The next list comes once the result is stored.
        return ask("Inform", inform.size()) == inform ? QByteArray("stored") : QByteArray("no list after the result");
    });
    // While this thread blocks in wait_for it runs no events. The word "stored" can only come back
    // if the host serves the whole exchange without this thread.
    ASSERT_EQ(terminal.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(terminal.get(), QByteArray("stored"));
    EXPECT_EQ(storedRows(), 1);
}
