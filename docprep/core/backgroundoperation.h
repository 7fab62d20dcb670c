#pragma once
#include "docprep/core/documentoperations.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

class QThread;

// Runs one operation's office work in a thread of its own, so that the
// window keeps drawing and "Стоп" can be pressed meanwhile. The office is
// started, driven and ended in that thread (its process and its watchdog
// belong to the thread that made them). What the work reports reaches the
// window on the window's thread.
class BackgroundOperation : public QObject
{
    Q_OBJECT
public:
    using Work = std::function<DocumentOperations::Outcome(BackgroundOperation &)>;

    explicit BackgroundOperation(QObject *parent = nullptr);
    // Asks the work to stop, gives up a question it waits on, and waits for
    // the thread: the office has ended when the object is gone.
    ~BackgroundOperation() override;

    // Starts the work; finished() follows on this object's thread.
    void start(Work work);
    bool isRunning() const { return m_running; }

    // "Стоп": the work looks at it between its pages.
    void requestStop() { m_stop = true; }
    bool stopRequested() const { return m_stop; }

    // From the work: runs f on this object's thread, in turn with its events.
    void post(std::function<void()> f);
    // From the work: runs question on this object's thread (it may show boxes)
    // and waits for its answer; nothing when the object is going away.
    std::optional<QString> ask(std::function<std::optional<QString>()> question);

signals:
    void finished(const DocumentOperations::Outcome &outcome);

private:
    QThread *m_thread = nullptr;
    bool m_running = false;
    std::atomic<bool> m_stop {false};

    std::mutex m_mutex;
    std::condition_variable m_answered;
    bool m_closing = false;
    bool m_hasAnswer = false;
    std::optional<QString> m_answer;
};
