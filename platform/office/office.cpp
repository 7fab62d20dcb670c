#include "platform/office/officeimpl.h"

#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <rtl/bootstrap.hxx>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <clocale>
#include <locale.h>
#include <csignal>
#include <pthread.h>
#include <sched.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

const QString officeDir = QStringLiteral(EXAM_LIBREOFFICE_DIR);
const QString profilePrefix = QStringLiteral("exam-office-");
constexpr int startLimitMs = 30000;
constexpr int endLimitMs = 5000;

// soffice.bin's exit code after it has set up a brand-new profile and wants
// to be started again.
constexpr int restartExitCode = 81;

QString readSetting(const QString &file, const QString &key)
{
    QFile f(officeDir + QStringLiteral("/program/") + file);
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

QString profileUrl(const QString &dir)
{
    return QUrl::fromLocalFile(dir).toString(QUrl::FullyEncoded);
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

void removeProfile(const QString &dir)
{
    for (const QString &socket : officeSockets(dir))
        QFile::remove(socket);
    QDir(dir).removeRecursively();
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

// The locale the office runs in: the program's own when it is a UTF-8 one
// installed on this computer, else C.UTF-8. A name is not enough: a locale
// named but not installed leaves the office in plain ASCII.
QString officeLocale(const QProcessEnvironment &environment)
{
    QString named;
    for (const char *variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        named = environment.value(QLatin1String(variable));
        if (!named.isEmpty())
            break;
    }
    const bool utf8 = named.contains(QLatin1String("UTF-8"), Qt::CaseInsensitive)
        || named.contains(QLatin1String("utf8"), Qt::CaseInsensitive);
    if (utf8) {
        if (const locale_t installed = ::newlocale(LC_CTYPE_MASK, named.toLocal8Bit().constData(), locale_t(0))) {
            ::freelocale(installed);
            return named;
        }
    }
    return QStringLiteral("C.UTF-8");
}

void closeQuietly(const Reference<css::lang::XComponent> &doc)
{
    if (!doc.is())
        return;
    try {
        Reference<css::util::XCloseable> c(doc, UNO_QUERY);
        if (c.is())
            c->close(true);
        else
            doc->dispose();
    } catch (const css::uno::Exception &) {
        // An office that died takes its documents with it.
    }
}

// Waits up to ms for a process sent SIGKILL to have ended.
void awaitEnd(qint64 pid, int ms)
{
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
    if (fd < 0)
        return; // already collected
    pollfd ended {fd, POLLIN, 0};
    ::poll(&ended, 1, ms);
    ::close(fd);
}

} // namespace

namespace uno {

void reportInternals(const QString &message)
{
    if (!message.trimmed().isEmpty())
        std::fprintf(stderr, "LibreOffice: %s\n", message.trimmed().toLocal8Bit().constData());
}

rtl::OUString fileUrl(const QString &path)
{
    return str(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded));
}

css::uno::Sequence<css::beans::PropertyValue> props(std::initializer_list<std::pair<const char *, css::uno::Any>> list)
{
    css::uno::Sequence<css::beans::PropertyValue> seq(static_cast<sal_Int32>(list.size()));
    auto *p = seq.getArray();
    for (const auto &[name, value] : list) {
        p->Name = rtl::OUString::createFromAscii(name);
        p->Value = value;
        ++p;
    }
    return seq;
}

} // namespace uno

namespace {

// Guarded by processorMutex: offices of any thread take and release their
// processors, each counted here.
std::mutex processorMutex;
int officesOnProcessor[CPU_SETSIZE] = {};

// The processors this program may use, as it was started: a thread made by
// a thread that was bound to one processor for the time being has only that.
// Read once, by whichever thread comes first, and never written again.
const cpu_set_t &programProcessors()
{
    static const cpu_set_t all = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (::sched_getaffinity(::getpid(), sizeof set, &set) != 0)
            CPU_ZERO(&set);
        return set;
    }();
    return all;
}

cpu_set_t onlyProcessor(int cpu)
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    return one;
}

