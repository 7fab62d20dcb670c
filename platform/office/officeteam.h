#pragma once
#include "platform/core/result.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class WordApp;

// Several offices at work at once on shares of one piece of work. Each
// member of the team works on a thread of its own (the first on the calling
// thread, the others on threads the team starts), with an office of its own
// started, driven and ended on that thread, as an office belongs to the
// thread that made it. run() returns once every member has ended, whatever
// happened, with the first failure any of them met.
//
// The run stops as a whole. On "Стоп" (the stop request, asked whenever a
// member asks whether to go on) the members end after the piece of work in
// hand. On stop() (a window closing) or on the first failure they end at
// once: every office at work for the team is interrupted.
class OfficeTeam
{
public:
    // How many offices work for so many items: one for every perOffice of
    // them, at least one and at most cap; with SpareOnly, no more than the
    // computer has processors to spare (Office::parallelOffices()).
    enum class Processors { Any, SpareOnly };
    static int sizeFor(int items, int perOffice, int cap, Processors processors);

    class Member;
    // One member's share. It ends with its failure either way: returned, or
    // thrown (an office's failure in its own sentence).
    using Work = std::function<Result<>(Member &)>;

    explicit OfficeTeam(int size, std::function<bool()> stopRequested = {});
    ~OfficeTeam();
    OfficeTeam(const OfficeTeam &) = delete;
    OfficeTeam &operator=(const OfficeTeam &) = delete;

    int size() const { return m_size; }

    // Runs work once for every member, and waits for all of them.
    Result<> run(const Work &work);

    // From any thread: the run ends at once.
    void stop();
    // Whether the members are to go on; asks the stop request. Any thread.
    bool goOn();
    // The run is ending (a failure, stop(), or a stop request that was seen),
    // without asking the stop request.
    bool stopping();
    // The run ended early because a stop was asked for, not for a failure.
    bool stopped();

    // The items the members take one at a time with next(), once they are
    // known: next() then gives 0 .. items - 1, in turn, to whichever member
    // asks, and nothing once they are all taken or the run is stopping.
    void handOut(int items);
    std::optional<int> next();

private:
    struct Seat;
    void serve(int index, const Work &work);
    void fail(const Failure &failure);
    // Under the mutex.
    bool goOnLocked();
    void endLocked();

    const int m_size;
    const std::function<bool()> m_stopRequested;
    // Guards what follows: the members' threads, and the one that stops the
    // run, share it.
    std::mutex m_mutex;
    std::unique_ptr<Seat[]> m_seats;
    std::optional<Failure> m_failure; // the first
    bool m_ending = false; // a failure or stop(): offices interrupted
    bool m_stopAsked = false;
    int m_items = -1; // not yet known
    int m_next = 0;
};

// A member of a team, as its work sees it.
class OfficeTeam::Member
{
public:
    int index() const { return m_index; }
    OfficeTeam &team() { return m_team; }
    // This member's own office, started on the member's thread when first
    // asked for, and quit once the member's work has returned. Throws
    // OfficeError.
    WordApp &office();
    // An office another owns (a build's own) working for this member: it is
    // interrupted with the team's offices until the member lets it go
    // (nullptr) or its work has returned.
    void lend(WordApp *office);

private:
    friend class OfficeTeam;
    Member(OfficeTeam &team, int index)
        : m_team(team)
        , m_index(index)
    {
    }
    OfficeTeam &m_team;
    const int m_index;
};
