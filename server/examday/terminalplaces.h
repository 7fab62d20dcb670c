#pragma once
#include "server/examday/admission.h"
#include "server/examday/documentsender.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <array>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QTcpSocket;
class QTimer;
class TerminalListener;

// The places of the classroom computers' connections: twenty at the most,
// each an element the windows show. It takes the connections from the
// listener, gives each a place or keeps it waiting, frees the places of
// connections that close or keep a place without doing their work, and says
// when a connection has something to read or has sent what it was given.
class TerminalPlaces : public QObject
{
    Q_OBJECT
public:
    static constexpr int Count = 20;
    // How long a connection may keep its place without doing its work: one
    // that has not sent a whole request since it came, or has been sending
    // the same request for this long, is closed. A student let into a test is
    // never cut off before the exam's minutes and the late margin are over.
    static constexpr std::chrono::milliseconds DefaultIdleLimit = std::chrono::minutes(1);

    // What the icon of a connection element shows.
    enum class State {
        Free,    // no connection: icon hidden
        Idle,    // connected, nobody testing: "compoff.gif"
        Testing, // a student was admitted: "compon.gif" and the tooltip
    };
    Q_ENUM(State)

    // What is known of the connection in a place.
    struct Terminal
    {
        QPointer<QTcpSocket> socket;
        QHostAddress peer;
        // Received bytes not yet taken as a request; never more than one
        // request's worth plus one read.
        QByteArray buffer;
        std::optional<Admission> admission;
        // The exam record this connection was last sent for each slot: its
        // request is cut by the sizes it saw, so an exam opened anew since
        // then is not served to it until it has asked for the list again.
        QHash<int, QByteArray> listed;
        // Requests are being taken now: a signal of the socket that comes
        // meanwhile must not start a second round on top of this one.
        bool takingRequests = false;
        // On the server's clock (ms): when the connection was taken, when
        // its last whole request came (-1: none yet), and since when bytes
        // that make no whole request yet have been coming (-1: none).
        qint64 acceptedAt = 0;
        qint64 spokeAt = -1;
        qint64 unfinishedSince = -1;
        // Whole requests taken on this connection, and when the request that
        // let its student in came (-1: nobody let in).
        int requestsTaken = 0;
        qint64 admittedAt = -1;
        // Results of this connection taken but not stored yet: its next
        // request is answered once they are.
        int resultsQueued = 0;
        // The documents of a "Files" reply not all handed to the system yet:
        // its next request is answered once they are.
        std::unique_ptr<DocumentSender> sender;
        // A student let in whose admission is being written to the disk:
        // his reply begins, and the next request is answered, once it is.
        bool keepingAdmission = false;
        qint64 lastSign() const { return spokeAt >= 0 ? spokeAt : acceptedAt; }
        // A student let in here is testing now.
        bool testing(qint64 nowMs) const { return admission && !admission->expired(nowMs); }
    };

    explicit TerminalPlaces(QObject *parent = nullptr);
    ~TerminalPlaces() override;

    // Starts listening on every local address (port 0: any free port); false
    // with the sentence for the examiner in *error when the port cannot be
    // opened.
    bool listen(quint16 port, QString *error);
    bool isListening() const;
    quint16 serverPort() const;

    // Place i (1 to Count) is in use by an accepted connection.
    bool used(int i) const { return i >= 1 && i <= Count && m_used[i]; }
    Terminal &at(int i) { return m_terminals[i]; }
    const Terminal &at(int i) const { return m_terminals[i]; }
    // The server's own clock for the places (ms).
    qint64 now() const { return m_clock.elapsed(); }
    // The time a connection may stay without doing its work.
    void setIdleLimit(std::chrono::milliseconds limit);

    // Runs step(i) from the event loop if connection i is still the same.
    void later(int i, std::function<void(int)> step);
    // Place i's element now shows `state`.
    void show(int i, State state, const QString &tooltip = QString());
    // Frees place i and lets a waiting computer in.
    void close(int i);

    // At the end: no connection calls back any more, and then every one is
    // let go of.
    void silence();
    void letGo();

Q_SIGNALS:
    void changed(int terminal, TerminalPlaces::State state, const QString &tooltip);
    // A connection has taken place i: what it sent meanwhile is to be read.
    void joined(int terminal);
    // Connection i has bytes to read.
    void readable(int terminal);
    // The system took part of connection i's reply.
    void written(int terminal);
    // A connection closed while its student was testing: his program goes
    // on with the test and sends the result when it can.
    void leftDuringTest(const Admission &admission);

private:
    // A connection accepted from the system and waiting for a place.
    struct Waiting
    {
        qintptr descriptor;
        QHostAddress peer;
    };

    void arrived(qintptr descriptor);
    void acceptPending();
    void attach(int i, const Waiting &w);
    // Frees place i; the caller lets a waiting computer in afterwards.
    void release(int i);
    // The place a newcomer from `peer` takes over when every place is taken;
    // 0 when it waits.
    int placeToTakeOver(const QHostAddress &peer) const;
    // The place of a computer that is given up first: one without a test,
    // then the one quiet longest; 0 when it holds none that can be.
    int oldestPlaceOf(const QHostAddress &peer) const;
    // The connection whose place a waiting newcomer may have: another
    // computer's, silent longer than the idle limit and holding no test; 0
    // when none. A computer's quiet program does not make way for its own
    // next one, which would only be put out in its turn.
    int evictable(const QHostAddress &newcomer) const;
    void sweepIdle();
    void dropGoneWaiting();

    TerminalListener *m_listener;
    std::deque<Waiting> m_waiting;
    QElapsedTimer m_clock;
    qint64 m_idleLimitMs = DefaultIdleLimit.count();
    QTimer *m_sweepTimer;
    std::array<bool, Count + 1> m_used{};
    std::array<Terminal, Count + 1> m_terminals;
};