bool boundTo(int cpu, cpu_set_t *before)
{
    const cpu_set_t one = onlyProcessor(cpu);
    return ::pthread_getaffinity_np(::pthread_self(), sizeof *before, before) == 0
        && ::pthread_setaffinity_np(::pthread_self(), sizeof one, &one) == 0;
}

} // namespace

int Office::parallelOffices()
{
    return std::max(1, CPU_COUNT(&programProcessors()) - 1);
}

void ProcessorShare::take()
{
    const cpu_set_t &allowed = programProcessors();
    if (CPU_COUNT(&allowed) < 2)
        return;
    std::lock_guard lock(processorMutex);
    int best = ::sched_getcpu();
    if (best < 0 || best >= CPU_SETSIZE || !CPU_ISSET(best, &allowed))
        best = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed) && (best < 0 || officesOnProcessor[cpu] < officesOnProcessor[best]))
            best = cpu;
    }
    ++officesOnProcessor[best];
    m_cpu = best;
}

void ProcessorShare::release()
{
    if (m_cpu < 0)
        return;
    std::lock_guard lock(processorMutex);
    --officesOnProcessor[m_cpu];
    m_cpu = -1;
}

const cpu_set_t *ProcessorShare::all() const
{
    return m_cpu < 0 ? nullptr : &programProcessors();
}

void ProcessorShare::bindOffice(qint64 pid) const
{
    if (m_cpu < 0)
        return;
    const cpu_set_t one = onlyProcessor(m_cpu);
    // The threads the office has now; those it makes later inherit it. A
    // thread made while they are being bound, by one not bound yet, is
    // found by the next look.
    QSet<QString> bound;
    for (bool more = true; more;) {
        more = false;
        const QStringList threads
            = QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &thread : threads) {
            if (bound.contains(thread))
                continue;
            ::sched_setaffinity(static_cast<pid_t>(thread.toLongLong()), sizeof one, &one);
            bound.insert(thread);
            more = true;
        }
    }
}

ProcessorShare::Bound::Bound(const ProcessorShare &share)
{
    if (share.m_cpu >= 0 && boundTo(share.m_cpu, &m_before))
        m_bound = true;
}

ProcessorShare::Bound::~Bound()
{
    if (m_bound)
        ::pthread_setaffinity_np(::pthread_self(), sizeof m_before, &m_before);
}

Office::Impl::~Impl()
{
    end();
}

void Office::Impl::start()
{
    // The bridge to the office writes to its pipe without sparing us
    // SIGPIPE: an office that ends, or is killed, while a last message of
    // ours is on its way would take this program down with it. A write to a
    // closed pipe then fails as a call to a dead office does.
    static std::once_flag pipeSignalIgnored;
    std::call_once(pipeSignalIgnored, [] { ::signal(SIGPIPE, SIG_IGN); });
    processor.take();
    // The threads the bridge starts for this office in this program share
    // its processor for good.
    const ProcessorShare::Bound bound(processor);
    sweepDeadProfiles();
    profile = std::make_unique<QTemporaryDir>(QDir::tempPath() + QLatin1Char('/') + profilePrefix
                                              + QStringLiteral("XXXXXX"));
    if (!profile->isValid())
        throw OfficeError(QStringLiteral("Не могу создать временную папку для LibreOffice"));
    prepareProfile(profile->path());
    pipeName = QFileInfo(profile->path()).fileName();

    try {
        rtl::Bootstrap::set(
            "URE_BOOTSTRAP",
            uno::str(QStringLiteral("vnd.sun.star.pathname:") + officeDir + QStringLiteral("/program/fundamentalrc")));
        local = cppu::defaultBootstrap_InitialComponentContext();
    } catch (const cppu::BootstrapException &e) {
        uno::reportInternals(uno::qstr(e.getMessage()));
        throw OfficeError(QStringLiteral("Не могу подключиться к LibreOffice"));
    } catch (const css::uno::Exception &e) {
        uno::reportInternals(uno::qstr(e.Message));
        throw OfficeError(QStringLiteral("Не могу подключиться к LibreOffice"));
    }

    startProcess();
    watcher = std::thread([this] { watch(); });
    connect();
    processor.bindOffice(pid);
}

