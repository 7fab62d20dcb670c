#pragma once
#include "server/core/dayclock.h"
#include "server/core/examsession.h"
#include "server/core/serversettings.h"
#include "server/core/sheetheader.h"

#include <QDate>
#include <QSqlDatabase>
#include <functional>

// What the examiner's program holds for its whole run. The start-up creates
// it; every window that needs it receives it (and through it the one
// database connection).
struct ServerContext
{
    // The one database connection, opened by the start-up once the examiner
    // is let in.
    QSqlDatabase db;
    // "server.set" as loaded by the password prompt; the service window
    // writes it back. Its retake choice is read by the exam server on its
    // own thread.
    ServerSettings settings;
    // "vedom.set", loaded at start.
    SheetHeader sheetHeader;
    // The exams open now and whether the exam session is open.
    ExamSession exams;

    // The calendar date the program started on.
    QDate startDate;
    // Today's date (the clock; tests move it), read by the exam server on
    // its own thread.
    DayClock today;
    // Ends the program at once (exit code); tests replace it.
    std::function<void(int)> endProgram;

    ServerContext();
    bool hintsOn() const { return settings.showHints; }
};
