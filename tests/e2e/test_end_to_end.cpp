#include "server/core/databasefile.h"
#include "server/exam/examscreenwindow.h"
#include "server/mainwindow.h"
#include "server/startup.h"
#include "server/core/servercontext.h"
#include "server/exam/examsetupwindow.h"
#include "server/examday/resultstore.h"
#include "platform/core/database.h"
#include "platform/core/recordset.h"
#include "platform/core/valuetext.h"
#include "platform/core/workfolder.h"
#include "platform/gui/flexgrid.h"
#include "platform/gui/messageservice.h"
#include "tests/support/catalogue.h"
#include "tests/support/scratchfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

namespace {

void clickRow(FlexGrid *g, int row)
{
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(row - 1, 1)).center());
}

// The network between a classroom computer and the exam server, as a stretch
// of cable in this process: each connection made to it gets one of its own to
// the server, and bytes are copied both ways. Pulled, it moves nothing and
// closes nothing on either side: the computer and the server each keep a
// connection that has gone silent, and a connection made meanwhile reaches
// nothing. Plugged back, new connections reach the server again; the ones it
// cut stay silent.
class NetworkCable
{
public:
    explicit NetworkCable(quint16 serverPort)
        : m_serverPort(serverPort)
    {
        QObject::connect(&m_listener, &QTcpServer::newConnection, &m_listener, [this] { takeConnections(); });
    }

    bool listen() { return m_listener.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return m_listener.serverPort(); }

    void pull()
    {
        m_pluggedIn = false;
        for (QTcpSocket *near : std::as_const(m_links))
            cut(near);
    }
    void plugBack() { m_pluggedIn = true; }

    // Connections that reached the server, and that came while it was pulled.
    int linksMade() const { return static_cast<int>(m_links.size()); }
    int connectionsWhilePulled() const { return m_whilePulled; }

private:
    void takeConnections()
    {
        while (QTcpSocket *near = m_listener.nextPendingConnection()) {
            if (!m_pluggedIn) {
                ++m_whilePulled;
                stopReading(near);
                continue;
            }
            auto *far = new QTcpSocket(near);
            m_links << near;
            QObject::connect(near, &QTcpSocket::disconnected, &m_listener, [far] { far->disconnectFromHost(); });
            QObject::connect(far, &QTcpSocket::connected, &m_listener, [near, far, this] {
                QObject::connect(near, &QTcpSocket::readyRead, &m_listener,
                                 [near, far] { far->write(near->readAll()); });
                QObject::connect(far, &QTcpSocket::readyRead, &m_listener,
                                 [near, far] { near->write(far->readAll()); });
                QObject::connect(far, &QTcpSocket::disconnected, &m_listener, [near] { near->disconnectFromHost(); });
                // What the computer sent while the server's end was coming up.
                far->write(near->readAll());
            });
            far->connectToHost(QHostAddress::LocalHost, m_serverPort);
        }
    }

    void cut(QTcpSocket *near)
    {
        auto *far = near->findChild<QTcpSocket *>();
        for (QTcpSocket *s : {near, far}) {
            s->disconnect(&m_listener);
            stopReading(s);
        }
    }

    // Bytes that come stay with the system: nothing is read, not even the
    // peer's close.
    static void stopReading(QTcpSocket *s) { s->setReadBufferSize(1); }

    QTcpServer m_listener;
    quint16 m_serverPort;
    bool m_pluggedIn = true;
    QList<QTcpSocket *> m_links;
    int m_whilePulled = 0;
};

