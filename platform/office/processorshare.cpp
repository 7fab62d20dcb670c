#include "platform/office/processorshare.h"

#include <QDir>
#include <QSet>
#include <QStringList>

#include <mutex>

#include <pthread.h>
#include <unistd.h>

namespace {

// Guarded by processorMutex: offices of any thread take and release their
// processors, each counted here.
std::mutex processorMutex;
int officesOnProcessor[CPU_SETSIZE] = {};

// The processors this program may use, as it was started: a thread made by
// a thread that was bound to one processor for the time being has only that.
// Read once, by whichever thread comes first, and never written again.
const cpu_set_t &programProcessors()
{
    static const cpu_set_t all = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (::sched_getaffinity(::getpid(), sizeof set, &set) != 0)
            CPU_ZERO(&set);
        return set;
    }();
    return all;
}

cpu_set_t onlyProcessor(int cpu)
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    return one;
}

bool boundTo(int cpu, cpu_set_t *before)
{
    const cpu_set_t one = onlyProcessor(cpu);
    return ::pthread_getaffinity_np(::pthread_self(), sizeof *before, before) == 0
        && ::pthread_setaffinity_np(::pthread_self(), sizeof one, &one) == 0;
}

} // namespace

int ProcessorShare::programProcessorCount()
{
    return CPU_COUNT(&programProcessors());
}

void ProcessorShare::take()
{
    const cpu_set_t &allowed = programProcessors();
    if (CPU_COUNT(&allowed) < 2)
        return;
    std::lock_guard lock(processorMutex);
    int best = ::sched_getcpu();
    if (best < 0 || best >= CPU_SETSIZE || !CPU_ISSET(best, &allowed))
        best = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed) && (best < 0 || officesOnProcessor[cpu] < officesOnProcessor[best]))
            best = cpu;
    }
    ++officesOnProcessor[best];
    m_cpu = best;
}

void ProcessorShare::release()
{
    if (m_cpu < 0)
        return;
    std::lock_guard lock(processorMutex);
    --officesOnProcessor[m_cpu];
    m_cpu = -1;
}

const cpu_set_t *ProcessorShare::all() const
{
    return m_cpu < 0 ? nullptr : &programProcessors();
}

void ProcessorShare::bindOffice(qint64 pid) const
{
    if (m_cpu < 0)
        return;
    const cpu_set_t one = onlyProcessor(m_cpu);
    // The threads the office has now; those it makes later inherit it. A
    // thread made while they are being bound, by one not bound yet, is
    // found by the next look.
    QSet<QString> bound;
    for (bool more = true; more;) {
        more = false;
        const QStringList threads
            = QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &thread : threads) {
            if (bound.contains(thread))
                continue;
            ::sched_setaffinity(static_cast<pid_t>(thread.toLongLong()), sizeof one, &one);
            bound.insert(thread);
            more = true;
        }
    }
}

ProcessorShare::Bound::Bound(const ProcessorShare &share)
{
    if (share.m_cpu >= 0 && boundTo(share.m_cpu, &m_before))
        m_bound = true;
}

ProcessorShare::Bound::~Bound()
{
    if (m_bound)
        ::pthread_setaffinity_np(::pthread_self(), sizeof m_before, &m_before);
}
