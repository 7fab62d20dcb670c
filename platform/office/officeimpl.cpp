#include "platform/office/officeimpl.h"
#include "platform/office/officeprofile.h"

#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <rtl/bootstrap.hxx>

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <csignal>
#include <locale.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

// The office's process: its start with a private profile, the connection to
// it, what a failed call says, and its end; the watchdog that limits each
// call; and the helpers the layer's files use to speak to the office.

namespace {

constexpr int endLimitMs = 5000;
// An office that has agreed to end has closed every document and written
// all of ours; it leaves within a tenth of a second, but now and then it
// lingered two seconds more over its own leaving. It is not waited for that
// long.
constexpr int leaveLimitMs = 1000;

// soffice.bin's exit code after it has set up a brand-new profile and wants
// to be started again.
constexpr int restartExitCode = 81;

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

Office::Impl::~Impl()
{
    end();
}

void Office::Impl::start()
{
    // The bridge to the office writes to its pipe without sparing us
    // SIGPIPE: an office that ends, or is killed, while a last message of
    // ours is on its way would take this program down with it. A write to a
    // closed pipe then fails as a call to a dead office does. Set once for
    // the whole program, by whichever thread starts an office first.
    static std::once_flag pipeSignalIgnored;
    std::call_once(pipeSignalIgnored, [] { ::signal(SIGPIPE, SIG_IGN); });
    processor.take();
    // The threads the bridge starts for this office in this program share
    // its processor for good.
    const ProcessorShare::Bound bound(processor);
    profile = newProfile();
    pipeName = QFileInfo(profile->path()).fileName();

    try {
        rtl::Bootstrap::set(
            "URE_BOOTSTRAP",
            uno::str(QStringLiteral("vnd.sun.star.pathname:") + officeProgramFile(QStringLiteral("fundamentalrc"))));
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
    process->setProgram(officeProgramFile(QStringLiteral("soffice.bin")));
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
        services = remote->getServiceManager();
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
    // Killed just as it answered: it came up too late all the same.
    if (timedOut)
        throw OfficeError(QStringLiteral("LibreOffice не ответил при запуске"));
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
    bool agreed = false;
    if (alive) {
        arm(endLimitMs);
        try {
            agreed = desktop->terminate();
        } catch (const css::uno::Exception &) {
            // It may die before it answers: the wait below settles it.
        }
        disarm();
    }
    // Our references to its objects are let go once it is gone. Letting one
    // go is a message to it, and such messages reaching it while it takes
    // its end of the connection down now and then kept it waiting there for
    // two seconds.
    if (process && process->state() != QProcess::NotRunning) {
        if (!process->waitForFinished(agreed ? leaveLimitMs : endLimitMs)) {
            process->kill();
            process->waitForFinished(endLimitMs);
        }
    }
    desktop.clear();
    services.clear();
    remote.clear();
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

// The watchdog of an office: a thread of its own that kills the office when
// a call into it overruns its limit, or when its work is given up.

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

namespace uno {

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
