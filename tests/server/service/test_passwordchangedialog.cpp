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

class Form3Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        original = folder.read(QStringLiteral("server.set"));
        m.settings = *ServerSettings::decode(original);
        form = new PasswordChangeDialog(m);
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->showModal();
    }
    void TearDown() override { delete form.data(); }

    void enterOld(const QString &text)
    {
        form->Text1->clear();
        QTest::keyClicks(form->Text1, text);
        QTest::keyClick(form->Text1, Qt::Key_Return);
    }
    void setNew(const QString &a, const QString &b)
    {
        form->Text2->setText(a);
        form->Text3->setText(b);
    }
    QByteArray stored() const { return folder.read(QStringLiteral("server.set")); }

    ScratchFolder folder;
    ScriptedMessages boxes;
    ServerContext m;
    QByteArray original;
    QPointer<PasswordChangeDialog> form;
};

} // namespace

TEST_F(Form3Test, OpensWithTheRepeatBoxDisabled)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Смена пароля"));
    EXPECT_TRUE(form->Text1->isEnabled());
    EXPECT_TRUE(form->Text2->isEnabled());
    EXPECT_FALSE(form->Text3->isEnabled());
    for (QLineEdit *box : {form->Text1, form->Text2, form->Text3}) {
        EXPECT_EQ(box->maxLength(), 6);
        EXPECT_EQ(box->echoMode(), QLineEdit::Password);
        EXPECT_EQ(box->toolTip(), QStringLiteral("Длина пароля - 6 символов"));
    }
}

TEST_F(Form3Test, AWrongOldPasswordIsRefusedAndTheRightOneUnlocksTheNewBoxes)
{
    enterOld(QStringLiteral("111111"));
    EXPECT_EQ(boxes.last().text,
              QStringLiteral("Неверный старый пароль. П") + QLatin1Char('o') + QStringLiteral("вторите ввод"));
    EXPECT_EQ(boxes.last().style, Msg::Exclamation);
    EXPECT_TRUE(form->Text1->text().isEmpty());
    EXPECT_FALSE(form->Text3->isEnabled());

    enterOld(QStringLiteral("481736"));
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(form->Text3->isEnabled());
}

TEST_F(Form3Test, NewPasswordsMustBeSixEqualCharacters)
{
    enterOld(QStringLiteral("481736"));
    const struct
    {
        const char *a;
        const char *b;
        const char *message;
        int style;
    } cases[] = {
        {"12345", "123456", "Длина пароля - 6 (шесть) символов", Msg::Information},
        {"123456", "12345", "Длина пароля - 6 (шесть) символов", Msg::Information},
        {"123456", "654321", "Введите еще раз новый пароль", Msg::Exclamation},
        {"ab\u4e2d123", "ab\u4e2d123", "Введите еще раз новый пароль", Msg::Exclamation},
    };
    for (const auto &c : cases) {
        setNew(QString::fromUtf8(c.a), QString::fromUtf8(c.b));
        QTest::mouseClick(form->Command1, Qt::LeftButton);
        EXPECT_EQ(boxes.last().text, QString::fromUtf8(c.message)) << c.a << " / " << c.b;
        EXPECT_EQ(boxes.last().style, c.style);
        EXPECT_EQ(boxes.last().title, QStringLiteral("Предупреждение"));
        if (c.style == Msg::Exclamation) {
            EXPECT_TRUE(form->Text2->text().isEmpty());
            EXPECT_TRUE(form->Text3->text().isEmpty());
            EXPECT_EQ(form->Text1->text(), QStringLiteral("481736"));
        }
        EXPECT_EQ(stored(), original);
        EXPECT_TRUE(form->isVisible());
    }
}

TEST_F(Form3Test, AWrongOldPasswordWithGoodNewOnesChangesNothing)
{
    form->Text1->setText(QStringLiteral("000000"));
    setNew(QStringLiteral("qwerty"), QStringLiteral("qwerty"));
    QTest::mouseClick(form->Command1, Qt::LeftButton);
    EXPECT_EQ(boxes.last().text, kAgain);
    EXPECT_EQ(stored(), original);
    EXPECT_EQ(PasswordScramble::decode(m.settings.password), QStringLiteral("481736"));
}

TEST_F(Form3Test, AStoredChangeRewritesOnlyTheFillersAndThePassword)
{
    m.settings.gradeCriteria[0] = 77; // changed in memory, not saved yet: must not reach the file here
    enterOld(QStringLiteral("481736"));
    setNew(QStringLiteral("Пар№l1"), QStringLiteral("Пар№l1"));
    QTest::mouseClick(form->Command1, Qt::LeftButton);
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_TRUE(form.isNull() || !form->isVisible());

    const QByteArray after = stored();
    ASSERT_EQ(after.size(), 69);
    EXPECT_EQ(after.mid(45), original.mid(45));
    EXPECT_EQ(PasswordScramble::decode(after.mid(6, 6)), QStringLiteral("Пар№l1"));
    EXPECT_NE(after.left(6), original.left(6));
    EXPECT_NE(after.mid(12, 33), original.mid(12, 33));
    EXPECT_EQ(m.settings.password, after.mid(6, 6));
    EXPECT_EQ(m.settings.gradeCriteria[0], 77);
}

TEST_F(Form3Test, AMissingSettingsFileIsReportedAndTheWindowStays)
{
    QFile::remove(folder.path(QStringLiteral("server.set")));
    setNew(QStringLiteral("qwerty"), QStringLiteral("qwerty"));
    QTest::mouseClick(form->Command1, Qt::LeftButton);
    EXPECT_EQ(boxes.last().text,
              QStringLiteral("Не найден файл server.set!\r\nВосстановите файл и запустите программу еще раз."));
    EXPECT_EQ(boxes.last().style, Msg::Critical);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(folder.exists(QStringLiteral("server.set")));
}
