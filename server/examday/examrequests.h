#pragma once
#include "server/examday/documentsender.h"
#include "server/core/examsession.h"
#include "common/protocol.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDeadlineTimer>

class Admissions;
class DocumentCache;
class ResultDesk;
class TerminalPlaces;

// The requests of the terminal protocol as they come on each connection:
// cut out of the bytes received whole, however TCP delivered them, and
// answered in turn: "Inform" with the open exams, "Files" with the drawn
// documents of a student let in, "Result" taken by the result desk. One
// connection is not served further while the previous answer is still on
// its way, and no connection holds the others up for long.
class ExamRequests
{
public:
    ExamRequests(const ExamSession &exams, TerminalPlaces &places, DocumentCache &files, Admissions &admissions,
                 ResultDesk &results);

    // Takes connection i's requests as far as it may now.
    void takeRequests(int i);
    // The same from the event loop.
    void takeRequestsLater(int i);
    // Hands connection i's documents to the system as far as it takes them.
    void sendDocuments(int i);

    // The reply an "Inform" gets now.
    QByteArray informReply();

private:
    const ExamSession::Snapshot &exams();
    // Whether connection i's next request may be answered now.
    bool mayAnswer(int i, const QDeadlineTimer &turn);
    // Reads more of connection i's bytes; false when there are none.
    bool readMore(int i);
    void answer(int i, Protocol::RequestFrame::Kind kind, const QByteArray &request);
    void serveFiles(int i, QByteArrayView request);
    // Connection i's "Files" reply: its head now, its documents by a sender.
    void startReply(int i, const QByteArray &head, QList<DocumentCache::Document> docs);
    // What was written to connection i goes to the system now, its
    // documents after it as far as the system takes them.
    void sendNow(int i);

    const ExamSession &m_openExams;
    TerminalPlaces &m_places;
    DocumentCache &m_files;
    Admissions &m_admissions;
    ResultDesk &m_results;
    SendingThreads m_sendingThreads;
    ExamSession::Snapshot m_exams;
};
