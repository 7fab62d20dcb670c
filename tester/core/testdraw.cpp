/*
 * Checks a received exam list, unmasks an exam's keys and draws a test's questions. The draw is
 * 1-based, positions 1..questionCount, and documentSizes() and expectedReplyBytes() read it in
 * that same order, so the sizes they give frame the documents of the "Files" reply in the order
 * they arrive.
 */
#include "tester/core/testdraw.h"

#include <QRandomGenerator>
#include <numeric>
#include <vector>

namespace TestDraw {

QString checkExams(const InformReply &reply)
{
    // An exam list holds at most five exams.
    if (reply.exams.size() > 5)
        return QStringLiteral("в списке больше пяти экзаменов");
    for (const InformReply::Exam &e : reply.exams) {
        const ExamSlot &s = e.slot;
        if (e.students.size() > ExamSlot::MaxStudents)
            return QStringLiteral("в группе %1 больше 51 студента").arg(s.groupName.trimmed());
        if (s.fileCount < 1 || s.fileCount > ExamSlot::MaxFiles)
            return QStringLiteral("неверное количество файлов-вопросов экзамена");
        // More questions than the pool holds could not all be distinct.
        if (s.questionCount < 1 || s.questionCount > 50 || s.questionCount > s.fileCount)
            return QStringLiteral("неверное количество вопросов в тесте");
        // fileSizes is indexed from 1, like the question numbers.
        for (int q = 1; q <= s.fileCount; ++q)
            if (s.fileSizes[q] < 0 || s.fileSizes[q] > ExamSlot::MaxDocumentSize)
                return QStringLiteral("неверный размер файла с вопросом");
    }
    return {};
}

std::array<quint8, 501> unmaskKeys(const ExamSlot &exam)
{
    std::array<quint8, 501> keys{};
    // The second bound keeps an unchecked fileCount from indexing past ExamSlot::MaxFiles.
    for (int q = 1; q <= exam.fileCount && q <= ExamSlot::MaxFiles; ++q)
        keys[q] = static_cast<quint8>(exam.key(q));
    return keys;
}

std::array<qint16, 51> drawQuestions(const ExamSlot &exam)
{
    std::array<qint16, 51> out{};
    // Both counts are clamped, so an unchecked exam can't index past the arrays. For example,
    // fileCount 3 with questionCount 5 gives pool 3 and count 3.
    const int pool = qBound(0, int(exam.fileCount), ExamSlot::MaxFiles);
    const int count = qBound(0, int(exam.questionCount), qMin(50, pool));
    // A partial shuffle: each position takes one of the numbers not drawn yet,
    // so the draw always ends, however the pool compares with the count.
    std::vector<qint16> numbers(pool);
    std::iota(numbers.begin(), numbers.end(), qint16(1));
    for (int i = 0; i < count; ++i) {
        // j lies in i..pool-1. With pool 4 and i 1, bounded(3) gives 0..2, so j is 1..3. Since
        // count never exceeds pool, the bound stays at least 1.
        const int j = i + static_cast<int>(QRandomGenerator::global()->bounded(pool - i));
        std::swap(numbers[i], numbers[j]);
        // Position 0 of out stays 0, and position i+1 takes the number just drawn.
        out[i + 1] = numbers[i];
    }
    return out;
}

QVector<qint32> documentSizes(const ExamSlot &exam, const std::array<qint16, 51> &questions)
{
    QVector<qint32> sizes;
    for (int i = 1; i <= exam.questionCount && i <= 50; ++i) {
        const int q = questions[i];
        // A number out of range counts as an empty document, so the reply's length stays defined.
        sizes << (q >= 1 && q <= ExamSlot::MaxFiles ? exam.fileSizes[q] : 0);
    }
    return sizes;
}

qint64 expectedReplyBytes(const ExamSlot &exam, const std::array<qint16, 51> &questions)
{
    return FilesReply::length(documentSizes(exam, questions));
}

} // namespace TestDraw
