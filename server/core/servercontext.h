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
    bool passwordFormShown = false;
    // The calendar date the program started on.
    QDate startDate;
    SheetHeader sheetHeader;
    ServerSettings settings;

    // The exams open now and whether the exam session is open.
    ExamSession exams;

    // Scratch values handed between windows.
    QString workPath;

    // The answer-key file: the filler block of the last save, and whether the
    // key editor's open folder must have its key file written at the next save.
    std::array<quint8, 501> keyFiller{};
    bool keysChanged = false;
    // Why the folder picker is open: 1 the key editor's "Выбор папки", 2 the
    // disciplines window's "Обзор...", 3 the parent of a new question folder.
    qint16 folderPickMode = 0;
    // The parent picked last for a new question folder, relative to the work
    // folder; empty means the work folder itself. Kept between pickings.
    QString newDisciplineParent;

    // The one database connection, opened by the main window's load.
    QSqlDatabase db;

    // Ends the program at once (exit code); tests replace it.
    std::function<void(int)> endProgram;
    // Today's date (the clock; tests move it).
    std::function<QDate()> today;

    ServerContext();
    bool hintsOn() const { return settings.showHints; }
};
