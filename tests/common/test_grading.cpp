#include "common/grading.h"

#include <gtest/gtest.h>

namespace {

GradeScale scale(std::array<qint16, 8> criteria)
{
    GradeScale s;
    s.gradeCriteria = criteria;
    return s;
}

// 5: 85-100, 4: 70-85, 3: 50-70, 2: 0-50, the bounds a new install ships.
const GradeScale kShipped = scale({85, 100, 70, 85, 50, 70, 0, 50});

struct GradeCase
{
    int percent;
    GradeScale scale;
    int grade;
};

} // namespace

TEST(Grading, UpperBoundsAreExclusiveExceptForFive)
{
    const GradeCase cases[] = {
        {100, kShipped, 5}, {85, kShipped, 5}, {84, kShipped, 4}, {70, kShipped, 4}, {69, kShipped, 3},
        {50, kShipped, 3},  {49, kShipped, 2}, {0, kShipped, 2},
        // A gap between 4's to-bound and 5's from-bound holds no grade.
        {84, scale({85, 100, 70, 84, 50, 70, 0, 50}), 0},
        // Overlapping bands: the lower grade is checked first.
        {60, scale({85, 100, 55, 85, 50, 70, 0, 50}), 3},
        {5, scale({85, 100, 70, 85, 50, 70, 10, 50}), 0},
    };
    for (const GradeCase &c : cases)
        EXPECT_EQ(Grading::grade(c.percent, c.scale), c.grade) << c.percent << "% grade";
}

TEST(Grading, PercentIsTheIntegerPart)
{
    EXPECT_EQ(Grading::correctPercent(2, 3), 66);
    EXPECT_EQ(Grading::correctPercent(5, 5), 100);
    EXPECT_EQ(Grading::correctPercent(0, 7), 0);
    EXPECT_EQ(Grading::correctPercent(1, 0), 0);
}

TEST(Grading, AnswersAreMatchedToTheKeysOfTheQuestionsAsked)
{
    ExamSlot slot;
    slot.questionCount = 3;
    slot.maskedKeys[4] = 13, slot.keyMask[4] = 10; // key C
    slot.maskedKeys[9] = 21, slot.keyMask[9] = 20; // key A
    slot.maskedKeys[2] = 7, slot.keyMask[2] = 7;   // no key set
    slot.maskedKeys[6] = 5, slot.keyMask[6] = 0;   // key E, asked beyond the test's count

    std::array<qint16, 51> numbers{}, answers{};
    numbers[1] = 9, answers[1] = 1; // right
    numbers[2] = 4, answers[2] = 2; // wrong
    numbers[3] = 2, answers[3] = 0; // a skipped question without a key is not right
    numbers[4] = 6, answers[4] = 5; // position 4 is not part of a 3-question test

    const Grading::Outcome g = Grading::gradeTest(slot, kShipped, numbers, answers);
    EXPECT_EQ(g.correctCount, 1);
    EXPECT_EQ(g.correctPercent, 33);
    EXPECT_EQ(g.grade, 2);
}
