#include "linkconf/serveraddresswindow.h"

#include "platform/core/binaryfile.h"
#include "platform/core/fixedrecord.h"
#include "platform/core/workfolder.h"
#include "platform/gui/messageservice.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

ServerAddressWindow::ServerAddressWindow(std::function<void(int)> endProgram, QWidget *parent)
    : VbForm(parent)
    , m_end(std::move(endProgram))
{
    setObjectName(QStringLiteral("ServerAddressWindow"));
    setWindowTitle(QStringLiteral("Настройки Сантора"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setClientSizeTwips(4200, 1440);

    Label1 = new QLabel(QStringLiteral("TCP/IP-адрес сервера:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    placeTwips(Label1, 240, 240, 3720, 255);

    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setMaxLength(ServerAddress::Size);
    Text1->setToolTip(
        QStringLiteral("Введите TCP-адрес компьютера, на котором будет запускаться программа-сервер"));
    Text1->setAccessibleName(Label1->text());
    placeTwips(Text1, 240, 540, 2280, 315);

    Command1 = new QPushButton(QStringLiteral("Сохранить"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    placeTwips(Command1, 2640, 510, 1335, 375);

    connect(Command1, &QPushButton::clicked, this, &ServerAddressWindow::saveServerAddress);
    connect(Text1, &QLineEdit::returnPressed, this, &ServerAddressWindow::saveServerAddress);
}

bool ServerAddressWindow::load()
{
    workPath = AddressFile::path();
    QString why;
    const auto data = WorkFolder::existsExactly(workPath) ? binfile::readAll(workPath, &why) : std::nullopt;
    if (!data) {
        msgBox(QStringLiteral("Не найден файл set.tst!\r\nВосстановите файл и запустите программу еще раз."),
               Msg::Critical, QStringLiteral("Ошибка"));
        m_end(1);
        return false;
    }
    serverAddress = ServerAddress::decode(*data);
    Text1->setText(serverAddress.trimmed());
    return true;
}

void ServerAddressWindow::saveServerAddress()
{
    if (Text1->text().trimmed().isEmpty()) {
        msgBox(QStringLiteral("Введите TCP-адрес сервера!"), Msg::Exclamation, QStringLiteral("Предупреждение"));
        return;
    }
    workPath = AddressFile::path();
    ServerAddress changed;
    changed.host = fixedText(Text1->text(), ServerAddress::Size);
    QString why;
    if (!binfile::writeAt(workPath, 0, changed.encode(), &why)) {
        msgBox(QStringLiteral("Не удается записать файл set.tst!\r\n") + why, Msg::Critical, QStringLiteral("Ошибка"));
        return;
    }
    serverAddress = changed;
    msgBox(QStringLiteral("Данные сохранены"), Msg::OkOnly, QStringLiteral("Настройка"));
}

bool ServerAddressWindow::queryUnload()
{
    m_end(0);
    return true;
}
