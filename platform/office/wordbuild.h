#pragma once
#include "platform/office/wordapp.h"

#include <QString>
#include <functional>
#include <memory>

class OfficeJob;

// One run of a document builder. The build starts an office of its own
// (`wordApp`), which has ended before any box is shown, whatever happened;
// after it the builder's completion message, or, when the build failed after
// the builder armed it, its failure message. These boxes are the only ones
// the office layer shows.
//
// run() builds inside the caller's click; start() builds in the thread of an
// OfficeJob while the window goes on drawing, and shows the same boxes on the
// window's thread when the build has ended.
class WordBuild
{
public:
    // What a builder tells the user at the end of its build; an empty text
    // shows no box.
    struct Texts
    {
        QString failureMessage {}; // critical icon, title "Ошибка"
        QString completionText {};
        QString completionTitle {};
    };
    enum Outcome {
        Completed, // the steps ran to their end
        Stopped, // the steps stopped the build themselves (no message)
        Failed, // an error; its text in error()
    };

    WordBuild(Texts texts, QString &workPath);
    ~WordBuild();
    WordBuild(const WordBuild &) = delete;
    WordBuild &operator=(const WordBuild &) = delete;

    // From here on a failure shows the builder's failure message. Builders
    // without one show nothing.
    void armFailure() { m_armed = true; }

    // The build's Word: the office starts on the first call. Throws
    // OfficeError.
    WordApp &wordApp();
    QString &workPath() { return *m_workPath; }

    using Steps = std::function<bool(WordBuild &)>;

    // From the steps: the build fails for a reason of their own (not the
    // office's), which error() then tells. The steps return what it returns.
    bool fail(const Failure &failure);

    // Runs the builder's steps; they return false when the user or a check
    // stopped the build, and throw OfficeError when the office failed. The
    // office ends before any message is shown.
    Outcome run(const Steps &steps);
    QString error() const { return m_error; }

    // Runs the steps in job's thread; then, on the thread that called start(),
    // the boxes run() would show and ended(outcome). The steps reach the
    // window through job() (its progress, its questions, its database). The
    // build must live until ended has run; the workPath it was made with
    // gets the build's last path only then. When the job is abandoned the
    // build's office is stopped at once and nothing more happens.
    void start(OfficeJob &job, Steps steps, std::function<void(Outcome)> ended);
    // The job of a build that was started; nullptr for run().
    OfficeJob *job() const { return m_job; }

    // The steps alone, and the boxes of their outcome: the two halves of run().
    Outcome execute(const Steps &steps);
    void report(Outcome outcome);

private:
    Texts m_texts;
    QString *m_workPath;
    // The path a started build works on, handed over when it has ended.
    QString m_buildPath;
    OfficeJob *m_job = nullptr;
    std::unique_ptr<WordApp> m_wordApp;
    bool m_armed = false;
    bool m_failed = false; // through fail()
    QString m_error;
};
