#pragma once
#include <QDate>
#include <atomic>
#include <limits>

// Today's date as the program counts it: the system's, unless it has been
// moved (tests move it). Any thread may read it: the exam server reads it on
// its own thread while a test moves it.
class DayClock
{
public:
    QDate operator()() const
    {
        const qint64 day = m_movedTo.load(std::memory_order_relaxed);
        return day == kSystemDay ? QDate::currentDate() : QDate::fromJulianDay(day);
    }
    // Today is `day` from now on; an invalid date gives back the system's.
    void moveTo(const QDate &day)
    {
        m_movedTo.store(day.isValid() ? day.toJulianDay() : kSystemDay, std::memory_order_relaxed);
    }

private:
    static constexpr qint64 kSystemDay = std::numeric_limits<qint64>::min();
    // The julian day today has been moved to, or kSystemDay.
    std::atomic<qint64> m_movedTo{kSystemDay};
};
