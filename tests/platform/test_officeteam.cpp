#include "platform/office/office.h"
#include "platform/office/officeteam.h"

#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <mutex>
#include <numeric>
#include <set>
#include <thread>
#include <vector>

// The team's own rules, with work that needs no office: members take items
// and note them.
namespace {

struct TeamCase
{
    const char *name;
    int members;
    int items;
    int failing = -1; // the member that fails before taking anything
    bool throws = false; // it fails by throwing an office's failure
    int stopAfter = -1; // "Стоп" once so many items are done
    // Expected.
    bool ok = true;
    bool stopped = false;
};

class OfficeTeamRun : public ::testing::TestWithParam<TeamCase>
{
};

TEST_P(OfficeTeamRun, EndsEveryMemberAndKeepsTheFirstFailure)
{
    const TeamCase &c = GetParam();
    std::atomic<int> doneCount {0};
    std::atomic<int> stopAsked {0};
    OfficeTeam team(c.members, [&] {
        ++stopAsked;
        return c.stopAfter >= 0 && doneCount >= c.stopAfter;
    });
    std::mutex mutex;
    std::vector<int> done;
    std::set<Qt::HANDLE> threads;
    Qt::HANDLE firstThread = nullptr;
    int started = 0;
    team.handOut(c.items);
    const Result<> result = team.run([&](OfficeTeam::Member &member) -> Result<> {
        {
            std::lock_guard lock(mutex);
            ++started;
            threads.insert(QThread::currentThreadId());
            if (member.index() == 0)
                firstThread = QThread::currentThreadId();
        }
        if (member.index() == c.failing) {
            if (c.throws)
                throw OfficeError(QStringLiteral("первая"));
            return Failure{QStringLiteral("первая")};
        }
        while (const auto item = team.next()) {
            std::lock_guard lock(mutex);
            done.push_back(*item);
            ++doneCount;
        }
        // A member that ends because another failed fails too, later.
        return team.stopping() && !team.stopped() ? Result<>(Failure{QStringLiteral("следом")}) : Result<>();
    });

    EXPECT_EQ(started, c.members) << "every member ran once";
    EXPECT_EQ(threads.size(), size_t(c.members)) << "each on a thread of its own";
    EXPECT_EQ(firstThread, QThread::currentThreadId()) << "the first on the caller's";
    EXPECT_EQ(result.ok(), c.ok);
    if (!c.ok) {
        EXPECT_EQ(result.reason(), QStringLiteral("первая"));
    }
    EXPECT_EQ(team.stopped(), c.stopped);
    // Items are taken in turn: whatever is done is 0 .. n - 1, each once.
    std::sort(done.begin(), done.end());
    std::vector<int> inTurn(done.size());
    std::iota(inTurn.begin(), inTurn.end(), 0);
    EXPECT_EQ(done, inTurn);
    if (c.ok && !c.stopped) {
        EXPECT_EQ(int(done.size()), c.items);
    }
    if (c.stopped) {
        // The items in hand when "Стоп" was seen are finished, no more.
        EXPECT_GE(int(done.size()), c.stopAfter);
        EXPECT_LT(int(done.size()), c.stopAfter + c.members);
    }
    if (c.items == 0) {
        EXPECT_EQ(stopAsked, 0) << "nothing to take: no stop to ask about";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OfficeTeamRun,
    ::testing::Values(TeamCase{"AllSucceed", 3, 200},
                      // The others could go on for ever: only the failure ends them.
                      TeamCase{"OneFailsFirst", 3, INT_MAX, 1, false, -1, false},
                      TeamCase{"OneThrowsFirst", 4, INT_MAX, 2, true, -1, false},
                      TeamCase{"TheCallersMemberFailsFirst", 2, INT_MAX, 0, false, -1, false},
                      TeamCase{"StopMidway", 3, 1000, -1, false, 5, true, true},
                      TeamCase{"NoItems", 3, 0}, TeamCase{"AloneWithNoItems", 1, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// A window that closes stops the run from its own thread: members waiting to
// go on are told to end.
TEST(OfficeTeam, StopFromAnotherThreadEndsTheRun)
{
    OfficeTeam team(3);
    std::atomic<int> waiting {0};
    std::thread closing([&] {
        while (waiting < 3)
            std::this_thread::yield();
        team.stop();
    });
    const Result<> result = team.run([&](OfficeTeam::Member &) -> Result<> {
        ++waiting;
        while (team.goOn())
            std::this_thread::yield();
        return {};
    });
    closing.join();
    EXPECT_TRUE(result.ok());
    EXPECT_TRUE(team.stopped());
    EXPECT_FALSE(team.next()) << "nothing is handed out once the run has stopped";
}

struct SizeCase
{
    int items;
    int perOffice;
    int cap;
    int expected;
};

class OfficeTeamSize : public ::testing::TestWithParam<SizeCase>
{
};

// One office for every perOffice items, never none, never past the cap.
TEST_P(OfficeTeamSize, OneOfficeForEverySoManyItemsUpToTheCap)
{
    const SizeCase &c = GetParam();
    EXPECT_EQ(OfficeTeam::sizeFor(c.items, c.perOffice, c.cap, OfficeTeam::Processors::Any), c.expected);
    // Offices bound by the processors to spare never pass them.
    EXPECT_EQ(OfficeTeam::sizeFor(c.items, c.perOffice, c.cap, OfficeTeam::Processors::SpareOnly),
              std::min(c.expected, Office::parallelOffices()));
}

INSTANTIATE_TEST_SUITE_P(Cases, OfficeTeamSize,
                         ::testing::Values(SizeCase{0, 6, 3, 1}, SizeCase{5, 6, 3, 1}, SizeCase{12, 6, 3, 2},
                                           SizeCase{20, 6, 3, 3}, SizeCase{100, 10, 4, 4}));

} // namespace
