/*
 * Builds the service window: three option check boxes, two radio buttons for the modular system,
 * six action buttons plus help, and a hint line beneath them. The options come from the settings
 * in memory when the window is built. The hint option writes to the settings on each click.
 * Through mayClose, saveSettings copies all four options into the settings and writes the whole
 * record to "server.set". Grade bounds and the password change open modally over this window; the
 * sheet header and the modular tables are only signalled, for the program to open.
 */
#include "server/service/servicewindow.h"

#include "server/core/databasefile.h"
#include "server/core/exchangefiles.h"
#include "server/core/servercontext.h"
#include "server/core/serversettings.h"
#include "server/ui/cataloguehints.h"
#include "server/ui/controls.h"
#include "server/ui/helpbutton.h"
#include "platform/gui/hintline.h"
#include "platform/gui/messageservice.h"
#include "platform/core/workfolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace {

const QString kError = QStringLiteral("Ошибка");

// Places a check box or radio button in the given layout-unit rectangle, 30 units taller than a
// label, then narrows it to its own text.
template <class Control>
Control *makeChoice(QWidget *form, QAnyStringView name, const QString &caption, int left, int top, int width)
{
    auto *control = new Control(caption, form);
    control->setObjectName(name);
    WindowBase::place(control, left, top, width, LabelHeight + 30);
    // Only the box and its words take a click, as they show.
    control->resize(std::min(control->width(), control->sizeHint().width()), control->height());
    return control;
}

} // namespace

