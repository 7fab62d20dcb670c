#pragma once
#include "platform/core/result.h"

#include <QString>
#include <atomic>
#include <memory>
#include <stdexcept>

// A failure of the office or of a document operation, with a sentence that
// can be shown to the examiner. What the office itself said, which means
// nothing to an examiner, has gone to the standard error stream.
class OfficeError : public std::runtime_error
{
public:
    explicit OfficeError(const QString &text)
        : std::runtime_error(text.toStdString())
        , m_text(text)
    {
    }
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

// The failure an exception tells of, as the user is told it: an office's in
// its own sentence, any other in what it says.
Failure failureOf(const std::exception &e);

// One running LibreOffice, headless, with a private profile of its own that
// lives as long as the office. No office outlives its object, nor the
// program: ending the object ends the process (and kills it when it does not
// end by itself), and the process is killed when the program dies.
//
// Every call into the office is time-limited: an office that does not answer
// in time, and is not busy with the call (a large save goes on while the
// office keeps working, up to ten times the limit or five minutes), is killed, and the call
// fails with an OfficeError instead of hanging its thread. An office whose
// user has promised someone a time limit gives no such grace.
class Office
{
public:
    // An office that has not come up in this time hangs, unless it is busy
    // coming up.
    static constexpr int DefaultStartLimitMs = 30000;

    // Starts the office and connects to it, within startLimitMs. Throws
    // OfficeError. An office started for work that another thread may give
    // up is tied to that thread's flag: once the flag is set, the office is
    // killed as by interrupt(), also while it is still starting. The flag
    // must outlive the office. A strict office gets no grace for being busy,
    // neither while it starts nor later (setStrictLimit()).
    explicit Office(const std::atomic<bool> *givenUp = nullptr, int startLimitMs = DefaultStartLimitMs,
                    bool strict = false);
    ~Office();
    Office(const Office &) = delete;
    Office &operator=(const Office &) = delete;

    // The process still runs and answers.
    bool isRunning() const;
    // The office's process id (0 once it has ended).
    qint64 processId() const;

    // Ends the office now; later calls fail. Never throws.
    void end();

    // Kills the office from any thread: the call in progress, and every later
    // one, fails at once. For an office working for a thread whose work is no
    // longer wanted, which must not make its owner wait for the call's limit.
    void interrupt();

    // Milliseconds one call into the office may take before it is killed.
    void setTimeLimit(int ms);
    // A call past its limit is killed even while the office is busy with it.
    void setStrictLimit(bool strict);

    // Writes the document at documentPath as PDF to pdfPath: any document the
    // office opens. The document is opened read-only and closed again.
    // Throws OfficeError.
    void exportPdf(const QString &documentPath, const QString &pdfPath);

    // How many offices of this program can work at once, each on a
    // processor of its own, with one left for everything else.
    static int parallelOffices();

    // The office the document views of this program share: started on first
    // use (or again when the last one died), ended when its last holder lets
    // it go. Asked for on the window thread only. Throws OfficeError.
    static std::shared_ptr<Office> shared();

    // The layer's own files reach the UNO side through this.
    struct Impl;
    Impl &impl() { return *d; }

private:
    std::unique_ptr<Impl> d;
};
