#pragma once
#include "server/core/keyfolder.h"
#include "platform/gui/windowbase.h"

#include <array>
#include <memory>

class DocumentView;
class FolderPickerDialog;
struct FolderPick;
class HintLine;
class OfficeJob;
class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
struct ServerContext;

// "Настройка ключей к вопросам": the right answer of every question of one
// question folder, set while looking at the question; the folder's key file
// is written before another folder is chosen or created and when the window
// closes. Also creates question folders and empty question documents, and
// writes the folder's key table as a document.
class AnswerKeyEditorWindow : public WindowBase
{
    Q_OBJECT
public:
    explicit AnswerKeyEditorWindow(ServerContext &context, QWidget *parent = nullptr);
    ~AnswerKeyEditorWindow() override;

    QListWidget *questionList;
    DocumentView *questionView;
    // Answers a to e, shown only while an answer is awaited.
    std::array<QRadioButton *, 5> answerOptions{};
    QCheckBox *autoPreviewCheck;
    QPushButton *chooseFolderButton, *openFileButton, *createFolderButton, *keyTableButton, *helpButton;
    QLabel *hintLabel;
    HintLine *hints;

    const KeyEditorState &state() const { return m_state; }
    bool answerEntry() const { return m_answerEntry; }
    // The office work of the key table and of new question documents, which
    // runs beside the window.
    OfficeJob *officeJob() const { return m_office.get(); }

protected:
    bool mayClose() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void createControls();
    void createHints();

    // Writes the key file when it is due; false (told to the user) when it
    // could not be written: the keys stay in the window, to be saved later.
    bool saveKeys();
    QString saveFailureText(const QString &reason) const;

    FolderPickerDialog *keyFolderPicker();
    void chooseFolder();
    void showFolder(const KeyFolderView &folder);

    void createFolder();
    void createFolderIn(const QString &name);

    void previewSelected();
    void showQuestion(int n);
    void createQuestion(int n);
    void previewEnded(bool shown, const QString &error);
    void setBuilding(bool building);
    void editShownQuestion();
    void switchAutoPreview();

    void startAnswerEntry();
    void giveAnswer(int key);

    void writeKeyTable();

    ServerContext &m_context;
    KeyEditorState m_state;
    bool m_answerEntry = false;
    bool m_autoPreview = true;
    // The path of the document shown or written last.
    QString m_workPath;
    SingleWindow<FolderPickerDialog> m_folderPicker;
    SingleWindow<FolderPickerDialog> m_parentPicker;
    // The name typed for a new folder while its parent is being picked.
    QString m_newFolderName;
    // The question whose document the view is preparing.
    int m_previewNumber = 0;
    bool m_building = false;
    // Last, so that it goes first: its office ends before the rest is gone.
    std::unique_ptr<OfficeJob> m_office;
};
