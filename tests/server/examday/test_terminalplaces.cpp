#include "tests/server/examday/examserverfixture.h"

TEST_F(ExamServerTest, The21stConnectionWaitsUntilAnElementIsFree)
{
    QSignalSpy spy(server.get(), &ExamServer::terminalChanged);
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 1; i <= 20; ++i) {
        clients.push_back(std::make_unique<Client>(server->serverPort(), computer(i)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return server->terminalUsed(i); })) << i;
    }
    Client waiting(server->serverPort(), computer(21));
    ASSERT_TRUE(waiting.connected()); // the system's queue holds it
    waiting.send("Inform");

    // The twenty are served; the 21st is not answered.
    expectOnlyAnInformReply(*clients[0]);
    expectOnlyAnInformReply(*clients[19]);
    EXPECT_TRUE(waiting.nothingMore());

    // Element 9 frees: the waiting computer takes it and is answered.
    spy.clear();
    clients[8]->socket.disconnectFromHost();
    const QByteArray inform = informFor({1, 3});
    EXPECT_EQ(waiting.take(inform.size()), inform);
    ASSERT_GE(spy.size(), 2);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 9);
    EXPECT_EQ(spy.at(0).at(1).value<State>(), State::Free);
    EXPECT_EQ(spy.at(1).at(0).toInt(), 9);
    EXPECT_EQ(spy.at(1).at(1).value<State>(), State::Idle);

    // With 15 and 4 free, a new computer gets the lower one.
    clients[14]->socket.disconnectFromHost();
    clients[3]->socket.disconnectFromHost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server->terminalUsed(15) && !server->terminalUsed(4); }));
    Client next(server->serverPort(), computer(22));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->terminalUsed(4); }));
    EXPECT_FALSE(server->terminalUsed(15));
}

TEST_F(ExamServerTest, SilentConnectionsGiveUpTheirPlacesToATerminal)
{
    server->setIdleLimit(std::chrono::milliseconds(300));
    std::vector<std::unique_ptr<Client>> silent;
    for (int i = 1; i <= 20; ++i) {
        silent.push_back(std::make_unique<Client>(server->serverPort(), computer(i)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return server->terminalUsed(i); })) << i;
    }
    // One of them drips the start of a request that never ends.
    silent[0]->send("Inf");

    Client terminal(server->serverPort(), computer(30));
    ASSERT_TRUE(terminal.connected());
    expectOnlyAnInformReply(terminal);
    EXPECT_TRUE(QTest::qWaitFor([&] { return silent[0]->socket.state() == QAbstractSocket::UnconnectedState; }));
}

TEST_F(ExamServerTest, AStudentTestingIsNotCutOffBySilence)
{
    server->setIdleLimit(std::chrono::milliseconds(100));
    Client c(server->serverPort());
    c.askList();
    admit(c, ivanovId, kDrawn);
    QTest::qWait(600); // several idle limits of silence
    ASSERT_EQ(c.socket.state(), QAbstractSocket::ConnectedState);
    c.send(Protocol::resultRequest(resultFor(ivanovId, kDrawn, {1, 3, 1, 2, 0})));
    expectOnlyAnInformReply(c);
    EXPECT_EQ(storedRows(), 1);
}

TEST_F(ExamServerTest, AWaitingConnectionIsNotRead)
{
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 1; i <= 20; ++i) {
        clients.push_back(std::make_unique<Client>(server->serverPort(), computer(i)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return server->terminalUsed(i); })) << i;
    }
    Client waiting(server->serverPort(), computer(21));
    ASSERT_TRUE(waiting.connected());
    const qint64 sent = 32 * 1024 * 1024;
    waiting.send(QByteArray(sent, 'x'));
    // The system's buffers take what they can; the rest stays with the
    // sender, since the server reads nothing of a connection without a place.
    qint64 left = sent;
    while (QTest::qWaitFor([&] { return waiting.socket.bytesToWrite() < left; }, 300))
        left = waiting.socket.bytesToWrite();
    EXPECT_GT(left, sent / 2) << left;
}

TEST_F(ExamServerTest, RepliesLeaveWithoutDelayAndDeadPeersAreWatched)
{
    Client c(server->serverPort());
    expectOnlyAnInformReply(c);
    const auto sockets = server->findChildren<QTcpSocket *>();
    ASSERT_EQ(sockets.size(), 1);
    EXPECT_EQ(sockets[0]->socketOption(QAbstractSocket::LowDelayOption).toInt(), 1);
    EXPECT_EQ(sockets[0]->socketOption(QAbstractSocket::KeepAliveOption).toInt(), 1);
}

