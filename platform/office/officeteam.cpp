#include "platform/office/officeteam.h"

#include "platform/office/wordapp.h"

#include <QThread>

#include <algorithm>
#include <exception>
#include <vector>

// A member's place in the team: the office it owns, and the office at work
// for it now (its own or one lent to it), which the team interrupts.
struct OfficeTeam::Seat
{
    std::unique_ptr<WordApp> own; // the member's thread only
    WordApp *atWork = nullptr; // under the team's mutex
};

int OfficeTeam::sizeFor(int items, int perOffice, int cap, Processors processors)
{
    const int most = processors == Processors::SpareOnly ? std::min(cap, Office::parallelOffices()) : cap;
    return std::clamp(items / perOffice, 1, std::max(1, most));
}

OfficeTeam::OfficeTeam(int size, std::function<bool()> stopRequested)
    : m_size(std::max(1, size))
    , m_stopRequested(std::move(stopRequested))
    , m_seats(std::make_unique<Seat[]>(size_t(m_size)))
{
}

OfficeTeam::~OfficeTeam() = default;

Result<> OfficeTeam::run(const Work &work)
{
    std::vector<std::unique_ptr<QThread>> helpers;
    for (int k = 1; k < m_size; ++k) {
        helpers.emplace_back(QThread::create([this, &work, k] { serve(k, work); }));
        helpers.back()->start();
    }
    serve(0, work);
    for (const auto &helper : helpers)
        helper->wait();
    std::lock_guard lock(m_mutex);
    if (m_failure)
        return *m_failure;
    return {};
}

void OfficeTeam::serve(int index, const Work &work)
{
    Member member(*this, index);
    Result<> done;
    try {
        done = work(member);
    } catch (const std::exception &e) {
        done = failureOf(e);
    } catch (...) {
        done = Failure{QStringLiteral("Неизвестная ошибка")};
    }
    Seat &seat = m_seats[size_t(index)];
    member.lend(nullptr);
    // The others are stopped before this member's office ends.
    if (!done)
        fail(done.failure());
    if (seat.own) {
        if (done)
            seat.own->quit();
        seat.own.reset();
    }
}

void OfficeTeam::fail(const Failure &failure)
{
    std::lock_guard lock(m_mutex);
    if (!m_failure)
        m_failure = failure;
    endLocked();
}

void OfficeTeam::stop()
{
    std::lock_guard lock(m_mutex);
    m_stopAsked = true;
    endLocked();
}

void OfficeTeam::endLocked()
{
    m_ending = true;
    for (int k = 0; k < m_size; ++k)
        if (WordApp *office = m_seats[size_t(k)].atWork)
            office->interrupt();
}

bool OfficeTeam::goOnLocked()
{
    if (m_ending || m_stopAsked)
        return false;
    if (m_stopRequested && m_stopRequested()) {
        m_stopAsked = true;
        return false;
    }
    return true;
}

bool OfficeTeam::goOn()
{
    std::lock_guard lock(m_mutex);
    return goOnLocked();
}

bool OfficeTeam::stopping()
{
    std::lock_guard lock(m_mutex);
    return m_ending || m_stopAsked;
}

bool OfficeTeam::stopped()
{
    std::lock_guard lock(m_mutex);
    return m_stopAsked;
}

void OfficeTeam::handOut(int items)
{
    std::lock_guard lock(m_mutex);
    if (m_items < 0)
        m_items = items;
}

std::optional<int> OfficeTeam::next()
{
    std::lock_guard lock(m_mutex);
    // The stop request is asked only while there is something left to take.
    if (m_ending || m_stopAsked || m_next >= m_items || !goOnLocked())
        return std::nullopt;
    return m_next++;
}

WordApp &OfficeTeam::Member::office()
{
    Seat &seat = m_team.m_seats[size_t(m_index)];
    if (!seat.own)
        seat.own = std::make_unique<WordApp>();
    lend(seat.own.get());
    return *seat.own;
}

void OfficeTeam::Member::lend(WordApp *office)
{
    std::lock_guard lock(m_team.m_mutex);
    m_team.m_seats[size_t(m_index)].atWork = office;
    // Started, or lent, after the run was ended: it stops at once.
    if (office && m_team.m_ending)
        office->interrupt();
}
