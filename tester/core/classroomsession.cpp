#include "tester/core/classroomsession.h"

#include "tester/core/questionpages.h"
#include "tester/core/resultoutbox.h"
#include "tester/core/terminalclient.h"
#include "common/protocol.h"
#include "platform/core/binaryfile.h"
#include "platform/core/workfolder.h"

#include <QFile>
#include <QTimer>
#include <utility>

namespace {

const QString kRetryLater = QStringLiteral(". Повторю соединение позже...");

void removeIfThere(const QString &relative)
{
    const QString p = WorkFolder::path(relative);
    if (WorkFolder::existsExactly(p))
        QFile::remove(p);
}

} // namespace

ClassroomSession::ClassroomSession(const ServerAddress &address, quint16 port, QObject *parent)
    : QObject(parent)
    , m_address(address)
    , m_port(port)
    , m_client(new TerminalClient(this))
    , m_contactTimer(new QTimer(this))
    , m_testLimitMs(PagePreparation::DefaultTestLimitMs)
    , m_documentLimitMs(PagePreparation::DefaultDocumentLimitMs)
    , m_outbox(new ResultOutbox(this))
{
    m_contactTimer->setObjectName(QStringLiteral("contactTimer"));
    connect(m_contactTimer, &QTimer::timeout, this, &ClassroomSession::contact);
    connect(m_client, &TerminalClient::connected, this, &ClassroomSession::takeConnection);
    connect(m_client, &TerminalClient::closed, this,
            [this] { connectionLost(QStringLiteral("Соединение было закрыто сервером") + kRetryLater); });
    connect(m_client, &TerminalClient::stalled, this,
            [this] { connectionLost(QStringLiteral("Сервер не отвечает") + kRetryLater); });
    connect(m_client, &TerminalClient::garbled, this, &ClassroomSession::dropGarbled);
    connect(m_client, &TerminalClient::nonnet, this, &ClassroomSession::takeNonnet);
    connect(m_client, &TerminalClient::informReceived, this, &ClassroomSession::takeExamList);
    connect(m_client, &TerminalClient::filesReceived, this, &ClassroomSession::takeDownload);
    connect(m_client, &TerminalClient::resultTaken, this, &ClassroomSession::takeResultProven);
    connect(m_client, &TerminalClient::resultRefused, this, &ClassroomSession::takeResultRefused);
    connect(m_client, &TerminalClient::unpaired, this, &ClassroomSession::takeUnpaired);
    connect(m_outbox, &ResultOutbox::rested, this, &ClassroomSession::takeResultRested);
}

ClassroomSession::~ClassroomSession()
{
    // A preparation still running is stopped before its session goes.
    delete m_preparation;
}

bool ClassroomSession::start()
{
    // A result that an earlier run could not deliver goes first thing.
    if (const QString aside = m_outbox->takeUpKept(); !aside.isEmpty())
        Q_EMIT problem(aside, QStringLiteral("Ошибка"));
    if (m_address.trimmed().isEmpty())
        return false;
    m_contactTimer->start(ContactMs);
    return true;
}

bool ClassroomSession::holdsUndeliveredResult() const
{
    return m_outbox->holds();
}

bool ClassroomSession::undeliveredResultOnDisk() const
{
    return m_outbox->onDisk();
}

void ClassroomSession::stop()
{
    m_contactTimer->stop();
    m_client->close();
    // Questions still being prepared are given up before their documents go:
    // deleting the preparation kills its office.
    delete m_preparation;
    m_preparation = nullptr;
    m_test.reset();
    QuestionPages::removeAll();
}

void ClassroomSession::setReplyTimeout(int ms)
{
    m_client->setReplyTimeout(ms);
}

void ClassroomSession::setPreparationLimits(int testLimitMs, int documentLimitMs)
{
    m_testLimitMs = testLimitMs;
    m_documentLimitMs = documentLimitMs;
}

void ClassroomSession::setState(State s)
{
    if (m_state == s)
        return;
    m_state = s;
    Q_EMIT stateChanged(s);
}

