/*
 * Tests TicketGeneratorWindow and writeTickets over a scratch folder and database seeded with one
 * exam, with real office work behind them. The fixture opens the database in SetUp and creates the
 * window on demand with WA_DeleteOnClose. A QPointer tracks the window, so TearDown's delete does
 * nothing once the window has deleted itself. generate types both counts, clicks next and waits
 * for the window's office job, so boxes, files and progress can be checked once it ends.
 */
#include "server/catalogue/ticketgeneratorwindow.h"
#include "server/core/servercontext.h"
#include "server/core/tickets.h"
#include "server/mainwindow.h"
#include "platform/core/workfolder.h"
#include "platform/gui/flexgrid.h"
#include "platform/gui/messageservice.h"
#include "platform/office/office.h"
#include "platform/office/wordapp.h"
#include "tests/platform/officeprobe.h"
#include "tests/support/catalogue.h"
#include "tests/support/guidrivers.h"
#include "tests/support/officework.h"
#include "tests/support/scratchfolder.h"
#include "platform/gui/hintline.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace {

class TicketGeneratorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m.db = openScratchDatabase(folder);
        ASSERT_TRUE(m.db.isOpen());
    }
    void TearDown() override
    {
        // window is null once a closed window has deleted itself, and deleting null does nothing,
        // so no window is deleted twice.
        delete window.data();
        closeScratchDatabase(m.db);
    }
    void open()
    {
        window = new TicketGeneratorWindow(m);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->showModal();
    }
    // The ASSERT returns only from this helper, so a failed wait does not stop the calling test by
    // itself.
    void generate(const QString &tickets, const QString &perTicket)
    {
        typeInto(window->ticketCountBox, tickets);
        typeInto(window->questionCountBox, perTicket);
        clickButton(window->nextButton);
        ASSERT_TRUE(waitForOfficeWork(window->officeJob()));
    }
    QStringList documents() const
    {
        // Lists only the files directly inside the Документы folder.
        return QDir(folder.path(QStringLiteral("Документы"))).entryList(QDir::Files);
    }

    ScratchFolder folder;
    ScriptedMessages boxes;
    ServerContext m;
    QPointer<TicketGeneratorWindow> window;
};

} // namespace

// A full run is checked against the seeded questions: each ticket holds 5 distinct known questions
// numbered 1 to 5. Each key-table cell holds the key of the question at that position.
TEST_F(TicketGeneratorTest, TwentyTicketsOfDistinctQuestionsWithAKeyTableThatMatchesTheKeyFile)
{
    const SeededExam seeded = seedExam(m.db, folder);
    open();
    clickRow(window->examList, 1);
    QList<int> progress;
    QObject::connect(window->progressBar, &QProgressBar::valueChanged, [&](int v) { progress << v; });

    // Out of range: the run takes 20 tickets of 5 and the boxes say so.
    generate(QStringLiteral("25"), QStringLiteral("3"));
    EXPECT_EQ(window->ticketCountBox->text(), QStringLiteral("20"));
    EXPECT_EQ(window->questionCountBox->text(), QStringLiteral("5"));
    ASSERT_EQ(boxes.shown().size(), 1) << "no question about other documents, no failure";
    EXPECT_EQ(boxes.last().text, QStringLiteral("Создание билетов закончено!"));
    EXPECT_EQ(boxes.last().title, QStringLiteral("Генератор матриц"));
    EXPECT_EQ(boxes.last().style, Msg::OkOnly);
    EXPECT_TRUE(officeChildren().isEmpty()) << "the run's office has ended";
    // For this run 20 * 5 + 5 + 20 + 2 gives a maximum of 127.
    EXPECT_EQ(window->progressBar->maximum(), 20 * 5 + 5 + 20 + 2);
    ASSERT_FALSE(progress.isEmpty());
    // The bar starts at 1, reaches its maximum and is reset to 0 at the end.
    EXPECT_EQ(progress.first(), 1);
    EXPECT_TRUE(progress.contains(window->progressBar->maximum()));
    EXPECT_EQ(progress.last(), 0);
    EXPECT_TRUE(QDir(folder.path(QStringLiteral("Temp"))).entryList({QStringLiteral("*.doc")}).isEmpty());
    EXPECT_EQ(documents().size(), 21);

    // Each question is known by its first paragraph.
    std::shared_ptr<Office> office = Office::shared();
    // Maps each question document's first paragraph to its number 1 to 12; a size of 12 proves the
    // texts are distinct.
    QHash<QString, int> questionByText;
    for (int n = 1; n <= 12; ++n)
        questionByText.insert(probeDocument(*office, questionDocument(n)).paragraphs.at(0).text, n);
    ASSERT_EQ(questionByText.size(), 12);

    const ProbedDocument keyTable = probeDocument(*office, ticketKeyTablePath(seeded.folder));
    ASSERT_EQ(keyTable.tables.size(), 1u);
    const ProbedTable &table = keyTable.tables[0];
    // One heading row plus 5 positions, and one label column plus 20 tickets.
    ASSERT_EQ(table.rows, 6);
    ASSERT_EQ(table.columns, 21);
    EXPECT_EQ(table.cells[0].first(), QStringLiteral("Вопрос"));
    EXPECT_EQ(table.cells[0].last(), QStringLiteral("Билет 20"));

    // Matches "N. text" paragraphs; those whose text is a known question must be numbered 1, 2, 3
    // in the order they appear.
    const QRegularExpression caption(QStringLiteral("^(\\d+)\\. (.*)$"));
    QSet<QList<int>> different;
    for (int t = 1; t <= 20; ++t) {
        const ProbedDocument ticket = probeDocument(*office, ticketPath(t, seeded.folder));
        QList<int> questions;
        for (const ProbedParagraph &p : ticket.paragraphs) {
            const auto match = caption.match(p.text);
            if (match.hasMatch() && questionByText.contains(match.captured(2))) {
                EXPECT_EQ(match.captured(1).toInt(), questions.size() + 1) << "ticket " << t;
                questions << questionByText.value(match.captured(2));
            }
        }
        ASSERT_EQ(questions.size(), 5) << "ticket " << t;
        EXPECT_EQ(QSet<int>(questions.cbegin(), questions.cend()).size(), 5) << "ticket " << t;
        different.insert(questions);
        for (int i = 1; i <= 5; ++i) {
            EXPECT_EQ(table.cells[i][0], QString::number(i));
            // The cell at position i, ticket t must hold the seeded key of ticket t's i-th
            // question, looked up by question number.
            EXPECT_EQ(table.cells[i][t], QString::number(seeded.keys[size_t(questions[i - 1])]))
                << "ticket " << t << ", position " << i;
        }
        EXPECT_NEAR(ticket.leftMargin, 2500, 1);
    }
    // At least 15 of the 20 question lists must differ, although every ticket is drawn within the
    // same second.
    EXPECT_GE(different.size(), 15) << "tickets drawn in one second still differ";
}

