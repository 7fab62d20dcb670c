/*
 * Runs a work function on a new QThread, while post and ask carry calls back to the object's
 * thread through queued invocations. start is refused while a run is active; it reaps the previous
 * thread first. ask resets the shared answer under the mutex, posts the question, then blocks
 * until it is answered or the destructor sets m_closing. The destructor wakes such a wait and
 * joins the thread.
 */
#include "docprep/core/backgroundoperation.h"

#include <QThread>

BackgroundOperation::BackgroundOperation(QObject *parent)
    : QObject(parent)
{
}

BackgroundOperation::~BackgroundOperation()
{
    m_stop = true;
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_answered.notify_all();
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

void BackgroundOperation::start(Work work)
{
    if (m_running)
        return;
    if (m_thread) {
        // The previous run has reported its end; its thread is on its way out.
        m_thread->wait();
        delete m_thread;
    }
    m_running = true;
    m_stop = false;
    m_thread = QThread::create([this, work = std::move(work)] {
        const DocumentOperations::Outcome outcome = work(*this);
        // m_running is cleared here, on the object's thread, so isRunning stays true until
        // finished is emitted.
        post([this, outcome] {
            m_running = false;
            emit finished(outcome);
        });
    });
    m_thread->start();
}

void BackgroundOperation::post(std::function<void()> f)
{
    QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
}

std::optional<QString> BackgroundOperation::ask(std::function<std::optional<QString>()> question)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_closing)
            return std::nullopt;
        // Cleared before posting, so an earlier answer cannot satisfy this wait.
        m_hasAnswer = false;
        m_answer.reset();
    }
    post([this, question = std::move(question)] {
        const auto answer = question();
        {
            std::lock_guard lock(m_mutex);
            m_answer = answer;
            m_hasAnswer = true;
        }
        m_answered.notify_all();
    });
    std::unique_lock lock(m_mutex);
    m_answered.wait(lock, [this] { return m_hasAnswer || m_closing; });
    // When closing wakes the wait with no answer yet, the work gets nothing.
    return m_hasAnswer ? m_answer : std::nullopt;
}