ServiceWindow::ServiceWindow(ServerContext &context, QWidget *parent)
    : WindowBase(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("ServiceWindow"));
    setWindowTitle(QStringLiteral("Сервис"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setClientSize(7080, 4500);

    showHintsCheck = makeChoice<QCheckBox>(this, "showHintsCheck", QStringLiteral("Отображать подсказки"), 240, 180,
                                           6600);
    noRetakeCheck = makeChoice<QCheckBox>(
        this, "noRetakeCheck", QStringLiteral("Запретить повторную сдачу экзамена в течение дня"), 240, 540, 6600);
    showAnswerResultCheck = makeChoice<QCheckBox>(
        this, "showAnswerResultCheck", QStringLiteral("Отображать сообщение о правильности после каждого ответа"),
        240, 900, 6600);
    // Both radio buttons have this window as parent, so Qt makes them one exclusive group:
    // checking one unchecks the other.
    modularSystemOption =
        makeChoice<QRadioButton>(this, "modularSystemOption", QStringLiteral("Модульная система"), 240, 1320, 3000);
    noModulesOption =
        makeChoice<QRadioButton>(this, "noModulesOption", QStringLiteral("Без модулей"), 3600, 1320, 3000);

    cleanUpButton = makeButton(this, "cleanUpButton", QStringLiteral("Удаление файлов"), 240, 1800, 3240);
    backupButton = makeButton(this, "backupButton", QStringLiteral("Резервное копирование БД"), 3600, 1800, 3240);
    headerEditorButton =
        makeButton(this, "headerEditorButton", QStringLiteral("Структура ведомости"), 240, 2250, 3240);
    modularTablesButton =
        makeButton(this, "modularTablesButton", QStringLiteral("Таблицы модульной рейт. системы"), 3600, 2250, 3240);
    gradeBoundsButton =
        makeButton(this, "gradeBoundsButton", QStringLiteral("Критерии выставления оценок"), 240, 2700, 3240);
    passwordButton = makeButton(this, "passwordButton", QStringLiteral("Смена пароля"), 3600, 2700, 3240);
    helpButton = makeButton(this, "helpButton", QStringLiteral("Справка"), 3600, 3150, 3240);
    helpTopic(helpButton, QStringLiteral("opcii.html"));

    hintLabel = makeHintLabel(this, 120, 3660, 6840, 735);
    // hintsOn is passed as a function, not as a value, so the line can follow later changes of the
    // option.
    hints = catalogueHintLine(hintLabel, this, [this] { return m_context.hintsOn(); },
                              QStringLiteral("Закройте окно, чтобы сохранить настройки и изменения вступили в силу"));
    hints->addControl(showHintsCheck, QStringLiteral("Включить, чтобы отображались подсказки в окнах программы"));
    hints->addControl(noRetakeCheck, QStringLiteral("Если выбрано, студент не сможет сдать один экзамен несколько "
                                                    "раз в течение одного дня"));
    hints->addControl(showAnswerResultCheck,
                      QStringLiteral("Если выбрано, то при сдаче теста студент после каждого ответа будет видеть "
                                     "сообщение, правильно он ответил или нет"));
    hints->addControl(modularSystemOption, QStringLiteral("Выберите, чтобы при составлении ведомостей учитывались "
                                                          "рейтинговые оценки по модульной системе"));
    hints->addControl(noModulesOption,
                      QStringLiteral("Выберите, чтобы модульная система не учитывалась при создании ведомостей"));
    hints->addControl(cleanUpButton, QStringLiteral("Нажмите для моментального удаления всех временных файлов, "
                                                    "созданных программой в своей папке"));
    hints->addControl(headerEditorButton,
                      QStringLiteral("Нажмите для ввода текста, который будет отображаться в ведомости"));
    hints->addControl(modularTablesButton, QStringLiteral("Нажмите для ввода и редактирования таблиц модулей"));
    hints->addControl(gradeBoundsButton,
                      QStringLiteral("Нажмите для ввода процентов, соответствующих определенным оценкам"));
    // This hint gives the Backup folder in the platform's native path form.
    hints->addControl(backupButton, QStringLiteral("Нажмите для сохранения копии базы данных в папку ")
                                       + WorkFolder::nativePath(QStringLiteral("Backup")));
    hints->addControl(passwordButton, QStringLiteral("Нажмите для изменения пароля"));

    const ServerSettings &s = m_context.settings;
    showHintsCheck->setChecked(s.showHints);
    noRetakeCheck->setChecked(s.noRetakeSameDay);
    showAnswerResultCheck->setChecked(s.showAnswerResult);
    (s.modularSystem ? modularSystemOption : noModulesOption)->setChecked(true);

    // Clicks only: the load above must not count as the examiner's choice.
    connect(showHintsCheck, &QCheckBox::clicked, this, &ServiceWindow::switchHints);
    connect(cleanUpButton, &QPushButton::clicked, this, &ServiceWindow::deleteScratchFiles);
    connect(backupButton, &QPushButton::clicked, this, &ServiceWindow::backUpDatabase);
    connect(headerEditorButton, &QPushButton::clicked, this, &ServiceWindow::headerEditorWanted);
    connect(modularTablesButton, &QPushButton::clicked, this, &ServiceWindow::modularTablesWanted);
    connect(gradeBoundsButton, &QPushButton::clicked, this, &ServiceWindow::openGradeBounds);
    connect(passwordButton, &QPushButton::clicked, this, &ServiceWindow::openPasswordChange);
}

// This changes the settings in memory at once. Turning hints off also clears the text the line
// shows now, which would otherwise stay.
void ServiceWindow::switchHints(bool on)
{
    m_context.settings.showHints = on;
    if (!on)
        hintLabel->clear();
}

void ServiceWindow::deleteScratchFiles()
{
    // Only the answer No stops here.
    if (msgBox(QStringLiteral("Вы действительно хотите удалить неиспользуемые файлы?"), Msg::YesNo,
               QStringLiteral("Удаление"))
        == Msg::No)
        return;
    // removeScratchFiles is given m_context.exams. Its failures, one per line, make up the error
    // message.
    const ScratchCleanup cleanup = removeScratchFiles(m_context.exams);
    if (!cleanup.done())
        msgBox(QStringLiteral("Не удалось удалить файлы:\r\n") + cleanup.failures.join(QStringLiteral("\r\n")),
               Msg::Critical, kError);
}

void ServiceWindow::backUpDatabase()
{
    hintLabel->setText(QStringLiteral("Выполняется резервное копирование БД..."));
    // repaint draws the progress text at once, before the copy holds up the event loop; update
    // would draw it only afterwards.
    hintLabel->repaint();
    // The target path is worked out only for the messages; backup is given the same date.
    const QString target = DatabaseFile::backupPath(m_context.today());
    QString why;
    const bool copied = DatabaseFile::backup(m_context.db, m_context.today(), &why);
    // The progress text goes whether or not the copy worked.
    hintLabel->clear();
    if (!copied) {
        msgBox(QStringLiteral("Не удалось сохранить копию базы данных в файл ") + QDir::toNativeSeparators(target)
                   + QStringLiteral("\r\n") + why,
               Msg::Critical, kError);
        return;
    }
    msgBox(QStringLiteral("Копия базы данных сохранена в файл ") + QDir::toNativeSeparators(target), Msg::Information,
           QStringLiteral("Сохранение"));
}

void ServiceWindow::openGradeBounds()
{
    // m_gradeBounds.get gives the window that showModal puts over this one; gradeBounds() returns
    // it while it is open.
    m_gradeBounds.get(m_context, this)->showModal();
}

void ServiceWindow::openPasswordChange()
{
    m_passwordChange.get(m_context, this)->showModal();
}

void ServiceWindow::saveSettings()
{
    // The controls are read here rather than on each change. noModulesOption needs no reading,
    // since modularSystem is true only when its partner is checked.
    ServerSettings &s = m_context.settings;
    s.showHints = showHintsCheck->isChecked();
    s.noRetakeSameDay = noRetakeCheck->isChecked();
    s.showAnswerResult = showAnswerResultCheck->isChecked();
    s.modularSystem = modularSystemOption->isChecked();
    QString why;
    // This writes the whole record, including the grade bounds and password fields held in memory.
    if (!SettingsFile::save(SettingsFile::path(), s, &why))
        msgBox(QStringLiteral("Не удается записать файл server.set!\r\nНастройки действуют до выхода из программы.\r\n")
                   + why,
               Msg::Critical, kError);
}

bool ServiceWindow::mayClose()
{
    saveSettings();
    // The options hold in memory either way; a file that cannot be written
    // must not keep the examiner in this window.
    return true;
}
