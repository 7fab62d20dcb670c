#pragma once
// The processors the offices of this program work on: included by the office
// layer's own files only.
#include <QtGlobal>

#include <sched.h>

// Every call into the office is a round trip between two processes: our
// thread sends it and sleeps, the office's threads wake, work and answer, and
// ours wakes again. Each wake on another processor costs a virtual machine
// more than the call itself: an office, the bridge's threads and the thread
// in a call, kept on one processor, answer two to three times as quickly.
// Each office takes the processor with the fewest offices of this program,
// the starting thread's own one first; the office starts on all of them and
// is bound once it runs.
class ProcessorShare
{
public:
    // Chooses the office's processor; none where there is just one.
    void take();
    void release();
    // The processors the office starts on; null when none was taken.
    const cpu_set_t *all() const;
    // Binds the running office's threads to the processor taken.
    void bindOffice(qint64 pid) const;
    // The processors this program may use, as it was started.
    static int programProcessorCount();

    // The calling thread on the office's processor while this lives.
    class Bound
    {
    public:
        explicit Bound(const ProcessorShare &share);
        ~Bound();
        Bound(const Bound &) = delete;
        Bound &operator=(const Bound &) = delete;

    private:
        cpu_set_t m_before;
        bool m_bound = false;
    };

private:
    int m_cpu = -1;
};
