/*
 * Asks for the examiner's password in a small frameless window before the program goes on. Далее,
 * or Enter in the box, runs checkPassword, which loads the settings file into the context and
 * compares the typed text with the decoded stored password. A match closes the prompt and emits
 * admitted; a mismatch warns and clears the box for another try. Выход ends the program with
 * status 0, and an unreadable settings file ends it with status 1 after showing why.
 */
#include "server/passwordprompt.h"

#include "server/core/servercontext.h"
#include "server/core/serversettings.h"
#include "platform/core/valuetext.h"
#include "platform/gui/messageservice.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

PasswordPrompt::PasswordPrompt(ServerContext &context, QWidget *parent)
    : WindowBase(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("PasswordPrompt"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setClientSize(4815, 735);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("#PasswordPrompt { border: 1px solid #5a6b8c; }"));

    passwordLabel = new QLabel(QStringLiteral("Введите пароль:"), this);
    passwordLabel->setObjectName(QStringLiteral("passwordLabel"));
    place(passwordLabel, 120, 240, 1335, 255);

    passwordBox = new QLineEdit(this);
    passwordBox->setObjectName(QStringLiteral("passwordBox"));
    passwordBox->setEchoMode(QLineEdit::Password);
    passwordBox->setToolTip(QStringLiteral("При первом запуске введите пароль: 481736"));
    passwordBox->setAccessibleName(passwordLabel->text());
    place(passwordBox, 1500, 195, 1335, 345);

    nextButton = new QPushButton(QStringLiteral("Далее"), this);
    nextButton->setObjectName(QStringLiteral("nextButton"));
    place(nextButton, 2940, 180, 855, 375);

    exitButton = new QPushButton(QStringLiteral("Выход"), this);
    exitButton->setObjectName(QStringLiteral("exitButton"));
    place(exitButton, 3855, 180, 855, 375);

    setTabOrder(passwordBox, nextButton);
    setTabOrder(nextButton, exitButton);

    connect(nextButton, &QPushButton::clicked, this, &PasswordPrompt::checkPassword);
    connect(passwordBox, &QLineEdit::returnPressed, this, &PasswordPrompt::checkPassword);
    connect(exitButton, &QPushButton::clicked, this, [this] { m_context.endProgram(0); });
}

void PasswordPrompt::checkPassword()
{
    QString why;
    // The settings are read again on each try, so the comparison uses the file's current password.
    const auto loaded = SettingsFile::load(SettingsFile::path(), &why);
    if (!loaded) {
        msgBox(why, Msg::Critical, QStringLiteral("Ошибка"));
        m_context.endProgram(1);
        return;
    }
    // The context takes the loaded settings even when the password then proves wrong.
    m_context.settings = *loaded;
    // The unscrambled copy lives only as long as the comparison.
    const QString plainPassword = PasswordScramble::decode(m_context.settings.password);
    // The typed text is compared as it was typed, against the stored password after trimBlanks.
    if (passwordBox->text() == valuetext::trimBlanks(plainPassword)) {
        // The prompt is hidden and closed before admitted is emitted, so it is gone by the time
        // whatever follows appears.
        hide();
        close();
        Q_EMIT admitted();
        return;
    }
    msgBox(QStringLiteral("Неверный пароль. Пoвторите ввод"), Msg::Exclamation, QStringLiteral("Предупреждение"));
    passwordBox->clear();
    passwordBox->setFocus();
}
