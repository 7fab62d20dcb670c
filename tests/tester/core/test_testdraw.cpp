/*
 * Tests the static functions of TestDraw. checkExams validates an InformReply exam list,
 * drawQuestions picks an exam's question documents, unmaskKeys recovers answer keys, and
 * expectedReplyBytes predicts the length of a Files reply. Every test builds its ExamSlot with the
 * local exam() helper.
 */
#include "tester/core/testdraw.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// Builds an exam whose document q, for q from 1 to min(files, 500), has size 1000 + q; index 0 and
// documents past `files` are left as the slot's defaults.
InformReply::Exam exam(int questions, int files, int students = 3)
{
    InformReply::Exam e;
    e.slot.questionCount = static_cast<qint16>(questions);
    e.slot.fileCount = static_cast<qint16>(files);
    e.slot.studentCount = static_cast<qint16>(students);
    for (int q = 1; q <= files && q <= 500; ++q)
        e.slot.fileSizes[q] = 1000 + q;
    e.students.resize(students);
    return e;
}

} // namespace

TEST(TestDraw, ExamListsOutOfRangeAreRefused)
{
    const struct
    {
        const char *name;
        std::function<void(InformReply &)> spoil;
    } cases[] = {
        {"six exams", [](InformReply &r) { r.exams.resize(6); }},
        {"52 students", [](InformReply &r) { r.exams[0].students.resize(52); }},
        {"a document above 8 MB", [](InformReply &r) { r.exams[0].slot.fileSizes[3] = 8 * 1024 * 1024 + 1; }},
        {"no questions", [](InformReply &r) { r.exams[0].slot.questionCount = 0; }},
        {"51 questions", [](InformReply &r) { r.exams[0].slot.questionCount = 51; }},
        {"more questions than documents", [](InformReply &r) { r.exams[0].slot.questionCount = 31; }},
        {"pool above 500", [](InformReply &r) { r.exams[0].slot.fileCount = 501; }},
        {"empty pool", [](InformReply &r) { r.exams[0].slot.fileCount = 0; }},
        {"negative size", [](InformReply &r) { r.exams[0].slot.fileSizes[30] = -1; }},
    };
    for (const auto &c : cases) {
        InformReply r;
        // Both exams are valid to start with, the second with 51 students, so each single change
        // below is what makes checkExams return an error. Case 6 breaks the first exam because 31
        // questions exceed its 30 documents.
        r.exams << exam(25, 30) << exam(5, 12, 51);
        EXPECT_TRUE(TestDraw::checkExams(r).isEmpty()) << c.name;
        c.spoil(r);
        EXPECT_FALSE(TestDraw::checkExams(r).isEmpty()) << c.name;
    }
}

TEST(TestDraw, TheDrawGivesDistinctNumbersOfThePool)
{
    // The pairs cover a pool exactly as large as the question count, the largest sizes (50 of
    // 500), and the smallest (1 of 1).
    for (const auto &[questions, files] : {std::pair{5, 5}, std::pair{25, 30}, std::pair{50, 500}, std::pair{1, 1}}) {
        const ExamSlot slot = exam(questions, files).slot;
        for (int round = 0; round < 50; ++round) {
            const auto drawn = TestDraw::drawQuestions(slot);
            QSet<int> seen;
            // Index 0 is never a question; entries 1..questions must be distinct documents of the
            // pool, and entries above that up to 50 must be zero.
            EXPECT_EQ(drawn[0], 0);
            for (int i = 1; i <= questions; ++i) {
                EXPECT_GE(drawn[i], 1);
                EXPECT_LE(drawn[i], files);
                seen.insert(drawn[i]);
            }
            EXPECT_EQ(seen.size(), questions);
            for (int i = questions + 1; i <= 50; ++i)
                EXPECT_EQ(drawn[i], 0);
        }
    }
}

TEST(TestDraw, EveryDocumentOfThePoolCanBeDrawn)
{
    const ExamSlot slot = exam(2, 12).slot;
    QSet<int> seen;
    // Two draws a round from 12 documents: 400 rounds make it very unlikely that any document is
    // never seen if every one can be drawn.
    for (int round = 0; round < 400 && seen.size() < 12; ++round) {
        const auto drawn = TestDraw::drawQuestions(slot);
        seen.insert(drawn[1]);
        seen.insert(drawn[2]);
    }
    EXPECT_EQ(seen.size(), 12);
}

TEST(TestDraw, KeysAreUnmaskedOnlyForTheExamsOwnQuestions)
{
    ExamSlot slot = exam(5, 10).slot;
    for (int q = 1; q <= 500; ++q) {
        slot.keyMask[q] = static_cast<quint8>(q % 200);
        // The key is maskedKeys minus keyMask, 1 + q % 5: document 1 gives 2, document 10 gives 1.
        // Document 11 lies outside this exam's 10 documents and stays 0.
        slot.maskedKeys[q] = static_cast<quint8>(q % 200 + 1 + q % 5);
    }
    slot.maskedKeys[7] = 0; // damaged: below its mask
    slot.keyMask[7] = 50;
    const auto keys = TestDraw::unmaskKeys(slot);
    EXPECT_EQ(keys[1], 2);
    EXPECT_EQ(keys[10], 1);
    EXPECT_EQ(keys[7], 0);
    EXPECT_EQ(keys[11], 0);
    EXPECT_EQ(keys[0], 0);
}

TEST(TestDraw, TheFilesReplyIsTwoPlusTheDrawnDocuments)
{
    const ExamSlot slot = exam(3, 12).slot;
    std::array<qint16, 51> drawn{};
    drawn[1] = 4;
    drawn[2] = 12;
    drawn[3] = 1;
    drawn[4] = 9; // beyond the question count: not asked
    // Sizes are 1000 + q, so documents 4, 12 and 1 add 1004, 1012 and 1001 to the 2 leading bytes;
    // drawn[4] lies past the three questions and is ignored.
    EXPECT_EQ(TestDraw::expectedReplyBytes(slot, drawn), 2 + 1004 + 1012 + 1001);
}
