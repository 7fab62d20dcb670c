#include "server/passwordprompt.h"

#include "server/core/servercontext.h"
#include "server/core/serversettings.h"
#include "platform/core/vb.h"
#include "platform/core/workfolder.h"
#include "platform/gui/messageservice.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

PasswordPrompt::PasswordPrompt(ServerContext &module, QWidget *parent)
    : VbForm(parent)
    , m(module)
{
    setObjectName(QStringLiteral("PasswordPrompt"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setClientSizeTwips(4815, 735);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("#PasswordPrompt { border: 1px solid #5a6b8c; }"));

    Label1 = new QLabel(QStringLiteral("Введите пароль:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    placeTwips(Label1, 120, 240, 1335, 255);

    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setEchoMode(QLineEdit::Password);
    Text1->setToolTip(QStringLiteral("При первом запуске введите пароль: 481736"));
    Text1->setAccessibleName(Label1->text());
    placeTwips(Text1, 1500, 195, 1335, 345);

    Command1 = new QPushButton(QStringLiteral("Далее"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    placeTwips(Command1, 2940, 180, 855, 375);

    Command2 = new QPushButton(QStringLiteral("Выход"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    placeTwips(Command2, 3855, 180, 855, 375);

    setTabOrder(Text1, Command1);
    setTabOrder(Command1, Command2);

    connect(Command1, &QPushButton::clicked, this, &PasswordPrompt::checkPassword);
    connect(Text1, &QLineEdit::returnPressed, this, &PasswordPrompt::checkPassword);
    connect(Command2, &QPushButton::clicked, this, [this] { m.endProgram(0); });

    m.passwordFormShown = true;
}

void PasswordPrompt::checkPassword()
{
    m.workPath = SettingsFile::path();
    if (!WorkFolder::existsExactly(m.workPath)) {
        msgBox(QStringLiteral("Не найден файл server.set!\r\nВосстановите файл и запустите программу еще раз."),
               Msg::Critical, QStringLiteral("Ошибка"));
        m.endProgram(1);
        return;
    }
    QString why;
    const auto loaded = SettingsFile::load(m.workPath, &why);
    if (!loaded) {
        msgBox(why, Msg::Critical, QStringLiteral("Ошибка"));
        m.endProgram(1);
        return;
    }
    m.settings = *loaded;
    // The unscrambled copy lives only as long as the comparison.
    const QString plainPassword = PasswordScramble::decode(m.settings.password);
    if (Text1->text() == vb::trim(plainPassword)) {
        hide();
        close();
        Q_EMIT admitted();
        return;
    }
    msgBox(QStringLiteral("Неверный пароль. Пoвторите ввод"), Msg::Exclamation, QStringLiteral("Предупреждение"));
    Text1->clear();
    Text1->setFocus();
}
