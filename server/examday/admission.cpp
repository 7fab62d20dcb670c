/*
 * Checks a returned test result against the admission it answers, cuts arrays down to a test's
 * question count, and reads the wall clock in ms.
 */
#include "server/examday/admission.h"

#include <QDateTime>

bool Admission::accepts(const TestResult &r) const
{
    const int count = slot.questionCount;
    // The result must name the same student and exam, keep its correct count within the slot's
    // question count and its percent within 0 to 100, and carry neither grade 1 nor a grade above
    // 5.
    if (r.studentId != studentId || r.examId != examId || r.correctCount < 0 || r.correctCount > count
        || r.correctPercent < 0 || r.correctPercent > 100 || r.grade == 1 || r.grade > 5)
        return false;
    // Only positions 1 to count are compared; position 0 and the positions past count are ignored.
    for (int k = 1; k <= count; ++k)
        if (r.questionNumbers[k] != questionNumbers[k] || r.answers[k] < 0 || r.answers[k] > 5)
            return false;
    return true;
}

std::array<qint16, 51> Admission::firstPositions(const std::array<qint16, 51> &values, int count)
{
    std::array<qint16, 51> out{};
    for (int k = 1; k <= count; ++k)
        out[k] = values[k];
    return out;
}

qint64 Admission::clock()
{
    return QDateTime::currentMSecsSinceEpoch();
}
