#include "platform/office/wordstate.h"

#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

// The document façade: the application, its documents and their page
// set-up; and how the layer writes a document's file, whole or not at all.

using namespace WordState;

QString WordApp::memoryFolderPrefix()
{
    return QStringLiteral("/dev/shm/exam-file-%1-").arg(::getpid());
}

namespace WordState {

Place bodyPlace(const Reference<css::text::XText> &body, const Reference<css::text::XTextCursor> &cursor)
{
    Place p;
    p.text = body;
    p.cursor = cursor;
    return p;
}

void closeDocument(const Reference<css::lang::XComponent> &component)
{
    Reference<css::util::XCloseable> c(component, UNO_QUERY);
    if (c.is())
        c->close(true);
    else
        component->dispose();
}

namespace {

// A folder in memory for one file the office writes, when the computer has
// one with room to spare: the office keeps its scratch files for a file
// beside it, and syncs each of them to the disk, a few a page, each a wait
// for the disk. None otherwise: the office then writes beside the target.
std::unique_ptr<QTemporaryDir> memoryFolder()
{
    const QString prefix = WordApp::memoryFolderPrefix();
    constexpr qint64 roomToSpare = 256 * 1024 * 1024;
    const QStorageInfo room(QFileInfo(prefix).absolutePath());
    if (!room.isValid() || !room.isReady() || room.fileSystemType() != "tmpfs" || room.bytesAvailable() < roomToSpare)
        return {};
    auto folder = std::make_unique<QTemporaryDir>(prefix + QStringLiteral("XXXXXX"));
    if (!folder->isValid())
        return {};
    return folder;
}

// A file on the disk before anything relies on it: a disk that is full, or
// fails, says so here at the latest.
bool syncedToDisk(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    return synced;
}

// The file the office wrote in memory, copied to the name reserved for it
// beside its target (never over a file that took that name meanwhile) and
// on the disk.
bool copiedToDisk(const QString &written, const QString &part)
{
    QFile from(written);
    QFile to(part);
    if (!from.open(QIODevice::ReadOnly) || !to.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    const QByteArray bytes = from.readAll();
    return to.write(bytes) == bytes.size() && to.flush() && ::fsync(to.handle()) == 0;
}

} // namespace

// Writes a document at path through write(), which stores it at the place it
// is given: in memory, or beside the target under a name of its own, which
// takes the target's name only once the document is whole and on the disk.
// A save that fails, or an office killed while it writes, leaves no
// half-written file under the name, and an older file of that name stays as
// it was.
void writeWhole(const QString &path, const std::function<void(const QString &part)> &write)
{
    const QFileInfo fi(path);
    // The office would make the missing folders; Word fails, and so must we.
    if (!fi.absoluteDir().exists())
        throw OfficeError(QStringLiteral("Нет папки ") + QDir::toNativeSeparators(fi.absolutePath()));
    QString part;
    {
        QTemporaryFile reserve(fi.absoluteDir().filePath(QStringLiteral(".") + fi.fileName() + QStringLiteral(".XXXXXX")));
        if (!reserve.open())
            throw OfficeError(QStringLiteral("Нет доступа на запись в папку ")
                              + QDir::toNativeSeparators(fi.absolutePath()));
        part = reserve.fileName();
    }
    struct Leftover
    {
        QString path;
        ~Leftover() { QFile::remove(path); }
    } leftover {part};
    bool onDisk = false;
    if (const std::unique_ptr<QTemporaryDir> memory = memoryFolder()) {
        const QString written = memory->filePath(fi.fileName());
        write(written);
        onDisk = copiedToDisk(written, part);
    } else {
        write(part);
        onDisk = syncedToDisk(part);
    }
    if (!onDisk)
        throw OfficeError(QStringLiteral("Файл не записан на диск"));
    if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(fi.absoluteFilePath()).constData()) != 0)
        throw OfficeError(QStringLiteral("Файл с этим именем не может быть заменён"));
}

