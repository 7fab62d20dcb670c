#pragma once
#include "server/core/serversettings.h"
#include "server/core/sheetheader.h"
#include "server/core/examsession.h"

#include <QDate>
#include <QSqlDatabase>
#include <array>
#include <functional>

// The examiner's program-wide state, in one place. The start-up creates it;
// every window receives it (and through it the one database connection).
struct ServerContext
{
    // The calendar date the program started on.
    QDate startDate;
    SheetHeader sheetHeader;
    ServerSettings settings;

    // The exams open now and whether the exam session is open.
    ExamSession exams;

    // Scratch values handed between windows.
    QString workPath;
    QString copyTarget;
    QString msgText;
    std::array<quint8, 501> keyAnswers{};
    std::array<quint8, 501> keyMask{};

    // The one database connection, opened by the main window's load.
    QSqlDatabase db;

    // Ends the program at once (exit code); tests replace it.
    std::function<void(int)> endProgram;
    // Today's date (the clock; tests move it).
    std::function<QDate()> today;

    ServerContext();
    bool hintsOn() const { return settings.showHints; }
};
