#include "docprep/core/questionfiles.h"
#include "tests/support/scratchfolder.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

TEST(QuestionFiles, TypedCountRoundsHalvesToEvenAndEndsBelowOne)
{
    const struct
    {
        const char *typed;
        int count;
    } cases[] = {
        {"3", 3}, {" 1 2", 12}, {"2.5", 2}, {"3.5", 4}, {"0.4", 0}, {"0", 0}, {"-2", 0}, {"", 0}, {"три", 0},
        {"99999", QuestionFiles::MaxCount},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QuestionFiles::typedCount(QString::fromUtf8(c.typed)), c.count) << c.typed;
}

TEST(QuestionFiles, PercentAfterEachPartIsRoundedLikeTheWindowsNumber)
{
    QList<int> shown;
    int done = 0;
    for (int i = 0; i < 6; ++i)
        shown << (done = QuestionFiles::nextPercent(done, 100.0 / 6));
    // The last one is above 100: the bar shows nothing new for it.
    EXPECT_EQ(shown, (QList<int> {17, 34, 51, 68, 85, 102}));
}

TEST(QuestionFiles, MissingQuestionIsTheFirstNotThereUnderItsExactName)
{
    ScratchFolder folder(false);
    folder.write(QStringLiteral("1.doc"), "x");
    folder.write(QStringLiteral("2.DOC"), "x");
    folder.write(QStringLiteral("3.doc"), "x");
    EXPECT_EQ(QuestionFiles::firstMissing(folder.root(), 1), 0);
    EXPECT_EQ(QuestionFiles::firstMissing(folder.root(), 3), 2);
}

// The name typed for the document without page breaks keeps it in the
// document's folder.
TEST(QuestionFiles, SaveNameStaysInThePickedFilesFolder)
{
    const QString folder = QStringLiteral("/exam/Физика");
    const struct
    {
        const char *typed;
        const char *saved; // nullptr: refused
    } cases[] = {
        {"", "/exam/Физика/Без разделителей_Вопросы.doc"},
        {"   ", "/exam/Физика/Без разделителей_Вопросы.doc"},
        {" Чистый.doc ", "/exam/Физика/Чистый.doc"},
        {"Чистый", "/exam/Физика/Чистый.doc"},
        {"Чистый.rtf", "/exam/Физика/Чистый.rtf"},
        {"../Чистый.doc", nullptr},
        {"..", nullptr},
        {".", nullptr},
        {"Итог..doc", "/exam/Физика/Итог..doc"},
        {"/tmp/Чистый.doc", nullptr},
        {"Папка\\Чистый.doc", nullptr},
    };
    for (const auto &c : cases) {
        const auto path = QuestionFiles::withoutBreaksPath(folder, QStringLiteral("Вопросы.doc"), QString::fromUtf8(c.typed));
        if (c.saved)
            EXPECT_EQ(path, QString::fromUtf8(c.saved)) << c.typed;
        else
            EXPECT_FALSE(path.has_value()) << c.typed;
    }
    // A document whose own name has two dots in a row still has a default
    // name to fall back on: a cancelled box must not be refused for ever.
    EXPECT_EQ(QuestionFiles::withoutBreaksPath(folder, QStringLiteral("Тест..doc"), QString()),
              QStringLiteral("/exam/Физика/Без разделителей_Тест..doc"));
}

TEST(QuestionFiles, SplitMustNotWriteOverItsOwnDocument)
{
    EXPECT_TRUE(QuestionFiles::splitOverwritesSource(QStringLiteral("2.doc"), 3));
    EXPECT_FALSE(QuestionFiles::splitOverwritesSource(QStringLiteral("4.doc"), 3));
    EXPECT_FALSE(QuestionFiles::splitOverwritesSource(QStringLiteral("02.doc"), 3));
    EXPECT_FALSE(QuestionFiles::splitOverwritesSource(QStringLiteral("Тесты_3.doc"), 3));
}

} // namespace