TEST_F(TicketGeneratorTest, ClosingTheWindowDuringARunStopsItsOfficeAndTellsNothing)
{
    const SeededExam seeded = seedExam(m.db, folder);
    open();
    clickRow(window->examList, 1);
    typeInto(window->ticketCountBox, QStringLiteral("20"));
    typeInto(window->questionCountBox, QStringLiteral("5"));
    clickButton(window->nextButton);
    EXPECT_FALSE(window->examList->isEnabled());
    EXPECT_FALSE(window->nextButton->isEnabled());
    // The first question is in: the office is at work.
    ASSERT_TRUE(QTest::qWaitFor([this] { return window->progressBar->value() > 1; }, 120000));
    window->close();
    // WA_DeleteOnClose deletes the window, which clears the QPointer; after that no office may
    // remain and no box may have been shown.
    ASSERT_TRUE(QTest::qWaitFor([this] { return window.isNull(); }, 60000));
    EXPECT_TRUE(officeChildren().isEmpty()) << "the run's office has ended with the window";
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_FALSE(QFile::exists(ticketKeyTablePath(seeded.folder))) << "the run did not go on";
}

TEST_F(TicketGeneratorTest, ARunFailingInAnotherOfficeLeavesNoKeyTableAndNoOffice)
{
    const SeededExam seeded = seedExam(m.db, folder);
    // Twelve tickets: a second office writes the last six, and the last
    // one's question 6 is missing from the scratch copies.
    TicketPlan plan;
    plan.folder = seeded.folder;
    plan.pool = 6;
    plan.perTicket = 5;
    plan.keys = seeded.keys;
    // Tickets 1 to 11 use questions 1 to 5; ticket 12 swaps question 5 for 6, whose scratch copy
    // is then removed, so only that ticket fails.
    for (int t = 1; t <= 12; ++t)
        plan.questions << (t < 12 ? QList<int>{1, 2, 3, 4, 5} : QList<int>{1, 2, 3, 4, 6});
    ASSERT_TRUE(copyQuestionsToScratch(plan).ok());
    ASSERT_TRUE(QFile::remove(folder.path(QStringLiteral("Temp/6.doc"))));

    std::unique_ptr<WordApp> wordApp;
    QString workPath;
    // The failure stops every office at once: the second office is held
    // back until the first has saved a ticket, which must then stay.
    QThread *const caller = QThread::currentThread();
    const auto holdBackTheOthers = [&] {
        QDeadlineTimer firstSaved(120000);
        // The calling thread never waits; any other thread polls every 20 ms until ticket 1 exists
        // or 120 s pass.
        while (QThread::currentThread() != caller && !QFile::exists(ticketPath(1, plan.folder)) && !firstSaved.hasExpired())
            QThread::msleep(20);
    };
    const Result<> written = writeTickets(
        [&]() -> WordApp & {
            wordApp = std::make_unique<WordApp>();
            return *wordApp;
        },
        workPath, plan, holdBackTheOthers);
    ASSERT_FALSE(written.ok());
    // The failure reason must name the missing scratch copy.
    EXPECT_TRUE(written.reason().contains(QStringLiteral("Temp/6.doc"))) << written.reason().toStdString();
    // The WordApp made by the factory is released before checking that no office process is left.
    wordApp.reset();
    EXPECT_FALSE(QFile::exists(ticketKeyTablePath(plan.folder))) << "the key table of tickets that failed";
    EXPECT_TRUE(QFile::exists(ticketPath(1, plan.folder))) << "tickets already saved stay";
    // No dot-named or hidden file may be left in Документы, besides the saved tickets.
    EXPECT_TRUE(QDir(folder.path(QStringLiteral("Документы")))
                    .entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden)
                    .isEmpty())
        << "nothing half-saved is left beside them";
    EXPECT_TRUE(officeChildren().isEmpty());
    clearScratchDocuments();
}

