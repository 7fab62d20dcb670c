#pragma once
#include "common/examrecords.h"

#include <QMutex>
#include <array>
#include <atomic>

// The exams open now and whether the exam session is open. Slot n owns the
// exchange files "info<n>.tst" and "spis<n>.tst". The number of open exams
// is always counted from the slots, so it can never disagree with them.
// The windows change it on their thread; the exam server, which runs on a
// thread of its own, reads it only through snapshot().
class ExamSession
{
public:
    static constexpr int SlotCount = 5;

    // The slots and the session's state as they stood at one moment.
    struct Snapshot
    {
        std::array<ExamSlot, SlotCount> examSlots;
        bool running = false;
        // Grows with every change: a reader that holds the snapshot of the
        // same version has nothing to copy again.
        quint64 version = 0;
    };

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

    // A copy taken under the lock; any thread.
    Snapshot snapshot() const;
    // The version of the state now; any thread.
    quint64 version() const { return m_version.load(std::memory_order_acquire); }

private:
    // Held while the state changes and while a copy is taken.
    mutable QMutex m_lock;
    std::array<ExamSlot, SlotCount> m_slots;
    bool m_running = false;
    std::atomic<quint64> m_version{1};
};
