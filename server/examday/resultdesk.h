#pragma once
#include "server/examday/resultstore.h"

#include "server/core/dayclock.h"

#include <QByteArrayView>
#include <QDate>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <vector>

class Admissions;
class QTcpSocket;
class TerminalPlaces;

// The results that come from the classroom computers: one that an admission
// takes is graded anew, numbered and handed to the store; one that none
// takes is kept in the file of refused results and the examiner told of it.
// The connection a result came on is answered again once it is stored.
class ResultDesk : public QObject
{
    Q_OBJECT
public:
    ResultDesk(const DayClock &today, TerminalPlaces &places, Admissions &admissions, ResultStore &store,
               QSqlDatabase db, QObject *parent = nullptr);

    // Takes the "Result" request that came on connection i. The protocol has
    // no reply to a result.
    void take(int i, QByteArrayView request);
    // A result of the student for the exam taken and not stored yet, on that
    // day (any day: an invalid one).
    bool waiting(qint32 studentId, qint32 examId, const QDate &day) const;

    // The number of the last result file "<k>.rez" written in this run; the
    // next one is numbered after it.
    qint32 lastNumber() const { return m_resultCounter; }
    void setLastNumber(qint32 k) { m_resultCounter = k; }

Q_SIGNALS:
    // The results of connection `terminal` are stored: its next requests
    // may be answered.
    void answered(int terminal);
    void storeFailed(const QString &message);
    void resultRefused(const QString &message, bool written);

private:
    // A result handed to the store, by ticket.
    struct Pending
    {
        int terminal = 0;
        QPointer<QTcpSocket> socket;
        bool endsOwnTest = false;
        qint32 studentId = 0;
        qint32 examId = 0;
        QDate day;
    };

    void refuse(int i, const TestResult &r, QByteArrayView payload);
    // A refused result sent again, or one sent again after it was stored:
    // it is dropped.
    bool seenBefore(int i, const TestResult &r, QByteArrayView payload);
    void refusalKept(const StoreOutcome &o);
    void stored(const std::vector<StoreOutcome> &outcomes);
    int nextResultNumber();

    const DayClock &m_today;
    TerminalPlaces &m_places;
    Admissions &m_admissions;
    ResultStore &m_store;
    QSqlDatabase m_db;
    QHash<quint64, Pending> m_pending;
    quint64 m_nextTicket = 0;
    // Result files whose row could not be stored: their numbers are not
    // given again in this run.
    QSet<int> m_unstoredFiles;
    // Refused results handed to the store, by ticket: the start of what the
    // examiner is told of each.
    QHash<quint64, QString> m_refusals;
    // Refused results already kept in this run, by computer and content: one
    // sent again is not kept twice.
    QSet<QByteArray> m_refusedSeen;
    qint32 m_resultCounter = 0;
};
