/*
 * Checks checkQuestionFolder, which looks for one document per question and then reads the
 * folder's key file. It reports the first fault as an outcome with its message and fills the
 * masked, mask and plain key arrays as far as the check got. The fixture writes documents and key
 * files into a Химия folder of a scratch work folder.
 */
#include "server/core/questionfolder.h"
#include "server/core/questionkeys.h"
#include "tests/support/scratchfolder.h"

#include <gtest/gtest.h>

namespace {

class QuestionFolderTest : public ::testing::Test
{
protected:
    // Writes question documents from to to inclusive, named by number and suffix, so documents(1,
    // 3) gives 1.doc, 2.doc and 3.doc.
    void documents(int from, int to, const char *suffix = ".doc")
    {
        for (int q = from; q <= to; ++q)
            folder.write(QStringLiteral("Химия/%1%2").arg(q).arg(QString::fromLatin1(suffix)), "doc");
    }
    // Writes the key file through KeyFile::write, so each test stores masked keys as the program
    // would.
    void keys(const KeyArray &k) { ASSERT_TRUE(KeyFile::write(QStringLiteral("Химия"), k)); }
    // Sets every question 1 to 500 to a key from 1 to 5: question 4 gets 5 and question 5 gets 1.
    // Index 0 is left at 0.
    static KeyArray allSet()
    {
        KeyArray k{};
        for (int q = 1; q <= 500; ++q)
            k[q] = static_cast<quint8>(1 + q % 5);
        return k;
    }

    ScratchFolder folder;
};

} // namespace

TEST_F(QuestionFolderTest, AUsableFolderGivesThePlainKeysOfItsQuestions)
{
    documents(1, 30);
    keys(allSet());
    // Spaces around the folder name are trimmed before the folder is looked up.
    const QuestionFolderCheck check = checkQuestionFolder(QStringLiteral(" Химия "), 30);
    EXPECT_EQ(check.outcome, QuestionFolderCheck::Usable);
    EXPECT_TRUE(check.usable());
    EXPECT_TRUE(check.message.isEmpty());
    for (int q = 1; q <= 30; ++q)
        EXPECT_EQ(check.plainKeys[q], 1 + q % 5);
    // Only questions 1 to n are unmasked. Question 31's key, 1 + 31 % 5 = 2, can still be
    // recovered from the stored masked and mask blocks.
    EXPECT_EQ(check.plainKeys[31], 0); // beyond n no key is unmasked
    EXPECT_GE(check.maskedKeys[31], check.keyMask[31]);
    EXPECT_EQ(check.maskedKeys[31] - check.keyMask[31], 1 + 31 % 5); // the file's blocks as read
}

TEST_F(QuestionFolderTest, AMissingDocumentIsNamedWithTwoBlanks)
{
    documents(1, 29);
    keys(allSet());
    const QuestionFolderCheck check = checkQuestionFolder(QStringLiteral("Химия"), 30);
    EXPECT_EQ(check.outcome, QuestionFolderCheck::QuestionMissing);
    EXPECT_EQ(check.message, QStringLiteral("Отсутствует вопрос N  30\r\nПроверьте наличие всех файлов с вопросами "
                                            "и повторите добавление экзамена."));
    // The documents are checked before the key file, so a missing document leaves all three key
    // arrays zero.
    EXPECT_EQ(check.maskedKeys, KeyArray{}); // the key file is not read
    EXPECT_EQ(check.plainKeys, KeyArray{});
}

TEST_F(QuestionFolderTest, NamesCountOnlyInTheirExactCase)
{
    // 1.DOC does not count as 1.doc, so question 1 is reported missing even though 2 to 5 exist.
    documents(2, 5);
    documents(1, 1, ".DOC");
    keys(allSet());
    QuestionFolderCheck check = checkQuestionFolder(QStringLiteral("Химия"), 5);
    EXPECT_EQ(check.outcome, QuestionFolderCheck::QuestionMissing);
    EXPECT_TRUE(check.message.startsWith(QStringLiteral("Отсутствует вопрос N  1\r\n")));

    documents(1, 5);
    // With every document present, renaming the key file to another case makes it count as
    // missing.
    QFile::rename(folder.path(QStringLiteral("Химия/quest.tst")), folder.path(QStringLiteral("Химия/Quest.tst")));
    check = checkQuestionFolder(QStringLiteral("Химия"), 5);
    EXPECT_EQ(check.outcome, QuestionFolderCheck::KeyFileMissing);
    EXPECT_EQ(check.message, QStringLiteral("Отсутствует файл с ключами Quest.tst\r\nПроверьте наличие этого файла в "
                                            "папке с вопросами\r\nпо дисциплине или неверно указан путь к папке."));
}

