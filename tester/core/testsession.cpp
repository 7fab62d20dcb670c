/*
 * Builds one student's test and carries it to a graded result. draw() fills the keys and the drawn
 * questions once. answer() and moveOn() then work on the shared position, and grade() copies the
 * figures into result.
 */
#include "tester/core/testsession.h"

#include "tester/core/testdraw.h"
#include "common/grading.h"

TestSession TestSession::draw(const ExamSlot &exam, const GradeScale &gradeScale, qint32 studentId)
{
    TestSession s;
    s.exam = exam;
    s.gradeScale = gradeScale;
    s.keys = TestDraw::unmaskKeys(exam);
    s.questions = TestDraw::drawQuestions(exam);
    s.result.studentId = studentId;
    s.result.examId = exam.examId;
    return s;
}

bool TestSession::isRight(int at) const
{
    const int q = questions[at];
    // A position counts as right only when its number is in range and a nonzero answer matches the
    // key. An unanswered 0 therefore never matches a missing key of 0.
    return q >= 1 && q <= ExamSlot::MaxFiles && answers[at] != 0 && answers[at] == keys[q];
}

QuestionRequest TestSession::request() const
{
    QuestionRequest r;
    r.examId = result.examId;
    r.studentId = result.studentId;
    r.questionNumbers = questions;
    return r;
}

qint64 TestSession::expectedReplyBytes() const
{
    return TestDraw::expectedReplyBytes(exam, questions);
}

QVector<qint32> TestSession::documentSizes() const
{
    return TestDraw::documentSizes(exam, questions);
}

void TestSession::answer(int choice)
{
    ++answeredCount;
    answers[position] = static_cast<qint16>(choice);
    answered[position] = true;
}

void TestSession::moveOn()
{
    // The search wraps to position 1 only when the student is on the position that was last open
    // at the previous call. Example: 5 questions, 2 and 4 open, position 4 equal to
    // lastOpenPosition: start is 1 and position becomes 2.
    const int start = position == lastOpenPosition ? 1 : position + 1;
    // lastOpenPosition becomes the highest unanswered position, which the next call's wrap test
    // uses.
    for (int k = questionCount(); k >= 1; --k)
        if (!answered[k]) {
            lastOpenPosition = k;
            break;
        }
    // When nothing from start on is open, position is left as it is.
    for (int k = start; k <= questionCount(); ++k)
        if (!answered[k]) {
            position = k;
            break;
        }
}

void TestSession::grade()
{
    int correct = 0;
    // Only positions 1..questionCount are copied into the result; the rest stay 0.
    std::array<qint16, 51> asked{}, given{};
    for (int k = 1; k <= questionCount(); ++k) {
        asked[k] = questions[k];
        given[k] = answers[k];
        if (isRight(k))
            ++correct;
    }
    const int percent = Grading::correctPercent(correct, questionCount());
    result.correctCount = static_cast<qint16>(correct);
    result.correctPercent = static_cast<qint16>(percent);
    result.grade = Grading::grade(percent, gradeScale);
    result.questionNumbers = asked;
    result.answers = given;
}