void Office::Impl::startProcess()
{
    process = std::make_unique<QProcess>();
    process->setProgram(officeDir + QStringLiteral("/program/soffice.bin"));
    process->setArguments({
        QStringLiteral("-env:UserInstallation=") + profileUrl(profile->path()),
        QStringLiteral("--headless"),
        QStringLiteral("--invisible"),
        QStringLiteral("--norestore"),
        QStringLiteral("--nologo"),
        QStringLiteral("--nodefault"),
        QStringLiteral("--nolockcheck"),
        QStringLiteral("--accept=pipe,name=") + pipeName + QStringLiteral(";urp;StarOffice.ComponentContext"),
    });
    // The office's scratch files go into its profile, so that even a killed
    // office leaves nothing behind once the profile is removed.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), profile->path() + QStringLiteral("/tmp"));
    // The office turns file URLs into names through its locale: without a
    // UTF-8 one that is installed it cannot reach "Документы" or any other
    // Cyrillic name.
    environment.insert(QStringLiteral("LC_ALL"), officeLocale(environment));
    process->setProcessEnvironment(environment);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // The office must not outlive a program that is killed, not even one
    // killed while the office was being started.
    const pid_t parent = ::getpid();
    const cpu_set_t *const processors = processor.all();
    process->setChildProcessModifier([parent, processors] {
        // It starts on every processor this program may use, not on the one
        // the starting thread is bound to for the time being.
        if (processors)
            ::sched_setaffinity(0, sizeof *processors, processors);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(1);
    });
    process->start();
    if (!process->waitForStarted(startLimitMs))
        throw OfficeError(QStringLiteral("Не могу запустить LibreOffice: ") + process->errorString());
    pid = process->processId();
}

void Office::Impl::connect()
{
    arm(startLimitMs);
    const rtl::OUString url
        = uno::str(QStringLiteral("uno:pipe,name=") + pipeName + QStringLiteral(";urp;StarOffice.ComponentContext"));
    int restarts = 0;
    try {
        Reference<css::bridge::XUnoUrlResolver> resolver = css::bridge::UnoUrlResolver::create(local);
        for (;;) {
            try {
                remote.set(resolver->resolve(url), UNO_QUERY_THROW);
                break;
            } catch (const css::uno::Exception &) {
                // Not listening yet (or gone): the wait below tells which.
            }
            if (process->state() == QProcess::NotRunning || process->waitForFinished(10)) {
                if (!timedOut && process->exitStatus() == QProcess::NormalExit && process->exitCode() == restartExitCode
                    && restarts++ < 2) {
                    startProcess();
                    continue;
                }
                throw OfficeError(
                    timedOut ? QStringLiteral("LibreOffice не ответил при запуске")
                             : QStringLiteral("LibreOffice завершился при запуске (код %1)").arg(process->exitCode()));
            }
        }
        desktop = css::frame::Desktop::create(remote);
    } catch (const css::uno::Exception &e) {
        disarm();
        uno::reportInternals(uno::qstr(e.Message));
        throw OfficeError(QStringLiteral("Не могу подключиться к LibreOffice"));
    } catch (...) {
        disarm();
        throw;
    }
    disarm();
}

bool Office::Impl::running()
{
    // An office the watchdog has killed is gone, even while the system is
    // still taking it down.
    if (ended || !process || timedOut || interrupted)
        return false;
    if (process->state() != QProcess::NotRunning)
        process->waitForFinished(0);
    return process->state() != QProcess::NotRunning;
}

