#include "server/core/databasefile.h"
#include "server/exam/examscreenwindow.h"
#include "server/mainwindow.h"
#include "server/core/servercontext.h"
#include "server/exam/examsetupwindow.h"
#include "platform/core/database.h"
#include "platform/core/recordset.h"
#include "platform/core/vb.h"
#include "platform/gui/flexgrid.h"
#include "platform/gui/messageservice.h"
#include "tests/support/catalogue.h"
#include "tests/support/scratchfolder.h"

#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

void clickRow(FlexGrid *g, int row)
{
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(row - 1, 1)).center());
}

} // namespace

// The examiner opens an exam in the set-up window; a classroom program, a
// process of its own on the same machine, takes the test through its
// windows; the result arrives as a grade and shows on the exam screen.
TEST(EndToEnd, AnExamFromTheSetUpToTheExamScreen)
{
    ScratchFolder server; // the examiner's work folder; EXAM_PORT is a free port
    ScriptedMessages boxes;
    ServerContext m;
    m.endProgram = [](int) {};
    m.startDate = m.today();
    m.settings = *ServerSettings::decode(server.read(QStringLiteral("server.set")));
    QString why;
    auto db = Db::open(DatabaseFile::path(), DatabaseFile::ConnectionName, &why);
    ASSERT_TRUE(db) << why.toStdString();
    m.db = *db;
    SeedOptions o;
    o.questions = 5;
    const SeededExam seeded = seedExam(m.db, server, o);

    {
        MainWindow main(m);
        // load() opens the database again as the program's connection.
        ASSERT_TRUE(main.load());
        main.showModeless();
        ASSERT_TRUE(boxes.shown().isEmpty()) << boxes.last().text.toStdString();

        QTest::mouseClick(main.examSetupButton, Qt::LeftButton);
        ExamSetupWindow *setup = main.findChild<ExamSetupWindow *>();
        if (!setup)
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

        QTemporaryDir classroom;
        QDir().mkpath(classroom.filePath(QStringLiteral("Temp")));
        QFile address(classroom.filePath(QStringLiteral("set.tst")));
        ASSERT_TRUE(address.open(QIODevice::WriteOnly));
        address.write("127.0.0.1       ");
        address.close();

        QProcess student;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("EXAM_ROOT"), classroom.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        student.setProcessEnvironment(env);
        student.start(QStringLiteral(E2E_CLIENT), {});
        ASSERT_TRUE(student.waitForStarted(10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return student.state() == QProcess::NotRunning; }, 180000));
        const QString out = QString::fromUtf8(student.readAllStandardOutput());
        ASSERT_EQ(student.exitCode(), 0) << out.toStdString() << student.readAllStandardError().toStdString();

        // The row is stored as soon as the result arrives.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            RecordSet rs(m.db);
            rs.setRecordSource({QStringLiteral("SELECT * FROM ocenki"), {}});
            return rs.refresh() && rs.recordCount() == 1;
        }, 10000));
        RecordSet rs(m.db);
        rs.setRecordSource({QStringLiteral("SELECT * FROM ocenki"), {}});
        ASSERT_TRUE(rs.refresh());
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
        EXPECT_EQ(rs.value(0, QStringLiteral("datetest")).toString(), vb::isoDate(m.today()));
        EXPECT_EQ(rs.value(0, QStringLiteral("otvety")).toString().count(QLatin1Char('_')), 50);
        EXPECT_TRUE(rs.value(0, QStringLiteral("zadvop")).toString().endsWith(QStringLiteral("0_0_0_")));
        EXPECT_TRUE(out.contains(QStringLiteral("box: Ваша оценка: 4")));
        EXPECT_TRUE(server.exists(QStringLiteral("1.rez")));

        QTest::mouseClick(main.examScreenButton, Qt::LeftButton);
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
    m.db = QSqlDatabase();
    db = std::nullopt;
    Db::close(DatabaseFile::ConnectionName);
}
