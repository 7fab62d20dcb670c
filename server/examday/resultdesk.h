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
#include <functional>
#include <vector>

class Admissions;
class QTcpSocket;
class TerminalPlaces;

// The results that come from the classroom computers: one that an admission
// takes is graded anew, numbered and handed to the store; one that none
// takes is kept in the file of refused results and the examiner told of it.
// A refused result that cannot be written there is not taken: its
// connection is told "Nonnet", so the classroom program keeps it and sends
// it again. The connection a result came on is answered again once the
// result is stored or written.
class ResultDesk : public QObject
{
    Q_OBJECT
public:
    ResultDesk(const DayClock &today, TerminalPlaces &places, Admissions &admissions, ResultStore &store,
               QSqlDatabase db, QObject *parent = nullptr);

    // Takes the "Result" request that came on connection i. The protocol has
    // no reply to a result taken; one that is neither stored nor written is
    // answered "Nonnet", unless the connection is told so anyway
    // (`toldNotTaken`: no exam is open).
    void take(int i, QByteArrayView request, bool toldNotTaken = false);
    // A result of the student for the exam taken and not stored yet, on that
    // day (any day: an invalid one).
    bool waiting(qint32 studentId, qint32 examId, const QDate &day) const;

    // The number of the last result file "<k>.rez" written in this run; the
    // next one is numbered after it.
    qint32 lastNumber() const { return m_resultCounter; }
    void setLastNumber(qint32 k) { m_resultCounter = k; }

Q_SIGNALS:
    // The results of connection `terminal` are stored, or written to the
    // file of refused results, or answered as not taken: its next requests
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

    // A refused result handed to the store, by ticket.
    struct Refusal
    {
        int terminal = 0;
        QPointer<QTcpSocket> socket;
        // The computer and the bytes of the result: one sent again is the same.
        QByteArray key;
        bool toldNotTaken = false;
        // What the examiner is told of it, before and after what became of
        // its entry.
        QString head;
        QString figures;
    };

    void refuse(int i, const TestResult &r, QByteArrayView payload, bool toldNotTaken);
    // A result sent again after it was stored (its connection dropped before
    // the terminal learnt it had arrived): it is dropped.
    bool storedBefore(const TestResult &r);
    // What the examiner needs to enter a refused result by hand.
    QString figures(const QString &who, const TestResult &r);
    void refusalKept(const StoreOutcome &o);
    void stored(const std::vector<StoreOutcome> &outcomes);
    // The connection of a result, if it is still the same one: its requests
    // behind the result are taken again.
    void resume(int terminal, const QPointer<QTcpSocket> &socket, const std::function<void()> &first);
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
    QHash<quint64, Refusal> m_refusals;
    // Refused results written to the file in this run, by computer and
    // content: one sent again is not written twice.
    QSet<QByteArray> m_refusedWritten;
    // Refused results the examiner was told could not be written: he is
    // told again only once one is.
    QSet<QByteArray> m_refusedUnwritten;
    qint32 m_resultCounter = 0;
};