void ClassroomSession::setStatus(const QString &s)
{
    if (m_status == s)
        return;
    m_status = s;
    Q_EMIT statusChanged(s);
}

void ClassroomSession::setProgress(int value, int maximum)
{
    Q_EMIT progressChanged(value, maximum);
}

bool ClassroomSession::wantsList() const
{
    return m_state == State::Connecting || m_state == State::Asking;
}

bool ClassroomSession::awaitsList() const
{
    return wantsList() || (m_state == State::Downloading && m_choiceAwaitsList);
}

void ClassroomSession::contact()
{
    if (!m_client->isConnected()) {
        if (m_attempting) {
            // The attempt of the previous tick has not come up in its time.
            m_client->abandon();
            m_attempting = false;
            setStatus(QStringLiteral("Сервер Сантора не запущен") + kRetryLater);
            m_contactTimer->start(m_retryMs);
            return;
        }
        m_attempting = true;
        setStatus(QStringLiteral("Соединяюсь с сервером..."));
        m_client->connectToServer(m_address.trimmed(), m_port);
        m_contactTimer->start(ContactMs);
        return;
    }
    m_contactTimer->stop();
    if (awaitsList())
        askForList();
    else if (m_outbox->goesBehindList())
        m_client->requestInform(); // the result goes after the list
}

void ClassroomSession::takeConnection()
{
    m_attempting = false;
    m_contactTimer->stop();
    setStatus(QString());
    m_outbox->connectionGone();
    // A result kept goes first thing on a new connection: that is how the
    // server knows it for the test of this computer's older connection,
    // which it may still hold open. One that a "Nonnet" may have answered
    // waits for a list instead: sent while no exam is open, it would be
    // answered with a "Nonnet" again, on every connection.
    if (m_outbox->goesOnConnection()) {
        m_client->sendResult(m_outbox->result());
        m_outbox->markSent();
    }
    // A choice goes after the list: the server serves a test only to a
    // connection it has told of the exam.
    if (m_state == State::Downloading && m_test)
        m_choiceAwaitsList = true;
    // The list asked for right behind the result tells what became of it.
    if (awaitsList())
        askForList();
    else if (m_outbox->holds())
        m_client->requestInform();
}

void ClassroomSession::connectionLost(const QString &why)
{
    m_attempting = false;
    m_outbox->connectionGone();
    switch (m_state) {
    case State::Preparing:
    case State::Testing:
        // The test goes on; its result connects again when it goes.
        return;
    case State::Sending:
        break;
    case State::Downloading:
        // A choice whose request has not gone yet is kept for the next
        // connection. What was on its way is lost with the connection: the
        // student picks his name again once the list is back.
        if (m_choiceAwaitsList)
            break;
        dropChoice();
        setState(State::Connecting);
        break;
    default:
        setState(State::Connecting);
        break;
    }
    setStatus(why);
    m_contactTimer->start(m_retryMs);
}

void ClassroomSession::dropGarbled()
{
    // Nothing that follows bytes of no reply can be trusted: the connection
    // is dropped and made again.
    m_client->abandon();
    connectionLost(QStringLiteral("Сервер прислал неверные данные") + kRetryLater);
}

void ClassroomSession::takeUnpaired()
{
    m_outbox->mayHaveBeenRefused();
    // The choice of a student whose test was asked for is kept: whatever the
    // "Nonnet" answered, his test is asked for again after the next list.
    if (m_state == State::Downloading && m_test)
        m_choiceAwaitsList = true;
    connectionLost(QStringLiteral("Сервер не настроен") + kRetryLater);
}

void ClassroomSession::askForList()
{
    m_contactTimer->stop();
    m_client->requestInform();
    // A choice waiting for the list stays what the lobby shows.
    if (m_state != State::Downloading)
        setState(State::Asking);
}

