#pragma once
#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

// A work folder of its own for one test: EXAM_ROOT points at it while the
// object lives. Prepared by the installer's own script unless asked not to.
// EXAM_PORT names a loopback port held for it meanwhile, so that a main
// window's exam server never finds its port taken by another test program's
// server or connection.
class ScratchFolder
{
public:
    explicit ScratchFolder(bool prepared = true);
    ~ScratchFolder();

    QString root() const { return m_dir.path(); }
    QString path(const QString &relative) const { return m_dir.path() + QLatin1Char('/') + relative; }

    void write(const QString &relative, const QByteArray &bytes) const;
    QByteArray read(const QString &relative) const;
    bool exists(const QString &relative) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_previousRoot;
    bool m_hadRoot;
    QByteArray m_previousPort;
    bool m_hadPort;
    int m_portHold = -1; // the socket that keeps EXAM_PORT's port ours
};

// A file of the source tree (test data, install files).
QString sourcePath(const QString &relative);

// The scratch work folder's database, opened as the program's one connection;
// an invalid handle (and a failed test) when it cannot be opened.
QSqlDatabase openScratchDatabase(const ScratchFolder &folder);
// Lets go of the handle and closes the program's connection.
void closeScratchDatabase(QSqlDatabase &db);
