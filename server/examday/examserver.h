#pragma once
#include "server/examday/admissions.h"
#include "server/examday/documentcache.h"
#include "server/examday/examdayinputs.h"
#include "server/examday/terminalplaces.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <chrono>
#include <memory>

class ExamRequests;
class ResultDesk;
class ResultStore;

// The server side of the terminal protocol. It listens for the classroom
// computers, keeps up to 20 connections, answers "Inform" and "Files" from
// the open exam slots and their exchange files, and has every accepted
// "Result" stored as an exam grade with its result file "<k>.rez". It works
// on the thread it lives on, with the database connection it is given, and
// knows no widgets: the windows learn what happens through its signals.
// Its parts by role: the places of the connections, the requests, the
// admissions, the documents, the result desk and the store.
class ExamServer : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxTerminals = TerminalPlaces::Count;
    static constexpr std::chrono::milliseconds DefaultIdleLimit = TerminalPlaces::DefaultIdleLimit;
    using TerminalState = TerminalPlaces::State;
    using AwaitedTest = Admissions::AwaitedTest;

    // `db` is a connection of the thread this server lives on. The
    // admissions kept by an earlier run whose time is not over are taken up.
    ExamServer(const ExamDayInputs &inputs, QSqlDatabase db, QObject *parent = nullptr);
    ~ExamServer() override;

    // Starts listening on every local address (port 0: any free port). False
    // when the port cannot be opened; errorString() then holds the sentence
    // for the examiner, naming the port and what to do about it.
    bool listen(quint16 port);
    QString errorString() const { return m_error; }
    bool isListening() const;
    quint16 serverPort() const;

    // Element i (1 to 20) is in use by an accepted connection.
    bool terminalUsed(int i) const;
    // The students let into a test whose result is still awaited: within the
    // exam's time and margin, whether their computers are connected or not.
    QList<AwaitedTest> awaitedTests() const;
    bool someoneTesting() const { return !awaitedTests().isEmpty(); }
    // The number of the last result file "<k>.rez" written in this run; the
    // next one is numbered after it.
    qint32 lastResultNumber() const;
    void setLastResultNumber(qint32 k);
    // The time a connection may stay without doing its work (tests shorten it).
    void setIdleLimit(std::chrono::milliseconds limit);
    // How long a minute of an exam's time lasts on the server's clock: a
    // student's result is awaited for the exam's minutes plus 15 of them
    // (tests shorten it).
    void setExamMinute(std::chrono::milliseconds minute);
    // Returns when every result taken so far is stored.
    void waitForStore();

    // The reply an "Inform" gets now.
    QByteArray informReply();

Q_SIGNALS:
    // Element `terminal` changed state; `tooltip` is "student name - exam name" while
    // Testing and empty otherwise.
    void terminalChanged(int terminal, ExamServer::TerminalState state, const QString &tooltip);
    // A result was accepted but could not be stored whole (its row, its file
    // or both); the text says what was kept and the figures of the result.
    void storeFailed(const QString &message);
    // A well-formed result came that no admission takes; the text says why,
    // whether it was written to the file of refused results, which it names
    // (`written`), or not and why not, and the result's figures. One that
    // is not written is told once, until it is.
    void resultRefused(const QString &message, bool written);

private:
    void connectParts();

    TerminalPlaces *m_places;
    DocumentCache m_files;
    std::unique_ptr<ResultStore> m_store;
    std::unique_ptr<Admissions> m_admissions;
    ResultDesk *m_results;
    std::unique_ptr<ExamRequests> m_requests;
    QString m_error;
};
