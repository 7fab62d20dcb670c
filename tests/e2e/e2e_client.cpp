// The classroom side of the end-to-end test, run as a program of its own by
// test_end_to_end: it starts the classroom program's windows and takes a test
// by clicking through them, as a student would. It prints the figures it
// expects the server to store and exits 0 once the server has read the result.
//
// Two settings of the test that starts it, read here and never by the
// classroom program: E2E_REPLY_TIMEOUT_MS shortens how long the lobby waits
// on a silent server once the test is downloaded, and E2E_PAUSE_FILE makes
// it print "test downloaded" and wait for that file before answering, so
// that the test can cut the network meanwhile. Each status the lobby's hint
// line takes is printed as "status: " and its text.
#include "platform/gui/splashwindow.h"
#include "tester/lobbywindow.h"
#include "tester/core/classroomsession.h"
#include "tester/startup.h"
#include "tester/core/testercontext.h"
#include "tester/testwindow.h"
#include "platform/gui/appsetup.h"
#include "platform/gui/flexgrid.h"
#include "platform/gui/messageservice.h"

#include <QApplication>
#include <QFile>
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
    const QPoint at = g->visualRect(g->model()->index(row - 1, 0)).center();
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
    TesterContext context;
    int ended = -1;
    context.endProgram = [&](int code) { ended = code; };
    TesterStartup tester(context);
    tester.start();
    QTest::keyClick(tester.splash(), Qt::Key_Space);
    LobbyWindow *lobby = tester.lobby();
    ClassroomSession *session = tester.session();
    if (!lobby || !session)
        return fail("no lobby");
    QObject::connect(session, &ClassroomSession::statusChanged, [](const QString &status) {
        std::printf("status: %s\n", status.toUtf8().constData());
        std::fflush(stdout);
    });
    if (!QTest::qWaitFor([&] { return session->hasExamList() || ended != -1; }, 30000) || !session->hasExamList())
        return fail("no exam list");
    clickRow(lobby->examGrid, 1, false);
    if (lobby->studentGrid->rows() < 2)
        return fail("no students");
    clickRow(lobby->studentGrid, 1, true);
    if (!QTest::qWaitFor([&] { return tester.testWindow() != nullptr || ended != -1; }, 60000)
        || !tester.testWindow())
        return fail("no test window");
    TestWindow *test = tester.testWindow();
    bool timeoutGiven = false;
    const int replyTimeoutMs = qEnvironmentVariableIntValue("E2E_REPLY_TIMEOUT_MS", &timeoutGiven);
    if (timeoutGiven && replyTimeoutMs > 0)
        session->setReplyTimeout(replyTimeoutMs);
    const QString pauseFile = qEnvironmentVariable("E2E_PAUSE_FILE");
    if (!pauseFile.isEmpty()) {
        std::printf("test downloaded\n");
        std::fflush(stdout);
        if (!QTest::qWaitFor([&] { return QFile::exists(pauseFile); }, 120000))
            return fail("not told to go on");
    }
    const TestSession &taken = test->session();
    const int count = taken.questionCount();
    const int studentId = taken.result.studentId;
    // Right answers to every question but the last; the last answer closes
    // the window and its test.
    for (int i = 1; i <= count; ++i) {
        const int key = taken.rightAnswer(taken.position);
        const int choice = i < count ? key : key % 5 + 1;
        QTest::mouseClick(test->answerButtons[choice - 1], Qt::LeftButton);
    }
    if (!QTest::qWaitFor([&] { return lobby->isVisible(); }, 30000))
        return fail("the test did not end");
    // The lobby keeps the result until the server has answered a later
    // request; sent again on each new connection meanwhile.
    if (!QTest::qWaitFor([&] { return !session->holdsUndeliveredResult(); }, 120000))
        return fail("the result was not taken");
    std::printf("student=%d correct=%d questions=%d\n", studentId, count - 1, count);
    for (const auto &b : boxes.shown())
        std::printf("box: %s\n", b.text.toUtf8().constData());
    std::fflush(stdout);
    return 0;
}
