/*
 * Tests checkQuestionFolder against a scratch work folder: question documents are written as
 * numbered files in Химия, the key file through KeyFile::write, the ServerContext receives the
 * keys, and ScriptedMessages collects the message boxes shown. The cases show the order of the
 * checks: documents first, then the key file, then each key in turn, with a separate result for
 * each kind of failure.
 */
#include "server/core/questionkeys.h"
#include "server/exam/checkquestionfolder.h"
#include "server/core/servercontext.h"
#include "platform/gui/messageservice.h"
#include "tests/support/scratchfolder.h"

#include <gtest/gtest.h>

namespace {

class FolderCheckTest : public ::testing::Test
{
protected:
    void documents(int from, int to, const char *suffix = ".doc")
    {
        for (int q = from; q <= to; ++q)
            folder.write(QStringLiteral("Химия/%1%2").arg(q).arg(QString::fromLatin1(suffix)), "doc");
    }
    void keys(const KeyArray &k) { ASSERT_TRUE(KeyFile::write(QStringLiteral("Химия"), k)); }
    // Keys 1 + q % 5 give every question from 1 to 500 a key between 1 and 5; entry 0 stays zero.
    static KeyArray allSet()
    {
        KeyArray k{};
        for (int q = 1; q <= 500; ++q)
            k[q] = static_cast<quint8>(1 + q % 5);
        return k;
    }

    ScratchFolder folder;
    ScriptedMessages boxes;
    ServerContext m;
};

} // namespace

TEST_F(FolderCheckTest, AUsableFolderLeavesThePlainKeys)
{
    documents(1, 30);
    keys(allSet());
    // Blanks around the folder name are trimmed before the folder is looked up.
    EXPECT_EQ(checkQuestionFolder(m, QStringLiteral(" Химия "), 30), FolderUsable);
    EXPECT_TRUE(boxes.shown().isEmpty());
    for (int q = 1; q <= 30; ++q)
        EXPECT_EQ(m.keyAnswers[q], 1 + q % 5);
    EXPECT_GE(m.keyAnswers[31], m.keyMask[31]); // beyond n the keys stay masked
}

TEST_F(FolderCheckTest, AMissingDocumentIsNamedWithTwoBlanks)
{
    documents(1, 29);
    keys(allSet());
    // Filling keyAnswers with 9 shows that a missing document stops the check before any key is
    // copied.
    m.keyAnswers.fill(9);
    EXPECT_EQ(checkQuestionFolder(m, QStringLiteral("Химия"), 30), QuestionMissing);
    EXPECT_EQ(boxes.last().text, QStringLiteral("Отсутствует вопрос N  30\r\nПроверьте наличие всех файлов с вопросами "
                                                "и повторите добавление экзамена."));
    EXPECT_EQ(boxes.last().style, Msg::Exclamation);
    EXPECT_EQ(boxes.last().title, QStringLiteral("Предупреждение"));
    EXPECT_EQ(m.msgText, boxes.last().text);
    EXPECT_EQ(m.keyAnswers[1], 9); // untouched
}

TEST_F(FolderCheckTest, NamesCountOnlyInTheirExactCase)
{
    documents(2, 5);
    // Only 1.DOC exists for question 1, and the upper-case suffix does not count as 1.doc.
    documents(1, 1, ".DOC");
    keys(allSet());
    EXPECT_EQ(checkQuestionFolder(m, QStringLiteral("Химия"), 5), QuestionMissing);
    EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("Отсутствует вопрос N  1\r\n")));

    documents(1, 5);
    // With every document present, the key file is looked up only as quest.tst, so Quest.tst
    // counts as missing and no message box is shown.
    QFile::rename(folder.path(QStringLiteral("Химия/quest.tst")), folder.path(QStringLiteral("Химия/Quest.tst")));
    boxes.clear();
    EXPECT_EQ(checkQuestionFolder(m, QStringLiteral("Химия"), 5), KeyFileMissing);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(FolderCheckTest, AnUnsetKeyStopsTheCheckAtItsQuestion)
{
    documents(1, 10);
    KeyArray k = allSet();
    k[7] = 0;
    keys(k);
    EXPECT_EQ(checkQuestionFolder(m, QStringLiteral("Химия"), 10), KeyNotSet);
    EXPECT_EQ(boxes.last().text, QStringLiteral("Не указан вариант правильного ответа на вопрос №  7\r\n"
                                                "Введите ответ на этот вопрос и проверьте другие."));
    // Keys are copied in question order, so questions 1 to 6 already hold theirs when question 7
    // stops the check.
    for (int q = 1; q <= 6; ++q)
        EXPECT_EQ(m.keyAnswers[q], 1 + q % 5);
    EXPECT_EQ(m.keyAnswers[7], 0);
}

TEST_F(FolderCheckTest, ADamagedKeyFileIsCodeFourWithoutAMessage)
{
    documents(1, 10);
    QuestionKeys k = QuestionKeys::fromPlain(allSet());
    k.keyMask[4] = 100;
    k.maskedKeys[4] = 50;
    folder.write(QStringLiteral("Химия/quest.tst"), k.encode());
    EXPECT_EQ(checkQuestionFolder(m, QStringLiteral("Химия"), 10), KeyFileDamaged);
    EXPECT_TRUE(boxes.shown().isEmpty());
    // Question 3 passed before the damaged entry at 4, whose stored value 50 reached keyAnswers as
    // it was.
    EXPECT_EQ(m.keyAnswers[3], 1 + 3 % 5);
    EXPECT_EQ(m.keyAnswers[4], 50);

    k = QuestionKeys::fromPlain(allSet());
    k.maskedKeys[2] = static_cast<quint8>(k.keyMask[2] + 6); // no answer button gives key 6
    folder.write(QStringLiteral("Химия/quest.tst"), k.encode());
    EXPECT_EQ(checkQuestionFolder(m, QStringLiteral("Химия"), 10), KeyFileDamaged);

    folder.write(QStringLiteral("Химия/quest.tst"), QByteArray(700, '\0'));
    EXPECT_EQ(checkQuestionFolder(m, QStringLiteral("Химия"), 10), KeyFileDamaged);
}

TEST_F(FolderCheckTest, AFolderOutsideTheWorkFolderHoldsNoQuestions)
{
    EXPECT_EQ(checkQuestionFolder(m, QStringLiteral("..\\..\\tmp"), 5), QuestionMissing);
}
