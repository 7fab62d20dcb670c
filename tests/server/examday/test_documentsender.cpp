#include "tests/server/examday/examserverfixture.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// How a classroom computer leaves while its test is being sent.
enum class Leaving {
    ClosesAtTheEnd,    // an orderly close the moment the whole test has come
    ResetsAtTheEnd,    // a reset the moment the whole test has come
    ResetsBeforeTheEnd, // a reset with the test's last byte still to come
    ResetsAtOnce,      // a reset right after asking, nothing read
};
constexpr Leaving kLeavings[] = {Leaving::ClosesAtTheEnd, Leaving::ResetsAtTheEnd, Leaving::ResetsBeforeTheEnd,
                                 Leaving::ResetsAtOnce};

// A classroom computer on a blocking socket of its own thread, so that it
// leaves while the server's threads are busy with its reply.
class BlockingComputer
{
public:
    BlockingComputer(quint16 port, const QHostAddress &from)
        : m_fd(::socket(AF_INET, SOCK_STREAM, 0))
    {
        const timeval limit{10, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        sockaddr_in own{};
        own.sin_family = AF_INET;
        own.sin_addr.s_addr = htonl(from.toIPv4Address());
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(port);
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::bind(m_fd, reinterpret_cast<const sockaddr *>(&own), sizeof own) == 0
            && ::connect(m_fd, reinterpret_cast<const sockaddr *>(&server), sizeof server) == 0;
    }
    ~BlockingComputer()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    BlockingComputer(const BlockingComputer &) = delete;
    BlockingComputer &operator=(const BlockingComputer &) = delete;

    bool send(const QByteArray &bytes)
    {
        return m_connected && ::send(m_fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }
    // Reads exactly n bytes; false when they do not all come.
    bool read(qsizetype n)
    {
        QByteArray buffer(64 * 1024, Qt::Uninitialized);
        while (n > 0) {
            const ssize_t got = ::recv(m_fd, buffer.data(), size_t(std::min<qsizetype>(n, buffer.size())), 0);
            if (got <= 0)
                return false;
            n -= got;
        }
        return true;
    }
    void close() { ::close(std::exchange(m_fd, -1)); }
    // Closes with a reset instead of an orderly close.
    void reset()
    {
        const linger none{1, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &none, sizeof none);
        close();
    }

private:
    int m_fd;
    bool m_connected = false;
};

} // namespace

// Computers that ask for a test and leave as it is sent, again and again,
// cost only their own connections: the server stays up and serves the next.
TEST_F(ExamServerTest, ComputersLeavingAsTheirTestIsSentCostOnlyThemselves)
{
    server.reset();
    ExamServerHost host(m);
    ASSERT_TRUE(host.listen(0)) << host.errorString().toStdString();
    const quint16 port = host.serverPort();
    const qsizetype informSize = informFor({1, 3}).size();
    const qsizetype replySize = 2 + documents(kDrawn).size();
    const QByteArray files = filesRequest(ivanovId, examId, kDrawn);

    constexpr int kComputers = 8;
    constexpr int kCyclesEach = 120;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::atomic<int> cycles{0};
    std::atomic<int> unserved{0};
    std::vector<std::thread> computers;
    for (int n = 1; n <= kComputers; ++n)
        computers.emplace_back([&, n] {
            for (int k = 0; k < kCyclesEach && std::chrono::steady_clock::now() < deadline; ++k) {
                BlockingComputer c(port, computer(n));
                if (!c.send("Inform") || !c.read(informSize) || !c.send(files)) {
                    ++unserved;
                    continue;
                }
                switch (kLeavings[(n + k) % std::size(kLeavings)]) {
                case Leaving::ClosesAtTheEnd:
                    unserved += c.read(replySize) ? 0 : 1;
                    c.close();
                    break;
                case Leaving::ResetsAtTheEnd:
                    unserved += c.read(replySize) ? 0 : 1;
                    c.reset();
                    break;
                case Leaving::ResetsBeforeTheEnd:
                    unserved += c.read(replySize - 1) ? 0 : 1;
                    c.reset();
                    break;
                case Leaving::ResetsAtOnce:
                    c.reset();
                    break;
                }
                ++cycles;
            }
        });
    for (std::thread &t : computers)
        t.join();
    EXPECT_EQ(unserved.load(), 0);
    EXPECT_GE(cycles.load(), kComputers * 10);

    // Every place is free again, and the next computer is served.
    const auto placesTakenOnHost = [&] {
        int taken = 0;
        host.withServer([&](ExamServer &s) {
            for (int i = 1; i <= ExamServer::MaxTerminals; ++i)
                taken += s.terminalUsed(i) ? 1 : 0;
        });
        return taken;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return placesTakenOnHost() == 0; }, 10000)) << placesTakenOnHost();
    Client next(port, computer(kComputers + 1));
    expectOnlyAnInformReply(next);
    next.send(files);
    EXPECT_EQ(next.take(replySize), "17" + documents(kDrawn));
}