// The examiner's program with the first group's exam opened through the
// set-up window, and a classroom computer's work folder beside it whose
// program runs in a process of its own.
class EndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m.endProgram = [](int) {};
        m.startDate = m.today();
        m.settings = *ServerSettings::decode(server.read(QStringLiteral("server.set")));
        m.db = openScratchDatabase(server);
        ASSERT_TRUE(m.db.isValid());
        SeedOptions o;
        o.questions = 5;
        seeded = seedExam(m.db, server, o);

        examServer = std::make_unique<ExamServerHost>(m);
        examiner = std::make_unique<MainWindow>(m, examServer.get());
        // The start-up opens the database again as the program's connection.
        ASSERT_TRUE(ServerStartup::openServices(m, examServer.get()));
        examiner->showModeless();
        ASSERT_TRUE(boxes.shown().isEmpty()) << boxes.last().text.toStdString();
        ASSERT_NO_FATAL_FAILURE(openTheExam());

        QDir().mkpath(classroom.filePath(QStringLiteral("Temp")));
        QFile address(classroom.filePath(QStringLiteral("set.tst")));
        ASSERT_TRUE(address.open(QIODevice::WriteOnly));
        address.write("127.0.0.1       ");
    }

    // The first group's exam, opened through the set-up window.
    void openTheExam()
    {
        QTest::mouseClick(examiner->examSetupButton, Qt::LeftButton);
        ExamSetupWindow *setup = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *s = qobject_cast<ExamSetupWindow *>(w))
                setup = s;
        ASSERT_NE(setup, nullptr);
        QTest::mouseClick(setup->chooseGroupButton, Qt::LeftButton);
        clickRow(setup->groupList, 1);
        clickRow(setup->examList, 1);
        QTest::mouseClick(setup->addExamButton, Qt::LeftButton);
        ASSERT_EQ(m.exams.openCount(), 1) << boxes.last().text.toStdString();
        setup->close();
        ASSERT_TRUE(m.exams.running());
    }

    void TearDown() override
    {
        if (student.state() != QProcess::NotRunning) {
            student.kill();
            student.waitForFinished(10000);
        }
        examiner.reset();
        examServer.reset();
        closeScratchDatabase(m.db);
    }

    // The classroom program, connecting to `port`, with the test's own
    // settings of the program that drives it.
    void startStudent(quint16 port, const QList<std::pair<QString, QString>> &settings = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("EXAM_ROOT"), classroom.path());
        env.insert(QStringLiteral("EXAM_PORT"), QString::number(port));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        for (const auto &[name, value] : settings)
            env.insert(name, value);
        student.setProcessEnvironment(env);
        student.start(QStringLiteral(E2E_CLIENT), {});
        ASSERT_TRUE(student.waitForStarted(10000));
    }

    // The classroom program takes its test, held before the first answer
    // until `goOn` exists; meanwhile the examiner's program ends and starts
    // again with no exam open.
    void startStudentThenRestart(const QString &goOn)
    {
        startStudent(WorkFolder::examPort(), {{QStringLiteral("E2E_PAUSE_FILE"), goOn}});
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return studentOutput().contains(QStringLiteral("test downloaded"))
                    || student.state() == QProcess::NotRunning;
            },
            180000));
        ASSERT_TRUE(studentOutput().contains(QStringLiteral("test downloaded")))
            << student.readAllStandardError().toStdString();
        examiner.reset();
        examServer.reset();
        for (int n = 0; n < 5; ++n)
            m.exams.cancel(n);
        examServer = std::make_unique<ExamServerHost>(m);
        examiner = std::make_unique<MainWindow>(m, examServer.get());
        ASSERT_TRUE(ServerStartup::openServices(m, examServer.get()));
        examiner->showModeless();
    }

    // What the classroom program has printed so far.
    QString studentOutput()
    {
        m_output += QString::fromUtf8(student.readAllStandardOutput());
        return m_output;
    }

    // The classroom program ended well; its output is in studentOutput().
    void expectStudentDone()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return student.state() == QProcess::NotRunning; }, 180000));
        ASSERT_EQ(student.exitCode(), 0) << studentOutput().toStdString()
                                         << student.readAllStandardError().toStdString();
    }

    // The grade rows the examiner's database holds.
    int storedGrades()
    {
        RecordSet rs(m.db);
        rs.setRecordSource({QStringLiteral("SELECT * FROM ocenki"), {}});
        return rs.refresh() ? rs.recordCount() : -1;
    }

    // The one row, as the classroom program's figures and a test of 4 right
    // answers of 5 make it.
    void expectTheGradeOfTheStudentsTest()
    {
        RecordSet rs(m.db);
        rs.setRecordSource({QStringLiteral("SELECT * FROM ocenki"), {}});
        ASSERT_TRUE(rs.refresh());
        ASSERT_EQ(rs.recordCount(), 1);
        const QString out = studentOutput();
        const QRegularExpressionMatch figures =
            QRegularExpression(QStringLiteral("student=(\\d+) correct=(\\d+) questions=(\\d+)")).match(out);
        ASSERT_TRUE(figures.hasMatch()) << out.toStdString();
        EXPECT_EQ(rs.value(0, QStringLiteral("student")).toLongLong(), figures.captured(1).toLongLong());
        EXPECT_EQ(figures.captured(1).toLongLong(), seeded.studentIds[0]);
        EXPECT_EQ(rs.value(0, QStringLiteral("ekzamen")).toLongLong(), seeded.examId);
        EXPECT_EQ(rs.value(0, QStringLiteral("tipoc")).toInt(), 2);
        EXPECT_EQ(rs.value(0, QStringLiteral("kolpravotv")).toInt(), 4);
        EXPECT_EQ(rs.value(0, QStringLiteral("procpravotv")).toInt(), 80);
        EXPECT_EQ(rs.value(0, QStringLiteral("ocenka")).toInt(), 4); // 80 %: grade 4 of 70 to 85
        EXPECT_EQ(rs.value(0, QStringLiteral("datetest")).toString(), valuetext::isoDate(m.today()));
        EXPECT_EQ(rs.value(0, QStringLiteral("otvety")).toString().count(QLatin1Char('_')), 50);
        EXPECT_TRUE(rs.value(0, QStringLiteral("zadvop")).toString().endsWith(QStringLiteral("0_0_0_")));
        EXPECT_TRUE(out.contains(QStringLiteral("box: Ваша оценка: 4")));
    }

    ScratchFolder server; // the examiner's work folder; EXAM_PORT is a free port
    ScriptedMessages boxes;
    ServerContext m;
    SeededExam seeded;
    std::unique_ptr<ExamServerHost> examServer;
    std::unique_ptr<MainWindow> examiner;
    QTemporaryDir classroom;
    QProcess student;

