#pragma once
#include "common/serveraddress.h"

#include <functional>

// What the whole classroom program shares: where the exam server is and how
// the program ends. The exam list belongs to the lobby and the test under way
// to the test window (tester/core/examlist.h, tester/core/testsession.h).
struct TesterContext
{
    ServerAddress serverAddress;
    // Ends the program at once (exit code); tests replace it.
    std::function<void(int)> endProgram;

    TesterContext();
};
