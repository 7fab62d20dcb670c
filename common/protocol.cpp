/*
 * Frames the TCP exchanges between the two programs. Requests are a keyword followed by a fixed
 * payload; nextRequest cuts a receive buffer into whole requests, or into junk to drop.
 * replyLength tells the receiving side how many bytes a reply needs before InformReply::parse or
 * FilesReply::split can take it apart. Nonnet serves as the refusal reply for any request.
 */
#include "common/protocol.h"

#include "platform/core/fixedrecord.h"

#include <QIODevice>

#include <algorithm>

namespace Protocol {

namespace {

// Offset of ExamSlot.studentCount inside the record: an Inform reply's
// length follows from the student counts of its exams.
constexpr int kStudentCountOffset = 638;

// The bytes could be the beginning of a request.
bool couldStart(QByteArrayView tail)
{
    for (QByteArrayView keyword : {Inform, Files, Result}) {
        const qsizetype n = std::min(tail.size(), keyword.size());
        if (tail.first(n) == keyword.first(n))
            return true;
    }
    return false;
}

} // namespace

QByteArray informRequest()
{
    return Inform.toByteArray();
}

QByteArray filesRequest(const QuestionRequest &r)
{
    QByteArray out = Files.toByteArray();
    out += r.encode();
    // 90 zero bytes follow the 110-byte record.
    out += QByteArray(90, '\0');
    return out;
}

QByteArray resultRequest(const TestResult &r)
{
    return Result.toByteArray() + r.encode();
}

// An empty frame means "wait for more bytes". Inform carries no payload, so its keyword alone is
// enough.
RequestFrame nextRequest(QByteArrayView b)
{
    using Kind = RequestFrame::Kind;
    if (b.isEmpty())
        return {};
    if (b.startsWith(Inform))
        return {Kind::Inform, InformRequestSize};
    // A request must arrive whole before it is acted on, however TCP cut it.
    if (b.startsWith(Result))
        return b.size() >= ResultRequestSize ? RequestFrame{Kind::Result, ResultRequestSize} : RequestFrame{};
    if (b.startsWith(Files))
        return b.size() >= FilesRequestSize ? RequestFrame{Kind::Files, FilesRequestSize} : RequestFrame{};
    if (couldStart(b))
        return {};
    // Junk runs up to the first place a keyword could begin: for "xxInf", two bytes are skipped
    // and the next call waits on "Inf".
    qsizetype skip = 1;
    while (skip < b.size() && !couldStart(b.sliced(skip)))
        ++skip;
    return {Kind::Junk, skip};
}

// Returns 0 while more bytes are needed, -1 for a reply that cannot be framed, or else the reply's
// whole length. A Files reply's length comes from the caller, since it depends on the document
// sizes.
qint64 replyLength(QByteArrayView b, Awaited awaited, qint64 filesLength)
{
    const QByteArrayView head = b.first(std::min<qsizetype>(b.size(), Nonnet.size()));
    if (head.isEmpty())
        return 0;
    if (Nonnet.startsWith(head))
        return head.size() == Nonnet.size() ? Nonnet.size() : 0;
    if (awaited == Awaited::Files)
        return (b[0] == '0' || b[0] == '1') ? filesLength : -1;

    if (!Inform.startsWith(head))
        return -1;
    // The exam-count digit sits at byte 6, right after the keyword.
    if (b.size() < 7)
        return 0;
    const char digit = b[6];
    if (digit < '0' || digit > '5')
        return -1;
    // The length follows from the records themselves: each exam's student
    // count says how many student records come after it.
    qint64 pos = 7;
    for (int e = 0; e < digit - '0'; ++e) {
        if (b.size() < pos + ExamSlot::Size)
            return 0;
        RecordReader r(b.sliced(pos + kStudentCountOffset, 2));
        const qint16 students = r.i16();
        if (students < 0)
            return -1;
        // Two exams with 30 and 0 students give 7 + 3654 + 1530 + 3654 = 8845, followed by the
        // 18-byte scale and the terminator.
        pos += ExamSlot::Size + qint64(students) * StudentEntry::Size;
    }
    return pos + GradeScale::Size + Terminator.size();
}

void refuse(QIODevice *peer)
{
    peer->write(Nonnet.data(), Nonnet.size());
}

} // namespace Protocol


