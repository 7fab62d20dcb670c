#include "common/protocol.h"

#include <gtest/gtest.h>

namespace {

using Kind = Protocol::RequestFrame::Kind;

struct RequestCase
{
    const char *what;
    QByteArray received;
    Kind kind;
    qsizetype length;
};

QByteArray filesRequest()
{
    QuestionRequest q;
    q.examId = 7;
    q.studentId = 3;
    q.questionNumbers[1] = 2;
    return Protocol::filesRequest(q);
}

QByteArray resultRequest()
{
    TestResult r;
    r.studentId = 3;
    r.examId = 7;
    return Protocol::resultRequest(r);
}

} // namespace

TEST(RequestFraming, ARequestIsTakenOnlyWholeAndBytesThatStartNoneAreSkipped)
{
    const QByteArray files = filesRequest();
    const QByteArray result = resultRequest();
    const RequestCase cases[] = {
        {"nothing yet", "", Kind::Incomplete, 0},
        {"half a keyword", "Inf", Kind::Incomplete, 0},
        {"Inform", "Inform", Kind::Inform, 6},
        {"Inform and the next request", "InformInform", Kind::Inform, 6},
        {"Files one byte short", files.chopped(1), Kind::Incomplete, 0},
        {"Files whole", files, Kind::Files, 205},
        {"Files and more", files + "Inform", Kind::Files, 205},
        {"Result one byte short", result.chopped(1), Kind::Incomplete, 0},
        {"Result whole", result, Kind::Result, 223},
        {"junk before a request", "xyzInform", Kind::Junk, 3},
        {"junk to the end", "hello", Kind::Junk, 5},
        {"junk that ends in a keyword's start", "??Fil", Kind::Junk, 2},
        {"a lookalike keyword", "Infor!Inform", Kind::Junk, 6},
    };
    for (const RequestCase &c : cases) {
        const Protocol::RequestFrame f = Protocol::nextRequest(c.received);
        EXPECT_EQ(f.kind, c.kind) << c.what;
        EXPECT_EQ(f.length, c.length) << c.what;
    }
}

TEST(ReplyFraming, AReplyIsCutByWhatWasAskedAndByItsOwnRecords)
{
    ExamSlot slot;
    slot.groupId = 1;
    slot.studentCount = 2;
    GradeScale scale;
    const QByteArray inform =
        InformReply::build({slot.encode() + QByteArray(2 * StudentEntry::Size, ' ')}, scale.encode());
    ASSERT_EQ(inform.size(), 7 + ExamSlot::Size + 2 * StudentEntry::Size + GradeScale::Size + 6);

    using Protocol::Awaited;
    EXPECT_EQ(Protocol::replyLength(inform, Awaited::Inform), inform.size());
    EXPECT_EQ(Protocol::replyLength(inform + "Nonnet", Awaited::Inform), inform.size());
    // Until the exam's student count has come, the length cannot be told.
    EXPECT_EQ(Protocol::replyLength(inform.first(7 + 600), Awaited::Inform), 0);
    EXPECT_EQ(Protocol::replyLength("Inform9", Awaited::Inform), -1);
    EXPECT_EQ(Protocol::replyLength("Files?", Awaited::Inform), -1);

    EXPECT_EQ(Protocol::replyLength("Non", Awaited::Files, 1000), 0);
    EXPECT_EQ(Protocol::replyLength("NonnetInform", Awaited::Files, 1000), 6);
    EXPECT_EQ(Protocol::replyLength("1", Awaited::Files, 1000), 1000);
    EXPECT_EQ(Protocol::replyLength("X1", Awaited::Files, 1000), -1);
}