// The check walks the keys in question order and stops at the first unset one: 1 to 6 are
// unmasked, 7 is reported, and 8 is never reached.
TEST_F(QuestionFolderTest, AnUnsetKeyStopsTheCheckAtItsQuestion)
{
    documents(1, 10);
    KeyArray k = allSet();
    k[7] = 0;
    keys(k);
    const QuestionFolderCheck check = checkQuestionFolder(QStringLiteral("Химия"), 10);
    EXPECT_EQ(check.outcome, QuestionFolderCheck::KeyNotSet);
    EXPECT_EQ(check.message, QStringLiteral("Не указан вариант правильного ответа на вопрос №  7\r\n"
                                            "Введите ответ на этот вопрос и проверьте другие."));
    for (int q = 1; q <= 6; ++q)
        EXPECT_EQ(check.plainKeys[q], 1 + q % 5);
    EXPECT_EQ(check.plainKeys[7], 0);
    EXPECT_EQ(check.plainKeys[8], 0); // the check ended at question 7
}

// A masked key below its mask (50 under 100) marks the file damaged at question 4. Questions 1 to
// 3 are already unmasked, and question 4's raw masked and mask bytes stay in the result as stored.
TEST_F(QuestionFolderTest, ADamagedKeyFileIsCodeFour)
{
    const QString damaged =
        QStringLiteral("Поврежден файл с ключами.\r\nПовторите ввод ответов и проверьте их правильность.");
    documents(1, 10);
    QuestionKeys k = QuestionKeys::fromPlain(allSet());
    k.keyMask[4] = 100;
    k.maskedKeys[4] = 50;
    folder.write(QStringLiteral("Химия/quest.tst"), k.encode());
    QuestionFolderCheck check = checkQuestionFolder(QStringLiteral("Химия"), 10);
    EXPECT_EQ(check.outcome, QuestionFolderCheck::KeyFileDamaged);
    EXPECT_EQ(check.message, damaged);
    EXPECT_EQ(check.plainKeys[3], 1 + 3 % 5);
    EXPECT_EQ(check.plainKeys[4], 0);
    EXPECT_EQ(check.maskedKeys[4], 50);
    EXPECT_EQ(check.keyMask[4], 100);

    k = QuestionKeys::fromPlain(allSet());
    // A masked key 6 above its mask unmasks to 6, which is outside 1 to 5, so that file is damaged
    // too.
    k.maskedKeys[2] = static_cast<quint8>(k.keyMask[2] + 6); // no answer button gives key 6
    folder.write(QStringLiteral("Химия/quest.tst"), k.encode());
    EXPECT_EQ(checkQuestionFolder(QStringLiteral("Химия"), 10).outcome, QuestionFolderCheck::KeyFileDamaged);

    // 700 zero bytes are not the key file's size and are reported as damaged with the same
    // message.
    folder.write(QStringLiteral("Химия/quest.tst"), QByteArray(700, '\0'));
    check = checkQuestionFolder(QStringLiteral("Химия"), 10);
    EXPECT_EQ(check.outcome, QuestionFolderCheck::KeyFileDamaged);
    EXPECT_EQ(check.message, damaged);
}

TEST_F(QuestionFolderTest, AFolderOutsideTheWorkFolderHoldsNoQuestions)
{
    // A folder outside the work folder is not searched, so its first question counts as missing.
    EXPECT_EQ(checkQuestionFolder(QStringLiteral("..\\..\\tmp"), 5).outcome, QuestionFolderCheck::QuestionMissing);
}
