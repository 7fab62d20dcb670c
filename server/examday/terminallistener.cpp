#include "server/examday/terminallistener.h"

#include <QTcpSocket>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {

// What a socket may hold unread: beyond it the system stops taking the
// peer's bytes, so a flood waits in the peer's own buffers.
constexpr qint64 kSocketReadBuffer = 64 * 1024;
// What the system may hold of a connection's replies not sent yet; the rest
// waits in the socket's own write buffer, which shares the kept documents,
// and is handed over as the peer reads. Without it every flush gives the
// system a whole 3 MB test, twenty of them are queued there at once, leave
// in bursts of segments cut short to fit the peers' windows (we send without
// delay), and more of them are sent twice. A small reply fits below the
// limit and still leaves at once.
constexpr int kUnsentLimit = 256 * 1024;
// TCP keep-alive: a computer that has gone from the network (its cable
// pulled, its power cut) is noticed within about two minutes of silence.
constexpr int kKeepAliveIdleS = 60;
constexpr int kKeepAliveIntervalS = 10;
constexpr int kKeepAliveProbes = 6;

QString listenError(quint16 port, QAbstractSocket::SocketError error, const QString &systemText)
{
    const QString envHint = QStringLiteral("переменной окружения EXAM_PORT (одинаковой на сервере и на терминалах)");
    const QString consequence = QStringLiteral("Терминалы не смогут подключиться к серверу.\r\n");
    switch (error) {
    case QAbstractSocket::AddressInUseError:
        return QStringLiteral("Не удается открыть порт %1 для связи с терминалами: порт занят другой программой "
                              "(возможно, сервер уже запущен).\r\n")
                   .arg(port)
            + consequence
            + QStringLiteral("Закройте программу, занимающую порт, или задайте другой порт ") + envHint
            + QStringLiteral(", и запустите сервер еще раз.");
    case QAbstractSocket::SocketAccessError:
        return QStringLiteral("Нет прав на открытие порта %1 для связи с терминалами: порты с номерами ниже 1024 "
                              "открывает только программа с особым правом.\r\n")
                   .arg(port)
            + consequence
            + QStringLiteral("Дайте программе право cap_net_bind_service (его дает команда install/setup run "
                             "через setcap) или задайте порт выше 1023 ")
            + envHint + QStringLiteral(", и запустите сервер еще раз.");
    default:
        return QStringLiteral("Не удается открыть порт %1 для связи с терминалами: %2.\r\n").arg(port).arg(systemText)
            + consequence + QStringLiteral("Проверьте сетевые настройки компьютера или задайте другой порт ")
            + envHint + QStringLiteral(", и запустите сервер еще раз.");
    }
}

} // namespace

bool TerminalListener::listenForTerminals(quint16 port, QString *error)
{
    if (isListening())
        close();
    if (listen(QHostAddress::Any, port))
        return true;
    if (error)
        *error = listenError(port, serverError(), errorString());
    return false;
}

void TerminalListener::incomingConnection(qintptr descriptor)
{
    if (arrived)
        arrived(descriptor);
    else
        ::close(static_cast<int>(descriptor));
}

QHostAddress TerminalListener::peerOf(qintptr descriptor)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(static_cast<int>(descriptor), reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return QHostAddress();
    const QHostAddress peer(reinterpret_cast<const sockaddr *>(&address));
    // An IPv4 computer reached through the IPv6 socket is the same computer.
    bool isV4 = false;
    const quint32 v4 = peer.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4) : peer;
}

bool TerminalListener::peerGone(qintptr descriptor)
{
    // A classroom program that gave up waiting has closed its end (or reset
    // it): nothing it sent before will ever be answered.
    pollfd p{static_cast<int>(descriptor), POLLIN | POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

QTcpSocket *TerminalListener::adopt(qintptr descriptor, QObject *parent)
{
    auto *s = new QTcpSocket(parent);
    // What a connection may hold unread is bounded from its first byte on.
    s->setReadBufferSize(kSocketReadBuffer);
    if (!s->setSocketDescriptor(descriptor)) {
        ::close(static_cast<int>(descriptor));
        delete s;
        return nullptr;
    }
    // A reply leaves as soon as it is written, not after the peer's
    // acknowledgement of the previous segment.
    s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    s->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    const int fd = static_cast<int>(s->socketDescriptor());
    for (auto [option, value] : {std::pair{TCP_KEEPIDLE, kKeepAliveIdleS}, std::pair{TCP_KEEPINTVL, kKeepAliveIntervalS},
                                 std::pair{TCP_KEEPCNT, kKeepAliveProbes}, std::pair{TCP_NOTSENT_LOWAT, kUnsentLimit}})
        ::setsockopt(fd, IPPROTO_TCP, option, &value, sizeof value);
    return s;
}
