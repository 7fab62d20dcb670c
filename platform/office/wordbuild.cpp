#include "platform/office/wordbuild.h"

#include "platform/gui/messageservice.h"
#include "platform/office/officejob.h"

WordBuild::WordBuild(Texts texts, QString &workPath)
    : m_texts(std::move(texts))
    , m_workPath(&workPath)
{
}

WordBuild::~WordBuild() = default;

WordApp &WordBuild::wordApp()
{
    if (!m_wordApp) {
        auto app = std::make_unique<WordApp>();
        // An abandoned build stops its office at once rather than making the
        // window wait for the step in progress.
        if (m_job)
            m_job->setInterrupt([office = app.get()] { office->interrupt(); });
        m_wordApp = std::move(app);
    }
    return *m_wordApp;
}

bool WordBuild::fail(const Failure &failure)
{
    m_failed = true;
    m_error = failure.reason;
    return false;
}

WordBuild::Outcome WordBuild::execute(const Steps &steps)
{
    m_error.clear();
    m_failed = false;
    bool completed = false;
    bool failed = false;
    try {
        completed = steps(*this);
        failed = m_failed;
    } catch (const std::exception &e) {
        failed = true;
        m_error = failureOf(e).reason;
    } catch (...) {
        failed = true;
        m_error = QStringLiteral("Неизвестная ошибка");
    }
    // Quit, and `wordApp` emptied: on success as the last step, after a
    // failure or a stop so that no office outlives the build.
    if (m_job)
        m_job->setInterrupt({});
    m_wordApp.reset();
    return failed ? Failed : completed ? Completed : Stopped;
}

void WordBuild::report(Outcome outcome)
{
    if (outcome == Failed) {
        if (m_armed && !m_texts.failureMessage.isEmpty())
            msgBox(m_texts.failureMessage, Msg::Critical, QStringLiteral("Ошибка"));
        return;
    }
    if (outcome == Completed && !m_texts.completionText.isEmpty())
        msgBox(m_texts.completionText, Msg::OkOnly, m_texts.completionTitle);
}

WordBuild::Outcome WordBuild::run(const Steps &steps)
{
    const Outcome outcome = execute(steps);
    report(outcome);
    return outcome;
}

void WordBuild::start(OfficeJob &job, Steps steps, std::function<void(Outcome)> ended)
{
    m_job = &job;
    // The window may read its path while the build runs: the build writes
    // a path of its own.
    QString *windowPath = m_workPath;
    m_buildPath = *windowPath;
    m_workPath = &m_buildPath;
    auto outcome = std::make_shared<Outcome>(Failed);
    job.start([this, steps = std::move(steps), outcome](OfficeJob &) { *outcome = execute(steps); },
              [this, windowPath, outcome, ended = std::move(ended)] {
                  *windowPath = m_buildPath;
                  m_workPath = windowPath;
                  report(*outcome);
                  if (ended)
                      ended(*outcome);
              });
}