private:
    QString m_output;
};

} // namespace

// The examiner opens an exam in the set-up window; a classroom program, a
// process of its own on the same machine, takes the test through its
// windows; the result arrives as a grade and shows on the exam screen.
TEST_F(EndToEnd, AnExamFromTheSetUpToTheExamScreen)
{
    startStudent(examiner->examServer->serverPort());
    expectStudentDone();

    // The row is stored as soon as the result arrives.
    ASSERT_TRUE(QTest::qWaitFor([&] { return storedGrades() == 1; }, 10000));
    expectTheGradeOfTheStudentsTest();
    EXPECT_TRUE(server.exists(QStringLiteral("1.rez")));

    QTest::mouseClick(examiner->examScreenButton, Qt::LeftButton);
    ExamScreenWindow *screen = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = qobject_cast<ExamScreenWindow *>(w))
            screen = t;
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->resultList->rows(), 2);
    EXPECT_EQ(screen->resultList->textMatrix(1, 1), QStringLiteral("Иванов И.И."));
    EXPECT_EQ(screen->resultList->textMatrix(1, 5), QStringLiteral("4"));
    screen->close();
}

// The exam server's cable is pulled while the student takes his test and
// plugged back after his program has given up the silent connection: the
// result, sent again on the new connection, is stored once, graded by the
// server, and frees the test the old connection still holds.
TEST_F(EndToEnd, ATestOutlivesTheServersCablePulledAndPluggedBack)
{
    NetworkCable cable(examiner->examServer->serverPort());
    ASSERT_TRUE(cable.listen());
    const QString goOn = classroom.filePath(QStringLiteral("go-on"));
    startStudent(cable.port(), {{QStringLiteral("E2E_REPLY_TIMEOUT_MS"), QStringLiteral("3000")},
                                {QStringLiteral("E2E_PAUSE_FILE"), goOn}});
    const auto downloaded = [&] { return studentOutput().contains(QStringLiteral("test downloaded")); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return downloaded() || student.state() == QProcess::NotRunning; }, 180000));
    ASSERT_TRUE(downloaded()) << student.readAllStandardError().toStdString();
    ASSERT_FALSE(examiner->examServer->awaitedTests().isEmpty());

    cable.pull();
    const int linksBefore = cable.linksMade();
    ASSERT_TRUE(QFile(goOn).open(QIODevice::WriteOnly));
    // The student answers; his result goes into the silent connection, which
    // his program gives up in the end and tries the network again.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return cable.connectionsWhilePulled() > 0 || student.state() == QProcess::NotRunning; }, 60000));
    ASSERT_GT(cable.connectionsWhilePulled(), 0) << studentOutput().toStdString();
    EXPECT_EQ(storedGrades(), 0);
    EXPECT_FALSE(examiner->examServer->awaitedTests().isEmpty());

    cable.plugBack();
    expectStudentDone();
    EXPECT_GT(cable.linksMade(), linksBefore);

    expectTheGradeOfTheStudentsTest();
    // Delivered: the classroom computer keeps it no longer.
    EXPECT_FALSE(QFile::exists(classroom.filePath(QStringLiteral("tst.rez"))));
    EXPECT_FALSE(server.exists(QStringLiteral("2.rez")));
    EXPECT_TRUE(examiner->examServer->awaitedTests().isEmpty());
}