void Office::Impl::fail(const css::uno::Exception &e, bool disposed)
{
    // A killed office holds its memory, and is listed as running, until the
    // system has taken it down: the call fails once it has.
    if ((timedOut || interrupted) && pid > 0)
        awaitEnd(pid, endLimitMs);
    if (timedOut)
        throw OfficeError(QStringLiteral("LibreOffice не ответил вовремя и был остановлен"));
    if (disposed || !running())
        throw OfficeError(QStringLiteral("LibreOffice завершился во время работы"));
    // What the office says names its own source files and internal codes:
    // it is kept for whoever looks into the failure, not shown.
    uno::reportInternals(uno::qstr(e.Message));
    throw OfficeError(QStringLiteral("LibreOffice не смог выполнить действие с документом"));
}

void Office::Impl::end() noexcept
{
    if (ended)
        return;
    const bool alive = desktop.is() && running();
    ended = true;
    if (alive) {
        arm(endLimitMs);
        try {
            desktop->terminate();
        } catch (const css::uno::Exception &) {
            // It may die before it answers: the wait below settles it.
        }
        disarm();
    }
    desktop.clear();
    remote.clear();
    if (process && process->state() != QProcess::NotRunning) {
        if (!process->waitForFinished(endLimitMs)) {
            process->kill();
            process->waitForFinished(endLimitMs);
        }
    }
    {
        std::lock_guard lock(mutex);
        stopWatching = true;
    }
    pid = 0;
    wake.notify_all();
    if (watcher.joinable())
        watcher.join();
    if (local.is()) {
        try {
            Reference<css::lang::XComponent>(local, UNO_QUERY_THROW)->dispose();
        } catch (const css::uno::Exception &) {
        }
        local.clear();
    }
    process.reset();
    if (profile) {
        removeProfile(profile->path());
        profile.reset();
    }
    processor.release();
}

namespace {

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr auto watchInterval = std::chrono::milliseconds(50);

} // namespace

void Office::Impl::arm(int ms)
{
    graceLimitMs = ms;
    deadline = steadyMs() + ms;
}

void Office::Impl::disarm()
{
    deadline = 0;
}

namespace {

// The processor time a process has used, in clock ticks; -1 when it is gone.
qint64 processorTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The name in brackets may hold spaces; the fields after it do not.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return fields[11].toLongLong() + fields[12].toLongLong();
}

// How often an overdue call is looked at again while the office works on it.
constexpr qint64 graceStepMs = 1000;
// An overdue call ends after this many times its limit (and not before the
// least of it), working or not: an office looping on a document is given up.
constexpr qint64 graceFactor = 10;
constexpr qint64 graceLeastMs = 300000;

} // namespace

void Office::Impl::watch()
{
    std::unique_lock lock(mutex);
    while (!stopWatching) {
        wake.wait_for(lock, watchInterval);
        qint64 due = deadline;
        if (givenUp && *givenUp)
            interrupted = true;
        if (!stopWatching && interrupted) {
            if (pid > 0)
                ::kill(static_cast<pid_t>(pid.load()), SIGKILL);
            continue;
        }
        const qint64 now = steadyMs();
        if (stopWatching || due == 0 || now < due)
            continue;
        // A call past its limit is not cut off while the office works on it
        // (a save of a large document writes for minutes): it gets another
        // second as long as the office's processor time grows, up to ten
        // times the limit or five minutes. A stopped or waiting office does
        // not work, and a strict limit gives no grace at all.
        const qint64 ticks = pid > 0 && !strict ? processorTicks(pid) : -1;
        if (due != graceDeadline) {
            overdueSince = now;
            graceTicks = ticks;
        } else if (ticks <= graceTicks || now - overdueSince >= std::max(graceFactor * graceLimitMs, graceLeastMs)) {
            graceTicks = -1;
        } else {
            graceTicks = ticks;
        }
        if (ticks >= 0 && graceTicks >= 0) {
            graceDeadline = now + graceStepMs;
            // The call may have ended meanwhile: then its deadline is gone
            // and nothing is to be done.
            deadline.compare_exchange_strong(due, graceDeadline);
            continue;
        }
        // A call that hangs (a stopped or looping office) ends here: the
        // pipe closes and the waiting call returns with an exception.
        if (deadline.compare_exchange_strong(due, 0)) {
            timedOut = true;
            if (pid > 0)
                ::kill(static_cast<pid_t>(pid.load()), SIGKILL);
        }
    }
}

