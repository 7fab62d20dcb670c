#pragma once
#include "common/examrecords.h"

#include <array>

// The exams open now and whether the exam session is open. Slot n owns the
// exchange files "info<n>.tst" and "spis<n>.tst". The number of open exams
// is always counted from the slots, so it can never disagree with them.
class ExamSession
{
public:
    static constexpr int SlotCount = 5;

    ExamSession();

    // Slot n, 0 to 4.
    const ExamSlot &slot(int n) const { return m_slots[n]; }
    bool isOpen(int n) const { return m_slots[n].isOpen(); }
    int openCount() const;
    // The first slot free for a new exam; -1 when all five are taken.
    int freeSlot() const;

    // Puts an exam (whose group is set) into slot n; its slot number follows n.
    void open(int n, const ExamSlot &exam);
    // Empties slot n; the session ends with its last exam.
    void cancel(int n);

    // The terminals are served while the session is open.
    bool running() const { return m_running; }
    // The set-up has closed: the session opens when an exam is open.
    void startIfAnyOpen();

private:
    std::array<ExamSlot, SlotCount> m_slots;
    bool m_running = false;
};
