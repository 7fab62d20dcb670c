#pragma once
#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

// A stand-in for the exam server on a loopback port: it records what the
// classroom program sends and writes what the test gives it.
class FakeExamServer
{
public:
    explicit FakeExamServer(quint16 port = 0) { EXPECT_TRUE(server.listen(QHostAddress::LocalHost, port)); }
    quint16 port() const { return server.serverPort(); }

    // Waits for the program to connect.
    bool accepted()
    {
        if (!peer && QTest::qWaitFor([&] { return server.hasPendingConnections(); }, 10000))
            peer = server.nextPendingConnection();
        return peer != nullptr;
    }
    // Waits for the program to connect anew, after it dropped the connection.
    bool acceptedAgain()
    {
        peer = nullptr;
        got.clear();
        return accepted();
    }
    // Waits until the program has sent n bytes in all, and gives them.
    QByteArray received(qsizetype n, int ms = 10000)
    {
        if (!accepted())
            return {};
        (void)QTest::qWaitFor([&] {
            got += peer->readAll();
            return got.size() >= n;
        }, ms);
        return got;
    }
    // Takes the first n bytes received, leaving the rest.
    QByteArray take(qsizetype n)
    {
        const QByteArray head = received(n).left(n);
        got.remove(0, head.size());
        return head;
    }
    void send(const QByteArray &bytes, qsizetype piece = 1 << 20)
    {
        for (qsizetype i = 0; i < bytes.size(); i += piece) {
            peer->write(bytes.mid(i, piece));
            peer->flush();
            QTest::qWait(0);
        }
    }

    QTcpServer server;
    QTcpSocket *peer = nullptr;
    QByteArray got;
};