// The examiner's program goes down while the student takes his test and is
// started again with no exam open; the student finishes meanwhile. The
// examiner is told after the log-in, the result is stored as it arrives,
// and the copy sent again once the exam is open again adds nothing.
TEST_F(EndToEnd, AResultFinishedWhileTheExaminersProgramRestartsIsStoredOnce)
{
    const QString goOn = classroom.filePath(QStringLiteral("go-on"));
    ASSERT_NO_FATAL_FAILURE(startStudentThenRestart(goOn));
    examiner->tellUnfinishedTests();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("студентов: 1"))) << boxes.last().text.toStdString();
    EXPECT_FALSE(examiner->examServer->awaitedTests().isEmpty());

    ASSERT_TRUE(QFile(goOn).open(QIODevice::WriteOnly));
    ASSERT_TRUE(QTest::qWaitFor([&] { return storedGrades() == 1; }, 120000));
    EXPECT_TRUE(examiner->examServer->awaitedTests().isEmpty());
    // "Nonnet" answered the result itself: the classroom program cannot know
    // it was taken, so it keeps tst.rez until a list follows it.
    const auto refused = [&] {
        return studentOutput().contains(QStringLiteral("status: Сервер не настроен. Повторю соединение позже..."));
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return refused() || student.state() == QProcess::NotRunning; }, 60000));
    ASSERT_TRUE(refused()) << studentOutput().toStdString() << student.readAllStandardError().toStdString();
    EXPECT_TRUE(QFile::exists(classroom.filePath(QStringLiteral("tst.rez"))));

    ASSERT_NO_FATAL_FAILURE(openTheExam());
    expectStudentDone();
    expectTheGradeOfTheStudentsTest();
    EXPECT_FALSE(QFile::exists(classroom.filePath(QStringLiteral("tst.rez"))));
    EXPECT_FALSE(server.exists(QStringLiteral("2.rez")));
    EXPECT_FALSE(server.exists(QStringLiteral("Непринятые результаты.txt")));
}

// The examiner's program is restarted while the student takes his test, and
// his result comes after his time and margin, while the file of refused
// results is full: it is not taken, the classroom program keeps it and sends
// it again, and the copy that comes once the examiner has emptied the file
// is written there, once, as late.
TEST_F(EndToEnd, ALateResultThatCannotBeWrittenIsKeptUntilItIs)
{
    const QString refusedFile = QFileInfo(ResultStore::refusedFile()).fileName();
    server.write(refusedFile, QByteArray(ResultStore::RefusedFileLimit - 10, 'x'));
    // An exam minute of 5 ms: the student's time and margin run out while
    // he reads his first question.
    examServer->withServer([](ExamServer &s) { s.setExamMinute(std::chrono::milliseconds(5)); });
    const QString goOn = classroom.filePath(QStringLiteral("go-on"));
    ASSERT_NO_FATAL_FAILURE(startStudentThenRestart(goOn));
    ASSERT_NO_FATAL_FAILURE(openTheExam());
    QStringList notices;
    QObject::connect(examServer.get(), &ExamServerHost::resultRefused, examServer.get(),
                     [&](const QString &message) { notices << message; });

    ASSERT_TRUE(QFile(goOn).open(QIODevice::WriteOnly));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notices.isEmpty() || student.state() == QProcess::NotRunning; }, 60000));
    ASSERT_EQ(notices.size(), 1) << studentOutput().toStdString();
    EXPECT_TRUE(notices.first().contains(QStringLiteral("не записан"))) << notices.first().toStdString();
    EXPECT_TRUE(notices.first().contains(QStringLiteral("Иванов И.И."))) << notices.first().toStdString();
    // Told "Nonnet", the classroom program keeps the result and sends it
    // again a few seconds later, until it is written.
    EXPECT_TRUE(QFile::exists(classroom.filePath(QStringLiteral("tst.rez"))));
    EXPECT_EQ(student.state(), QProcess::Running);

    server.write(refusedFile, QByteArray());
    ASSERT_NO_FATAL_FAILURE(expectStudentDone());
    EXPECT_FALSE(QFile::exists(classroom.filePath(QStringLiteral("tst.rez"))));
    const QString kept = QString::fromUtf8(server.read(refusedFile));
    EXPECT_EQ(kept.count(QStringLiteral("Студент: Иванов И.И.")), 1) << kept.toStdString();
    EXPECT_TRUE(kept.contains(QStringLiteral("время экзамена и запас на передачу истекли"))) << kept.toStdString();
    EXPECT_EQ(storedGrades(), 0);
    ASSERT_EQ(notices.size(), 2);
    EXPECT_TRUE(notices.last().contains(QStringLiteral("и записан в файл"))) << notices.last().toStdString();
}