void ClassroomSession::takeNonnet()
{
    setStatus(QStringLiteral("Сервер не настроен") + kRetryLater);
    if (m_state == State::Downloading && !m_choiceAwaitsList) {
        // The answer to "Files": the session was closed, or the list is out
        // of date. It is asked for again.
        dropChoice();
        setState(State::Asking);
        forgetList();
    }
    if (wantsList())
        setState(State::Asking);
    if (awaitsList() || m_outbox->goesBehindList())
        m_contactTimer->start(m_retryMs);
}

void ClassroomSession::takeResultRefused()
{
    // The server did not take it: no exam was open, or it could not keep
    // it. It goes again behind a list asked for once it has rested, not
    // behind the one already asked for, which would send it again at once.
    m_outbox->refused(m_retryMs);
}

void ClassroomSession::takeExamList(const QByteArray &reply)
{
    // An exam is open: a result not yet taken goes now.
    if (m_outbox->goesBehindList())
        sendOutbox();
    const bool choiceWaits = m_state == State::Downloading && m_choiceAwaitsList;
    if (m_state != State::Asking && !choiceWaits)
        return;
    binfile::writeAfresh(WorkFolder::path(QStringLiteral("infot.tst")), QByteArrayView(reply).sliced(7));
    QString why;
    const auto list = ExamList::fromReply(reply, &why);
    if (!list) {
        if (choiceWaits) {
            dropChoice();
            setState(State::Asking);
        }
        m_examList = ExamList();
        forgetList();
        Q_EMIT problem(QStringLiteral("Сервер прислал неверный список экзаменов (") + why
                           + QStringLiteral(").\r\nСообщите преподавателю и нажмите «Обновить»."),
                       QStringLiteral("Ошибка"));
        return;
    }
    m_examList = *list;
    m_hasExamList = true;
    setStatus(QString());
    if (choiceWaits)
        pickAgain();
    else
        setState(State::Ready);
    Q_EMIT examListChanged();
}

void ClassroomSession::pickAgain()
{
    const qint32 examId = m_test->exam.examId;
    const qint32 studentId = m_test->result.studentId;
    for (const InformReply::Exam &e : std::as_const(m_examList.exams)) {
        if (e.slot.examId != examId)
            continue;
        for (const StudentEntry &student : e.students) {
            if (student.studentId != studentId)
                continue;
            // Drawn afresh from the exam as the server has it now.
            m_test = TestSession::draw(e.slot, m_examList.gradeScale, studentId);
            m_choiceAwaitsList = false;
            setProgress(1, 2 * m_test->questionCount() + 1);
            m_client->requestFiles(m_test->request(), m_test->expectedReplyBytes());
            return;
        }
    }
    // No longer listed: the student sees the list as it is now.
    dropChoice();
    setState(State::Ready);
}

void ClassroomSession::dropChoice()
{
    m_test.reset();
    m_choiceAwaitsList = false;
    setProgress(0, 1);
}

bool ClassroomSession::requestTest(int exam, int student)
{
    const bool listShown = m_state == State::Ready || m_state == State::Connecting || m_state == State::Asking;
    if (!m_hasExamList || !listShown || exam < 0 || exam >= m_examList.exams.size())
        return false;
    const InformReply::Exam &chosen = m_examList.exams[exam];
    if (student < 0 || student >= chosen.students.size())
        return false;
    m_test = TestSession::draw(chosen.slot, m_examList.gradeScale, chosen.students[student].studentId);
    setProgress(1, 2 * m_test->questionCount() + 1);
    // Without a list from this connection the request goes once the list
    // has come and still names the student.
    m_choiceAwaitsList = m_state != State::Ready || !m_client->isConnected();
    setState(State::Downloading);
    // Otherwise a list is on its way, or the timer asks for one.
    if (!m_choiceAwaitsList)
        m_client->requestFiles(m_test->request(), m_test->expectedReplyBytes());
    return true;
}

