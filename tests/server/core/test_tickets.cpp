/*
 * Tests the ticket helpers: reading a clamped ticket count from a text box, drawing distinct
 * question numbers from a pool with a replaceable uniform source, planning several tickets with
 * their answer keys, laying those keys out as a table, naming the ticket files, and copying
 * question documents into the Temp folder and clearing them again. Draw tests feed scripted
 * numbers where the outcome must be exact and use the default generator elsewhere.
 */
#include "server/core/tickets.h"
#include "platform/office/office.h"
#include "platform/office/wordsteps.h"
#include "tests/support/scratchfolder.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// Uniform numbers from a script, for draws whose outcome a test foresees.
std::function<double()> scripted(QList<double> values)
{
    // The index wraps, so a script shorter than the number of draws starts over from its first
    // value.
    return [values, i = 0]() mutable { return values.at(i++ % values.size()); };
}

// One text box case: the typed text, the allowed bounds, the count expected back (none for a blank
// box) and the text the box should show afterwards.
struct CountCase
{
    QString typed;
    int low, high;
    std::optional<int> count;
    QString shownAfter;
};

class TicketCountBox : public ::testing::TestWithParam<CountCase>
{
};

} // namespace

TEST_P(TicketCountBox, IsClampedAndWrittenBack)
{
    const CountCase c = GetParam();
    QString text = c.typed;
    EXPECT_EQ(ticketCount(text, c.low, c.high), c.count);
    EXPECT_EQ(text, c.shownAfter);
}

// Numbers out of range are clamped and written back; text that is no whole number, such as .5 or
// ab, becomes the low bound; blank text gives no count and is left as typed.
INSTANTIATE_TEST_SUITE_P(
    Boxes, TicketCountBox,
    ::testing::Values(CountCase{QStringLiteral("25"), 1, 20, 20, QStringLiteral("20")},
                      CountCase{QStringLiteral("3"), 5, 50, 5, QStringLiteral("5")},
                      CountCase{QStringLiteral("0"), 1, 20, 1, QStringLiteral("1")},
                      CountCase{QStringLiteral(".5"), 1, 20, 1, QStringLiteral("1")},
                      CountCase{QStringLiteral("ab"), 5, 50, 5, QStringLiteral("5")},
                      CountCase{QStringLiteral("12"), 5, 50, 12, QStringLiteral("12")},
                      CountCase{QStringLiteral(""), 1, 20, std::nullopt, QStringLiteral("")},
                      CountCase{QStringLiteral("  "), 5, 50, std::nullopt, QStringLiteral("  ")}));

TEST(TicketDraw, RedrawsAQuestionAlreadyOnTheTicket)
{
    // Pool 10: 0.0 gives 1, 0.05 gives 1 again, 0.95 gives 10, 0.5 gives 6 ...
    const QList<int> drawn = drawTicket(10, 5, scripted({0.0, 0.05, 0.95, 0.95, 0.5, 0.0, 0.3, 0.1}));
    // Trace: 1 kept, 1 redrawn, 10 kept, 10 redrawn, 6 kept, 1 redrawn, 0.3 gives 4, 0.1 gives 2,
    // so the five numbers use up exactly the eight scripted values.
    EXPECT_EQ(drawn, (QList<int>{1, 10, 6, 4, 2}));
}

TEST(TicketDraw, APoolAsLargeAsTheTicketGivesEveryQuestionOnce)
{
    QList<int> drawn = drawTicket(7, 7);
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, (QList<int>{1, 2, 3, 4, 5, 6, 7}));
}

TEST(TicketDraw, APoolSmallerThanTheTicketDrawsNothingAndEnds)
{
    // The draw would otherwise look for a sixth distinct number for ever.
    EXPECT_TRUE(drawTicket(5, 6).isEmpty());
    EXPECT_FALSE(planTickets(QStringLiteral("Физика"), 4, 20, 5, KeyArray{}).has_value());
}

