#pragma once
#include "server/core/examsession.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <utility>

// A file descriptor closed when it goes out of scope.
class FileHandle
{
public:
    explicit FileHandle(int fd = -1)
        : m_fd(fd)
    {
    }
    FileHandle(FileHandle &&other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    FileHandle &operator=(FileHandle &&other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;
    ~FileHandle();
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// The files the exam server sends, kept in memory and read again only when
// they have changed: the exchange files of the open slots and the question
// documents asked for. The same files go to every computer, and twenty
// computers asking for the same folder at the start of a test then cost a
// look at each file; the sockets send the kept bytes themselves instead of
// a fresh copy for each. Used on the exam server's thread only.
class DocumentCache
{
public:
    DocumentCache();
    ~DocumentCache();
    DocumentCache(const DocumentCache &) = delete;
    DocumentCache &operator=(const DocumentCache &) = delete;

    // An open slot's exchange files, checked against the slot.
    struct SlotFiles
    {
        QByteArray info;
        QByteArray students;
        bool holds(qint32 studentId) const;
    };

    // The reply an "Inform" gets with these exams: the open slots whose
    // exchange files are whole, the grade scale and the terminator;
    // "Nonnet" while no session is open or no slot can be offered. `listed`
    // receives the exam record sent for each slot, by slot number.
    QByteArray informReply(const ExamSession::Snapshot &exams, QHash<int, QByteArray> *listed = nullptr);
    // Slot n's files when they are its own and whole.
    std::optional<SlotFiles> slotFiles(int n, const ExamSlot &slot);
    // "sinf.tst" when it is whole.
    std::optional<QByteArray> gradeScale();
    // A question document as kept: its bytes, and the same bytes in a
    // memory file from `offset` on, which the system can feed a socket from
    // without copying them (no memory file when none could be made). The
    // memory file is only ever appended to: the bytes a reply is sending
    // stay as they were read, whatever happens to the document meanwhile.
    struct Document
    {
        QByteArray bytes;
        std::shared_ptr<const FileHandle> copy;
        qint64 offset = 0;
    };
    // The documents of slot n for the questions at positions 1 to the
    // slot's question count, in that order; nothing when one is missing or
    // has another size than the slot recorded.
    std::optional<QList<Document>> documents(int n, const ExamSlot &slot, const std::array<qint16, 51> &numbers);
    // Lets go of the documents of the slots that are not open.
    void keepOnlyOpen(const ExamSession::Snapshot &exams);

    // One version of a file: writing it afresh or changing it in place gives
    // another.
    struct FileStamp
    {
        qint64 size = -1;
        quint64 inode = 0;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
        bool operator==(const FileStamp &) const = default;
    };
    // A file's bytes as read, with the version they were read from.
    struct KeptFile
    {
        FileStamp stamp;
        QByteArray bytes;
        // Where these bytes are in the slot's memory file, once put there.
        std::shared_ptr<const FileHandle> copy;
        qint64 offset = 0;
    };

private:
    // The documents of one slot's folder that have been asked for.
    struct SlotDocuments
    {
        qint32 examId = 0;
        QString folder;
        QHash<int, KeptFile> byNumber;
        // The memory file the documents are appended to, and its length.
        std::shared_ptr<const FileHandle> copies;
        qint64 copiesEnd = 0;
    };
    // A slot's exam record as decoded from the bytes of its file: decoded
    // again only when the file was read anew.
    struct DecodedSlot
    {
        QByteArray info;
        std::optional<ExamSlot> record;
    };
    // The last Inform reply and the parts it was built from.
    struct BuiltReply
    {
        QList<QByteArray> parts;
        QByteArray reply;
    };

    std::optional<QByteArray> exchangeFile(const QString &name, qint64 size);
    int rootFolder();
    static void keepCopy(SlotDocuments &slot, KeptFile &doc);

    int m_root = -1;
    QString m_rootPath;
    std::array<SlotDocuments, ExamSession::SlotCount> m_documents;
    std::array<DecodedSlot, ExamSession::SlotCount> m_decoded;
    QHash<QString, KeptFile> m_exchangeFiles;
    BuiltReply m_built;
};
