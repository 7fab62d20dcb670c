#pragma once
#include "common/examrecords.h"

#include <QVector>
#include <array>

// One student's test, from the draw in the lobby to the graded result: the
// lobby draws it and downloads its documents, then hands it to the test
// window, which takes the answers. Positions 1..questionCount() are the
// questions in the order they were drawn.
struct TestSession
{
    ExamSlot exam;
    GradeScale gradeScale;
    // The plain key (1..5 for A..E) of each of the exam's questions; 0 for none.
    std::array<quint8, 501> keys{};
    // The question drawn at each position.
    std::array<qint16, 51> questions{};
    // The answer given at each position: 1..5 for A..E, 0 for none yet.
    std::array<qint16, 51> answers{};
    std::array<bool, 51> answered{};
    int answeredCount = 0;
    // The position on show.
    int position = 1;
    // The last position still open when the student last moved on.
    int lastOpenPosition = 0;
    // The student and the exam from the draw on; the figures once graded.
    TestResult result;

    // A fresh draw of the exam's questions for the student.
    static TestSession draw(const ExamSlot &exam, const GradeScale &gradeScale, qint32 studentId);

    int questionCount() const { return exam.questionCount; }
    // The key of the question at the position.
    int rightAnswer(int at) const { return keys[questions[at]]; }
    bool isRight(int at) const;
    bool allAnswered() const { return answeredCount >= questionCount(); }

    // What the lobby asks the server for, and the length of the reply.
    QuestionRequest request() const;
    qint64 expectedReplyBytes() const;
    // The sizes of the drawn documents, in the order the reply brings them.
    QVector<qint32> documentSizes() const;

    // Takes the answer at the position on show.
    void answer(int choice);
    // Shows the next open position after this one; past the last open one it
    // starts again from the first. Stays where it is when no other is open.
    void moveOn();
    // Fills the result's figures from the answers and the keys.
    void grade();
};
