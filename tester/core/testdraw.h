#pragma once
#include "common/protocol.h"

#include <QString>
#include <array>
#include <optional>

// What the classroom program does with the exams it receives: check them,
// unmask an exam's keys and draw a test's questions.
namespace TestDraw {

// Why an exam list cannot be used; empty when it can. The counts and sizes
// of every exam must be in range: at most 51 students, 1 to 50 questions out
// of a pool of at most 500 that holds at least as many documents, sizes from
// 0 to ExamSlot::MaxDocumentSize.
QString checkExams(const InformReply &reply);

// The plain keys of the exam's own questions 1..fileCount; 0 elsewhere, and
// 0 for a damaged key.
std::array<quint8, 501> unmaskKeys(const ExamSlot &exam);

// questionCount distinct question numbers from 1..fileCount, at positions
// 1..questionCount; every number equally likely at every position.
std::array<qint16, 51> drawQuestions(const ExamSlot &exam);

// The sizes of the drawn documents at positions 1..questionCount, in that
// order: how the "Files" reply is framed (0 for a number out of range).
QVector<qint32> documentSizes(const ExamSlot &exam, const std::array<qint16, 51> &questions);
// 2 + the sizes of the drawn documents: the length of the "Files" reply.
qint64 expectedReplyBytes(const ExamSlot &exam, const std::array<qint16, 51> &questions);

} // namespace TestDraw
