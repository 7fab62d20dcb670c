/*
 * Checks three helpers of the answer key editor. One maps a key press to answer 1 to 5, one lays
 * keys out as a five-pair table with its file path, and one finds a question document whatever the
 * case of its name.
 */
#include "server/core/answerentry.h"
#include "server/core/keyeditordocuments.h"
#include "tests/support/scratchfolder.h"

#include <gtest/gtest.h>

namespace {

// One key press (key code and modifiers) and the answer it should give, or nullopt when it gives
// none.
struct KeyCase
{
    int key;
    Qt::KeyboardModifiers modifiers;
    std::optional<int> answer;
};

class AnswerKey : public ::testing::TestWithParam<KeyCase>
{
};

} // namespace

TEST_P(AnswerKey, GivesTheAnswerOfItsKey)
{
    const KeyCase c = GetParam();
    // The key code is printed in hex on failure, since most of the codes here are Unicode values.
    EXPECT_EQ(answerForKey(c.key, c.modifiers), c.answer) << std::hex << c.key;
}

// Digits 1-5 and letters A-E answer 1 to 5, with or without Shift. The keypad's 1 does not.
INSTANTIATE_TEST_SUITE_P(
    Keys, AnswerKey,
    ::testing::Values(KeyCase{Qt::Key_1, {}, 1}, KeyCase{Qt::Key_5, {}, 5}, KeyCase{Qt::Key_A, {}, 1},
                      KeyCase{Qt::Key_B, Qt::ShiftModifier, 2}, KeyCase{Qt::Key_E, {}, 5},
                      // The same keys on the Russian layout: Ф И С В У.
                      KeyCase{0x0424, {}, 1}, KeyCase{0x0418, {}, 2}, KeyCase{0x0421, {}, 3},
                      KeyCase{0x0412, {}, 4}, KeyCase{0x0423, {}, 5}, KeyCase{0x0443, {}, 5},
                      // Nothing else answers: the next letters, the next digit, 0,
                      // the keypad, Cyrillic letters of other keys.
                      KeyCase{Qt::Key_F, {}, std::nullopt}, KeyCase{Qt::Key_6, {}, std::nullopt},
                      KeyCase{Qt::Key_0, {}, std::nullopt}, KeyCase{Qt::Key_1, Qt::KeypadModifier, std::nullopt},
                      KeyCase{0x0410, {}, std::nullopt}, KeyCase{Qt::Key_Return, {}, std::nullopt}));

// keyTableRows gives a header row and 60 rows; row r holds questions r, r+60, r+120, r+180 and
// r+240, each with its answer. So key 5 of question 61 shows as "5 (e)" in row 1, an unset key
// shows as "0 ", and questions above 300 never appear.
TEST(AnswerKeyTable, HoldsQuestionsOneTo300InFivePairsOfColumns)
{
    KeyArray keys{};
    keys[1] = 2;
    keys[61] = 5;
    keys[300] = 1;
    keys[301] = 3;
    keys[500] = 4;
    const QList<QStringList> rows = keyTableRows(keys);
    ASSERT_EQ(rows.size(), 61);
    EXPECT_EQ(rows[0], (QStringList{"Вопрос", "Ответ", "Вопрос", "Ответ", "Вопрос", "Ответ", "Вопрос", "Ответ",
                                    "Вопрос", "Ответ"}));
    EXPECT_EQ(rows[1], (QStringList{"1", "2 (b)", "61", "5 (e)", "121", "0 ", "181", "0 ", "241", "0 "}));
    EXPECT_EQ(rows[60], (QStringList{"60", "0 ", "120", "0 ", "180", "0 ", "240", "0 ", "300", "1 (a)"}));
    for (const QStringList &row : rows) {
        ASSERT_EQ(row.size(), 10);
        for (const QString &cell : row)
            EXPECT_FALSE(cell == QStringLiteral("3 (c)") || cell == QStringLiteral("4 (d)"))
                << "the keys of 301 and 500 never appear";
    }
}

TEST(AnswerKeyTable, FileIsNamedByTheFolderWithUnderscores)
{
    ScratchFolder folder(false);
    // Each backslash of the folder becomes an underscore, and an empty folder still leaves the
    // trailing underscore before .doc.
    EXPECT_EQ(keyTablePath(QStringLiteral("A\\B")),
              folder.path(QStringLiteral("Документы/Ключи к вопросам по дисциплине_A_B.doc")));
    EXPECT_EQ(keyTablePath(QString()), folder.path(QStringLiteral("Документы/Ключи к вопросам по дисциплине_.doc")));
}

// The actual name on disk is returned ("7.Doc"). Question 7 does not match 17.doc, a missing
// number gives nothing, and a folder climbing out of the work folder is not searched.
TEST(QuestionFileInAnyCase, FindsTheNameWhateverItsCase)
{
    ScratchFolder folder;
    folder.write(QStringLiteral("Физика/7.Doc"), "question");
    folder.write(QStringLiteral("Физика/17.doc"), "question");
    EXPECT_EQ(questionFileInAnyCase(QStringLiteral("Физика"), 7), QStringLiteral("7.Doc"));
    EXPECT_EQ(questionFileInAnyCase(QStringLiteral("Физика"), 17), QStringLiteral("17.doc"));
    EXPECT_FALSE(questionFileInAnyCase(QStringLiteral("Физика"), 1));
    EXPECT_FALSE(questionFileInAnyCase(QStringLiteral("..\\Физика"), 7)) << "outside the work folder";
}
