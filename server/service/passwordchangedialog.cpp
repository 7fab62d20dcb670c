/*
 * Runs the password change. The old password is compared with the one in "server.set" when Enter
 * is pressed or the box is left, and a match enables the new-password boxes. "Обновить" checks
 * everything again, scrambles the new password and writes it, with fresh random fillers, through
 * SettingsFile::saveHead. The stored password is read from the file each time, not from memory,
 * and the settings in memory change only after the write succeeds.
 */
#include "server/service/passwordchangedialog.h"

#include "server/core/servercontext.h"
#include "server/core/serversettings.h"
#include "platform/core/valuetext.h"
#include "platform/gui/messageservice.h"

#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Gives n bytes, each from valuetext::randomByte. It makes the 6- and 33-byte fillers written with
// each new password.
QByteArray randomBytes(int n)
{
    QByteArray out(n, '\0');
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<char>(valuetext::randomByte());
    return out;
}

} // namespace

PasswordChangeDialog::PasswordChangeDialog(ServerContext &context, QWidget *parent)
    : WindowBase(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("PasswordChangeDialog"));
    setWindowTitle(QStringLiteral("Смена пароля"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setClientSize(3615, 2025);

    oldPasswordLabel = addCaption(QStringLiteral("oldPasswordLabel"), QStringLiteral("Введите старый пароль:"), 60);
    oldPasswordBox = addPasswordBox(QStringLiteral("oldPasswordBox"), oldPasswordLabel, 120);
    newPasswordLabel = addCaption(QStringLiteral("newPasswordLabel"), QStringLiteral("Введите новый пароль:"), 495);
    newPasswordBox = addPasswordBox(QStringLiteral("newPasswordBox"), newPasswordLabel, 555);
    repeatPasswordLabel =
        addCaption(QStringLiteral("repeatPasswordLabel"), QStringLiteral("Повторите ввод нового пароля:"), 930);
    repeatPasswordBox = addPasswordBox(QStringLiteral("repeatPasswordBox"), repeatPasswordLabel, 990);
    // The repetition waits for the old password.
    repeatPasswordBox->setEnabled(false);

    saveButton = new QPushButton(QStringLiteral("Обновить"), this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    place(saveButton, 1200, 1500, 1215, 375);

    setTabOrder(oldPasswordBox, newPasswordBox);
    setTabOrder(newPasswordBox, repeatPasswordBox);
    setTabOrder(repeatPasswordBox, saveButton);

    connect(oldPasswordBox, &QLineEdit::returnPressed, this, &PasswordChangeDialog::checkOldPassword);
    // The filter sees the old box lose focus, so leaving it by Tab or a click checks the password
    // just as Enter does.
    oldPasswordBox->installEventFilter(this);
    connect(saveButton, &QPushButton::clicked, this, &PasswordChangeDialog::saveNewPassword);
}

QLabel *PasswordChangeDialog::addCaption(const QString &name, const QString &caption, int top)
{
    auto *label = new QLabel(caption, this);
    label->setObjectName(name);
    label->setWordWrap(true);
    place(label, 120, top, 2220, 420);
    return label;
}

QLineEdit *PasswordChangeDialog::addPasswordBox(const QString &name, const QLabel *caption, int top)
{
    auto *box = new QLineEdit(this);
    box->setObjectName(name);
    box->setEchoMode(QLineEdit::Password);
    // At most six characters. Together with the size check in saveNewPassword, this keeps a saved
    // password exactly six long.
    box->setMaxLength(6);
    box->setToolTip(QStringLiteral("Длина пароля - 6 символов"));
    box->setAccessibleName(caption->text());
    place(box, 2400, top, 1095, 315);
    return box;
}

bool PasswordChangeDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the box for another control of this window checks the old
    // password; a message box or another window taking the focus does not.
    if (watched == oldPasswordBox && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // The isVisible test stops a focus loss during closing or hiding from running a check.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && isVisible())
            checkOldPassword();
    }
    // Every event still goes on to the base class, so the filter swallows nothing.
    return WindowBase::eventFilter(watched, event);
}

std::optional<QString> PasswordChangeDialog::storedPassword()
{
    QString why;
    const auto scratch = SettingsFile::load(SettingsFile::path(), &why);
    if (!scratch) {
        msgBox(why, Msg::Critical, QStringLiteral("Ошибка"));
        return std::nullopt;
    }
    return valuetext::trimBlanks(PasswordScramble::decode(scratch->password));
}

void PasswordChangeDialog::checkOldPassword()
{
    // While a check is running, with its message box open, any further trigger returns at once, so
    // one wrong entry gives one message.
    if (m_checking)
        return;
    m_checking = true;
    // When the file cannot be read, storedPassword has already shown why, and the boxes stay as
    // they are.
    if (const auto stored = storedPassword()) {
        if (oldPasswordBox->text() != *stored) {
            msgBox(QStringLiteral("Неверный старый пароль. Пoвторите ввод"), Msg::Exclamation,
                   QStringLiteral("Предупреждение"));
            oldPasswordBox->clear();
        } else {
            newPasswordBox->setEnabled(true);
            repeatPasswordBox->setEnabled(true);
        }
    }
    m_checking = false;
}

void PasswordChangeDialog::saveNewPassword()
{
    // The file is read again, so the save checks against what "server.set" holds now.
    const auto stored = storedPassword();
    if (!stored)
        return;
    const QString oldPassword = oldPasswordBox->text(), newPassword = newPasswordBox->text(),
                  repeated = repeatPasswordBox->text();
    // maxLength is 6, so this catches short entries. A five-letter password stops here, and no box
    // is cleared.
    if (newPassword.size() < 6 || repeated.size() < 6) {
        msgBox(QStringLiteral("Длина пароля - 6 (шесть) символов"), Msg::Information, QStringLiteral("Предупреждение"));
        return;
    }
    // A character the settings file cannot hold is refused like a mistyped
    // repetition: storing it would lock the examiner out.
    const auto scrambled = PasswordScramble::encode(newPassword);
    // Any mismatch clears both new boxes and keeps the old one. That covers an old password unlike
    // the file's, a repetition unlike the new one, or a new password that encode refuses.
    if (repeated.isEmpty() || oldPassword != *stored || repeated != newPassword || newPassword.isEmpty()
        || newPassword.size() != 6 || repeated.size() != 6 || !scrambled) {
        msgBox(QStringLiteral("Введите еще раз новый пароль"), Msg::Exclamation, QStringLiteral("Предупреждение"));
        newPasswordBox->clear();
        repeatPasswordBox->clear();
        return;
    }
    newPasswordBox->setEnabled(false);
    repeatPasswordBox->setEnabled(false);
    // The write goes from a copy, so a failed write leaves the settings in memory as they were.
    ServerSettings changed = m_context.settings;
    changed.password = *scrambled;
    changed.filler1 = randomBytes(6);
    changed.filler2 = randomBytes(33);
    QString why;
    if (!SettingsFile::saveHead(SettingsFile::path(), changed, &why)) {
        msgBox(QStringLiteral("Не удается записать файл server.set!\r\n") + why, Msg::Critical,
               QStringLiteral("Ошибка"));
        newPasswordBox->setEnabled(true);
        repeatPasswordBox->setEnabled(true);
        return;
    }
    // Memory follows the file only once the file holds the new password.
    m_context.settings.filler1 = changed.filler1;
    m_context.settings.password = changed.password;
    m_context.settings.filler2 = changed.filler2;
    // The dialog closes only after a successful write; every failure above returns with it still
    // open.
    close();
}
