/*
 * Scores a finished test: gradeTest counts the positions whose answer equals the slot's key, turns
 * the count into a whole percentage and maps that onto the scale's bands.
 */
#include "common/grading.h"

#include <algorithm>

namespace Grading {

int correctPercent(int correct, int questionCount)
{
    if (questionCount <= 0)
        return 0;
    // Integer division truncates: 7 right of 9 gives 700 / 9 = 77.
    return correct * 100 / questionCount;
}

quint8 grade(int p, const GradeScale &scale)
{
    // gradeCriteria: 5 from, 5 to, 4 from, 4 to, 3 from, 3 to, 2 from, 2 to.
    const auto &c = scale.gradeCriteria;
    // Grade 2 is tried first, so where bands overlap the lower grade wins; only 5's to-bound is
    // inclusive, so 100 can reach 5.
    if (c[6] <= p && p < c[7])
        return 2;
    if (c[4] <= p && p < c[5])
        return 3;
    if (c[2] <= p && p < c[3])
        return 4;
    if (c[0] <= p && p <= c[1])
        return 5;
    return 0;
}

Outcome gradeTest(const ExamSlot &slot, const GradeScale &scale, const std::array<qint16, 51> &questionNumbers,
                  const std::array<qint16, 51> &answers)
{
    // Clamped so a stored count above 50 or below 0 never indexes past position 50.
    const int count = std::clamp<int>(slot.questionCount, 0, 50);
    int correct = 0;
    for (int k = 1; k <= count; ++k) {
        // A question without a key matches no answer, not even "none".
        const int key = slot.key(questionNumbers[k]);
        if (key != 0 && answers[k] == key)
            ++correct;
    }
    Outcome out;
    out.correctCount = static_cast<qint16>(correct);
    out.correctPercent = static_cast<qint16>(correctPercent(correct, count));
    out.grade = grade(out.correctPercent, scale);
    return out;
}

} // namespace Grading
