/*
 * Turns an "Inform" reply into the lobby's exam list, refusing one that fails to parse or fails
 * the draw's exam check.
 */
#include "tester/core/examlist.h"

#include "tester/core/testdraw.h"

std::optional<ExamList> ExamList::fromReply(QByteArrayView reply, QString *why)
{
    const auto parsed = InformReply::parse(reply, why);
    if (!parsed)
        return std::nullopt;
    // A non-empty text from the draw's check refuses a reply that parsed well, and becomes the
    // reason when a why is given.
    const QString outOfRange = TestDraw::checkExams(*parsed);
    if (!outOfRange.isEmpty()) {
        if (why)
            *why = outOfRange;
        return std::nullopt;
    }
    return ExamList{parsed->exams, parsed->scale};
}

void ExamList::blankRecords()
{
    for (InformReply::Exam &e : exams)
        e.slot = ExamSlot();
}
