#include "platform/core/binaryfile.h"

#include "platform/core/workfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace binfile {

namespace {

const QString kLinkRefused =
    QStringLiteral("На месте файла находится ссылка: через ссылку файл не записывается.");

bool failed(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

bool failedWithErrno(QString *error)
{
    return failed(error, qt_error_string(errno));
}

bool writeWhole(int fd, QByteArrayView data, qint64 offset)
{
    for (qsizetype done = 0; done < data.size();) {
        const ssize_t n = ::pwrite(fd, data.data() + done, static_cast<size_t>(data.size() - done), offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Opens the file itself, never a link in its place: that is refused. -1
// when it cannot be opened, the reason told.
int openNotThroughLink(const QString &path, int flags, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == ELOOP)
            failed(error, kLinkRefused);
        else
            failedWithErrno(error);
    }
    return fd;
}

// A name of our own beside the target, made by us alone: O_EXCL refuses
// whatever is there already, a link included.
int createBeside(const QString &path, QByteArray *made)
{
    const QFileInfo target(path);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = QStringLiteral(".") + target.fileName() + QStringLiteral(".%1")
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        *made = QFile::encodeName(target.dir().filePath(name));
        const int fd = ::open(made->constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

std::optional<QByteArray> readAll(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return std::nullopt;
    }
    QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        if (error)
            *error = f.errorString();
        return std::nullopt;
    }
    return data;
}

std::optional<QByteArray> readRecordFile(const QString &path, qsizetype size, const RecordFileMessages &messages,
                                         QString *message)
{
    auto fail = [message](const QString &text) -> std::optional<QByteArray> {
        if (message)
            *message = text;
        return std::nullopt;
    };
    if (!WorkFolder::existsExactly(path))
        return fail(messages.missing);
    QString why;
    auto data = readAll(path, &why);
    if (!data)
        return fail(messages.unreadable + why);
    if (data->size() < size)
        return fail(messages.tooShort);
    data->truncate(size);
    return data;
}

bool writeAfresh(const QString &path, QByteArrayView data, QString *error)
{
    // Never through a link: a link standing in the file's place (made by
    // anyone who may write the folder) would have the program destroy
    // whatever file it points at. The record is written under a fresh name
    // beside it and renamed over the name, which replaces the link itself
    // and leaves its target as it was.
    const QByteArray target = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    struct stat existing {};
    const bool regular = ::lstat(target.constData(), &existing) == 0 && S_ISREG(existing.st_mode);
    // A file the program may not write stays as it is.
    if (regular && ::access(target.constData(), W_OK) != 0)
        return failedWithErrno(error);
    QByteArray fresh;
    const int fd = createBeside(path, &fresh);
    if (fd < 0)
        return failedWithErrno(error);
    // An earlier file of the name keeps its permissions.
    bool whole = (!regular || ::fchmod(fd, existing.st_mode & 07777) == 0) && writeWhole(fd, data, 0)
        && ::fsync(fd) == 0;
    int why = errno;
    if (::close(fd) != 0 && whole) {
        whole = false;
        why = errno;
    }
    if (!whole || ::rename(fresh.constData(), target.constData()) != 0) {
        if (whole)
            why = errno;
        ::unlink(fresh.constData());
        errno = why;
        return failedWithErrno(error);
    }
    // The new name on the disk too, before anything relies on it.
    const int folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

bool writeAt(const QString &path, qint64 offset, QByteArrayView data, QString *error)
{
    // A file marked read-only is left as it is even when the program runs
    // with rights that could write it anyway: whoever marked it meant to keep
    // it from changing.
    const QFileInfo info(path);
    if (info.exists() && !(info.permissions() & QFileDevice::WriteOwner)) {
        if (error)
            *error = QStringLiteral("Файл доступен только для чтения.");
        return false;
    }
    // The bytes around the record are kept, so the file is written in
    // place, never through a link in its place.
    const int fd = openNotThroughLink(path, O_RDWR | O_CREAT, error);
    if (fd < 0)
        return false;
    const bool whole = writeWhole(fd, data, offset);
    const int writeErrno = errno;
    if (::close(fd) != 0 || !whole) {
        if (!whole)
            errno = writeErrno;
        return failedWithErrno(error);
    }
    return true;
}

bool openToAppend(QFile &file, QString *error)
{
    const int fd = openNotThroughLink(file.fileName(), O_WRONLY | O_APPEND | O_CREAT, error);
    if (fd < 0)
        return false;
    // The descriptor adds at the end by itself: the file is not told to seek.
    return file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle) || failed(error, file.errorString());
}

} // namespace binfile
