#include "platform/office/officeimpl.h"

#include <QFile>

#include <algorithm>
#include <csignal>

// The watchdog of an office: a thread of its own that kills the office when
// a call into it overruns its limit, or when its work is given up.

namespace {

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr auto watchInterval = std::chrono::milliseconds(50);

} // namespace

void Office::Impl::arm(int ms)
{
    graceLimitMs = ms;
    deadline = steadyMs() + ms;
}

void Office::Impl::disarm()
{
    deadline = 0;
}

namespace {

// The processor time a process has used, in clock ticks; -1 when it is gone.
qint64 processorTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The name in brackets may hold spaces; the fields after it do not.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return fields[11].toLongLong() + fields[12].toLongLong();
}

// How often an overdue call is looked at again while the office works on it.
constexpr qint64 graceStepMs = 1000;
// An overdue call ends after this many times its limit (and not before the
// least of it), working or not: an office looping on a document is given up.
constexpr qint64 graceFactor = 10;
constexpr qint64 graceLeastMs = 300000;

} // namespace

void Office::Impl::watch()
{
    std::unique_lock lock(mutex);
    while (!stopWatching) {
        wake.wait_for(lock, watchInterval);
        qint64 due = deadline;
        if (givenUp && *givenUp)
            interrupted = true;
        if (!stopWatching && interrupted) {
            if (pid > 0)
                ::kill(static_cast<pid_t>(pid.load()), SIGKILL);
            continue;
        }
        const qint64 now = steadyMs();
        if (stopWatching || due == 0 || now < due)
            continue;
        // A call past its limit is not cut off while the office works on it
        // (a save of a large document writes for minutes): it gets another
        // second as long as the office's processor time grows, up to ten
        // times the limit or five minutes. A stopped or waiting office does
        // not work, and a strict limit gives no grace at all.
        const qint64 ticks = pid > 0 && !strict ? processorTicks(pid) : -1;
        if (due != graceDeadline) {
            overdueSince = now;
            graceTicks = ticks;
        } else if (ticks <= graceTicks || now - overdueSince >= std::max(graceFactor * graceLimitMs, graceLeastMs)) {
            graceTicks = -1;
        } else {
            graceTicks = ticks;
        }
        if (ticks >= 0 && graceTicks >= 0) {
            graceDeadline = now + graceStepMs;
            // The call may have ended meanwhile: then its deadline is gone
            // and nothing is to be done.
            deadline.compare_exchange_strong(due, graceDeadline);
            continue;
        }
        // A call that hangs (a stopped or looping office) ends here: the
        // pipe closes and the waiting call returns with an exception.
        if (deadline.compare_exchange_strong(due, 0)) {
            timedOut = true;
            if (pid > 0)
                ::kill(static_cast<pid_t>(pid.load()), SIGKILL);
        }
    }
}
