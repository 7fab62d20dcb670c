/*
 * Runs queued office work, in start order, on one thread made on first use. serve() takes each
 * task under m_mutex, runs it, clears the interrupt and posts the end handler to the owner's
 * thread, where m_pending drops and finished() is emitted. onOwnerThread() makes the work wait for
 * the owner's thread, matching tickets (m_asked, m_done) under m_answered. The destructor sets
 * m_closing, empties the queue and interrupts the office, then waits for the thread, which ends
 * the kept office itself.
 */
#include "platform/office/officejob.h"

#include "platform/office/office.h"

#include <QThread>

#include <exception>

void OfficeJob::forgetKept()
{
    // The interrupt is cleared before the office is destroyed, so no other thread can reach a
    // freed Office through it.
    setInterrupt({});
    m_kept.reset();
}

OfficeJob::OfficeJob(QObject *parent)
    : QObject(parent)
{
}

OfficeJob::~OfficeJob()
{
    {
        std::lock_guard lock(m_mutex);
        // m_closing wakes both serve() and any onOwnerThread() that is waiting.
        m_closing = true;
        m_stop = true;
        m_queue.clear();
        // Under the lock: the office cannot be ended by its thread meanwhile.
        if (m_interrupt)
            m_interrupt();
    }
    m_wake.notify_all();
    m_answered.notify_all();
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

void OfficeJob::start(Work work, std::function<void()> ended)
{
    // Counted here and lowered only when the posted end handler runs, so isRunning() stays true
    // from queueing until the handler is done.
    ++m_pending;
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back({std::move(work), std::move(ended)});
    }
    m_wake.notify_all();
    // Only the first start makes the thread; later work waits in the queue.
    if (!m_thread) {
        m_thread = QThread::create([this] { serve(); });
        m_thread->setObjectName(QStringLiteral("office job"));
        m_thread->start();
    }
}

void OfficeJob::serve()
{
    for (;;) {
        Task task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_closing || !m_queue.empty(); });
            if (m_closing)
                break;
            task = std::move(m_queue.front());
            m_queue.pop_front();
            // A stop asked for the previous piece does not carry into this one.
            m_stop = false;
        }
        try {
            task.work(*this);
        } catch (...) {
            // The work reports its own failures; one that escapes ends only
            // this piece of work.
        }
        setInterrupt({});
        post([this, ended = std::move(task.ended)] {
            if (ended)
                ended();
            --m_pending;
            emit finished();
        });
    }
    // The kept office ends in the thread that started it.
    forgetKept();
}

void OfficeJob::requestStop()
{
    std::lock_guard lock(m_mutex);
    m_stop = true;
}

bool OfficeJob::stopRequested() const
{
    std::lock_guard lock(m_mutex);
    return m_stop;
}

void OfficeJob::post(std::function<void()> f)
{
    // Queued to this object: dropped, never run, once it is gone.
    QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
}

void OfficeJob::onOwnerThread(const std::function<void()> &f)
{
    struct Call
    {
        std::function<void()> f;
        std::exception_ptr error;
    };
    auto call = std::make_shared<Call>(Call{f, nullptr});
    quint64 ticket = 0;
    {
        std::lock_guard lock(m_mutex);
        if (m_closing)
            throw OfficeError(QStringLiteral("Работа с документом прервана"));
        // Ticket 1 is answered when m_done becomes 1; the next ask gets ticket 2 and waits until
        // m_done reaches 2.
        ticket = ++m_asked;
    }
    // call is shared, so the posted function can still run safely after the waiting work has given
    // up.
    post([this, call, ticket] {
        try {
            call->f();
        } catch (...) {
            call->error = std::current_exception();
        }
        {
            std::lock_guard lock(m_mutex);
            m_done = ticket;
        }
        m_answered.notify_all();
    });
    std::unique_lock lock(m_mutex);
    m_answered.wait(lock, [&] { return m_done >= ticket || m_closing; });
    if (m_done < ticket)
        throw OfficeError(QStringLiteral("Работа с документом прервана"));
    if (call->error)
        std::rethrow_exception(call->error);
}

void OfficeJob::setInterrupt(std::function<void()> interrupt)
{
    std::lock_guard lock(m_mutex);
    m_interrupt = std::move(interrupt);
    // Abandoned while the office was starting: it stops as soon as it is known.
    if (m_closing && m_interrupt)
        m_interrupt();
}

Office &OfficeJob::keptOffice(int timeLimitMs)
{
    // An office that died is dropped, and a new one is started.
    if (m_kept && !m_kept->isRunning())
        forgetKept();
    if (!m_kept)
        m_kept = std::make_unique<Office>();
    m_kept->setTimeLimit(timeLimitMs);
    Office *office = m_kept.get();
    setInterrupt([office] { office->interrupt(); });
    return *office;
}
