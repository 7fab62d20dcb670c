#pragma once
#include "common/protocol.h"

#include <QHostAddress>
#include <QString>
#include <array>

// The test a student was let into: what his result is checked and graded
// against, as it was when he was admitted.
struct Admission
{
    qint32 studentId = 0;
    qint32 examId = 0;
    QString studentName;
    QString examName;
    ExamSlot slot;
    GradeScale scale;
    std::array<qint16, 51> questionNumbers{};
    // The computer the student was let in on, and until when (ms since the
    // epoch) his result is taken: the exam's minutes and the late margin.
    QHostAddress terminal;
    qint64 resultDueMs = 0;

    // The result is the one this admission asked for.
    bool accepts(const TestResult &r) const;
    bool expired(qint64 nowMs) const { return nowMs >= resultDueMs; }

    // Positions 1 to `count` of `values`, the rest 0: what a request or a
    // result carries beyond its test's question count means nothing.
    static std::array<qint16, 51> firstPositions(const std::array<qint16, 51> &values, int count);

    // The wall clock that the admissions' time is counted on (ms since the
    // epoch): a restart keeps it.
    static qint64 clock();
};
