#include "platform/office/wordbuild.h"

#include "platform/gui/messageservice.h"

WordBuild::WordBuild(Builder builder, QString &workPath)
    : m_builder(builder)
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
        const QString message = failureMessage(m_builder);
        if (m_armed && !message.isEmpty())
            msgBox(message, Msg::Critical, QStringLiteral("Ошибка"));
        return Failed;
    }
    if (!completed)
        return Stopped;
    const QString text = completionText(m_builder);
    if (!text.isEmpty())
        msgBox(text, Msg::OkOnly, completionTitle(m_builder));
    return Completed;
}

QString WordBuild::failureMessage(Builder builder)
{
    switch (builder) {
    case GradeSheet:
        return QStringLiteral("Ошибка обращения к базе данных");
    case KeyTable:
        return QStringLiteral("Не могу создать файл с ключами к вопросам");
    case Tickets:
        return QStringLiteral("Ошибка создания ведомости");
    case GradeSheetPrint:
    case AnalysisReport:
    case EmptyQuestion:
        break;
    }
    return {};
}

QString WordBuild::completionText(Builder builder)
{
    switch (builder) {
    case GradeSheet:
        return QStringLiteral("Создание ведомости завершено!");
    case AnalysisReport:
        return QStringLiteral("Создание отчета завершено!");
    case KeyTable:
        return QStringLiteral("Создание ключей завершено!");
    case Tickets:
        return QStringLiteral("Создание билетов закончено!");
    case GradeSheetPrint:
    case EmptyQuestion:
        break;
    }
    return {};
}

QString WordBuild::completionTitle(Builder builder)
{
    switch (builder) {
    case GradeSheet:
        return QStringLiteral("Генератор ведомости");
    case AnalysisReport:
        return QStringLiteral("Генератор отчета");
    case KeyTable:
        return QStringLiteral("Ключи");
    case Tickets:
        return QStringLiteral("Генератор матриц");
    case GradeSheetPrint:
    case EmptyQuestion:
        break;
    }
    return {};
}
