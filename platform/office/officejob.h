#pragma once
#include <QObject>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class Office;
class QThread;

// Office work beside a window: each piece runs in a thread of its own, one
// after another in the order they were started, so that the window keeps
// drawing while the office builds, prints or converts; what the work tells
// the window reaches it on the window's thread, in turn with its events.
//
// The office a piece of work starts is started, driven and ended in that
// thread (its process and its watchdog belong to the thread that made them).
// An office kept from one piece to the next (keptOffice(), for previews)
// ends with the job.
//
// Destroying the job abandons what is left: the office at work is stopped at
// once, work not yet begun never runs, and no end handler is called; the
// destructor returns once the thread and its offices have ended.
class OfficeJob : public QObject
{
    Q_OBJECT
public:
    using Work = std::function<void(OfficeJob &)>;

    explicit OfficeJob(QObject *parent = nullptr);
    ~OfficeJob() override;

    // Queues work for the job's thread; ended, when given, then runs on this
    // object's thread, followed by finished().
    void start(Work work, std::function<void()> ended = {});
    // Work queued or running, or its end handler not yet done.
    bool isRunning() const { return m_pending > 0; }

    // "Стоп": the work looks at it where it can stop.
    void requestStop();
    bool stopRequested() const;

    // From the work: f runs on this object's thread, in turn with its events.
    void post(std::function<void()> f);
    // From the work: f runs on this object's thread (it may ask the user) and
    // the work waits for it. Throws OfficeError when the job is being
    // abandoned meanwhile (f then may not have run).
    void onOwnerThread(const std::function<void()> &f);

    // From the work: how to stop the office it drives now, from any thread;
    // an empty function once that office is gone.
    void setInterrupt(std::function<void()> interrupt);

    // From the work: the office kept in the job's thread for its pieces of
    // work, started on first use (or again when the last one died), with
    // this time limit for each call. Throws OfficeError.
    Office &keptOffice(int timeLimitMs);

signals:
    // A piece of work and its end handler are done.
    void finished();

private:
    struct Task
    {
        Work work;
        std::function<void()> ended;
    };
    void serve();

    QThread *m_thread = nullptr;
    int m_pending = 0; // owner's thread only
    std::unique_ptr<Office> m_kept; // the job's thread only
    void forgetKept();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Task> m_queue;
    bool m_closing = false;
    bool m_stop = false;
    std::function<void()> m_interrupt;
    // onOwnerThread(): the answer of the owner's thread.
    std::condition_variable m_answered;
    quint64 m_asked = 0;
    quint64 m_done = 0;
};
