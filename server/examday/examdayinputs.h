#pragma once
#include "server/core/dayclock.h"
#include "server/core/examsession.h"
#include "server/core/serversettings.h"

struct ServerContext;

// What the exam server reads of the program's state: the open exams, the
// retake choice and today's date. Each is safe to read on the server's own
// thread while the windows (or tests) change it.
struct ExamDayInputs
{
    // Taken from the program's state, which outlives the server.
    ExamDayInputs(const ServerContext &context);

    const ExamSession &exams;
    const SharedOption &noRetakeSameDay;
    const DayClock &today;
};
