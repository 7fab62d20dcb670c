/*
 * Checks how the protocol cuts received bytes into whole messages. Protocol::nextRequest names the
 * kind and length of the request at the front of a buffer, Protocol::replyLength tells how long an
 * awaited reply is, and FilesReply builds a documents reply and reads it back. The requests are
 * made with Protocol::filesRequest and resultRequest, so the expected lengths of 205 and 223
 * depend on those builders. In the replyLength cases here, zero means more bytes must arrive and
 * -1 means the bytes cannot open the awaited reply.
 */
#include "common/protocol.h"
#include "platform/core/cp1251.h"

#include <gtest/gtest.h>

namespace {

using Kind = Protocol::RequestFrame::Kind;

// One row of the request table: the bytes received, and the kind and length nextRequest must
// report for them; the text names the row when it fails.
struct RequestCase
{
    const char *what;
    QByteArray received;
    Kind kind;
    qsizetype length;
};

// A files request for one question; the test checks only the kind and length it frames to.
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
    // Seven bytes open the reply, then the slot, its two student entries and the scale, and six
    // bytes close it.
    ASSERT_EQ(inform.size(), 7 + ExamSlot::Size + 2 * StudentEntry::Size + GradeScale::Size + 6);

    using Protocol::Awaited;
    EXPECT_EQ(Protocol::replyLength(inform, Awaited::Inform), inform.size());
    // Bytes after the reply, here the start of another, do not count toward its length.
    EXPECT_EQ(Protocol::replyLength(inform + "Nonnet", Awaited::Inform), inform.size());
    // Until the exam's student count has come, the length cannot be told.
    EXPECT_EQ(Protocol::replyLength(inform.first(7 + 600), Awaited::Inform), 0);
    EXPECT_EQ(Protocol::replyLength("Inform9", Awaited::Inform), -1);
    EXPECT_EQ(Protocol::replyLength("Files?", Awaited::Inform), -1);

    // For Files, the caller passes the expected length. "Non" is too short to tell and gives 0,
    // and a leading "Nonnet" is a 6-byte reply on its own. An opening "1" makes the reply the full
    // 1000 passed in.
    EXPECT_EQ(Protocol::replyLength("Non", Awaited::Files, 1000), 0);
    EXPECT_EQ(Protocol::replyLength("NonnetInform", Awaited::Files, 1000), 6);
    EXPECT_EQ(Protocol::replyLength("1", Awaited::Files, 1000), 1000);
    EXPECT_EQ(Protocol::replyLength("X1", Awaited::Files, 1000), -1);
}

namespace {

struct FramingCase
{
    const char *what;
    bool admitted;
    qint64 studentStatus;
    QVector<QByteArray> documents;
};

// The sizes given to the reader along with the reply, one per document, in order.
QVector<qint32> sizesOf(const QVector<QByteArray> &documents)
{
    QVector<qint32> sizes;
    for (const QByteArray &d : documents)
        sizes << qint32(d.size());
    return sizes;
}

} // namespace

TEST(FilesReplyFraming, WhatTheServerWritesTheClassroomReadsBackWhole)
{
    // A document is bytes to the framing, whatever they spell.
    const QByteArray cyrillicName = cp1251::encode(QStringLiteral("Вопрос 1. Иванов И.И.")) + '\0';
    const FramingCase cases[] = {
        {"no document at all", true, 7, {}},
        {"a refusal with its documents", false, 0, {"abc", "de"}},
        {"a document named in Cyrillic", true, 12, {cyrillicName, QByteArray(1000, 'x')}},
        {"documents that spell protocol words", true, 3, {"Nonnet", "Inform0E0n0d", "Files"}},
        {"an empty document between two", true, 1, {"first", QByteArray(), "third"}},
        {"a negative status", true, -4, {"x"}},
    };
    for (const FramingCase &c : cases) {
        SCOPED_TRACE(c.what);
        // The wire is the head followed by the documents back to back, with no separators. Only
        // the sizes passed to frame and split tell where each document ends.
        QByteArray wire = FilesReply::head(c.admitted, c.studentStatus);
        for (const QByteArray &d : c.documents)
            wire += d;
        const QVector<qint32> sizes = sizesOf(c.documents);
        EXPECT_EQ(wire.size(), FilesReply::length(sizes));
        EXPECT_EQ(Protocol::replyLength(wire, Protocol::Awaited::Files, FilesReply::length(sizes)), wire.size());

        const auto frame = FilesReply::frame(wire, sizes);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->admitted, c.admitted);
        // The head keeps only the first character of the status's decimal text, so 12 reads back
        // as '1' and -4 as '-'.
        EXPECT_EQ(frame->studentStatus, QByteArray::number(c.studentStatus).at(0));
        ASSERT_EQ(frame->documents.size(), c.documents.size());
        // split must return the documents byte for byte and encode back to exactly the same wire.
        const auto back = FilesReply::split(wire, sizes);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->documents, c.documents);
        EXPECT_EQ(back->encode(), wire);
    }
}

TEST(FilesReplyFraming, ADamagedOrShortReplyIsRefused)
{
    // An admitted head with status 5, followed by two 4-byte documents.
    const QByteArray whole = FilesReply::head(true, 5) + "abcdefgh";
    // The sizes must add up exactly to the bytes after the head, and none may be negative: 12 and
    // -4 sum to 8 yet are refused.
    const struct
    {
        const char *what;
        QByteArray wire;
        QVector<qint32> sizes;
    } cases[] = {
        {"nothing at all", QByteArray(), {}},
        {"the head cut short", "1", {}},
        {"the last document cut short", whole.chopped(1), {4, 4}},
        {"bytes beyond the last document", whole + "i", {4, 4}},
        {"a head that opens no reply", "X5abcdefgh", {4, 4}},
        {"the status alone", "5", {}},
        {"a negative size", whole, {12, -4}},
        {"sizes that add up wrongly", whole, {4, 5}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(FilesReply::frame(c.wire, c.sizes));
        EXPECT_FALSE(FilesReply::split(c.wire, c.sizes));
    }
    // The same bytes with their true sizes are accepted, so each refusal above comes from its one
    // change.
    EXPECT_TRUE(FilesReply::frame(whole, {4, 4}));
}
