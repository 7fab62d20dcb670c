#pragma once
#include "common/serveraddress.h"
#include "common/examrecords.h"

#include <QVector>
#include <array>
#include <functional>

// The classroom program's program-wide state, in one place: what the lobby
// received and what the test window works on.
struct TesterContext
{
    ServerAddress serverAddress;
    QString workPath;
    bool lobbyFormShown = false;
    bool connected = false;
    bool infoReceived = false;
    bool filesReceived = false;

    // The last exam list: the open exams in reply order, their students and
    // the grading bounds.
    qint16 examCount = 0;
    std::array<ExamSlot, 6> examList;
    std::array<QVector<StudentEntry>, 6> studentLists;
    GradeScale gradeScale;

    // The test under way.
    qint16 currentExam = 0;
    std::array<quint8, 501> keyAnswers{};
    std::array<qint16, 51> questionNumbers{};
    std::array<qint16, 51> answers{};
    quint8 currentQuestion = 0;
    TestResult testResult;
    quint8 hintState = 0; // 0 no hint, 1 two wrong answers hidden, 2 shown again
    qint16 answeredCount = 0;
    std::array<bool, 51> answered{};
    qint16 correctCount = 0;
    qint16 correctPercent = 0;
    bool hintUsed = false;
    bool testStarted = false;

    // Ends the program at once (exit code); tests replace it.
    std::function<void(int)> endProgram;

    TesterContext();
    const ExamSlot &exam() const { return examList[currentExam >= 0 && currentExam <= 5 ? currentExam : 0]; }
};
