#pragma once
#include "common/examrecords.h"

#include <QObject>
#include <QString>
#include <optional>

class QTimer;

// The way out of a finished test's result, from the end of the test until
// the exam server is known to hold it: written to "tst.rez", sent, proven
// read, then deleted; kept, on the disk and across restarts of the program,
// for as long as it is not proven.
//
// The server answers a result only while it does not take it, with "Nonnet",
// and reads a connection's requests in order: so a result is proven when a
// request sent behind it on the same connection is answered with nothing
// before that answer. A "Nonnet" that answers it says it was not taken: it
// rests, and goes again behind a later list. A "Nonnet" that may answer it
// or the request behind it says it may not have been taken: it goes again
// behind the next list, never first thing on a connection, where it would
// be answered with a "Nonnet" again on every one.
class ResultOutbox : public QObject
{
    Q_OBJECT
public:
    explicit ResultOutbox(QObject *parent = nullptr);

    // "tst.rez" in the work folder.
    static QString filePath();

    // Takes up a result an earlier run left in "tst.rez". A file that holds
    // no whole result is set aside under "tst.rez.bad" and never sent; what
    // the student must be told of it comes back (empty when nothing).
    QString takeUpKept();
    // A finished test's result, written to "tst.rez" and due to go. Why the
    // file cannot be written, when it cannot (the result is kept in memory
    // and goes all the same); empty when it was written.
    QString keep(const TestResult &result);

    bool holds() const { return m_result.has_value(); }
    // ...and it is in "tst.rez", so a restart sends it.
    bool onDisk() const { return m_result && m_onDisk; }
    const TestResult &result() const { return *m_result; }
    // Sent on the present connection, and not yet proven read.
    bool isSent() const { return m_result && m_sent; }
    // It goes first thing on a new connection...
    bool goesOnConnection() const { return m_result && !m_sent && !m_behindList; }
    // ...or behind an exam list just come.
    bool goesBehindList() const;

    // It went on the present connection.
    void markSent();
    // The connection it went on is gone: nothing more will be heard of it.
    void connectionGone();
    // A "Nonnet" came that may answer it or the request behind it.
    void mayHaveBeenRefused();
    // A "Nonnet" answered it: the server did not take it. It rests for
    // restMs, then waits for a list to go behind.
    void refused(int restMs);
    // The server read it: "tst.rez" is deleted and nothing is held any
    // more. False, and nothing done, when it was not sent on this connection.
    bool proven();

Q_SIGNALS:
    // A refused result has rested: the next list may take it.
    void rested();

private:
    std::optional<TestResult> m_result;
    bool m_onDisk = false;
    bool m_sent = false;
    // A "Nonnet" may have answered it: it waits for a list.
    bool m_behindList = false;
    // Runs while a "Nonnet" that answered it holds it back: it waits for the
    // rest to end, then for a list.
    QTimer *m_rest;
};
