/*
 * Binds the server's inputs by reference to the context's exams, retake option and clock.
 */
#include "server/examday/examdayinputs.h"

#include "server/core/servercontext.h"

ExamDayInputs::ExamDayInputs(const ServerContext &context)
    : exams(context.exams)
    , noRetakeSameDay(context.settings.noRetakeSameDay)
    , today(context.today)
{
}
