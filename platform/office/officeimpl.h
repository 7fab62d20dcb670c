#pragma once
// The UNO side of the office layer: included by the layer's own .cpp files
// only, so that nothing outside platform/office needs the office's headers.
#include "platform/office/office.h"
#include "platform/office/processorshare.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/uno/Exception.hpp>
#include <com/sun/star/uno/Reference.hxx>
#include <com/sun/star/uno/Sequence.hxx>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <rtl/ustring.hxx>

#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace uno {

inline rtl::OUString str(const QString &s)
{
    return rtl::OUString(reinterpret_cast<const sal_Unicode *>(s.utf16()), static_cast<sal_Int32>(s.size()));
}

inline QString qstr(const rtl::OUString &s)
{
    return QString(reinterpret_cast<const QChar *>(s.getStr()), s.getLength());
}

// A file URL for the office; names with Cyrillic letters, spaces or '#'
// travel percent-encoded.
rtl::OUString fileUrl(const QString &path);

// Outside LibreOffice's own tree a Reference does not convert to the
// reference of a base interface by itself.
template<class Base, class Derived> Reference<Base> up(const Reference<Derived> &r)
{
    return Reference<Base>(static_cast<Base *>(r.get()));
}

// What the office said of a failure, for the standard error stream: it names
// the office's own source files and codes, which the examiner is not shown.
void reportInternals(const QString &message);

// A document closed, or let go when it cannot be closed; an office that died
// has taken it with it already. Nothing when there is none.
void closeQuietly(const Reference<css::lang::XComponent> &doc);

// A property list such as the media descriptors of load and store.
css::uno::Sequence<css::beans::PropertyValue> props(std::initializer_list<std::pair<const char *, css::uno::Any>> list);

} // namespace uno

// An office is driven by the one thread that started it, always a thread
// beside the windows in the programs: an office job's (previews keep their
// office in the job's thread), one of several offices at work at once
// (OfficeTeam), the classroom program's page preparation. The one office a
// window's own thread may start is Office::shared(), for a view asked to show
// a document that is not a PDF at once (createLink()); the windows show only
// prepared PDFs that way, so none of them waits on an office. Each call binds
// the driving thread to the office's processor while it lasts. Another thread
// only interrupts the office, through the atomics below, and the watchdog's
// thread kills it.
struct Office::Impl
{
    ~Impl();

    void start();
    void startProcess();
    void connect();
    void end() noexcept;
    bool running();

    // Runs one piece of work against the office under the time limit; UNO
    // exceptions come out as OfficeError with a sentence for the examiner.
    template<class F> auto call(F &&work) -> decltype(work());

    [[noreturn]] void fail(const css::uno::Exception &e, bool disposed);

    // The watchdog: a thread that kills the office when a call overruns.
    void arm(int ms);
    void disarm();
    void watch();

    ProcessorShare processor;
    std::unique_ptr<QTemporaryDir> profile;
    QString pipeName;
    std::unique_ptr<QProcess> process;
    Reference<css::uno::XComponentContext> local;
    Reference<css::uno::XComponentContext> remote;
    // Asked of the office once: documents made without a view come from it.
    Reference<css::lang::XMultiComponentFactory> services;
    Reference<css::frame::XDesktop2> desktop;
    int limitMs = 60000;
    int startLimitMs = DefaultStartLimitMs;
    bool ended = false;
    int depth = 0; // calls in progress, one inside another, on the office's thread

    // The watchdog looks at the deadline a few times a second rather than
    // being woken for every call: a call costs a fraction of a millisecond,
    // and waking a thread for each would add a third to it.
    std::thread watcher;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopWatching = false;
    std::atomic<qint64> deadline {0}; // steady-clock ms; 0 while no call is out
    // A call past its limit while the office works on it (a large save) is
    // given more time: these are the deadline the watchdog set for that, the
    // office's processor time then, and when the call's own limit ran out.
    qint64 graceDeadline = 0;
    qint64 graceTicks = 0;
    qint64 overdueSince = 0;
    int graceLimitMs = 0;
    std::atomic<qint64> pid {0};
    std::atomic<bool> timedOut {false};
    std::atomic<bool> interrupted {false};
    // The user's own "given up" flag, when the office is tied to one.
    const std::atomic<bool> *givenUp = nullptr;
    // No grace for a busy office: the limit is a cap.
    std::atomic<bool> strict {false};
};

template<class F> auto Office::Impl::call(F &&work) -> decltype(work())
{
    if (ended || interrupted || (givenUp && *givenUp))
        throw OfficeError(QStringLiteral("LibreOffice уже завершён"));
    struct Watch
    {
        Impl &d;
        std::optional<ProcessorShare::Bound> bound;
        explicit Watch(Impl &impl)
            : d(impl)
        {
            if (d.depth++ == 0) {
                bound.emplace(d.processor);
                d.arm(d.limitMs);
            }
        }
        ~Watch()
        {
            if (--d.depth == 0)
                d.disarm();
        }
    } watch(*this);
    try {
        return work();
    } catch (const css::lang::DisposedException &e) {
        fail(e, true);
    } catch (const css::uno::Exception &e) {
        fail(e, false);
    }
}
