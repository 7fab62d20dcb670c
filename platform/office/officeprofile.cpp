#include "platform/office/officeprofile.h"

#include "platform/office/office.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace {

const QString profilePrefix = QStringLiteral("exam-office-");

QString readSetting(const QString &file, const QString &key)
{
    QFile f(officeProgramFile(file));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QString prefix = key + QLatin1Char('=');
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    }
    return {};
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw OfficeError(QStringLiteral("Не могу подготовить профиль LibreOffice: ") + path);
}

// A new profile makes the office spend seconds on its first-start work and
// then exit to be started again. Recording the version it last ran as, and
// the build whose extensions are already in place, brings a start down to a
// fraction of a second. Document locking is off: these offices are private,
// and a lock file left by a killed office must never stop the next build.
void prepareProfile(const QString &dir)
{
    const QString version
        = readSetting(QStringLiteral("bootstraprc"), QStringLiteral("ProductKey")).section(QLatin1Char(' '), -1);
    QByteArray xcu = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
                     "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                     "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n";
    if (QRegularExpression(QStringLiteral("^[0-9.]+$")).match(version).hasMatch())
        xcu += "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" "
               "oor:op=\"fuse\"><value>"
            + version.toLatin1() + "</value></prop></item>\n";
    xcu += "<item oor:path=\"/org.openoffice.Office.Common/Misc\">"
           "<prop oor:name=\"UseLocking\" oor:op=\"fuse\"><value>false</value></prop>"
           "<prop oor:name=\"UseDocumentOOoLockFile\" oor:op=\"fuse\"><value>false</value></prop>"
           "<prop oor:name=\"FirstRun\" oor:op=\"fuse\"><value>false</value></prop></item>\n"
           "</oor:items>\n";
    writeFile(dir + QStringLiteral("/user/registrymodifications.xcu"), xcu);
    const QString build = readSetting(QStringLiteral("versionrc"), QStringLiteral("buildid"));
    if (!build.isEmpty())
        writeFile(dir + QStringLiteral("/user/extensions/buildid"), build.toUtf8());
    writeFile(dir + QStringLiteral("/owner"), QByteArray::number(QCoreApplication::applicationPid()));
    QDir().mkpath(dir + QStringLiteral("/tmp"));
}


// The sockets an office makes in /tmp for its profile: the pipe we connect
// through, and the one by which a second office on the same profile would
// find the first (named from an MD5 of the profile's URL, bytes in hex
// without leading zeros). An office that is killed leaves both behind.
QStringList officeSockets(const QString &dir)
{
    const QString url = profileUrl(dir);
    const QByteArray md5 = QCryptographicHash::hash(
        QByteArray(reinterpret_cast<const char *>(url.utf16()), url.size() * 2), QCryptographicHash::Md5);
    QString hash;
    for (const char byte : md5)
        hash += QString::number(static_cast<uchar>(byte), 16);
    const QString prefix = QStringLiteral("/tmp/OSL_PIPE_%1_").arg(::getuid());
    return {prefix + QFileInfo(dir).fileName(), prefix + QStringLiteral("SingleOfficeIPC_") + hash};
}

// Profiles of programs that died without ending their office (the office
// died with them) are removed by the next start.
void sweepDeadProfiles()
{
    QDir tmp(QDir::tempPath());
    const auto dirs = tmp.entryInfoList({profilePrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo &fi : dirs) {
        QFile owner(fi.filePath() + QStringLiteral("/owner"));
        if (!owner.open(QIODevice::ReadOnly))
            continue;
        bool ok = false;
        const qint64 pid = owner.readAll().trimmed().toLongLong(&ok);
        owner.close();
        if (ok && pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH)
            removeProfile(fi.filePath());
    }
}

} // namespace

QString officeProgramFile(const QString &name)
{
    return QStringLiteral(EXAM_LIBREOFFICE_DIR "/program/") + name;
}

QString profileUrl(const QString &dir)
{
    return QUrl::fromLocalFile(dir).toString(QUrl::FullyEncoded);
}

void removeProfile(const QString &dir)
{
    for (const QString &socket : officeSockets(dir))
        QFile::remove(socket);
    QDir(dir).removeRecursively();
}

std::unique_ptr<QTemporaryDir> newProfile()
{
    sweepDeadProfiles();
    auto profile = std::make_unique<QTemporaryDir>(QDir::tempPath() + QLatin1Char('/') + profilePrefix
                                                   + QStringLiteral("XXXXXX"));
    if (!profile->isValid())
        throw OfficeError(QStringLiteral("Не могу создать временную папку для LibreOffice"));
    prepareProfile(profile->path());
    return profile;
}
