#pragma once
#include "common/examrecords.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QVector>
#include <optional>

class QIODevice;

// The terminal protocol between the classroom program and the exam server:
// the messages, the records they carry, and how each end cuts them out of
// the byte stream. There is no length prefix and no separator: a request is
// known by its first bytes and has a fixed length; a reply is known by the
// request it answers.
namespace Protocol {

inline constexpr QByteArrayView Inform = "Inform";
inline constexpr QByteArrayView Files = "Files";
inline constexpr QByteArrayView Result = "Result";
inline constexpr QByteArrayView Nonnet = "Nonnet";
inline constexpr QByteArrayView Terminator = "0E0n0d";

constexpr int InformRequestSize = 6;
constexpr int FilesRequestSize = 5 + QuestionRequest::Size + 90; // 205
constexpr int ResultRequestSize = 6 + TestResult::Size;          // 223

QByteArray informRequest();
// "Files", the request and its 90 filler bytes.
QByteArray filesRequest(const QuestionRequest &r);
// "Result" and the result record.
QByteArray resultRequest(const TestResult &r);

// What the head of the bytes an exam server has received holds.
struct RequestFrame
{
    enum class Kind {
        Incomplete, // the first bytes of a request: wait for more
        Junk,       // bytes that start no request: dropped unanswered
        Inform,
        Files,
        Result,
    };
    Kind kind = Kind::Incomplete;
    // The bytes taken from the head: the whole request, or the junk up to
    // the first byte that could start one; 0 while Incomplete.
    qsizetype length = 0;
};
RequestFrame nextRequest(QByteArrayView received);

// The request a classroom program awaits a reply to.
enum class Awaited { Inform, Files };

// The length of the reply at the head of the bytes a classroom program has
// received, for the request it awaits (a Files reply of filesLength bytes):
// "Nonnet" is 6 whatever was asked. 0 while more bytes are needed to tell,
// -1 when the bytes cannot be that reply.
qint64 replyLength(QByteArrayView received, Awaited awaited, qint64 filesLength = 0);

// Answers "Nonnet" on the connection: the request is not served.
void refuse(QIODevice *peer);

} // namespace Protocol

// The reply to "Inform": the open exams with their students, the grading
// bounds, and the terminator.
struct InformReply
{
    struct Exam
    {
        ExamSlot slot;
        QVector<StudentEntry> students;
    };

    QVector<Exam> exams;
    GradeScale scale;

    // "Inform", the count digit, each exam's slot record and students, the
    // grade scale and "0E0n0d".
    static QByteArray build(const QVector<QByteArray> &examBlocks, QByteArrayView scaleRecord);
    // Parses a whole reply; nothing when it is malformed (the reason in *error).
    static std::optional<InformReply> parse(QByteArrayView reply, QString *error = nullptr);
};

// The reply to "Files": admission and status characters, then the documents
// back to back, each of the size the exam record gives it, in request order.
struct FilesReply
{
    char admitted = '0';
    char studentStatus = '0';
    QVector<QByteArray> documents;

    // The two characters that open the reply: '1' when the student is let in
    // ('0' when he may not test again today), and the first character of his
    // status. The exam server sends the documents after them as they are.
    static QByteArray head(bool admitted, qint64 studentStatus);
    // The length of a reply whose documents have these sizes; -1 when a size
    // is negative.
    static qint64 length(const QVector<qint32> &sizes);

    // Where the parts of a whole reply are, without a copy of its documents.
    struct Frame
    {
        bool admitted = false;
        char studentStatus = '0';
        struct Span
        {
            qint64 offset = 0;
            qint32 size = 0;
        };
        QVector<Span> documents;
    };
    // Frames a whole reply whose documents have these sizes; nothing when its
    // length does not match or it does not open as a reply does.
    static std::optional<Frame> frame(QByteArrayView reply, const QVector<qint32> &sizes);

    QByteArray encode() const;
    // Cuts a whole reply into documents of the given sizes, in request order;
    // nothing when it cannot be framed.
    static std::optional<FilesReply> split(QByteArrayView reply, const QVector<qint32> &sizes);
};
