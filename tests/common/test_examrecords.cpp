/*
 * Checks the binary records exchanged with the exam server against bytes laid out by hand at fixed
 * offsets. Each record is encoded and compared byte for byte, then decoded and checked for
 * round-tripping, cut text fields and refusal of malformed input. The sizes checked are 3654 for
 * an exam slot, 51 for a student, 18 for the grade scale, 110 for a question request and 217 for a
 * result. The Inform and Files replies are tested as sequences of these records.
 */
#include "common/examrecords.h"
#include "common/protocol.h"

#include <QtEndian>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Hand-made records: bytes placed at the offsets of the layout, independent
// of the writer under test.
struct Bytes
{
    QByteArray b;
    explicit Bytes(int size, char fill = '\0') : b(size, fill) {}
    // Text fields are fixed-width: the bytes are cut to the width and padded with spaces. Giving
    // 200 for a 13-byte name yields 13 bytes and 187 spaces.
    void text(int off, int width, const QByteArray &cp1251)
    {
        QByteArray f = cp1251.left(width);
        f += QByteArray(width - f.size(), ' ');
        b.replace(off, width, f);
    }
    // Integers are written little-endian at the given offset, whatever the host's order.
    void i16(int off, qint16 v) { qToLittleEndian(v, b.data() + off); }
    void i32(int off, qint32 v) { qToLittleEndian(v, b.data() + off); }
    void f64(int off, double v)
    {
        // The double's IEEE bits are copied unchanged and then written little-endian like an
        // integer.
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        qToLittleEndian(bits, b.data() + off);
    }
};

ExamSlot sampleSlot()
{
    ExamSlot s;
    s.slotNo = 3;
    s.examName = QStringLiteral("Физика, зачёт");
    s.examId = 70001;
    s.disciplineName = QStringLiteral("Физика");
    s.disciplineId = 12;
    s.sessionName = QStringLiteral("Зимняя сессия 2026");
    s.sessionId = 4;
    s.questionCount = 25;
    s.fileCount = 300;
    s.testMinutes = 40;
    s.folder = QStringLiteral("Вопросы\\Физика");
    s.groupName = QStringLiteral("ФИЗ-101-очная-группа"); // longer than 15: cut
    s.groupId = 9;
    s.studentCount = 2;
    s.createdDate = 46369.0; // 13 December 2026
    // The test expects key(1) to be 2 from 203 and 201, key(500) to be 5 from 17 and 12, and 0 for
    // a question where both are unset.
    s.maskedKeys[1] = 203;
    s.keyMask[1] = 201;
    s.maskedKeys[500] = 17;
    s.keyMask[500] = 12;
    s.fileSizes[1] = 24576;
    s.fileSizes[300] = 61440;
    return s;
}

} // namespace

TEST(ExamSlot, EncodesToTheLayoutByteForByte)
{
    Bytes e(ExamSlot::Size);
    // Layout offsets: name at 2 (200 bytes), id at 202, discipline at 206 (100), session at 308
    // (50), four counts from 358, folder at 366 (255), group at 621 (15), date at 640. Then come
    // 501 masked keys from 648, 501 masks from 1149, and 501 four-byte sizes from 1650, which ends
    // at 3654.
    e.i16(0, 3);
    e.text(2, 200, "\xD4\xE8\xE7\xE8\xEA\xE0, \xE7\xE0\xF7\xB8\xF2");
    e.i32(202, 70001);
    e.text(206, 100, "\xD4\xE8\xE7\xE8\xEA\xE0");
    e.i16(306, 12);
    e.text(308, 50, "\xC7\xE8\xEC\xED\xFF\xFF \xF1\xE5\xF1\xF1\xE8\xFF 2026");
    e.i16(358, 4);
    e.i16(360, 25);
    e.i16(362, 300);
    e.i16(364, 40);
    e.text(366, 255, "\xC2\xEE\xEF\xF0\xEE\xF1\xFB\\\xD4\xE8\xE7\xE8\xEA\xE0");
    e.text(621, 15, "\xD4\xC8\xC7-101-\xEE\xF7\xED\xE0\xFF-\xE3");
    e.i16(636, 9);
    e.i16(638, 2);
    e.f64(640, 46369.0);
    // 203 and 201 exceed 127 and need the cast into a char.
    e.b[648 + 1] = char(203);
    e.b[648 + 500] = 17;
    e.b[1149 + 1] = char(201);
    e.b[1149 + 500] = 12;
    e.i32(1650 + 4 * 1, 24576);
    e.i32(1650 + 4 * 300, 61440);

    const QByteArray got = sampleSlot().encode();
    ASSERT_EQ(got.size(), 3654);
    EXPECT_EQ(got, e.b);

    const auto back = ExamSlot::decode(got);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->encode(), got);
    // Decoding returns the group name as cut to the 15 bytes the field holds.
    EXPECT_EQ(back->groupName, QStringLiteral("ФИЗ-101-очная-г"));
    // Text fields decode with their padding spaces, so the name is trimmed before comparing.
    EXPECT_EQ(back->examName.trimmed(), QStringLiteral("Физика, зачёт"));
    EXPECT_EQ(back->key(1), 2);
    EXPECT_EQ(back->key(500), 5);
    EXPECT_EQ(back->key(2), 0);
}

