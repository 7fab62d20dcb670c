// The classroom side of the end-to-end test, run as a program of its own by
// test_end_to_end: it starts the classroom program's windows and takes a test
// by clicking through them, as a student would. It prints the figures it
// expects the server to store and exits 0 when the lobby is back.
#include "platform/gui/splashwindow.h"
#include "tester/lobbywindow.h"
#include "tester/startup.h"
#include "tester/core/testercontext.h"
#include "tester/testwindow.h"
#include "platform/gui/appsetup.h"
#include "platform/gui/flexgrid.h"
#include "platform/gui/messageservice.h"

#include <QApplication>
#include <QRadioButton>
#include <QTest>
#include <cstdio>

namespace {

int fail(const char *why)
{
    std::fprintf(stderr, "e2e client: %s\n", why);
    return 2;
}

void clickRow(FlexGrid *g, int row, bool twice)
{
    const QPoint at = g->visualItemRect(g->item(row - 1, 0)).center();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
    if (twice)
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, at);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setupApplication(app, QStringLiteral("tester"));
    ScriptedMessages boxes;
    TesterContext m;
    int ended = -1;
    m.endProgram = [&](int code) { ended = code; };
    TesterStartup tester(m);
    tester.Main();
    QTest::keyClick(tester.splash(), Qt::Key_Space);
    LobbyWindow *lobby = tester.lobby();
    if (!lobby)
        return fail("no lobby");
    if (!QTest::qWaitFor([&] { return m.infoReceived || ended != -1; }, 30000) || !m.infoReceived)
        return fail("no exam list");
    clickRow(lobby->spisgr, 1, false);
    if (lobby->spiss->rows() < 2)
        return fail("no students");
    clickRow(lobby->spiss, 1, true);
    if (!QTest::qWaitFor([&] { return lobby->testWindow() != nullptr || ended != -1; }, 60000)
        || !lobby->testWindow())
        return fail("no test window");
    TestWindow *test = lobby->testWindow();
    const int count = m.exam().questionCount;
    const int studentId = m.testResult.studentId;
    // Right answers to every question but the last.
    for (int i = 1; i <= count; ++i) {
        const int key = m.keyAnswers[m.questionNumbers[m.currentQuestion]];
        const int choice = i < count ? key : key % 5 + 1;
        QTest::mouseClick(test->Option[choice], Qt::LeftButton);
    }
    if (!QTest::qWaitFor([&] { return lobby->isVisible(); }, 30000))
        return fail("the test did not end");
    // The result is on its way; let it leave before the connection goes.
    QTest::qWait(200);
    std::printf("student=%d correct=%d questions=%d\n", studentId, count - 1, count);
    for (const auto &b : boxes.shown())
        std::printf("box: %s\n", b.text.toUtf8().constData());
    std::fflush(stdout);
    return 0;
}
