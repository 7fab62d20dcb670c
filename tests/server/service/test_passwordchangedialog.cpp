/*
 * Exercises the password change dialog against the server settings file. The fixture reads the
 * file's bytes, decodes them into m.settings and opens the dialog modally with delete-on-close.
 * Pressing Return in the old-password box checks the old password, and the right one unlocks the
 * repeat box. Save then checks the old password and both new boxes; if they pass, it rewrites the
 * file and closes the dialog. Each test compares the file with the bytes read at the start, to
 * show that a refused attempt writes nothing.
 */
#include "server/service/passwordchangedialog.h"
#include "server/core/servercontext.h"
#include "server/core/serversettings.h"
#include "platform/gui/messageservice.h"
#include "tests/support/scratchfolder.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString kAgain = QStringLiteral("Введите еще раз новый пароль");

class PasswordChangeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        original = folder.read(QStringLiteral("server.set"));
        // The decode result is used without a check, so the settings file in the scratch folder
        // must decode.
        m.settings = *ServerSettings::decode(original);
        dialog = new PasswordChangeDialog(m);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->showModal();
    }
    void TearDown() override { delete dialog.data(); }

    // Clears the box first so a retry does not add to the old text, then presses Return, which is
    // when the dialog checks the old password.
    void enterOld(const QString &text)
    {
        dialog->oldPasswordBox->clear();
        QTest::keyClicks(dialog->oldPasswordBox, text);
        QTest::keyClick(dialog->oldPasswordBox, Qt::Key_Return);
    }
    // Sets both texts directly, which works even while the repeat box is still disabled.
    void setNew(const QString &a, const QString &b)
    {
        dialog->newPasswordBox->setText(a);
        dialog->repeatPasswordBox->setText(b);
    }
    // Reads the file again on each call, so every comparison sees what is on disk at that moment.
    QByteArray stored() const { return folder.read(QStringLiteral("server.set")); }

    ScratchFolder folder;
    ScriptedMessages boxes;
    ServerContext m;
    QByteArray original;
    QPointer<PasswordChangeDialog> dialog;
};

} // namespace

TEST_F(PasswordChangeTest, OpensWithTheRepeatBoxDisabled)
{
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Смена пароля"));
    EXPECT_TRUE(dialog->oldPasswordBox->isEnabled());
    EXPECT_TRUE(dialog->newPasswordBox->isEnabled());
    EXPECT_FALSE(dialog->repeatPasswordBox->isEnabled());
    // All three boxes share the same length limit, hidden echo and tooltip.
    for (QLineEdit *box : {dialog->oldPasswordBox, dialog->newPasswordBox, dialog->repeatPasswordBox}) {
        EXPECT_EQ(box->maxLength(), 6);
        EXPECT_EQ(box->echoMode(), QLineEdit::Password);
        EXPECT_EQ(box->toolTip(), QStringLiteral("Длина пароля - 6 символов"));
    }
}

TEST_F(PasswordChangeTest, AWrongOldPasswordIsRefusedAndTheRightOneUnlocksTheNewBoxes)
{
    enterOld(QStringLiteral("111111"));
    // The Latin 'o' is part of the expected text, so the comparison is exact to the character.
    EXPECT_EQ(boxes.last().text,
              QStringLiteral("Неверный старый пароль. П") + QLatin1Char('o') + QStringLiteral("вторите ввод"));
    EXPECT_EQ(boxes.last().style, Msg::Exclamation);
    // A refused old password is wiped from its box, and the repeat box stays locked.
    EXPECT_TRUE(dialog->oldPasswordBox->text().isEmpty());
    EXPECT_FALSE(dialog->repeatPasswordBox->isEnabled());

    enterOld(QStringLiteral("481736"));
    // Entering the right password shows no new message; the count is still the single refusal.
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(dialog->repeatPasswordBox->isEnabled());
}