TEST(ExamSlot, AClearedSlotKeepsItsNumberAndStudentCount)
{
    ExamSlot s = sampleSlot();
    s.clear();
    EXPECT_FALSE(s.isOpen());
    EXPECT_EQ(s.slotNo, 3);
    EXPECT_EQ(s.studentCount, 2);
    EXPECT_EQ(s.createdDate, 36892.0);
    EXPECT_EQ(s.examName, QString(200, QLatin1Char(' ')));
    EXPECT_EQ(s.fileSizes[300], 0);
    EXPECT_EQ(s.keyMask[1], 0);
    // A slot one byte shorter than 3654 is refused.
    EXPECT_FALSE(ExamSlot::decode(s.encode().left(3653)));
}

TEST(StudentEntry, EncodesToFiftyOneBytes)
{
    StudentEntry st{41, QStringLiteral("Иванов Иван Иванович-Петров-Сидоров"), QStringLiteral("З-123"), 0};
    Bytes e(51);
    e.i32(0, 41);
    e.text(4, 30, "\xC8\xE2\xE0\xED\xEE\xE2 \xC8\xE2\xE0\xED \xC8\xE2\xE0\xED\xEE\xE2\xE8\xF7-\xCF\xE5\xF2\xF0\xEE\xE2-\xD1\xE8");
    e.text(34, 15, "\xC7-123");
    e.i16(49, 0);
    EXPECT_EQ(st.encode(), e.b);
    const auto back = StudentEntry::decode(e.b);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->studentName, QStringLiteral("Иванов Иван Иванович-Петров-Си"));
    // The record book number keeps its padding to 15 characters after decoding.
    EXPECT_EQ(back->recordBookNo, QStringLiteral("З-123          "));
}

TEST(GradeScale, HoldsEightBoundsAndTheAnswerFlag)
{
    GradeScale g;
    g.gradeCriteria = {85, 100, 70, 85, 50, 70, 0, 50};
    g.showAnswerResult = true;
    const QByteArray expected("\x55\x00\x64\x00\x46\x00\x55\x00\x32\x00\x46\x00\x00\x00\x32\x00\xFF\xFF", 18);
    EXPECT_EQ(g.encode(), expected);
    const auto back = GradeScale::decode(expected);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->gradeCriteria, g.gradeCriteria);
    EXPECT_TRUE(back->showAnswerResult);
}

TEST(QuestionRequest, TravelsAsFilesWithNinetyFillerBytes)
{
    QuestionRequest q;
    q.examId = 7;
    q.studentId = 300;
    q.questionNumbers[1] = 12;
    q.questionNumbers[5] = 3;
    Bytes e(110);
    e.i32(0, 7);
    e.i32(4, 300);
    // Question k is the 16-bit value at 8 + 2k, so question 1 is at 10 and question 5 at 18.
    e.i16(8 + 2, 12);
    e.i16(8 + 10, 3);
    EXPECT_EQ(q.encode(), e.b);
    const QByteArray wire = Protocol::filesRequest(q);
    // 205 bytes is the 5-byte "Files" tag, the 110-byte request and 90 filler bytes.
    EXPECT_EQ(wire.size(), 205);
    EXPECT_TRUE(wire.startsWith("Files"));
    EXPECT_EQ(wire.mid(5, 110), e.b);
}

TEST(TestResult, EncodesTo217BytesAndItsListsEndWithZeros)
{
    TestResult t;
    t.studentId = 41;
    t.examId = 7;
    t.correctCount = 20;
    t.correctPercent = 80;
    t.grade = 4;
    for (int k = 1; k <= 25; ++k) {
        t.questionNumbers[k] = static_cast<qint16>(100 + k);
        t.answers[k] = static_cast<qint16>(k % 6);
    }
    Bytes e(217);
    // 13 header bytes, then 51 question numbers from 13 and 51 answers from 115, two bytes each:
    // 115 + 102 = 217.
    e.i32(0, 41);
    e.i32(4, 7);
    e.i16(8, 20);
    e.i16(10, 80);
    e.b[12] = 4;
    for (int k = 1; k <= 25; ++k) {
        e.i16(13 + 2 * k, static_cast<qint16>(100 + k));
        e.i16(115 + 2 * k, static_cast<qint16>(k % 6));
    }
    EXPECT_EQ(t.encode(), e.b);
    EXPECT_EQ(Protocol::resultRequest(t).size(), 223);

    // The list holds entries 1 to 50, each followed by an underscore: 25 filled ones, then 25
    // zeros.
    const QString asked = underscoreList(t.questionNumbers);
    EXPECT_TRUE(asked.startsWith(QStringLiteral("101_102_103_")));
    EXPECT_EQ(asked.count(QLatin1Char('_')), 50);
    QString tail;
    for (int i = 0; i < 25; ++i)
        tail += QStringLiteral("0_");
    EXPECT_TRUE(asked.endsWith(QStringLiteral("125_") + tail));
    EXPECT_TRUE(underscoreList(t.answers).startsWith(QStringLiteral("1_2_3_4_5_0_1_")));
}

