#pragma once
#include "server/service/gradeboundswindow.h"
#include "server/service/passwordchangedialog.h"
#include "platform/gui/windowbase.h"

class HintLine;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
struct ServerContext;

// "Сервис": the program's options, the clean-up of scratch files, the backup
// of the database on demand, and the way to the grade-sheet header, the
// modular-rating tables, the grade bounds and the password change. The hint
// option acts at once; the others, with the grade bounds, go into the
// settings when the window closes, and the whole settings record is then
// written to "server.set" (every close, whether anything changed or not).
class ServiceWindow : public WindowBase
{
    Q_OBJECT
public:
    explicit ServiceWindow(ServerContext &context, QWidget *parent = nullptr);

    QCheckBox *showHintsCheck;
    QCheckBox *noRetakeCheck;
    QCheckBox *showAnswerResultCheck;
    QRadioButton *modularSystemOption;
    QRadioButton *noModulesOption;
    QPushButton *cleanUpButton;
    QPushButton *headerEditorButton;
    QPushButton *modularTablesButton;
    QPushButton *gradeBoundsButton;
    QPushButton *backupButton;
    QPushButton *helpButton;
    QPushButton *passwordButton;
    QLabel *hintLabel;
    HintLine *hints;

    // "Удаление файлов": after the examiner agrees, the scratch files and the
    // exchange files no open exam needs are deleted.
    void deleteScratchFiles();
    // "Резервное копирование БД": the day's copy of the database in "Backup".
    void backUpDatabase();
    // "Критерии выставления оценок" and "Смена пароля", each shown modally.
    void openGradeBounds();
    void openPasswordChange();

    // The windows while they are open; nullptr otherwise.
    GradeBoundsWindow *gradeBounds() const { return m_gradeBounds.existing(); }
    PasswordChangeDialog *passwordChange() const { return m_passwordChange.existing(); }

Q_SIGNALS:
    // "Структура ведомости" and "Таблицы модульной рейт. системы": the
    // program shows those windows modally over this one.
    void headerEditorWanted();
    void modularTablesWanted();

protected:
    bool mayClose() override;

private:
    void switchHints(bool on);
    // The options into the settings and the settings into "server.set".
    void saveSettings();

    ServerContext &m_context;
    SingleWindow<GradeBoundsWindow> m_gradeBounds;
    SingleWindow<PasswordChangeDialog> m_passwordChange;
};