void ClassroomSession::takeDownload(const QByteArray &reply)
{
    if (m_state != State::Downloading || !m_test)
        return;
    const auto frame = FilesReply::frame(reply, m_test->documentSizes());
    if (!frame)
        return dropGarbled();
    if (!frame->admitted) {
        dropChoice();
        setState(State::Ready);
        Q_EMIT testRefused();
        return;
    }
    // The documents are written and turned into pages away from the
    // windows; the download goes with them and is let go once written.
    const int count = m_test->questionCount();
    QList<PagePreparation::Piece> pieces;
    for (qsizetype k = 0; k < frame->documents.size(); ++k) {
        const FilesReply::Frame::Span &document = frame->documents[k];
        pieces << PagePreparation::Piece{WorkFolder::path(QStringLiteral("Temp/%1.doc").arg(m_test->questions[k + 1])),
                                         document.offset, document.size};
    }
    setProgress(count, 3 * count);
    setStatus(QStringLiteral("Подготовка вопросов..."));
    setState(State::Preparing);
    m_preparation = new PagePreparation(reply, pieces, m_testLimitMs, m_documentLimitMs, this);
    connect(m_preparation, &PagePreparation::documentWritten, this,
            [this, count](int written) { setProgress(count + written, 3 * count); });
    connect(m_preparation, &PagePreparation::documentDone, this,
            [this, count](int done) { setProgress(2 * count + done, 3 * count); });
    connect(m_preparation, &PagePreparation::finished, this, &ClassroomSession::takePreparedTest);
    m_preparation->start();
}

void ClassroomSession::takePreparedTest()
{
    if (!m_preparation || !m_test)
        return;
    const QString unwritten = m_preparation->unwritten();
    m_preparation->deleteLater();
    m_preparation = nullptr;
    setStatus(QString());
    if (!unwritten.isEmpty()) {
        dropChoice();
        setState(m_client->isConnected() ? State::Ready : State::Connecting);
        Q_EMIT problem(QStringLiteral("Не удается записать файлы с вопросами в папку Temp.\r\n") + unwritten,
                       QStringLiteral("Ошибка"));
        return;
    }
    setProgress(1, 1);
    TestSession test = std::move(*m_test);
    m_test.reset();
    setState(State::Testing);
    Q_EMIT testReady(test);
}

QString ClassroomSession::sendResult(const TestResult &result)
{
    const QString why = m_outbox->keep(result);
    setState(State::Sending);
    if (m_client->isConnected())
        sendOutbox();
    else if (!m_contactTimer->isActive())
        m_contactTimer->start(0);
    return why;
}

void ClassroomSession::sendOutbox()
{
    if (!m_outbox->holds() || !m_client->isConnected())
        return;
    m_client->sendResult(m_outbox->result());
    m_outbox->markSent();
    // The reply to the request right behind it tells whether it was taken.
    m_client->requestInform();
}

void ClassroomSession::takeResultProven()
{
    if (m_outbox->proven())
        Q_EMIT resultDelivered();
}

void ClassroomSession::takeResultRested()
{
    // A list on its way, or asked for on the next connection, takes it.
    if (m_client->isConnected() && !awaitsList())
        m_client->requestInform();
}

void ClassroomSession::returnToLobby()
{
    forgetList();
    setProgress(0, 1);
    if (m_client->isConnected()) {
        askForList();
        return;
    }
    setState(State::Connecting);
    if (!m_contactTimer->isActive())
        m_contactTimer->start(ContactMs);
}

void ClassroomSession::refresh()
{
    if (m_state != State::Ready && !wantsList())
        return;
    removeIfThere(QStringLiteral("infot.tst"));
    removeIfThere(QStringLiteral("spist.tst"));
    removeIfThere(QStringLiteral("tstt.rez"));
    // A reply still arriving is read to its end and dropped.
    m_client->discardPending();
    forgetList();
    setState(m_client->isConnected() ? State::Asking : State::Connecting);
    m_contactTimer->start(ContactMs);
}

void ClassroomSession::forgetList()
{
    m_hasExamList = false;
    m_examList.blankRecords();
    Q_EMIT examListChanged();
}
