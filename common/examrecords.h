#pragma once
#include <QByteArray>
#include <QString>
#include <QVector>
#include <array>
#include <optional>

// The records that the examiner's program and the classroom program exchange,
// in files and over TCP, with their exact byte layouts. Texts are held as
// stored: padded with blanks to their field width.

// One open exam.
struct ExamSlot
{
    static constexpr int Size = 3654;
    static constexpr int MaxFiles = 500;
    // What a classroom computer takes: the students of one exam, and the
    // size of one question document.
    static constexpr int MaxStudents = 51;
    static constexpr qint32 MaxDocumentSize = 8 * 1024 * 1024;
    static constexpr double ClearedDate = 36892.0; // 1 January 2001

    qint16 slotNo = 0;
    QString examName;       // 200
    qint32 examId = 0;
    QString disciplineName; // 100
    qint16 disciplineId = 0;
    QString sessionName;    // 50
    qint16 sessionId = 0;
    qint16 questionCount = 0;
    qint16 fileCount = 0;
    qint16 testMinutes = 0;
    QString folder;         // 255
    QString groupName;      // 15
    qint16 groupId = 0;     // above 0: the slot is open
    qint16 studentCount = 0;
    double createdDate = ClearedDate;
    std::array<quint8, 501> maskedKeys{};
    std::array<quint8, 501> keyMask{};
    std::array<qint32, 501> fileSizes{};

    ExamSlot();
    bool isOpen() const { return groupId > 0; }
    // Empties the slot as a cancel does; slotNo and studentCount stay.
    void clear();
    // The right answer of question q (1..5 for A..E), or 0 when unset or out of range.
    int key(int q) const;

    QByteArray encode() const;
    static std::optional<ExamSlot> decode(QByteArrayView bytes);
};

// One student of an open exam.
struct StudentEntry
{
    static constexpr int Size = 51;

    qint32 studentId = 0;
    QString studentName;  // 30
    QString recordBookNo; // 15
    qint16 status = 0;

    QByteArray encode() const;
    static std::optional<StudentEntry> decode(QByteArrayView bytes);
};

// The grading bounds: grade 5 from/to, 4 from/to, 3 from/to, 2 from/to.
struct GradeScale
{
    static constexpr int Size = 18;

    std::array<qint16, 8> gradeCriteria{};
    bool showAnswerResult = false;

    QByteArray encode() const;
    static std::optional<GradeScale> decode(QByteArrayView bytes);
};

// The payload of "Files": positions 1..questionCount hold the questions drawn.
struct QuestionRequest
{
    static constexpr int Size = 110;

    qint32 examId = 0;
    qint32 studentId = 0;
    std::array<qint16, 51> questionNumbers{};

    QByteArray encode() const;
    static std::optional<QuestionRequest> decode(QByteArrayView bytes);
};

// One finished test.
struct TestResult
{
    static constexpr int Size = 217;

    qint32 studentId = 0;
    qint32 examId = 0;
    qint16 correctCount = 0;
    qint16 correctPercent = 0;
    quint8 grade = 0;
    std::array<qint16, 51> questionNumbers{};
    std::array<qint16, 51> answers{};

    QByteArray encode() const;
    static std::optional<TestResult> decode(QByteArrayView bytes);
};

// 50 numbers (positions 1 to 50), each followed by "_": the stored form of the
// answers given and of the questions asked.
QString underscoreList(const std::array<qint16, 51> &values);
