/*
 * Keeps five exam slots and a running flag. Every change takes the lock and bumps the version, so
 * a reader on another thread can compare version() with its last snapshot and copy only when they
 * differ. Cancelling the last open slot clears the running flag, and startIfAnyOpen sets it only
 * when a slot is open.
 */
#include "server/core/examsession.h"

ExamSession::ExamSession()
{
    for (int n = 0; n < SlotCount; ++n)
        m_slots[n].slotNo = static_cast<qint16>(n);
}

int ExamSession::openCount() const
{
    int count = 0;
    for (const ExamSlot &s : m_slots)
        count += s.isOpen() ? 1 : 0;
    return count;
}

int ExamSession::freeSlot() const
{
    for (int n = 0; n < SlotCount; ++n)
        if (!m_slots[n].isOpen())
            return n;
    return -1;
}

void ExamSession::open(int n, const ExamSlot &exam)
{
    const QMutexLocker lock(&m_lock);
    ++m_version;
    // n must lie in 0 to SlotCount-1, since std::array indexing is unchecked; the slot number is
    // rewritten after the copy so it matches n whatever the passed exam carried.
    m_slots[n] = exam;
    m_slots[n].slotNo = static_cast<qint16>(n);
}

void ExamSession::cancel(int n)
{
    const QMutexLocker lock(&m_lock);
    ++m_version;
    m_slots[n].clear();
    if (openCount() == 0)
        m_running = false;
}

void ExamSession::startIfAnyOpen()
{
    const QMutexLocker lock(&m_lock);
    ++m_version;
    if (openCount() > 0)
        m_running = true;
}

ExamSession::Snapshot ExamSession::snapshot() const
{
    const QMutexLocker lock(&m_lock);
    return Snapshot{m_slots, m_running, m_version.load(std::memory_order_relaxed)};
}