TEST_F(ExamServerTest, ConnectionsOfAnotherComputerDoNotKeepATerminalOut)
{
    // Twenty connections of one computer, each asking for the list as a
    // lobby does.
    std::vector<std::unique_ptr<Client>> pollers;
    for (int i = 0; i < 20; ++i) {
        pollers.push_back(std::make_unique<Client>(server->serverPort(), computer(1)));
        pollers.back()->send("Inform");
    }
    const auto closed = [&] {
        return std::count_if(pollers.begin(), pollers.end(), [](const std::unique_ptr<Client> &c) {
            return c->socket.state() == QAbstractSocket::UnconnectedState;
        });
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return placesTaken() == ExamServer::MaxTerminals; }));

    // Another computer takes over one of their places and is served.
    Client terminal(server->serverPort(), computer(2));
    expectOnlyAnInformReply(terminal);
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed() == 1; }));
    EXPECT_EQ(closed(), 1);
}

TEST_F(ExamServerTest, ClassroomProgramsOnOneComputerKeepTheirPlaces)
{
    const auto programs = programsOn(computer(1), 5);
    // Each goes on being served on its own connection, and none is closed.
    for (auto &p : programs)
        expectOnlyAnInformReply(*p);
    for (auto &p : programs)
        EXPECT_EQ(p->socket.state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(placesTaken(), 5);
}

TEST_F(ExamServerTest, WhenEveryPlaceIsTakenANewcomerTakesOverFromTheComputerHoldingTheMost)
{
    // Five programs on computer 1, the first two testing; fifteen other
    // computers with one place each.
    const auto shared = programsOn(computer(1), 5);
    admit(*shared[0], ivanovId, kDrawn);
    admit(*shared[1], petrovId, {1, 2, 3, 4, 5});
    std::vector<std::unique_ptr<Client>> others;
    for (int n = 2; n <= 16; ++n) {
        others.push_back(std::make_unique<Client>(server->serverPort(), computer(n)));
        others.back()->askList();
    }
    ASSERT_EQ(placesTaken(), ExamServer::MaxTerminals);
    const auto open = [](const std::unique_ptr<Client> &c) {
        return c->socket.state() == QAbstractSocket::ConnectedState;
    };

    // The places of computer 1 without a test go first, the oldest first;
    // then, as it has no other, a testing one; its last place stays.
    struct Step
    {
        int newcomer;
        int losesProgram;
    };
    const Step steps[] = {{30, 2}, {31, 3}, {32, 4}, {33, 0}};
    std::vector<std::unique_ptr<Client>> newcomers;
    for (const Step &step : steps) {
        newcomers.push_back(std::make_unique<Client>(server->serverPort(), computer(step.newcomer)));
        expectOnlyAnInformReply(*newcomers.back());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !open(shared[step.losesProgram]); })) << step.newcomer;
    }
    EXPECT_TRUE(open(shared[1]));
    EXPECT_TRUE(std::all_of(others.begin(), others.end(), open));
    // The student whose place was taken is still awaited.
    EXPECT_EQ(server->awaitedTests().size(), 2);

    // Every computer holds one place now: the next newcomer waits.
    Client waiting(server->serverPort(), computer(34));
    ASSERT_TRUE(waiting.connected());
    waiting.send("Inform");
    expectOnlyAnInformReply(*others.front());
    EXPECT_TRUE(waiting.nothingMore());
    EXPECT_TRUE(open(shared[1]));
}

TEST_F(ExamServerTest, AbandonedAttemptsDoNotCloseAQuietLobby)
{
    std::vector<std::unique_ptr<Client>> lobbies;
    for (int i = 1; i <= ExamServer::MaxTerminals; ++i) {
        lobbies.push_back(std::make_unique<Client>(server->serverPort(), computer(i)));
        lobbies.back()->askList();
    }
    // Computers that found no place and gave up before one was free.
    for (int n = 21; n <= 25; ++n) {
        Client attempt(server->serverPort(), computer(n));
        ASSERT_TRUE(attempt.connected());
        attempt.sendAlone("Inform");
    }
    server->setIdleLimit(std::chrono::milliseconds(200));
    QTest::qWait(1000); // five idle limits of quiet lobbies
    for (const auto &lobby : lobbies)
        EXPECT_EQ(lobby->socket.state(), QAbstractSocket::ConnectedState);

    // A computer that does wait gets the place of the quietest lobby.
    Client waiting(server->serverPort(), computer(30));
    expectOnlyAnInformReply(waiting);
}

