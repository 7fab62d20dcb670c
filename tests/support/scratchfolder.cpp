#include "tests/support/scratchfolder.h"

#include "server/core/databasefile.h"
#include "platform/core/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <gtest/gtest.h>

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

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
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
    qputenv("EXAM_PORT", QByteArray::number(freePort()));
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