// Each block must be an encoded ExamSlot followed by its student entries; parse reads the count
// back as one digit, from 0 to 5.
QByteArray InformReply::build(const QVector<QByteArray> &examBlocks, QByteArrayView scaleRecord)
{
    QByteArray out = Protocol::Inform.toByteArray();
    out += QByteArray::number(examBlocks.size());
    for (const QByteArray &b : examBlocks)
        out += b;
    out.append(scaleRecord.data(), scaleRecord.size());
    out += Protocol::Terminator.toByteArray();
    return out;
}

// The terminator is not checked, and any bytes after the scale are ignored.
std::optional<InformReply> InformReply::parse(QByteArrayView reply, QString *error)
{
    auto fail = [error](const char *why) -> std::optional<InformReply> {
        if (error)
            *error = QString::fromLatin1(why);
        return std::nullopt;
    };
    if (!reply.startsWith(Protocol::Inform) || reply.size() < 7)
        return fail("not an Inform reply");
    const char digit = reply[6];
    if (digit < '0' || digit > '5')
        return fail("exam count out of range");
    const int count = digit - '0';
    qsizetype pos = 7;
    InformReply out;
    for (int i = 0; i < count; ++i) {
        auto slot = ExamSlot::decode(reply.sliced(pos));
        if (!slot)
            return fail("exam record cut short");
        pos += ExamSlot::Size;
        if (slot->studentCount < 0)
            return fail("negative student count");
        if (reply.size() - pos < qsizetype(slot->studentCount) * StudentEntry::Size)
            return fail("student list cut short");
        Exam e;
        e.students.reserve(slot->studentCount);
        for (int s = 0; s < slot->studentCount; ++s) {
            // The size check above guarantees enough bytes for every entry, so the dereference
            // always has a value.
            e.students << *StudentEntry::decode(reply.sliced(pos));
            pos += StudentEntry::Size;
        }
        e.slot = *slot;
        out.exams << e;
    }
    auto scale = GradeScale::decode(reply.sliced(pos));
    if (!scale)
        return fail("grade scale cut short");
    out.scale = *scale;
    return out;
}

QByteArray FilesReply::head(bool admitted, qint64 studentStatus)
{
    QByteArray out(admitted ? "1" : "0");
    // Only the first character of the number is kept: 12 gives "1", and -3 gives "-".
    out += QByteArray::number(studentStatus).left(1);
    return out;
}

// Two head bytes plus every document's size; any negative size makes the reply unframeable.
qint64 FilesReply::length(const QVector<qint32> &sizes)
{
    qint64 total = 2;
    for (qint32 s : sizes) {
        if (s < 0)
            return -1;
        total += s;
    }
    return total;
}

// The reply must match the total exactly. Sizes {100, 50} give spans (2, 100) and (102, 50), for
// 152 bytes in all.
std::optional<FilesReply::Frame> FilesReply::frame(QByteArrayView reply, const QVector<qint32> &sizes)
{
    const qint64 total = length(sizes);
    if (total < 0 || reply.size() != total || (reply[0] != '0' && reply[0] != '1'))
        return std::nullopt;
    Frame out;
    out.admitted = reply[0] == '1';
    out.studentStatus = reply[1];
    qint64 offset = 2;
    for (qint32 s : sizes) {
        out.documents << Frame::Span{offset, s};
        offset += s;
    }
    return out;
}

QByteArray FilesReply::encode() const
{
    QByteArray out;
    out += admitted;
    out += studentStatus;
    for (const QByteArray &d : documents)
        out += d;
    return out;
}

// Copies each span that frame() finds into its own document, the reverse of encode().
std::optional<FilesReply> FilesReply::split(QByteArrayView reply, const QVector<qint32> &sizes)
{
    const auto framed = frame(reply, sizes);
    if (!framed)
        return std::nullopt;
    FilesReply out;
    out.admitted = reply[0];
    out.studentStatus = framed->studentStatus;
    for (const Frame::Span &d : framed->documents)
        out.documents << reply.sliced(d.offset, d.size).toByteArray();
    return out;
}
