#include "server/service/passwordchangedialog.h"

#include "server/core/servercontext.h"
#include "server/core/serversettings.h"
#include "platform/core/vb.h"
#include "platform/core/workfolder.h"
#include "platform/gui/messageservice.h"

#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QByteArray randomBytes(int n)
{
    QByteArray out(n, '\0');
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<char>(vb::randomByte());
    return out;
}

} // namespace

PasswordChangeDialog::PasswordChangeDialog(ServerContext &module, QWidget *parent)
    : VbForm(parent)
    , m(module)
{
    setObjectName(QStringLiteral("PasswordChangeDialog"));
    setWindowTitle(QStringLiteral("Смена пароля"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setClientSizeTwips(3615, 2025);

    const QString tip = QStringLiteral("Длина пароля - 6 символов");
    auto makeRow = [&](QLabel *&label, QLineEdit *&box, const char *labelName, const char *boxName,
                       const QString &caption, int top) {
        label = new QLabel(caption, this);
        label->setObjectName(QString::fromLatin1(labelName));
        label->setWordWrap(true);
        placeTwips(label, 120, top - 60, 2220, 420);
        box = new QLineEdit(this);
        box->setObjectName(QString::fromLatin1(boxName));
        box->setEchoMode(QLineEdit::Password);
        box->setMaxLength(6);
        box->setToolTip(tip);
        box->setAccessibleName(caption);
        placeTwips(box, 2400, top, 1095, 315);
    };
    makeRow(Label1, Text1, "Label1", "Text1", QStringLiteral("Введите старый пароль:"), 120);
    makeRow(Label2, Text2, "Label2", "Text2", QStringLiteral("Введите новый пароль:"), 555);
    makeRow(Label3, Text3, "Label3", "Text3", QStringLiteral("Повторите ввод нового пароля:"), 990);
    Text3->setEnabled(false);

    Command1 = new QPushButton(QStringLiteral("Обновить"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    placeTwips(Command1, 1200, 1500, 1215, 375);

    setTabOrder(Text1, Text2);
    setTabOrder(Text2, Text3);
    setTabOrder(Text3, Command1);

    connect(Text1, &QLineEdit::returnPressed, this, &PasswordChangeDialog::checkOldPassword);
    Text1->installEventFilter(this);
    connect(Command1, &QPushButton::clicked, this, &PasswordChangeDialog::Command1_Click);
}

bool PasswordChangeDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the box for another control of this window checks the old
    // password; a message box or another window taking the focus does not.
    if (watched == Text1 && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && isVisible())
            checkOldPassword();
    }
    return VbForm::eventFilter(watched, event);
}

std::optional<QString> PasswordChangeDialog::storedPassword()
{
    m.workPath = SettingsFile::path();
    if (!WorkFolder::existsExactly(m.workPath)) {
        msgBox(QStringLiteral("Не найден файл server.set!\r\nВосстановите файл и запустите программу еще раз."),
               Msg::Critical, QStringLiteral("Ошибка"));
        return std::nullopt;
    }
    QString why;
    const auto scratch = SettingsFile::load(m.workPath, &why);
    if (!scratch) {
        msgBox(why, Msg::Critical, QStringLiteral("Ошибка"));
        return std::nullopt;
    }
    return vb::trim(PasswordScramble::decode(scratch->password));
}

void PasswordChangeDialog::checkOldPassword()
{
    if (m_checking)
        return;
    m_checking = true;
    if (const auto stored = storedPassword()) {
        if (Text1->text() != *stored) {
            msgBox(QStringLiteral("Неверный старый пароль. Пoвторите ввод"), Msg::Exclamation,
                   QStringLiteral("Предупреждение"));
            Text1->clear();
        } else {
            Text2->setEnabled(true);
            Text3->setEnabled(true);
        }
    }
    m_checking = false;
}

void PasswordChangeDialog::Command1_Click()
{
    const auto stored = storedPassword();
    if (!stored)
        return;
    const QString t1 = Text1->text(), t2 = Text2->text(), t3 = Text3->text();
    if (t2.size() < 6 || t3.size() < 6) {
        msgBox(QStringLiteral("Длина пароля - 6 (шесть) символов"), Msg::Information, QStringLiteral("Предупреждение"));
        return;
    }
    // A character the settings file cannot hold is refused like a mistyped
    // repetition: storing it would lock the examiner out.
    const auto scrambled = PasswordScramble::encode(t2);
    if (t3.isEmpty() || t1 != *stored || t3 != t2 || t2.isEmpty() || t2.size() != 6 || t3.size() != 6
        || !scrambled) {
        msgBox(QStringLiteral("Введите еще раз новый пароль"), Msg::Exclamation, QStringLiteral("Предупреждение"));
        Text2->clear();
        Text3->clear();
        return;
    }
    Text2->setEnabled(false);
    Text3->setEnabled(false);
    ServerSettings changed = m.settings;
    changed.password = *scrambled;
    changed.filler1 = randomBytes(6);
    changed.filler2 = randomBytes(33);
    QString why;
    if (!SettingsFile::saveHead(m.workPath, changed, &why)) {
        msgBox(QStringLiteral("Не удается записать файл server.set!\r\n") + why, Msg::Critical,
               QStringLiteral("Ошибка"));
        Text2->setEnabled(true);
        Text3->setEnabled(true);
        return;
    }
    // Memory follows the file only once the file holds the new password.
    m.settings.filler1 = changed.filler1;
    m.settings.password = changed.password;
    m.settings.filler2 = changed.filler2;
    close();
}
