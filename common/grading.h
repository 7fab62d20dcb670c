#pragma once
#include "common/examrecords.h"

#include <array>

// The grading of a finished test. The testing program grades the answers it
// took with it; the server grades the same answers again with it, from the
// slot's keys, instead of trusting the figures that arrive with a result.
namespace Grading {

struct Outcome
{
    qint16 correctCount = 0;
    qint16 correctPercent = 0;
    quint8 grade = 0;
};

// The integer part of correct × 100 / questionCount; 0 for a test without questions.
int correctPercent(int correct, int questionCount);

// The grade of a percentage: 2, 3 or 4 when it lies from that grade's
// from-bound up to but not including its to-bound, 5 when it lies from 5's
// from-bound up to and including its to-bound, checked in the order 2, 3, 4,
// 5; 0 when no band holds it.
quint8 grade(int percent, const GradeScale &scale);

// Grades the positions 1..slot.questionCount: a position counts as right when
// its answer is the key of the question asked there.
Outcome gradeTest(const ExamSlot &slot, const GradeScale &scale, const std::array<qint16, 51> &questionNumbers,
                  const std::array<qint16, 51> &answers);

} // namespace Grading