TEST_F(TicketGeneratorTest, APoolSmallerThanATicketIsRefusedBeforeAnythingStarts)
{
    SeedOptions options;
    options.files = 6;
    seedExam(m.db, folder, options);
    open();
    clickRow(window->examList, 1);
    // With 6 question files, 7 per ticket is refused by one box naming 6 as the limit; no office
    // starts and no file is written.
    generate(QStringLiteral("2"), QStringLiteral("7"));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.last().text, QStringLiteral("Количество вопросов в билете превышает общее кол-во вопросов!\r\n"
                                                 "Укажите в билете не более 6 вопросов."));
    EXPECT_EQ(boxes.last().style, Msg::Exclamation);
    EXPECT_TRUE(officeChildren().isEmpty());
    EXPECT_TRUE(documents().isEmpty());
    EXPECT_EQ(window->progressBar->value(), 0);
}

// Each check stops the run on its own: an empty database, then no exam chosen, then a blank count
// box silently, then a missing key file.
TEST_F(TicketGeneratorTest, ChecksBeforeTheRunStopItWithTheirOwnMessageOrSilently)
{
    open();
    clickButton(window->nextButton);
    EXPECT_EQ(boxes.last().text, QStringLiteral("База данных пустая!"));
    // The window deletes itself on close, and the next open builds a new one over the seeded
    // database.
    window->close();

    SeedOptions options;
    options.files = 6;
    const SeededExam seeded = seedExam(m.db, folder, options);
    open();
    boxes.clear();
    generate(QStringLiteral("2"), QStringLiteral("5"));
    EXPECT_EQ(boxes.last().text, QStringLiteral("Необходимо выбрать экзамен!"));

    clickRow(window->examList, 1);
    boxes.clear();
    generate(QString(), QStringLiteral("5"));
    // A box holding only a space counts as blank.
    generate(QStringLiteral("2"), QStringLiteral(" "));
    EXPECT_TRUE(boxes.shown().isEmpty()) << "a blank box stops the click without a word";

    // The key file is removed from the exam's folder, leaving the questions, so only the key check
    // can stop the run.
    ASSERT_TRUE(QFile::remove(WorkFolder::path(seeded.folder + QStringLiteral("\\quest.tst"))));
    generate(QStringLiteral("2"), QStringLiteral("5"));
    EXPECT_EQ(boxes.last().text, QStringLiteral("Отсутствует файл с ключами Quest.tst\r\n"
                                                 "Проверьте наличие этого файла в папке с вопросами\r\n"
                                                 "по дисциплине или неверно указан путь к папке."));
    EXPECT_EQ(boxes.last().title, QStringLiteral("Предупреждение"));
    EXPECT_TRUE(officeChildren().isEmpty());
    EXPECT_TRUE(documents().isEmpty());
}

TEST_F(TicketGeneratorTest, TheMainWindowShowsItModally)
{
    MainWindow main(m);
    main.showModeless();
    ASSERT_TRUE(main.matrixGeneratorButton->isEnabled());
    clickButton(main.matrixGeneratorButton);
    auto *generator = shownWindow<TicketGeneratorWindow>();
    ASSERT_NE(generator, nullptr);
    // The main window's button must show the generator application-modal, with its exam list laid
    // out and a hint on next that ends with the native path of Документы.
    EXPECT_EQ(generator->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(generator->examList->textMatrix(0, 1), QStringLiteral("Экзамен"));
    EXPECT_TRUE(generator->hints->hint(generator->nextButton)
                    .endsWith(QStringLiteral("Готовые файлы можно открыть в папке ")
                              + QDir::toNativeSeparators(folder.path(QStringLiteral("Документы")))));
    generator->close();
}
