#include "server/examday/examrequests.h"

#include "server/examday/admissions.h"
#include "server/examday/documentcache.h"
#include "server/examday/resultdesk.h"
#include "server/examday/terminalplaces.h"

#include <QScopeGuard>
#include <QTcpSocket>

namespace {

// Bytes taken from a socket at a time. With the longest request (223 bytes)
// this bounds what a connection keeps of its own, whatever the peer sends.
constexpr qint64 kReadChunk = 16 * 1024;
// Replies waiting to go out: a peer that sends requests but does not read
// its replies is not served further until it has read them.
constexpr qint64 kWriteBacklog = 1024 * 1024;
// How long one connection's requests may hold the serving loop in one go
// before the others get their turn.
constexpr auto kTurnLimit = std::chrono::milliseconds(2);

} // namespace

ExamRequests::ExamRequests(const ExamSession &exams, TerminalPlaces &places, DocumentCache &files,
                           Admissions &admissions, ResultDesk &results)
    : m_openExams(exams)
    , m_places(places)
    , m_files(files)
    , m_admissions(admissions)
    , m_results(results)
{
}

const ExamSession::Snapshot &ExamRequests::exams()
{
    if (m_openExams.version() != m_exams.version) {
        m_exams = m_openExams.snapshot();
        // Documents are kept only for the exams that are open.
        m_files.keepOnlyOpen(m_exams);
    }
    return m_exams;
}

QByteArray ExamRequests::informReply()
{
    return m_files.informReply(exams());
}

void ExamRequests::takeRequestsLater(int i)
{
    m_places.later(i, [this](int i) { takeRequests(i); });
}

void ExamRequests::takeRequests(int i)
{
    TerminalPlaces::Terminal &t = m_places.at(i);
    if (t.takingRequests)
        return;
    const QPointer<QTcpSocket> s = t.socket;
    t.takingRequests = true;
    const auto done = qScopeGuard([&t, s] {
        if (t.socket == s)
            t.takingRequests = false;
    });
    const QDeadlineTimer turn(kTurnLimit);
    while (s && t.socket == s && s->state() == QAbstractSocket::ConnectedState && mayAnswer(i, turn)) {
        using Kind = Protocol::RequestFrame::Kind;
        const Protocol::RequestFrame f = Protocol::nextRequest(t.buffer);
        if (f.kind == Kind::Incomplete) {
            if (!readMore(i))
                return;
            continue;
        }
        const QByteArray request = t.buffer.first(f.length);
        t.buffer.remove(0, f.length);
        // Data that is no request gets no reply.
        if (f.kind != Kind::Junk)
            answer(i, f.kind, request);
    }
}

bool ExamRequests::mayAnswer(int i, const QDeadlineTimer &turn)
{
    const TerminalPlaces::Terminal &t = m_places.at(i);
    // A result of this connection not stored yet is answered for first:
    // storing it brings us back. So does bytesWritten for a backlog of
    // replies, the last document for a reply still being sent, and the
    // admission of a reply not begun yet.
    if (t.resultsQueued > 0 || t.socket->bytesToWrite() >= kWriteBacklog || t.sender || t.keepingAdmission)
        return false;
    if (turn.hasExpired()) {
        // The other computers are served before this one goes on.
        takeRequestsLater(i);
        return false;
    }
    return true;
}

bool ExamRequests::readMore(int i)
{
    TerminalPlaces::Terminal &t = m_places.at(i);
    if (t.socket->bytesAvailable() <= 0)
        return false;
    t.buffer += t.socket->read(kReadChunk);
    if (t.unfinishedSince < 0)
        t.unfinishedSince = m_places.now();
    return true;
}

void ExamRequests::answer(int i, Protocol::RequestFrame::Kind kind, const QByteArray &request)
{
    using Kind = Protocol::RequestFrame::Kind;
    TerminalPlaces::Terminal &t = m_places.at(i);
    const QPointer<QTcpSocket> s = t.socket;
    t.spokeAt = m_places.now();
    ++t.requestsTaken;
    t.unfinishedSince = t.buffer.isEmpty() ? -1 : t.spokeAt;
    if (!exams().running) {
        // No result is lost for want of an open exam: it is taken against
        // the admissions kept, as it would be during one. The reply stays
        // "Nonnet": the classroom program keeps the result and sends it
        // again after the next list, and the copy is then dropped.
        if (kind == Kind::Result)
            m_results.take(i, request, true);
        if (t.socket == s)
            Protocol::refuse(s);
        return;
    }
    if (kind == Kind::Inform)
        s->write(m_files.informReply(exams(), &t.listed));
    else if (kind == Kind::Files)
        serveFiles(i, request);
    else if (kind == Kind::Result)
        m_results.take(i, request);
    if (t.socket == s)
        sendNow(i);
}

void ExamRequests::sendNow(int i)
{
    // A reply of many documents goes out as far as the system takes it
    // now, not one document per turn of the event loop.
    m_places.at(i).socket->flush();
    sendDocuments(i);
}

void ExamRequests::sendDocuments(int i)
{
    TerminalPlaces::Terminal &t = m_places.at(i);
    if (!t.sender)
        return;
    switch (t.sender->push()) {
    case DocumentSender::Progress::Waiting:
        return;
    case DocumentSender::Progress::Done:
        t.sender.reset();
        takeRequests(i);
        return;
    case DocumentSender::Progress::Failed:
        // The sender stays and holds the requests back until the place is
        // freed, which is not done from inside the socket's own calls.
        m_places.later(i, [this](int i) { m_places.close(i); });
        return;
    }
}

void ExamRequests::serveFiles(int i, QByteArrayView request)
{
    TerminalPlaces::Terminal &t = m_places.at(i);
    QTcpSocket *s = t.socket;
    const auto req = QuestionRequest::decode(request.sliced(Protocol::Files.size()));
    const auto entry = req ? m_admissions.consider(i, *req, exams()) : std::nullopt;
    auto docs = entry ? m_files.documents(entry->slotNumber, entry->slot, req->questionNumbers) : std::nullopt;
    if (!docs)
        return Protocol::refuse(s);
    const QByteArray head = FilesReply::head(entry->admitted, entry->studentStatus);
    if (!entry->admitted) {
        m_admissions.turnAway(i);
        return startReply(i, head, std::move(*docs));
    }
    // Not a byte of the test leaves before its admission is on the disk:
    // whatever happens to this program then, the student's result is taken
    // when it comes. The connection's next request waits for the reply.
    t.keepingAdmission = true;
    m_admissions.admit(i, *req, *entry,
                       [this, i, socket = QPointer<QTcpSocket>(s), head, docs = std::move(*docs)]() mutable {
                           TerminalPlaces::Terminal &t = m_places.at(i);
                           if (!socket || t.socket != socket)
                               return;
                           t.keepingAdmission = false;
                           startReply(i, head, std::move(docs));
                           sendNow(i);
                       });
}

void ExamRequests::startReply(int i, const QByteArray &head, QList<DocumentCache::Document> docs)
{
    TerminalPlaces::Terminal &t = m_places.at(i);
    QTcpSocket *s = t.socket;
    // The documents follow the head as they are kept, fed to the socket by
    // the sender.
    s->write(head);
    t.sender = std::make_unique<DocumentSender>(s, std::move(docs), m_sendingThreads,
                                                [this, i, socket = QPointer<QTcpSocket>(s)] {
                                                    if (socket && m_places.at(i).socket == socket)
                                                        sendDocuments(i);
                                                });
}
