#include "server/examday/documentcache.h"

#include "common/protocol.h"
#include "platform/core/valuetext.h"
#include "platform/core/workfolder.h"

#include <QFile>
#include <QtEndian>
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// A slot's memory file is begun anew beyond this length: documents changed
// again and again during an exam leave their old bytes behind in it.
constexpr qint64 kMaxCopies = 256 * 1024 * 1024;

// A folder of the work folder, reached one name at a time without following
// a symbolic link: a link planted inside the work folder cannot lead the
// server to serve a file from elsewhere. Invalid when any step fails.
FileHandle openFolderInside(const QString &relative)
{
    if (!WorkFolder::inside(relative))
        return FileHandle();
    FileHandle folder(::open(QFile::encodeName(WorkFolder::root()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    for (const QString &part : rel.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (!folder.valid())
            break;
        if (part == QLatin1String("."))
            continue;
        folder = FileHandle(
            ::openat(folder.get(), QFile::encodeName(part).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return folder;
}

std::optional<DocumentCache::FileStamp> regularFileStamp(const struct stat &st)
{
    if (!S_ISREG(st.st_mode))
        return std::nullopt;
    DocumentCache::FileStamp stamp;
    stamp.size = st.st_size;
    stamp.inode = st.st_ino;
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return stamp;
}

// The file `name` of the folder open as `folder`, read again only when it
// has changed; nothing when it is not a plain file there of the size given
// (-1: any). A look at the file (without following a link in its place)
// decides; it costs a fraction of opening it, which only a changed file
// needs. A link is not followed, and a special file (a pipe) is neither
// waited on nor read.
std::optional<QByteArray> readKept(DocumentCache::KeptFile &kept, int folder, const QByteArray &name, qint64 size)
{
    struct stat st;
    if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    const auto seen = regularFileStamp(st);
    if (!seen || (size >= 0 && seen->size != size))
        return std::nullopt;
    if (kept.stamp == *seen)
        return kept.bytes;

    const FileHandle file(::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.valid() || ::fstat(file.get(), &st) != 0)
        return std::nullopt;
    const auto stamp = regularFileStamp(st);
    if (!stamp || (size >= 0 && stamp->size != size))
        return std::nullopt;
    QByteArray bytes(stamp->size, Qt::Uninitialized);
    qint64 got = 0;
    while (got < stamp->size) {
        const ssize_t n = ::pread(file.get(), bytes.data() + got, size_t(stamp->size - got), got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        got += n;
    }
    kept = DocumentCache::KeptFile{*stamp, bytes, nullptr, 0};
    return bytes;
}

} // namespace

FileHandle::~FileHandle()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool DocumentCache::SlotFiles::holds(qint32 studentId) const
{
    // Only the id of each entry is read: the names need no decoding here.
    for (qsizetype pos = 0; pos + StudentEntry::Size <= students.size(); pos += StudentEntry::Size)
        if (qFromLittleEndian<qint32>(students.constData() + pos) == studentId)
            return true;
    return false;
}

DocumentCache::DocumentCache() = default;

DocumentCache::~DocumentCache()
{
    if (m_root >= 0)
        ::close(m_root);
}

int DocumentCache::rootFolder()
{
    // The work folder stays open: each request then costs a look at its
    // files, not a walk to them.
    if (m_root >= 0 && m_rootPath == WorkFolder::root())
        return m_root;
    if (m_root >= 0)
        ::close(m_root);
    m_rootPath = WorkFolder::root();
    m_root = openFolderInside(QString()).release();
    return m_root;
}

std::optional<QByteArray> DocumentCache::exchangeFile(const QString &name, qint64 size)
{
    KeptFile &kept = m_exchangeFiles[name];
    const int root = rootFolder();
    auto bytes = root >= 0 ? readKept(kept, root, QFile::encodeName(name), size) : std::nullopt;
    if (!bytes)
        kept = KeptFile{};
    return bytes;
}

std::optional<QByteArray> DocumentCache::gradeScale()
{
    return exchangeFile(QStringLiteral("sinf.tst"), GradeScale::Size);
}

std::optional<DocumentCache::SlotFiles> DocumentCache::slotFiles(int n, const ExamSlot &slot)
{
    // A slot is offered only with files that are its own and whole: what the
    // terminals read from them must match what the server serves and grades.
    const QString number = QString::number(n);
    // Each file's size is known before it is read: a file of another size
    // is not the one the set-up wrote, and a huge one is never read whole.
    const auto info = exchangeFile(QStringLiteral("info") + number + QStringLiteral(".tst"), ExamSlot::Size);
    if (!info)
        return std::nullopt;
    DecodedSlot &decoded = m_decoded[n];
    if (!decoded.info.isSharedWith(*info))
        decoded = DecodedSlot{*info, ExamSlot::decode(*info)};
    const std::optional<ExamSlot> &rec = decoded.record;
    if (!rec || rec->groupId != slot.groupId || rec->examId != slot.examId || rec->questionCount != slot.questionCount
        || rec->fileCount != slot.fileCount || rec->studentCount != slot.studentCount || rec->folder != slot.folder
        || rec->fileSizes != slot.fileSizes || rec->maskedKeys != slot.maskedKeys || rec->keyMask != slot.keyMask
        || rec->studentCount < 0)
        return std::nullopt;
    const auto students = exchangeFile(QStringLiteral("spis") + number + QStringLiteral(".tst"),
                                       qint64(rec->studentCount) * StudentEntry::Size);
    if (!students)
        return std::nullopt;
    return SlotFiles{*info, *students};
}

QByteArray DocumentCache::informReply(const ExamSession::Snapshot &exams, QHash<int, QByteArray> *listed)
{
    if (listed)
        listed->clear();
    if (!exams.running)
        return Protocol::Nonnet.toByteArray();
    QList<QByteArray> parts;
    for (int n = 0; n < ExamSession::SlotCount; ++n) {
        if (!exams.examSlots[n].isOpen())
            continue;
        if (const auto files = slotFiles(n, exams.examSlots[n])) {
            parts << files->info << files->students;
            if (listed)
                listed->insert(n, files->info);
        }
    }
    const auto scale = gradeScale();
    // Without a slot or a grade scale there is nothing to offer: "Nonnet"
    // makes the terminal ask again a few seconds later, where an empty list
    // would leave it waiting for the student to ask for a refresh.
    if (parts.isEmpty() || !scale)
        return Protocol::Nonnet.toByteArray();
    parts << *scale;

    // The same files as last time give the same reply, built once.
    const auto same = [&] {
        if (parts.size() != m_built.parts.size())
            return false;
        for (qsizetype k = 0; k < parts.size(); ++k)
            if (!parts[k].isSharedWith(m_built.parts[k]))
                return false;
        return true;
    };
    if (!same()) {
        QVector<QByteArray> blocks;
        for (qsizetype k = 0; k + 1 < parts.size(); k += 2)
            blocks << parts[k] + parts[k + 1];
        m_built = BuiltReply{parts, InformReply::build(blocks, parts.last())};
    }
    return m_built.reply;
}

void DocumentCache::keepCopy(SlotDocuments &slot, KeptFile &doc)
{
    if (doc.copy)
        return;
    if (!slot.copies || !slot.copies->valid() || slot.copiesEnd + doc.bytes.size() > kMaxCopies) {
        // Replies still sending from the old one keep it open.
        slot.copies = std::make_shared<const FileHandle>(::memfd_create("documents", MFD_CLOEXEC));
        slot.copiesEnd = 0;
    }
    const int fd = slot.copies->get();
    qint64 put = 0;
    while (fd >= 0 && put < doc.bytes.size()) {
        const ssize_t n = ::pwrite(fd, doc.bytes.constData() + put, size_t(doc.bytes.size() - put), slot.copiesEnd + put);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        put += n;
    }
    if (put == doc.bytes.size() && fd >= 0) {
        doc.copy = slot.copies;
        doc.offset = slot.copiesEnd;
    }
    // A part written and not kept is never read: the next one goes after it.
    slot.copiesEnd += put;
}

std::optional<QList<DocumentCache::Document>> DocumentCache::documents(int n, const ExamSlot &slot,
                                                          const std::array<qint16, 51> &numbers)
{
    // Served from what the slot recorded when the exam was opened: its
    // question count, folder and document sizes are what the terminal cuts
    // the reply by, so a document that is gone or has changed its size
    // refuses the request rather than send a reply of another length. A
    // document is kept while its slot holds the same exam.
    SlotDocuments &kept = m_documents[n];
    if (kept.examId != slot.examId || kept.folder != slot.folder) {
        kept = SlotDocuments{};
        kept.examId = slot.examId;
        kept.folder = slot.folder;
    }
    if (!slot.isOpen())
        return std::nullopt;
    const FileHandle folder = openFolderInside(valuetext::trimBlanks(slot.folder));
    if (!folder.valid())
        return std::nullopt;
    QList<Document> out;
    out.reserve(slot.questionCount);
    for (int k = 1; k <= slot.questionCount; ++k) {
        const int q = numbers[k];
        if (q < 1 || q > ExamSlot::MaxFiles)
            return std::nullopt;
        KeptFile &doc = kept.byNumber[q];
        const auto bytes = readKept(doc, folder.get(), QByteArray::number(q) + ".doc", slot.fileSizes[q]);
        if (!bytes) {
            kept.byNumber.remove(q);
            return std::nullopt;
        }
        // A document read anew has no copy yet.
        keepCopy(kept, doc);
        out << Document{*bytes, doc.copy, doc.offset};
    }
    return out;
}

void DocumentCache::keepOnlyOpen(const ExamSession::Snapshot &exams)
{
    for (int n = 0; n < ExamSession::SlotCount; ++n)
        if (!exams.examSlots[n].isOpen())
            m_documents[n] = SlotDocuments{};
}
