/*
 * Shows the server address read from the start of the settings file and writes an edited address
 * back in the same place, keeping the file's other bytes. load must run before the window is
 * shown: it fills the box, or reports the missing file and ends the program through the callback.
 * Saving checks for an empty entry and refused characters before touching the file. Closing the
 * window ends the program with code 0.
 */
#include "linkconf/serveraddresswindow.h"

#include "common/serveraddress.h"
#include "platform/core/binaryfile.h"
#include "platform/core/workfolder.h"
#include "platform/gui/messageservice.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

ServerAddressWindow::ServerAddressWindow(std::function<void(int)> endProgram, QWidget *parent)
    : WindowBase(parent)
    , m_endProgram(std::move(endProgram))
{
    setObjectName(QStringLiteral("ServerAddressWindow"));
    setWindowTitle(QStringLiteral("Настройки Сантора"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setClientSize(4200, 1440);

    addressLabel = new QLabel(QStringLiteral("TCP/IP-адрес сервера:"), this);
    addressLabel->setObjectName(QStringLiteral("addressLabel"));
    place(addressLabel, 240, 240, 3720, 255);

    addressBox = new QLineEdit(this);
    addressBox->setObjectName(QStringLiteral("addressBox"));
    // Typing is limited to ServerAddress::Size characters.
    addressBox->setMaxLength(ServerAddress::Size);
    addressBox->setToolTip(
        QStringLiteral("Введите TCP-адрес компьютера, на котором будет запускаться программа-сервер"));
    addressBox->setAccessibleName(addressLabel->text());
    place(addressBox, 240, 540, 2280, 315);

    saveButton = new QPushButton(QStringLiteral("Сохранить"), this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    place(saveButton, 2640, 510, 1335, 375);

    connect(saveButton, &QPushButton::clicked, this, &ServerAddressWindow::saveServerAddress);
    connect(addressBox, &QLineEdit::returnPressed, this, &ServerAddressWindow::saveServerAddress);
}

bool ServerAddressWindow::load()
{
    const QString path = AddressFile::path();
    // Only the address is read: whatever else the file may hold, however
    // large, is none of the window's business.
    QFile file(path);
    if (!WorkFolder::existsExactly(path) || !file.open(QIODevice::ReadOnly)) {
        msgBox(QStringLiteral("Не найден файл set.tst!\r\nВосстановите файл и запустите программу еще раз."),
               Msg::Critical, QStringLiteral("Ошибка"));
        m_endProgram(1);
        return false;
    }
    // At most ServerAddress::Size bytes are read, and a shorter file gives a shorter read.
    // Surrounding whitespace, such as padding, is trimmed from the decoded text.
    addressBox->setText(ServerAddress::decode(file.read(ServerAddress::Size)).trimmed());
    return true;
}

void ServerAddressWindow::saveServerAddress()
{
    // A blank or all-space entry is refused before it is parsed.
    if (addressBox->text().trimmed().isEmpty()) {
        msgBox(QStringLiteral("Введите TCP-адрес сервера!"), Msg::Exclamation, QStringLiteral("Предупреждение"));
        return;
    }
    // fromTyped gives nothing for text it refuses, and the file is then left untouched.
    const auto changed = ServerAddress::fromTyped(addressBox->text());
    if (!changed) {
        msgBox(QStringLiteral("Адрес сервера содержит недопустимые знаки.\r\nВведите TCP-адрес сервера!"),
               Msg::Exclamation, QStringLiteral("Предупреждение"));
        return;
    }
    QString why;
    // Writing at offset 0 replaces only the address bytes. A read-only file or a link in the
    // file's place is refused, and the reason is appended to the message.
    if (!binfile::writeAt(AddressFile::path(), 0, changed->encode(), &why)) {
        msgBox(QStringLiteral("Не удается записать файл set.tst!\r\n") + why, Msg::Critical, QStringLiteral("Ошибка"));
        return;
    }
    msgBox(QStringLiteral("Данные сохранены"), Msg::OkOnly, QStringLiteral("Настройка"));
}

bool ServerAddressWindow::mayClose()
{
    // Closing always ends the program with code 0, whether or not anything was saved.
    m_endProgram(0);
    return true;
}