TEST(TicketDraw, TicketsDrawnTogetherDifferAndHoldDistinctQuestions)
{
    // Keys 1 + q % 5 lie between 1 and 5 for questions 1 to 12, so key(t, i) can be checked
    // against the question drawn at position i of ticket t.
    KeyArray keys{};
    for (int q = 1; q <= 12; ++q)
        keys[size_t(q)] = static_cast<quint8>(1 + q % 5);
    const std::optional<TicketPlan> plan = planTickets(QStringLiteral("Физика"), 12, 20, 5, keys);
    ASSERT_TRUE(plan);
    ASSERT_EQ(plan->tickets(), 20);
    QSet<QList<int>> different;
    for (int t = 1; t <= 20; ++t) {
        const QList<int> &ticket = plan->questions[t - 1];
        ASSERT_EQ(ticket.size(), 5);
        EXPECT_EQ(QSet<int>(ticket.cbegin(), ticket.cend()).size(), 5) << "ticket " << t;
        for (int i = 1; i <= 5; ++i) {
            EXPECT_GE(ticket[i - 1], 1);
            EXPECT_LE(ticket[i - 1], 12);
            EXPECT_EQ(plan->key(t, i), keys[size_t(ticket[i - 1])]);
        }
        different.insert(ticket);
    }
    // Drawn within one second from a generator seeded once: twenty tickets
    // of 95 040 possible ones all but never repeat.
    EXPECT_GE(different.size(), 15);
}

TEST(TicketKeyTable, ReadsPositionsDownAndTicketsAcross)
{
    TicketPlan plan;
    plan.perTicket = 2;
    plan.pool = 3;
    plan.keys[1] = 4;
    plan.keys[2] = 1;
    plan.keys[3] = 5;
    plan.questions = {{3, 1}, {2, 3}};
    // Row i lists position i across the tickets: ticket 1 holds 3 then 1, keys 5 and 4; ticket 2
    // holds 2 then 3, keys 1 and 5.
    EXPECT_EQ(ticketKeyTableRows(plan),
              (QList<QStringList>{{"Вопрос", "Билет 1", "Билет 2"}, {"1", "5", "1"}, {"2", "4", "5"}}));
    EXPECT_EQ(plan.progressMaximum(), 2 * 2 + 2 + 2 + 2);
}

TEST(TicketFiles, NestedFolderNamesTheFilesWithUnderscores)
{
    ScratchFolder folder(false);
    // Backslashes in the folder name turn into underscores and the trailing blank is dropped.
    EXPECT_EQ(ticketPath(3, QStringLiteral("Физика\\Раздел 1 ")),
              folder.path(QStringLiteral("Документы/Билет_3_Физика_Раздел 1.doc")));
    EXPECT_EQ(ticketKeyTablePath(QStringLiteral("A\\B")), folder.path(QStringLiteral("Документы/Ключи к билетам_A_B.doc")));
}

TEST(TicketFiles, QuestionsAreCopiedToTheScratchFolderAndClearedAfter)
{
    ScratchFolder folder;
    folder.write(QStringLiteral("Физика/1.doc"), "one");
    folder.write(QStringLiteral("Физика/2.doc"), "two");
    folder.write(QStringLiteral("Temp/2.doc"), "left by a failed run");
    folder.write(QStringLiteral("Temp/keep.txt"), "x");
    TicketPlan plan;
    plan.folder = QStringLiteral("Физика");
    plan.pool = 2;
    // The copy overwrites the 2.doc that a failed run left in Temp.
    ASSERT_TRUE(copyQuestionsToScratch(plan).ok());
    EXPECT_EQ(folder.read(QStringLiteral("Temp/1.doc")), "one");
    EXPECT_EQ(folder.read(QStringLiteral("Temp/2.doc")), "two");
    // Clearing removes the copied documents but leaves keep.txt in place.
    clearScratchDocuments();
    EXPECT_FALSE(folder.exists(QStringLiteral("Temp/1.doc")));
    EXPECT_FALSE(folder.exists(QStringLiteral("Temp/2.doc")));
    EXPECT_TRUE(folder.exists(QStringLiteral("Temp/keep.txt")));

    plan.pool = 3;
    const Result<> missing = copyQuestionsToScratch(plan);
    ASSERT_FALSE(missing.ok()) << "question 3 is missing";
    EXPECT_EQ(missing.reason(), QStringLiteral("Не могу скопировать файл ") + WordSteps::questionPath(plan.folder, 3));
}
