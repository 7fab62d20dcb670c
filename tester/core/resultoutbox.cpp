#include "tester/core/resultoutbox.h"

#include "platform/core/binaryfile.h"
#include "platform/core/valuetext.h"
#include "platform/core/workfolder.h"

#include <QFile>
#include <QTimer>

ResultOutbox::ResultOutbox(QObject *parent)
    : QObject(parent)
    , m_rest(new QTimer(this))
{
    m_rest->setSingleShot(true);
    connect(m_rest, &QTimer::timeout, this, [this] {
        if (m_result)
            Q_EMIT rested();
    });
}

QString ResultOutbox::filePath()
{
    return WorkFolder::path(QStringLiteral("tst.rez"));
}

QString ResultOutbox::takeUpKept()
{
    QFile kept(filePath());
    if (!WorkFolder::existsExactly(filePath()) || !kept.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = kept.read(TestResult::Size + 1);
    const qint64 size = kept.size();
    kept.close();
    if (bytes.size() == TestResult::Size) {
        if (const auto result = TestResult::decode(bytes)) {
            m_result = result;
            m_onDisk = true;
            // It may have been answered with a "Nonnet" in the run before:
            // that is not known, so it goes first thing, as any kept result.
            m_sent = m_behindList = false;
            m_rest->stop();
        }
        return {};
    }
    // Cut short or grown, it is no result the server could take: sent, it
    // would be refused or stored wrong. It is kept for the examiner to look
    // at, under a name that no start takes up again.
    QString aside = filePath() + QStringLiteral(".bad");
    for (int n = 2; QFile::exists(aside); ++n)
        aside = filePath() + QStringLiteral(".bad%1").arg(n);
    const QString what = QStringLiteral("Файл ") + filePath()
        + QStringLiteral(" не содержит целого результата теста (%1 вместо %2), поэтому не отправлен на сервер.\r\n")
              .arg(valuetext::countOf(size, QStringLiteral("байт"), QStringLiteral("байта"), QStringLiteral("байт")))
              .arg(TestResult::Size);
    if (kept.rename(aside))
        return what + QStringLiteral("Он отложен в файл ") + aside
            + QStringLiteral(".\r\nСообщите об этом преподавателю.");
    return what + QStringLiteral("Его не удалось отложить: ") + kept.errorString()
        + QStringLiteral(".\r\nСообщите об этом преподавателю.");
}

QString ResultOutbox::keep(const TestResult &result)
{
    QString why;
    m_onDisk = binfile::writeAfresh(filePath(), result.encode(), &why);
    m_result = result;
    m_sent = m_behindList = false;
    m_rest->stop();
    return m_onDisk ? QString() : filePath() + QStringLiteral("\r\n") + why;
}

bool ResultOutbox::goesBehindList() const
{
    return m_result && !m_sent && !m_rest->isActive();
}

void ResultOutbox::markSent()
{
    m_sent = true;
    m_behindList = false;
}

void ResultOutbox::connectionGone()
{
    m_sent = false;
}

void ResultOutbox::mayHaveBeenRefused()
{
    if (m_sent)
        m_behindList = true;
    m_sent = false;
}

void ResultOutbox::refused(int restMs)
{
    m_sent = false;
    m_behindList = true;
    m_rest->start(restMs);
}

bool ResultOutbox::proven()
{
    if (!isSent())
        return false;
    m_result.reset();
    m_sent = false;
    if (m_onDisk)
        QFile::remove(filePath());
    m_onDisk = false;
    return true;
}