Office::Office(const std::atomic<bool> *givenUp)
    : d(std::make_unique<Impl>())
{
    d->givenUp = givenUp;
    try {
        d->start();
    } catch (...) {
        d->end();
        throw;
    }
}

Office::~Office() = default;

bool Office::isRunning() const
{
    return d->running();
}

qint64 Office::processId() const
{
    return d->ended || !d->process ? 0 : d->process->processId();
}

void Office::end()
{
    d->end();
}

void Office::interrupt()
{
    // Only atomics are touched here: the watchdog does the killing, in its
    // own thread, within one of its rounds.
    d->interrupted = true;
    d->wake.notify_all();
}

void Office::setTimeLimit(int ms)
{
    d->limitMs = ms;
}

void Office::setStrictLimit(bool strict)
{
    d->strict = strict;
}

void Office::exportPdf(const QString &documentPath, const QString &pdfPath)
{
    const QFileInfo fi(documentPath);
    if (!fi.isFile())
        throw OfficeError(QStringLiteral("Файл не найден: ") + documentPath);
    d->call([&] {
        Reference<css::frame::XComponentLoader> loader(d->desktop, UNO_QUERY_THROW);
        Reference<css::lang::XComponent> doc = loader->loadComponentFromURL(
            uno::fileUrl(documentPath), "_blank", 0,
            uno::props({{"Hidden", css::uno::Any(true)}, {"ReadOnly", css::uno::Any(true)}}));
        if (!doc.is())
            throw OfficeError(QStringLiteral("LibreOffice не может открыть файл: ") + documentPath);
        struct Closer
        {
            Reference<css::lang::XComponent> doc;
            ~Closer() { closeQuietly(doc); }
        } closer {doc};

        // The PDF filter belongs to the kind of document that was opened.
        Reference<css::lang::XServiceInfo> info(doc, UNO_QUERY_THROW);
        const char *filter = "writer_pdf_Export";
        if (info->supportsService("com.sun.star.sheet.SpreadsheetDocument"))
            filter = "calc_pdf_Export";
        else if (info->supportsService("com.sun.star.presentation.PresentationDocument"))
            filter = "impress_pdf_Export";
        else if (info->supportsService("com.sun.star.drawing.DrawingDocument"))
            filter = "draw_pdf_Export";
        Reference<css::frame::XStorable>(doc, UNO_QUERY_THROW)
            ->storeToURL(uno::fileUrl(pdfPath),
                         uno::props({{"FilterName", css::uno::Any(rtl::OUString::createFromAscii(filter))},
                                     {"Overwrite", css::uno::Any(true)}}));
    });
}

std::shared_ptr<Office> Office::shared()
{
    Q_ASSERT_X(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread(),
               "Office::shared", "the views' office belongs to the window thread");
    // Owned by the window thread, which alone asks for it: the views that
    // share the office are its widgets, and the office's process answers to
    // the thread that started it. Only the control block lives here, never
    // the office itself: the last view that lets go ends it, and nothing of
    // UNO is left for the program's exit.
    static std::weak_ptr<Office> current;
    auto office = current.lock();
    if (!office || !office->isRunning()) {
        office = std::make_shared<Office>();
        current = office;
    }
    return office;
}
