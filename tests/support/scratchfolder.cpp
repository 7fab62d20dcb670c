#include "tests/support/scratchfolder.h"

#include "server/core/databasefile.h"
#include "platform/core/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

QString sourcePath(const QString &relative)
{
    return QStringLiteral(EXAM_SOURCE_DIR "/") + relative;
}

namespace {

// The installer's script runs once per test program; each test gets a copy.
const QString &preparedTemplate()
{
    static QTemporaryDir dir;
    static bool done = false;
    if (!done) {
        done = true;
        QProcess p;
        p.start(sourcePath(QStringLiteral("install/prepare-workdir")), {dir.path()});
        p.waitForFinished(60000);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    static const QString path = dir.path();
    return path;
}

// A loopback port no other program is given while the returned socket is
// open, yet one this program's servers may listen on. A port merely found
// free and let go is the system's again at once: the next connection made
// anywhere on the computer, by a test program running beside this one, may
// take it as its own end. A socket bound to the port, never listening, keeps
// the system from handing the port out; its address marked reusable lets a
// listener of ours bind the port all the same. It is bound on every address,
// as the exam server listens: held on 127.0.0.1 alone, the port is still
// handed out to a test's classroom computer bound to 127.0.0.25, whose
// closed connection then keeps it from the server for a minute.
int holdFreePort(quint16 *port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof address;
    const int reuse = 1;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0
        || ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0) {
        ADD_FAILURE() << "no loopback port could be held: " << std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        *port = 0;
        return -1;
    }
    *port = ntohs(address.sin_port);
    return fd;
}

void copyTree(const QString &from, const QString &to)
{
    QDir src(from);
    QDir().mkpath(to);
    for (const QFileInfo &fi : src.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = to + QLatin1Char('/') + fi.fileName();
        if (fi.isDir())
            copyTree(fi.filePath(), target);
        else
            QFile::copy(fi.filePath(), target);
    }
}

} // namespace

ScratchFolder::ScratchFolder(bool prepared)
    : m_previousRoot(qgetenv("EXAM_ROOT"))
    , m_hadRoot(qEnvironmentVariableIsSet("EXAM_ROOT"))
    , m_previousPort(qgetenv("EXAM_PORT"))
    , m_hadPort(qEnvironmentVariableIsSet("EXAM_PORT"))
{
    qputenv("EXAM_ROOT", m_dir.path().toUtf8());
    quint16 port = 0;
    m_portHold = holdFreePort(&port);
    qputenv("EXAM_PORT", QByteArray::number(port));
    if (prepared)
        copyTree(preparedTemplate(), m_dir.path());
}

ScratchFolder::~ScratchFolder()
{
    if (m_hadRoot)
        qputenv("EXAM_ROOT", m_previousRoot);
    else
        qunsetenv("EXAM_ROOT");
    if (m_hadPort)
        qputenv("EXAM_PORT", m_previousPort);
    else
        qunsetenv("EXAM_PORT");
    if (m_portHold >= 0)
        ::close(m_portHold);
}

void ScratchFolder::write(const QString &relative, const QByteArray &bytes) const
{
    const QString p = path(relative);
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray ScratchFolder::read(const QString &relative) const
{
    QFile f(path(relative));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool ScratchFolder::exists(const QString &relative) const
{
    return QFileInfo::exists(path(relative));
}

QSqlDatabase openScratchDatabase(const ScratchFolder &folder)
{
    QString why;
    const auto db = Db::open(folder.path(QStringLiteral("bdtester.mdb")), DatabaseFile::ConnectionName, &why);
    if (!db) {
        ADD_FAILURE() << "the scratch database did not open: " << why.toStdString();
        return {};
    }
    return *db;
}

void closeScratchDatabase(QSqlDatabase &db)
{
    db = QSqlDatabase();
    Db::close(DatabaseFile::ConnectionName);
}
