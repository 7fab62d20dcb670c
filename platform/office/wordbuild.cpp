#include "platform/office/wordbuild.h"

#include "platform/gui/messageservice.h"

WordBuild::WordBuild(Texts texts, QString &workPath)
    : m_texts(std::move(texts))
    , m_workPath(workPath)
{
}

WordBuild::~WordBuild() = default;

WordApp &WordBuild::wordApp()
{
    if (!m_wordApp)
        m_wordApp = std::make_unique<WordApp>();
    return *m_wordApp;
}

WordBuild::Outcome WordBuild::run(const std::function<bool(WordBuild &)> &steps)
{
    m_error.clear();
    bool completed = false;
    bool failed = false;
    try {
        completed = steps(*this);
    } catch (const OfficeError &e) {
        failed = true;
        m_error = e.text();
    } catch (const std::exception &e) {
        failed = true;
        m_error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        failed = true;
        m_error = QStringLiteral("Неизвестная ошибка");
    }
    // Quit, and `wordApp` emptied: on success as the last step, after a
    // failure or a stop so that no office outlives the click.
    m_wordApp.reset();

    if (failed) {
        if (m_armed && !m_texts.failureMessage.isEmpty())
            msgBox(m_texts.failureMessage, Msg::Critical, QStringLiteral("Ошибка"));
        return Failed;
    }
    if (!completed)
        return Stopped;
    if (!m_texts.completionText.isEmpty())
        msgBox(m_texts.completionText, Msg::OkOnly, m_texts.completionTitle);
    return Completed;
}
