/*
 * Opens exam slot n for the classroom computers by writing exchange files into the work folder:
 * spis<n>.tst with the group's encoded students, info<n>.tst with the encoded ExamSlot, and
 * sinf.tst with the grade scale from the settings. writeExamFiles checks that the ids and counts
 * fit the record, that question documents 1..fileCount exist and are not too large, and that the
 * group is neither empty nor too large. Most failures remove the slot's spis and info files before
 * returning; the two too-large outcomes return without removing them.
 */
#include "server/core/examopening.h"

#include "server/core/serversettings.h"
#include "platform/core/binaryfile.h"
#include "platform/core/fixedrecord.h"
#include "platform/core/valuetext.h"
#include "platform/core/workfolder.h"

#include <QFile>
#include <QFileInfo>

namespace {

QString exchangeFile(const char *stem, int n)
{
    // For example, ("spis", 3) gives spis3.tst in the work folder.
    return WorkFolder::path(QString::fromLatin1(stem) + QString::number(n) + QStringLiteral(".tst"));
}

bool fitsInt16(qint64 v)
{
    // This is the non-negative range of a qint16, so negative values are rejected as well.
    return v >= 0 && v <= 32767;
}

ExamOpening outcome(ExamOpening::Outcome outcome)
{
    ExamOpening o;
    o.outcome = outcome;
    return o;
}

ExamOpening filesNotWritten(int n)
{
    removeExamFiles(n);
    return outcome(ExamOpening::FilesNotWritten);
}

} // namespace

void removeExamFiles(int n)
{
    QFile::remove(exchangeFile("spis", n));
    QFile::remove(exchangeFile("info", n));
}

ExamOpening writeExamFiles(const QSqlDatabase &db, int n, const ExamToOpen &exam, const ServerSettings &settings)
{
    ExamSlot s;
    s.createdDate = valuetext::toDayCount(exam.exam.created);
    s.disciplineName = fixedText(exam.disciplineName, 100);
    s.examName = fixedText(exam.examName, 200);
    s.groupName = fixedText(exam.groupName, 15);
    s.folder = fixedText(exam.folder, 255);
    s.sessionName = fixedText(exam.sessionName, 50);

    // Ids and counts travel as 16-bit numbers; a value that does not fit
    // would reach the terminals wrapped.
    const ExamRecord &e = exam.exam;
    // For example, a group id of 0 fails, a question count of 51 fails, and 30 questions over 25
    // files fails, because a ticket cannot hold more questions than there are documents. The exam
    // id may go up to 0x7FFFFFFF because it travels as 32 bits.
    if (!fitsInt16(e.disciplineId) || !fitsInt16(exam.groupId) || exam.groupId < 1 || !fitsInt16(e.sessionId)
        || e.id < 1 || e.id > 0x7FFFFFFF || e.questionCount < 1 || e.questionCount > 50 || !fitsInt16(e.testMinutes)
        || exam.fileCount < 1 || exam.fileCount > 500 || e.questionCount > exam.fileCount)
        return filesNotWritten(n);
    s.disciplineId = static_cast<qint16>(e.disciplineId);
    s.examId = static_cast<qint32>(e.id);
    s.groupId = static_cast<qint16>(exam.groupId);
    s.sessionId = static_cast<qint16>(e.sessionId);
    s.questionCount = static_cast<qint16>(e.questionCount);
    s.fileCount = static_cast<qint16>(exam.fileCount);
    s.testMinutes = static_cast<qint16>(e.testMinutes);
    s.maskedKeys = exam.maskedKeys;
    s.keyMask = exam.keyMask;

    // The folder is taken back from the slot and trimmed before the document paths are built.
    const QString folder = s.folder.trimmed();
    for (int q = 1; q <= s.fileCount; ++q) {
        // The documents are named 1.doc to <fileCount>.doc, and each size is stored at the index
        // of its own file number.
        const QFileInfo document(WorkFolder::path(folder + QLatin1Char('/') + QString::number(q) + QStringLiteral(".doc")));
        if (!document.isFile())
            return filesNotWritten(n);
        // The classroom computers refuse a list that holds a larger document,
        // and with it every exam of the list.
        if (document.size() > ExamSlot::MaxDocumentSize) {
            ExamOpening tooLarge = outcome(ExamOpening::DocumentTooLarge);
            tooLarge.document = q;
            return tooLarge;
        }
        s.fileSizes[q] = static_cast<qint32>(document.size());
    }

    const auto students = studentsOfGroup(db, exam.groupId);
    // A failed query and a group without students both end the opening.
    if (!students || students->isEmpty())
        return filesNotWritten(n);
    // The classroom computers list at most 51 students of an exam and refuse
    // a longer list, and with it every exam of the list.
    if (students->size() > ExamSlot::MaxStudents) {
        ExamOpening tooLarge = outcome(ExamOpening::GroupTooLarge);
        tooLarge.studentCount = static_cast<int>(students->size());
        return tooLarge;
    }
    s.studentCount = static_cast<qint16>(students->size());
    QByteArray list;
    for (const StudentRecord &student : *students) {
        StudentEntry entry;
        entry.studentId = static_cast<qint32>(student.id);
        entry.studentName = student.name;
        entry.recordBookNo = student.recordBookNo;
        entry.status = static_cast<qint16>(student.status);
        list += entry.encode();
    }

    GradeScale scale;
    scale.gradeCriteria = settings.gradeCriteria;
    scale.showAnswerResult = settings.showAnswerResult;
    // sinf.tst has no slot number, so every slot writes the same file; a failed write removes only
    // the slot's spis and info files.
    if (!binfile::writeAfresh(exchangeFile("spis", n), list) || !binfile::writeAfresh(exchangeFile("info", n), s.encode())
        || !binfile::writeAfresh(WorkFolder::path(QStringLiteral("sinf.tst")), scale.encode()))
        return filesNotWritten(n);

    ExamOpening written;
    // On success, the returned value carries the slot record exactly as it was encoded into
    // info<n>.tst.
    written.slot = s;
    return written;
}
