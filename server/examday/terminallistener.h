#pragma once
#include <QHostAddress>
#include <QString>
#include <QTcpServer>
#include <functional>

class QTcpSocket;

// The exam server's side of the classroom computers' connections: the
// listening socket, which hands every connection the system accepts over
// as it is, unread, for the exam server to give a place or keep waiting;
// and what is known of a connection before it is read.
class TerminalListener : public QTcpServer
{
public:
    using QTcpServer::QTcpServer;

    // Called with each accepted connection; without it the connection is
    // closed at once.
    std::function<void(qintptr)> arrived;

    // Listens on every local address (port 0: any free port). False when the
    // port cannot be opened, with the sentence for the examiner in *error.
    bool listenForTerminals(quint16 port, QString *error);

    // The computer at the other end of an accepted connection.
    static QHostAddress peerOf(qintptr descriptor);
    // The peer of a connection not read yet has closed or reset it.
    static bool peerGone(qintptr descriptor);
    // Takes over an accepted connection with the options every terminal's
    // connection gets; nothing (and the connection closed) when it cannot.
    static QTcpSocket *adopt(qintptr descriptor, QObject *parent);

protected:
    void incomingConnection(qintptr descriptor) override;
};