void storeAsWord97(const Reference<css::lang::XComponent> &component, const QString &path)
{
    storeAsWord97(Reference<css::frame::XStorable>(component, UNO_QUERY_THROW), path);
}

// Stored without the office syncing it to the disk: writeWhole() syncs what
// it keeps, once.
void storeAsWord97(const Reference<css::frame::XStorable> &document, const QString &path)
{
    document->storeToURL(uno::fileUrl(path),
                         uno::props({{"FilterName", Any(OUString("MS Word 97"))},
                                     {"Overwrite", Any(true)},
                                     {"NoFileSync", Any(true)}}));
}

} // namespace WordState

WordApp::WordApp()
    : d(std::make_unique<Impl>())
    , m_documents(d.get())
    , m_selection(d.get())
    , m_document(d.get())
{
}

WordApp::~WordApp()
{
    quit();
}

WordApp::Selection &WordApp::selection()
{
    d->doc();
    return m_selection;
}

WordApp::Document &WordApp::activeDocument()
{
    d->doc();
    return m_document;
}

void WordApp::activateWindow(int n)
{
    const int count = static_cast<int>(d->docs.size());
    if (n < 1 || n > count)
        throw OfficeError(QStringLiteral("Нет окна номер %1").arg(n));
    d->active = d->docs[size_t(count - n)].get();
}

void WordApp::quit()
{
    if (d->quit)
        return;
    d->closeAll();
    d->quit = true;
    d->office.end();
}

bool WordApp::isRunning() const
{
    return !d->quit && d->office.isRunning();
}

qint64 WordApp::processId() const
{
    return d->office.processId();
}

void WordApp::interrupt()
{
    d->office.interrupt();
}

void WordApp::Documents::add()
{
    d->call([&] {
        Reference<css::frame::XComponentLoader> loader(d->office.impl().desktop, UNO_QUERY_THROW);
        d->adopt(
            loader->loadComponentFromURL("private:factory/swriter", "_blank", 0, uno::props({{"Hidden", Any(true)}})),
            true);
    });
}

void WordApp::Documents::open(const QString &path)
{
    if (!QFileInfo(path).isFile())
        throw OfficeError(QStringLiteral("Файл не найден: ") + path);
    d->call([&] {
        Reference<css::frame::XComponentLoader> loader(d->office.impl().desktop, UNO_QUERY_THROW);
        Reference<css::lang::XComponent> doc
            = loader->loadComponentFromURL(uno::fileUrl(path), "_blank", 0, uno::props({{"Hidden", Any(true)}}));
        if (!doc.is())
            throw OfficeError(QStringLiteral("LibreOffice не может открыть файл: ") + path);
        d->adopt(doc, false);
    });
}

int WordApp::Documents::count() const
{
    return static_cast<int>(d->docs.size());
}

void WordApp::PageSetup::setTopMargin(double points)
{
    d->setMargin("TopMargin", points);
}

void WordApp::PageSetup::setBottomMargin(double points)
{
    d->setMargin("BottomMargin", points);
}

void WordApp::PageSetup::setLeftMargin(double points)
{
    d->setMargin("LeftMargin", points);
}

void WordApp::PageSetup::setRightMargin(double points)
{
    d->setMargin("RightMargin", points);
}

double WordApp::PageSetup::topMargin() const
{
    return d->margin("TopMargin");
}

double WordApp::PageSetup::bottomMargin() const
{
    return d->margin("BottomMargin");
}

double WordApp::PageSetup::leftMargin() const
{
    return d->margin("LeftMargin");
}

double WordApp::PageSetup::rightMargin() const
{
    return d->margin("RightMargin");
}

void WordApp::exportPdf(const QString &documentPath, const QString &pdfPath)
{
    if (d->quit)
        throw OfficeError(QStringLiteral("LibreOffice уже завершён"));
    d->office.exportPdf(documentPath, pdfPath);
}
