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
    m_slots[n] = exam;
    m_slots[n].slotNo = static_cast<qint16>(n);
}

void ExamSession::cancel(int n)
{
    m_slots[n].clear();
    if (openCount() == 0)
        m_running = false;
}

void ExamSession::startIfAnyOpen()
{
    if (openCount() > 0)
        m_running = true;
}