namespace {

// Who holds the twenty places when a newcomer comes, and which computer gives
// one up to it (0: none, the newcomer waits).
struct TakeOverCase
{
    const char *name;
    std::vector<std::pair<int, int>> holders; // computer, places it holds
    int newcomer;
    int givesUp;
};

std::vector<std::pair<int, int>> onePlaceEach()
{
    std::vector<std::pair<int, int>> out;
    for (int n = 1; n <= ExamServer::MaxTerminals; ++n)
        out.emplace_back(n, 1);
    return out;
}

const TakeOverCase kTakeOverCases[] = {
    {"AllOfOneComputerItsNextProgramWaits", {{1, 20}}, 1, 0},
    {"AllOfOneComputerAnotherComputerTakesOne", {{1, 20}}, 2, 1},
    {"TwoEvenComputersTheNextProgramOfEitherWaits", {{1, 10}, {2, 10}}, 1, 0},
    {"TwoMoreThanTheNewcomersComputerGiveOneUp", {{1, 11}, {2, 9}}, 2, 1},
    {"OneMoreThanTheNewcomersComputerKeepsThem", {{1, 10}, {2, 9}, {3, 1}}, 2, 0},
    {"OnePlaceEachAComputersNewConnectionWaits", onePlaceEach(), 5, 0},
    {"OnePlaceEachANewComputerWaits", onePlaceEach(), 21, 0},
};

} // namespace

class PlaceTakeOverTest : public ExamServerTest, public ::testing::WithParamInterface<TakeOverCase>
{
};

TEST_P(PlaceTakeOverTest, ANewcomerTakesOverOnlyFromAnotherComputerHoldingTwoMore)
{
    const TakeOverCase &c = GetParam();
    std::vector<std::pair<int, std::unique_ptr<Client>>> held;
    for (const auto &[computerNo, places] : c.holders)
        for (auto &program : programsOn(computer(computerNo), places))
            held.emplace_back(computerNo, std::move(program));
    ASSERT_EQ(placesTaken(), ExamServer::MaxTerminals);
    const auto closed = [&](int computerNo) {
        return std::count_if(held.begin(), held.end(), [&](const auto &h) {
            return (computerNo == 0 || h.first == computerNo)
                && h.second->socket.state() == QAbstractSocket::UnconnectedState;
        });
    };

    Client newcomer(server->serverPort(), computer(c.newcomer));
    ASSERT_TRUE(newcomer.connected());
    newcomer.send("Inform");
    if (c.givesUp == 0) {
        // The others are served on; the newcomer is not answered.
        expectOnlyAnInformReply(*held.back().second);
        EXPECT_TRUE(newcomer.nothingMore());
    } else {
        const QByteArray inform = informFor({1, 3});
        EXPECT_EQ(newcomer.take(inform.size()), inform);
        EXPECT_TRUE(QTest::qWaitFor([&] { return closed(c.givesUp) == 1; }));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(closed(0), c.givesUp == 0 ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlaceTakeOverTest, ::testing::ValuesIn(kTakeOverCases),
                         [](const ::testing::TestParamInfo<TakeOverCase> &info) { return info.param.name; });

TEST_F(ExamServerTest, AQuietProgramDoesNotMakeWayForTheNextOfItsOwnComputer)
{
    const auto programs = programsOn(computer(1), ExamServer::MaxTerminals);
    server->setIdleLimit(std::chrono::milliseconds(200));
    Client next(server->serverPort(), computer(1));
    ASSERT_TRUE(next.connected());
    next.send("Inform");
    QTest::qWait(1000); // five idle limits of quiet programs
    for (const auto &p : programs)
        EXPECT_EQ(p->socket.state(), QAbstractSocket::ConnectedState);
    EXPECT_TRUE(next.nothingMore());

    // Another computer's newcomer is let in all the same.
    Client other(server->serverPort(), computer(2));
    expectOnlyAnInformReply(other);
}