TEST(InformReply, HoldsTheOpenExamsInSlotOrderThenTheScaleAndTheTerminator)
{
    ExamSlot one = sampleSlot();
    one.slotNo = 1;
    one.studentCount = 2;
    ExamSlot three = sampleSlot();
    three.slotNo = 3;
    three.examId = 99;
    three.studentCount = 30;
    QVector<QByteArray> blocks;
    QByteArray b1 = one.encode();
    for (int i = 0; i < 2; ++i)
        b1 += StudentEntry{i + 1, QStringLiteral("Студент"), QStringLiteral("1"), 0}.encode();
    QByteArray b3 = three.encode();
    for (int i = 0; i < 30; ++i)
        b3 += StudentEntry{100 + i, QStringLiteral("Слушатель"), QStringLiteral("2"), 0}.encode();
    // 30 students of 51 bytes each add 1530 bytes to the slot.
    EXPECT_EQ(b3.size(), 3654 + 1530);
    blocks << b1 << b3;
    GradeScale g;
    g.gradeCriteria = {85, 100, 70, 85, 50, 70, 0, 50};

    const QByteArray reply = InformReply::build(blocks, g.encode());
    // The 7-byte "Inform2" tag, the two exam blocks, the 18-byte scale and the 6-byte terminator.
    EXPECT_EQ(reply.size(), 6 + 1 + (3654 + 51 * 2) + (3654 + 51 * 30) + 18 + 6);
    EXPECT_TRUE(reply.startsWith("Inform2"));
    EXPECT_EQ(reply.mid(7, b1.size()), b1);
    EXPECT_EQ(reply.mid(7 + b1.size(), b3.size()), b3);
    EXPECT_TRUE(reply.endsWith(g.encode() + "0E0n0d"));

    const auto parsed = InformReply::parse(reply);
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->exams.size(), 2);
    // Exams come back in block order: index 1 is the slot numbered 3.
    EXPECT_EQ(parsed->exams[1].slot.examId, 99);
    EXPECT_EQ(parsed->exams[1].students.size(), 30);
    EXPECT_EQ(parsed->exams[1].students[29].studentId, 129);
    EXPECT_EQ(parsed->scale.gradeCriteria, g.gradeCriteria);
}

TEST(InformReply, AMalformedReplyIsRefused)
{
    GradeScale g;
    ExamSlot s = sampleSlot();
    const QByteArray good = InformReply::build({s.encode() + QByteArray(51 * 2, ' ')}, g.encode());
    QString why;
    EXPECT_TRUE(InformReply::parse(good, &why));
    // Dropping 30 bytes removes the terminator and part of the scale.
    EXPECT_FALSE(InformReply::parse(good.left(good.size() - 30), &why)); // scale cut
    EXPECT_FALSE(InformReply::parse(QByteArray("Inform7") + good.mid(7), &why));
    s.studentCount = -1;
    // A student count of −1 or 32000 makes the reply refused, even though it was built without
    // error.
    EXPECT_FALSE(InformReply::parse(InformReply::build({s.encode()}, g.encode()), &why));
    s.studentCount = 32000;
    EXPECT_FALSE(InformReply::parse(InformReply::build({s.encode()}, g.encode()), &why));
    EXPECT_FALSE(InformReply::parse("Nonnet", &why));
}

TEST(FilesReply, IsTwoCharactersAndTheDocumentsBackToBack)
{
    FilesReply r;
    r.admitted = '1';
    r.studentStatus = '0';
    r.documents = {QByteArray(20000, 'a'), QByteArray(25000, 'b'), QByteArray(30000, 'c')};
    const QByteArray wire = r.encode();
    // The 2 status characters followed by 75000 document bytes.
    EXPECT_EQ(wire.size(), 75002);
    const auto back = FilesReply::split(wire, {20000, 25000, 30000});
    ASSERT_TRUE(back);
    EXPECT_EQ(back->admitted, '1');
    EXPECT_EQ(back->documents[1], QByteArray(25000, 'b'));
    // Sizes summing to 74999 do not match, and a negative size is refused even when the sum,
    // 75000, does.
    EXPECT_FALSE(FilesReply::split(wire, {20000, 25000, 29999}));
    EXPECT_FALSE(FilesReply::split(wire, {20000, -5, 55005}));
}
