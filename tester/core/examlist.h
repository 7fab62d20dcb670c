#pragma once
#include "common/protocol.h"

#include <QString>
#include <QVector>
#include <optional>

// The exam list the lobby received: the open exams in reply order, each with
// its students, and the grading bounds.
struct ExamList
{
    QVector<InformReply::Exam> exams;
    GradeScale gradeScale;

    // The list of a whole "Inform" reply; nothing when the reply is malformed
    // or its exams are out of range (the reason in *why).
    static std::optional<ExamList> fromReply(QByteArrayView reply, QString *why);

    // Blanks every exam's record; the exams and their students stay, so the
    // lobby shows empty rows until the next list comes.
    void blankRecords();
};
