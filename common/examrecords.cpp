/*
 * Turns each exchanged record into its fixed byte layout and back, using RecordWriter and
 * RecordReader with the fields in one shared order, so encode and decode must change together.
 * Each decode returns nothing when given fewer than Size bytes and reads only the first Size
 * bytes, which lets a caller pass a view that runs on into the next record. ExamSlot also keeps
 * its answer keys split over two byte arrays and rebuilds each key on demand in key().
 */
#include "common/examrecords.h"

#include "platform/core/fixedrecord.h"

namespace {

// Writes every element in index order, position 0 included, so the 51-element arrays take 102
// bytes even though only positions 1 to 50 carry questions.
template <std::size_t N>
void writeI16s(RecordWriter &w, const std::array<qint16, N> &a)
{
    for (qint16 v : a)
        w.i16(v);
}

// Reads in the same order writeI16s writes, so the two stay byte for byte symmetric.
template <std::size_t N>
void readI16s(RecordReader &r, std::array<qint16, N> &a)
{
    for (qint16 &v : a)
        v = r.i16();
}

QString blanks(int n)
{
    return QString(n, QLatin1Char(' '));
}

} // namespace

// Starting from clear() gives a fresh slot the cancelled state; slotNo and studentCount keep their
// member defaults of 0.
ExamSlot::ExamSlot()
{
    clear();
}

// Texts become blanks of exactly their field widths, the stored form; groupId becomes 0, so
// isOpen() turns false.
void ExamSlot::clear()
{
    createdDate = ClearedDate;
    disciplineName = blanks(100);
    examName = blanks(200);
    groupName = blanks(15);
    folder = blanks(255);
    sessionName = blanks(50);
    disciplineId = examId = 0;
    groupId = sessionId = questionCount = fileCount = testMinutes = 0;
    maskedKeys.fill(0);
    keyMask.fill(0);
    fileSizes.fill(0);
}

// The key is the difference of the two arrays: maskedKeys 7 and keyMask 4 give 3, that is C. A
// difference below 1 or above 5, or a masked byte below its mask, gives 0. Index 0 is never read.
int ExamSlot::key(int q) const
{
    if (q < 1 || q > MaxFiles || maskedKeys[q] < keyMask[q])
        return 0;
    const int k = maskedKeys[q] - keyMask[q];
    return k >= 1 && k <= 5 ? k : 0;
}

// The widths add up to Size: 648 bytes of fields, then 501 + 501 key bytes and 501 four-byte sizes
// make 3654. studentCount lands at offset 638, which Protocol's Inform framing reads directly.
QByteArray ExamSlot::encode() const
{
    RecordWriter w(Size);
    w.i16(slotNo).text(examName, 200).i32(examId).text(disciplineName, 100).i16(disciplineId);
    w.text(sessionName, 50).i16(sessionId).i16(questionCount).i16(fileCount).i16(testMinutes);
    w.text(folder, 255).text(groupName, 15).i16(groupId).i16(studentCount).f64(createdDate);
    // The key arrays go out as raw bytes, one per question.
    w.bytes(QByteArrayView(reinterpret_cast<const char *>(maskedKeys.data()), maskedKeys.size()));
    w.bytes(QByteArrayView(reinterpret_cast<const char *>(keyMask.data()), keyMask.size()));
    for (qint32 s : fileSizes)
        w.i32(s);
    return w.data();
}

std::optional<ExamSlot> ExamSlot::decode(QByteArrayView bytes)
{
    if (bytes.size() < Size)
        return std::nullopt;
    RecordReader r(bytes.first(Size));
    ExamSlot s;
    s.slotNo = r.i16();
    s.examName = r.text(200);
    s.examId = r.i32();
    s.disciplineName = r.text(100);
    s.disciplineId = r.i16();
    s.sessionName = r.text(50);
    s.sessionId = r.i16();
    s.questionCount = r.i16();
    s.fileCount = r.i16();
    s.testMinutes = r.i16();
    s.folder = r.text(255);
    s.groupName = r.text(15);
    s.groupId = r.i16();
    s.studentCount = r.i16();
    s.createdDate = r.f64();
    for (quint8 &b : s.maskedKeys)
        b = r.u8();
    for (quint8 &b : s.keyMask)
        b = r.u8();
    for (qint32 &v : s.fileSizes)
        v = r.i32();
    // Of the decoders, only this one also rejects a read the reader reports as failed.
    if (!r.ok())
        return std::nullopt;
    return s;
}

QByteArray StudentEntry::encode() const
{
    // 4 + 30 + 15 + 2 bytes give the 51 of Size.
    RecordWriter w(Size);
    w.i32(studentId).text(studentName, 30).text(recordBookNo, 15).i16(status);
    return w.data();
}

std::optional<StudentEntry> StudentEntry::decode(QByteArrayView bytes)
{
    if (bytes.size() < Size)
        return std::nullopt;
    RecordReader r(bytes.first(Size));
    StudentEntry e;
    e.studentId = r.i32();
    e.studentName = r.text(30);
    e.recordBookNo = r.text(15);
    e.status = r.i16();
    return e;
}

QByteArray GradeScale::encode() const
{
    RecordWriter w(Size);
    writeI16s(w, gradeCriteria);
    w.boolean(showAnswerResult);
    return w.data();
}

std::optional<GradeScale> GradeScale::decode(QByteArrayView bytes)
{
    if (bytes.size() < Size)
        return std::nullopt;
    RecordReader r(bytes.first(Size));
    GradeScale g;
    readI16s(r, g.gradeCriteria);
    g.showAnswerResult = r.boolean();
    return g;
}

QByteArray QuestionRequest::encode() const
{
    // 4 + 4 + 51 × 2 bytes give the 110 of Size.
    RecordWriter w(Size);
    w.i32(examId).i32(studentId);
    writeI16s(w, questionNumbers);
    return w.data();
}

std::optional<QuestionRequest> QuestionRequest::decode(QByteArrayView bytes)
{
    if (bytes.size() < Size)
        return std::nullopt;
    RecordReader r(bytes.first(Size));
    QuestionRequest q;
    q.examId = r.i32();
    q.studentId = r.i32();
    readI16s(r, q.questionNumbers);
    return q;
}

QByteArray TestResult::encode() const
{
    // 4 + 4 + 2 + 2 + 1 + 102 + 102 bytes give the 217 of Size.
    RecordWriter w(Size);
    w.i32(studentId).i32(examId).i16(correctCount).i16(correctPercent).u8(grade);
    writeI16s(w, questionNumbers);
    writeI16s(w, answers);
    return w.data();
}

std::optional<TestResult> TestResult::decode(QByteArrayView bytes)
{
    if (bytes.size() < Size)
        return std::nullopt;
    RecordReader r(bytes.first(Size));
    TestResult t;
    t.studentId = r.i32();
    t.examId = r.i32();
    t.correctCount = r.i16();
    t.correctPercent = r.i16();
    t.grade = r.u8();
    readI16s(r, t.questionNumbers);
    readI16s(r, t.answers);
    return t;
}

// Skips position 0 and always writes 50 entries, zeros included: answers 3 and 1 followed by zeros
// give "3_1_0_0_…".
QString underscoreList(const std::array<qint16, 51> &values)
{
    QString out;
    out.reserve(200);
    for (int k = 1; k <= 50; ++k) {
        out += QString::number(values[k]);
        out += QLatin1Char('_');
    }
    return out;
}