TEST_F(PasswordChangeTest, NewPasswordsMustBeSixEqualCharacters)
{
    enterOld(QStringLiteral("481736"));
    // Length is checked first, so a short entry in either box gets the length notice. Equal-length
    // entries that differ, and a six-character text containing a non-Latin character, both get the
    // re-enter warning instead.
    const struct
    {
        const char *a;
        const char *b;
        const char *message;
        Msg::Style style;
    } cases[] = {
        {"12345", "123456", "Длина пароля - 6 (шесть) символов", Msg::Information},
        {"123456", "12345", "Длина пароля - 6 (шесть) символов", Msg::Information},
        {"123456", "654321", "Введите еще раз новый пароль", Msg::Exclamation},
        {"ab\u4e2d123", "ab\u4e2d123", "Введите еще раз новый пароль", Msg::Exclamation},
    };
    for (const auto &c : cases) {
        setNew(QString::fromUtf8(c.a), QString::fromUtf8(c.b));
        QTest::mouseClick(dialog->saveButton, Qt::LeftButton);
        EXPECT_EQ(boxes.last().text, QString::fromUtf8(c.message)) << c.a << " / " << c.b;
        EXPECT_EQ(boxes.last().style, c.style);
        EXPECT_EQ(boxes.last().title, QStringLiteral("Предупреждение"));
        // Only the re-enter warning empties the two new boxes, and the old password stays in
        // either case.
        if (c.style == Msg::Exclamation) {
            EXPECT_TRUE(dialog->newPasswordBox->text().isEmpty());
            EXPECT_TRUE(dialog->repeatPasswordBox->text().isEmpty());
            EXPECT_EQ(dialog->oldPasswordBox->text(), QStringLiteral("481736"));
        }
        EXPECT_EQ(stored(), original);
        EXPECT_TRUE(dialog->isVisible());
    }
}

TEST_F(PasswordChangeTest, AWrongOldPasswordWithGoodNewOnesChangesNothing)
{
    // This is set without Return, so the old password is never checked before save, and save still
    // refuses it.
    dialog->oldPasswordBox->setText(QStringLiteral("000000"));
    setNew(QStringLiteral("qwerty"), QStringLiteral("qwerty"));
    QTest::mouseClick(dialog->saveButton, Qt::LeftButton);
    EXPECT_EQ(boxes.last().text, kAgain);
    EXPECT_EQ(stored(), original);
    // The password in memory still decodes to the one loaded by the fixture.
    EXPECT_EQ(PasswordScramble::decode(m.settings.password), QStringLiteral("481736"));
}

TEST_F(PasswordChangeTest, AStoredChangeRewritesOnlyTheFillersAndThePassword)
{
    // The save rewrites only the password part of the file, so this unsaved value must neither be
    // written nor reset.
    m.settings.gradeCriteria[0] = 77; // changed in memory, not saved yet: must not reach the file here
    enterOld(QStringLiteral("481736"));
    setNew(QStringLiteral("Пар№l1"), QStringLiteral("Пар№l1"));
    QTest::mouseClick(dialog->saveButton, Qt::LeftButton);
    EXPECT_TRUE(boxes.shown().isEmpty());
    // Delete-on-close may already have destroyed the dialog, which leaves the QPointer null.
    EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());

    const QByteArray after = stored();
    // Expected layout: bytes 0 to 5 and 12 to 44 change, bytes 6 to 11 hold the scrambled
    // password, and everything from 45 on is untouched.
    ASSERT_EQ(after.size(), 69);
    EXPECT_EQ(after.mid(45), original.mid(45));
    EXPECT_EQ(PasswordScramble::decode(after.mid(6, 6)), QStringLiteral("Пар№l1"));
    EXPECT_NE(after.left(6), original.left(6));
    EXPECT_NE(after.mid(12, 33), original.mid(12, 33));
    EXPECT_EQ(m.settings.password, after.mid(6, 6));
    EXPECT_EQ(m.settings.gradeCriteria[0], 77);
}

TEST_F(PasswordChangeTest, AMissingSettingsFileIsReportedAndTheWindowStays)
{
    // The file is gone before save is clicked; the dialog reports this and does not create the
    // file again.
    QFile::remove(folder.path(QStringLiteral("server.set")));
    setNew(QStringLiteral("qwerty"), QStringLiteral("qwerty"));
    QTest::mouseClick(dialog->saveButton, Qt::LeftButton);
    EXPECT_EQ(boxes.last().text,
              QStringLiteral("Не найден файл server.set!\r\nВосстановите файл и запустите программу еще раз."));
    EXPECT_EQ(boxes.last().style, Msg::Critical);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(folder.exists(QStringLiteral("server.set")));
}
