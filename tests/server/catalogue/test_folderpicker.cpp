/*
 * Tests the dialog that picks a folder inside the work folder for three purposes: the key editor's
 * folder, a discipline's folder, or the parent of a new folder. The fixture gets the dialog
 * through a single-window holder and shows it. It listens to the dialog's picked and closed
 * signals, records the answer, and passes it into a KeyEditorState the way the key editor would.
 * Pressing Back runs the checks and delivers the folder, while scripted message boxes record every
 * message and supply the user's answers. The cases cover refused and damaged folders, the
 * 255-character rename, saving key files with saveKeyFile, tree navigation and the hint line.
 */
#include "server/catalogue/folderlist.h"
#include "server/catalogue/folderpickerdialog.h"
#include "server/core/keyfolder.h"
#include "server/core/servercontext.h"
#include "platform/gui/messageservice.h"
#include "tests/support/scratchfolder.h"
#include "tests/support/printers.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// Each expected message is compared with the box text exactly, so the embedded "\r\n" line breaks
// and the brackets must match character for character.
const QString kTemp = QStringLiteral("Недопустимо использование папки [Temp] для хранения вопросов по дисциплине");
const QString kDocs =
    QStringLiteral("Недопустимо использование папки [Документы] для хранения вопросов по дисциплине");
// The critical error shown whenever a folder cannot be opened: a damaged key file, a failed
// rename, a misread name or a vanished folder.
const QString kOpenFailed = QStringLiteral("Ошибка открытия папки");
// The yes/no warning shown when a picked path exceeds 255 characters; "No" keeps the first 255
// characters.
const QString kTooLong = QStringLiteral("Название папки превышает 255 символов!\r\nПоменять название?\r\n"
                                        "[Нет] - Программа оставит только первые 255 символов.");

// Question q's key is stored at index q, so entries 1..500 cycle through 1,2,3,4,5,0 (q=6 gives 0,
// q=8 gives 2). Index 0 stays zero from the value-initialisation.
KeyArray someKeys()
{
    KeyArray k{};
    for (int q = 1; q <= 500; ++q)
        k[q] = static_cast<quint8>(q % 6);
    return k;
}

// A relative path of `length` characters made of folders short enough for
// any file system, "/" between them.
QString longPath(int length)
{
    // Slashes count towards the length and segments take successive letters. For 255 this gives
    // a×100, b×100 and c×53 (100+1+100+1+53); for 256 the last segment is c×54, so longPath(255)
    // is exactly the first 255 characters of longPath(256).
    QString p;
    char letter = 'a';
    while (p.size() < length) {
        if (!p.isEmpty())
            p += QLatin1Char('/');
        p += QString(qMin(100, length - static_cast<int>(p.size())), QLatin1Char(letter++));
    }
    return p;
}

QString backslashed(QString path)
{
    // Delivered folder names use backslash separators, so expected values built from "/" paths go
    // through this helper.
    return path.replace(QLatin1Char('/'), QLatin1Char('\\'));
}

const char *nameOf(FolderPickPurpose purpose)
{
    // Only used to label SCOPED_TRACE output; the "?" fallback covers a value outside the three
    // enumerators.
    switch (purpose) {
    case FolderPickPurpose::KeyEditorFolder:
        return "key editor's folder";
    case FolderPickPurpose::DisciplineFolder:
        return "discipline's folder";
    case FolderPickPurpose::NewFolderParent:
        return "new folder's parent";
    }
    return "?";
}

void moveOver(QWidget *w, QPoint at = QPoint(2, 2))
{
    // A button-less move at a local point (2,2 by default, just inside the widget) is sent
    // synchronously, so the hint label can be checked right after the call.
    QMouseEvent e(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

class FolderPickerTest : public ::testing::Test
{
protected:
    // The QPointer is null once the picker has been deleted, so this only deletes a picker still
    // alive at the end, for example one a refusal left open.
    void TearDown() override { delete picker.data(); }

    void mkdir(const QString &relative) { ASSERT_TRUE(QDir().mkpath(folder.path(relative))); }

    // Shows the picker for `purpose` with its list on `relative` (the work
    // folder itself for an empty one), as a caller would; the answer reaches
    // the editor's state as the key editor takes it.
    FolderPickerDialog *open(FolderPickPurpose purpose, const QString &relative = QString())
    {
        // The holder is asked again on each open, so a picker prepared earlier through the same
        // holder and not yet released is the one shown (see the prepared-picker test).
        picker = instance.get(m, purpose);
        EXPECT_EQ(picker->purpose(), purpose);
        if (!relative.isEmpty()) {
            // An empty relative path skips setPath, leaving whatever folder the picker already
            // had.
            EXPECT_TRUE(picker->setPath(folder.path(relative))) << relative.toStdString();
        }
        // The answer and close count are reset before the signals are connected, so each open
        // starts from no answer and zero closings.
        pick.reset();
        closings = 0;
        QObject::connect(picker, &FolderPickerDialog::picked, [this](const FolderPick &result) {
            pick = result;
            // A key-editor answer without a loaded folder leaves the editor untouched. A
            // discipline answer only lands in pick, where chosen() reads it.
            if (result.purpose == FolderPickPurpose::KeyEditorFolder && result.keyFolder)
                editor.open(*result.keyFolder);
            if (result.purpose == FolderPickPurpose::NewFolderParent)
                editor.newFolderParent = result.folder;
        });
        QObject::connect(picker, &WindowBase::closed, [this] { ++closings; });
        picker->showModal();
        return picker;
    }
    // The key editor's folder the picker loaded: the answer carries it for
    // that purpose alone.
    std::optional<KeyFolderView> loaded() const
    {
        if (!pick)
            return std::nullopt;
        // Besides reading the answer, this checks that a key folder comes with a key-editor answer
        // and never with the other two purposes.
        EXPECT_EQ(pick->keyFolder.has_value(), pick->purpose == FolderPickPurpose::KeyEditorFolder);
        return pick->keyFolder;
    }
    // The folder picked for the disciplines window's folder box.
    std::optional<QString> chosen() const
    {
        if (!pick || pick->purpose != FolderPickPurpose::DisciplineFolder)
            return std::nullopt;
        return pick->folder;
    }
    void back()
    {
        QTest::mouseClick(picker->backButton, Qt::LeftButton);
        // Flushing deferred deletions right after the click lets released() see the picker gone
        // when Back closed it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void closeBox()
    {
        picker->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The refusal of a folder outside the question folders: its example is
    // a folder of this computer's work folder.
    QString openOne() const
    {
        // The example in the refusal is an absolute path under this run's scratch work folder, so
        // it is rebuilt from folder rather than fixed.
        return QStringLiteral("Откройте папку с вопросами по дисциплине!\r\nНапример: ")
               + folder.path(QStringLiteral("Дисциплина"));
    }
    // The picker has gone and its instance with it.
    bool released() const { return picker.isNull() && instance.existing() == nullptr; }

    // The scratch work folder that every relative path in these tests is resolved against.
    ScratchFolder folder;
    // Records each message box shown, with its text, style and title, and returns the scripted
    // answers set through answer and answerInput.
    ScriptedMessages boxes;
    ServerContext m;
    KeyEditorState editor;
    SingleWindow<FolderPickerDialog> instance;
    // Tracks the shown picker and becomes null once it is deleted; TearDown and released() rely on
    // that.
    QPointer<FolderPickerDialog> picker;
    // The last answer delivered through picked; it stays empty when the picker refuses or is
    // closed without a choice.
    std::optional<FolderPick> pick;
    // The number of closed signals since the last open; a refusal keeps it at 0 and a delivery or
    // the close box makes it 1.
    int closings = 0;
};

} // namespace

TEST_F(FolderPickerTest, AFolderWithoutItsKeyFileLoadsUnsetAndTheSaveMasksZeros)
{
    // A file whose name differs only in letter case is not the key file.
    for (const bool upperCaseFile : {false, true}) {
        // In the second pass, a valid key file named QUEST.TST sits in the folder, yet the folder
        // still loads as having no keys.
        SCOPED_TRACE(upperCaseFile ? "QUEST.TST present" : "no key file");
        const QString name = upperCaseFile ? QStringLiteral("Физика") : QStringLiteral("Химия");
        mkdir(name);
        // Valid keys for the distractor file; they must neither load nor be overwritten.
        const QByteArray other = QuestionKeys::fromPlain(someKeys()).encode();
        if (upperCaseFile)
            folder.write(name + QStringLiteral("/QUEST.TST"), other);

        open(FolderPickPurpose::KeyEditorFolder, name);
        back();
        // Printing boxes.last() only runs when the assertion fails, that is, when some box was
        // shown.
        ASSERT_TRUE(boxes.shown().isEmpty()) << boxes.last().text.toStdString();
        EXPECT_TRUE(released());
        EXPECT_EQ(closings, 1);
        ASSERT_TRUE(pick);
        EXPECT_EQ(pick->folder, name);
        const std::optional<KeyFolderView> view = loaded();
        ASSERT_TRUE(view);
        EXPECT_EQ(view->folder, name);
        // With no key file every key is zero, and each of the 500 lines ends in "#" for an unset
        // key.
        EXPECT_EQ(view->keys, KeyArray{});
        ASSERT_EQ(view->lines.size(), 500);
        EXPECT_EQ(view->lines.first(), QStringLiteral("1 вопрос - #"));
        EXPECT_EQ(view->lines.last(), QStringLiteral("500 вопрос - #"));
        for (const QString &line : view->lines)
            ASSERT_TRUE(line.endsWith(QLatin1Char('#'))) << line.toStdString();
        EXPECT_EQ(view->caption,
                  QStringLiteral("Настройка ключей к вопросам по дисциплине \"") + name + QLatin1Char('"'));
        EXPECT_EQ(editor.openFolder, name);
        // Loading a folder without a key file marks the keys as changed, which is what makes the
        // following save write the file.
        EXPECT_TRUE(editor.keysChanged);

        // Leaving the editor now writes the folder's first key file.
        EXPECT_TRUE(saveKeyFile(editor));
        EXPECT_FALSE(editor.keysChanged);
        const QByteArray file = folder.read(name + QStringLiteral("/quest.tst"));
        // The written file is three blocks of 501 bytes. The test expects the first block to equal
        // the editor's filler, the last two blocks to match each other, and each block to start
        // with a zero byte.
        ASSERT_EQ(file.size(), 1503);
        EXPECT_EQ(file.mid(501, 501), file.mid(1002, 501));
        EXPECT_EQ(file[0], '\0');
        EXPECT_EQ(file[501], '\0');
        EXPECT_EQ(file[1002], '\0');
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(editor.filler.data()), 501), file.left(501));
        if (upperCaseFile) {
            // The save writes the lower-case quest.tst and leaves the distractor's bytes as they
            // were.
            EXPECT_EQ(folder.read(name + QStringLiteral("/QUEST.TST")), other);
        }

        // A second save draws fresh masks over the same keys.
        editor.keysChanged = true;
        // Forcing keysChanged makes the save write again; the bytes must differ while decoding
        // still gives the same keys.
        EXPECT_TRUE(saveKeyFile(editor));
        const QByteArray again = folder.read(name + QStringLiteral("/quest.tst"));
        EXPECT_NE(again, file);
        EXPECT_EQ(QuestionKeys::decode(again)->plain(), KeyArray{});
    }
}

TEST_F(FolderPickerTest, TheKeysOfANestedFolderAreShownByTheirLetters)
{
    KeyArray keys = someKeys();
    QuestionKeys stored = QuestionKeys::fromPlain(keys);
    // A key no answer button gives.
    stored.keyMask[7] = 10;
    stored.maskedKeys[7] = 19;
    folder.write(QStringLiteral("Кафедра/Химия/quest.tst"), stored.encode());

    open(FolderPickPurpose::KeyEditorFolder, QStringLiteral("Кафедра/Химия"));
    back();
    ASSERT_TRUE(boxes.shown().isEmpty()) << boxes.last().text.toStdString();
    const std::optional<KeyFolderView> view = loaded();
    ASSERT_TRUE(view);
    // The nested folder is delivered relative to the work folder with a backslash, and the same
    // text appears in the caption.
    EXPECT_EQ(view->folder, QStringLiteral("Кафедра\\Химия"));
    EXPECT_EQ(view->caption, QStringLiteral("Настройка ключей к вопросам по дисциплине \"Кафедра\\Химия\""));
    const QStringList expected = {
        QStringLiteral("1 вопрос - a"), QStringLiteral("2 вопрос - b"), QStringLiteral("3 вопрос - c"),
        QStringLiteral("4 вопрос - d"), QStringLiteral("5 вопрос - e"), QStringLiteral("6 вопрос - #"),
        QStringLiteral("7 вопрос - #"), QStringLiteral("8 вопрос - b")};
    // Lines follow someKeys: question 1 gives "a", question 6 (value 0) gives "#", question 8 (8 %
    // 6 = 2) gives "b". Question 499 (499 % 6 = 1) gives "a".
    EXPECT_EQ(view->lines.mid(0, 8), expected);
    EXPECT_EQ(view->lines[498], QStringLiteral("499 вопрос - a"));
    // The expected keys are the stored ones with question 7 zeroed, and re-saving keeps that zero.
    keys[7] = 0;
    EXPECT_EQ(view->keys, keys);

    EXPECT_TRUE(saveKeyFile(editor));
    const auto reread = QuestionKeys::decode(folder.read(QStringLiteral("Кафедра/Химия/quest.tst")));
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->plain(), keys);
}

TEST_F(FolderPickerTest, ADamagedKeyFileFailsAndLeavesNothingToSave)
{
    QuestionKeys belowMask = QuestionKeys::fromPlain(someKeys());
    // In this entry the masked byte is smaller than its mask, which the loader must treat as
    // damage.
    belowMask.keyMask[321] = 200;
    belowMask.maskedKeys[321] = 199;
    const struct
    {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"a masked byte below its mask", belowMask.encode()},
        {"a file cut short", QuestionKeys::fromPlain(someKeys()).encode().left(1300)},
    };
    // The editor's folder, its key file saved before the picker was shown.
    mkdir(QStringLiteral("Старая"));
    const KeyArray editorKeys = someKeys();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        folder.write(QStringLiteral("Химия/quest.tst"), c.bytes);
        // The editor is reset each pass to an open folder with saved keys, so a failed load can be
        // seen to leave it as it was.
        editor.openFolder = QStringLiteral("Старая");
        editor.keys = editorKeys;
        editor.keysChanged = false;

        open(FolderPickPurpose::KeyEditorFolder, QStringLiteral("Химия"));
        back();
        // Exactly one critical error is shown, and nothing is delivered to the editor.
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.last().text, kOpenFailed);
        EXPECT_EQ(boxes.last().style, Msg::Critical);
        EXPECT_EQ(boxes.last().title, QStringLiteral("Ошибка"));
        EXPECT_FALSE(pick);
        EXPECT_EQ(editor.openFolder, QStringLiteral("Старая"));
        EXPECT_EQ(editor.keys, editorKeys);
        EXPECT_FALSE(editor.keysChanged);
        EXPECT_TRUE(released());

        // Leaving the editor afterwards writes no key file anywhere.
        EXPECT_TRUE(saveKeyFile(editor));
        EXPECT_FALSE(folder.exists(QStringLiteral("Старая/quest.tst")));
        EXPECT_EQ(folder.read(QStringLiteral("Химия/quest.tst")), c.bytes);
    }
}

TEST_F(FolderPickerTest, TheSaveWritesOnlyWhenKeysChangedAndAFileCanBeWritten)
{
    const QByteArray stored = QuestionKeys::fromPlain(someKeys()).encode();
    folder.write(QStringLiteral("Физика/quest.tst"), stored);
    mkdir(QStringLiteral("Химия"));
    const KeyArray filler = editor.filler;

    const struct
    {
        const char *folder;
        KeyArray keys;
    } unchanged[] = {{"Физика", KeyArray{}}, {"Химия", someKeys()}};
    for (const auto &c : unchanged) {
        editor.openFolder = QString::fromUtf8(c.folder);
        editor.keys = c.keys;
        editor.keysChanged = false;
        EXPECT_TRUE(saveKeyFile(editor)) << c.folder;
        EXPECT_FALSE(editor.keysChanged);
    }
    EXPECT_EQ(folder.read(QStringLiteral("Физика/quest.tst")), stored);
    EXPECT_FALSE(folder.exists(QStringLiteral("Химия/quest.tst")));

    // With no folder open, or the folder gone, there is nowhere to write: the
    // work folder itself gets no key file and the change stays pending.
    for (const QString &open : {QStringLiteral("  "), QStringLiteral("Удалённая")}) {
        editor.openFolder = open;
        editor.keys = someKeys();
        editor.keysChanged = true;
        QString why;
        EXPECT_FALSE(saveKeyFile(editor, &why)) << open.toStdString();
        EXPECT_FALSE(why.isEmpty()) << open.toStdString();
        EXPECT_TRUE(editor.keysChanged) << open.toStdString();
    }
    EXPECT_FALSE(folder.exists(QStringLiteral("quest.tst")));
    EXPECT_FALSE(folder.exists(QStringLiteral("Удалённая")));
    // No save in this test writes a file, and the editor's filler is unchanged afterwards.
    EXPECT_EQ(editor.filler, filler);
}

TEST_F(FolderPickerTest, ReservedFoldersAndTheWorkFolderAreRefusedWithThePickerLeftOpen)
{
    // A name beginning with a reserved folder name is refused too ("TempX", "ДокументыИтоги"), as
    // is any folder inside one. The work folder itself (an empty path) is refused for the key
    // editor and discipline purposes with the open-one hint.
    const struct
    {
        FolderPickPurpose purpose;
        const char *folder;
        QString message;
    } cases[] = {
        {FolderPickPurpose::KeyEditorFolder, "Temp", kTemp},
        {FolderPickPurpose::DisciplineFolder, "TempX", kTemp},
        {FolderPickPurpose::NewFolderParent, "Temp/Вопросы", kTemp},
        {FolderPickPurpose::KeyEditorFolder, "Документы", kDocs},
        {FolderPickPurpose::NewFolderParent, "Документы/Ведомости", kDocs},
        {FolderPickPurpose::DisciplineFolder, "ДокументыИтоги", kDocs},
        {FolderPickPurpose::KeyEditorFolder, "", openOne()},
        {FolderPickPurpose::DisciplineFolder, "", openOne()},
    };
    // A value the new-folder purpose would overwrite, so a wrongly delivered answer would show
    // here.
    editor.newFolderParent = QStringLiteral("Прежняя");
    for (const auto &c : cases) {
        const QString relative = QString::fromUtf8(c.folder);
        SCOPED_TRACE(std::string(nameOf(c.purpose)) + " " + c.folder);
        // For the empty path this asks mkpath for the work folder itself, which already exists.
        mkdir(relative);
        boxes.clear();
        open(c.purpose, relative);
        back();
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.last().text, c.message);
        EXPECT_EQ(boxes.last().style, Msg::Exclamation);
        EXPECT_EQ(boxes.last().title, QStringLiteral("Ошибка"));
        // A refusal shows an exclamation box but keeps the picker open and visible, with no close
        // signal and no answer.
        ASSERT_FALSE(picker.isNull());
        EXPECT_TRUE(picker->isVisible());
        EXPECT_EQ(closings, 0);
        EXPECT_FALSE(pick);
        EXPECT_FALSE(editor.keysChanged);
        EXPECT_EQ(editor.newFolderParent, QStringLiteral("Прежняя"));
        EXPECT_FALSE(folder.exists(relative + QStringLiteral("/quest.tst")));
        // The picker left open by the refusal is closed before the next case opens a fresh one.
        closeBox();
    }
}

TEST_F(FolderPickerTest, AnAcceptedFolderIsDeliveredRelativeToTheWorkFolder)
{
    // Lower-case "temp" and "документы" pass, because the reserved names are matched with their
    // letter case. The new folder's parent may be the work folder itself, delivered as an empty
    // string.
    const struct
    {
        FolderPickPurpose purpose;
        const char *folder;
        const char *delivered;
    } cases[] = {
        {FolderPickPurpose::DisciplineFolder, "Кафедра/Физика", "Кафедра\\Физика"},
        {FolderPickPurpose::DisciplineFolder, "temp", "temp"}, // the reserved names are compared in their letter case
        {FolderPickPurpose::DisciplineFolder, "документы", "документы"},
        {FolderPickPurpose::NewFolderParent, "Кафедра", "Кафедра"},
        {FolderPickPurpose::NewFolderParent, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(nameOf(c.purpose)) + " " + c.folder);
        mkdir(QString::fromUtf8(c.folder));
        // Reset each pass so the new-folder case shows the delivered value and the discipline case
        // shows that it is untouched.
        editor.newFolderParent = QStringLiteral("Прежняя");
        open(c.purpose, QString::fromUtf8(c.folder));
        back();
        ASSERT_TRUE(boxes.shown().isEmpty()) << boxes.last().text.toStdString();
        EXPECT_TRUE(released());
        EXPECT_EQ(closings, 1);
        ASSERT_TRUE(pick);
        EXPECT_EQ(pick->purpose, c.purpose);
        EXPECT_EQ(pick->folder, QString::fromUtf8(c.delivered));
        // Only a key-editor answer carries a key folder, so none of these cases loads one.
        EXPECT_FALSE(loaded());
        EXPECT_FALSE(editor.keysChanged);
        if (c.purpose == FolderPickPurpose::DisciplineFolder) {
            EXPECT_EQ(chosen(), QString::fromUtf8(c.delivered));
            EXPECT_EQ(editor.newFolderParent, QStringLiteral("Прежняя"));
        } else {
            EXPECT_FALSE(chosen());
            EXPECT_EQ(editor.newFolderParent, QString::fromUtf8(c.delivered));
        }
    }
}

TEST_F(FolderPickerTest, TheCloseBoxChoosesNothing)
{
    mkdir(QStringLiteral("Физика"));
    editor.newFolderParent = QStringLiteral("Прежняя");
    // The close box delivers nothing for any of the three purposes, and it still releases the
    // holder and emits one close signal.
    for (const FolderPickPurpose purpose : {FolderPickPurpose::KeyEditorFolder, FolderPickPurpose::DisciplineFolder, FolderPickPurpose::NewFolderParent}) {
        SCOPED_TRACE(nameOf(purpose));
        open(purpose, QStringLiteral("Физика"));
        closeBox();
        EXPECT_TRUE(released());
        EXPECT_EQ(closings, 1);
        EXPECT_FALSE(pick);
        EXPECT_FALSE(editor.keysChanged);
        EXPECT_EQ(editor.newFolderParent, QStringLiteral("Прежняя"));
    }
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(FolderPickerTest, APathOf255CharactersPassesAsItIs)
{
    // Exactly 255 characters, slashes included, sets off no warning; the folder stays where it is
    // and is delivered with backslashes.
    const QString path = longPath(255);
    mkdir(path);
    open(FolderPickPurpose::DisciplineFolder, path);
    back();
    ASSERT_TRUE(boxes.shown().isEmpty()) << boxes.last().text.toStdString();
    EXPECT_EQ(chosen(), backslashed(path));
    EXPECT_TRUE(folder.exists(path));
}

TEST_F(FolderPickerTest, ALongerPathIsRenamedAsTheUserAnswers)
{
    // One character over the limit; since cut is a prefix of path, "No" renames the last segment
    // from 54 to 53 letters.
    const QString path = longPath(256);
    const QString cut = longPath(255);
    const struct
    {
        const char *what;
        int answer;
        // An empty optional means the input box was cancelled, which is different from an empty
        // string typed and accepted.
        std::optional<QString> typed;
        std::optional<QString> delivered; // nothing: the rename fails
        QString movedTo;
    } cases[] = {
        {"no: the first 255 characters", Msg::No, std::nullopt, backslashed(cut), cut},
        {"yes: a new name", Msg::Yes, QStringLiteral("Физика 2024"), QStringLiteral("Физика 2024"),
         QStringLiteral("Физика 2024")},
        {"yes: a nested name", Msg::Yes, QStringLiteral("Кафедра\\Оптика"), QStringLiteral("Кафедра\\Оптика"),
         QStringLiteral("Кафедра/Оптика")},
        {"yes: an empty name", Msg::Yes, QString(), std::nullopt, QString()},
        {"yes: cancelled", Msg::Yes, std::optional<QString>(), std::nullopt, QString()},
        {"yes: a name already taken", Msg::Yes, QStringLiteral("Кафедра"), std::nullopt, QString()},
        {"yes: a reserved name", Msg::Yes, QStringLiteral("Temp2"), std::nullopt, QString()},
        {"yes: a way out of the work folder", Msg::Yes, QStringLiteral("..\\Чужая"), std::nullopt, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Recreated each pass, because a successful case moved the folder away.
        mkdir(path);
        mkdir(QStringLiteral("Кафедра"));
        boxes.clear();
        boxes.answer(c.answer);
        // Only used in the failure message, to tell a cancelled input apart from an accepted one.
        const bool cancelled = c.answer == Msg::Yes && !c.typed;
        if (c.answer == Msg::Yes)
            boxes.answerInput(c.typed);

        open(FolderPickPurpose::DisciplineFolder, path);
        back();
        ASSERT_GE(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].text, kTooLong);
        EXPECT_EQ(boxes.shown()[0].style, Msg::YesNo);
        EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("Предупреждение"));
        // The index where boxes after the warning start: 1 after "No", 2 after "Yes" and its input
        // box.
        int next = 1;
        if (c.answer == Msg::Yes) {
            ASSERT_GE(boxes.shown().size(), 2);
            EXPECT_EQ(boxes.shown()[1].text, QStringLiteral("Введите новое название папки (не более 255 символов):"));
            EXPECT_EQ(boxes.shown()[1].title, QStringLiteral("Папка"));
            next = 2;
        }
        if (c.delivered) {
            EXPECT_EQ(boxes.shown().size(), next);
            EXPECT_EQ(chosen(), c.delivered);
            EXPECT_TRUE(released());
            EXPECT_FALSE(folder.exists(path));
            EXPECT_TRUE(QFileInfo(folder.path(c.movedTo)).isDir());
            // The renamed folder is removed so the next pass starts from the long path alone.
            QDir(folder.path(c.movedTo)).removeRecursively();
        } else {
            ASSERT_EQ(boxes.shown().size(), next + 1) << cancelled;
            EXPECT_EQ(boxes.last().text, kOpenFailed);
            EXPECT_EQ(boxes.last().style, Msg::Critical);
            EXPECT_EQ(boxes.last().title, QStringLiteral("Ошибка"));
            EXPECT_FALSE(chosen());
            ASSERT_FALSE(picker.isNull());
            EXPECT_TRUE(picker->isVisible());
            EXPECT_TRUE(folder.exists(path));
            // The "..\\Чужая" name must not create anything beside the work folder.
            EXPECT_FALSE(folder.exists(QStringLiteral("../Чужая")));
            closeBox();
        }
    }
}

TEST_F(FolderPickerTest, AFolderItsStoredNameWouldMissFailsToOpen)
{
    // Readers trim stored names and take a backslash as a separator; a removed
    // folder leads nowhere at all.
    const struct
    {
        // Each folder exists on disk under its exact name, but reading back the stored name would
        // trim spaces or split at the backslash. The test expects these folders to be refused
        // rather than misread.
        const char *folder;
        bool removed;
    } cases[] = {
        {"Физика ", false},
        {" Химия", false},
        {"Кафедра\\Оптика", false},
        {"Удалённая", true},
    };
    // The folders the misread names would reach are created, so the refusal cannot depend on them
    // being absent.
    mkdir(QStringLiteral("Физика"));
    mkdir(QStringLiteral("Химия"));
    mkdir(QStringLiteral("Кафедра/Оптика"));
    for (const auto &c : cases) {
        const QString relative = QString::fromUtf8(c.folder);
        SCOPED_TRACE(c.folder);
        mkdir(relative);
        boxes.clear();
        open(FolderPickPurpose::DisciplineFolder, relative);
        // The folder is removed after the picker was set on it, so it vanishes between opening and
        // Back.
        if (c.removed)
            QDir(folder.path(relative)).removeRecursively();
        back();
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.last().text, kOpenFailed);
        EXPECT_EQ(boxes.last().style, Msg::Critical);
        EXPECT_FALSE(chosen());
        ASSERT_FALSE(picker.isNull());
        EXPECT_TRUE(picker->isVisible());
        closeBox();
    }
}

TEST_F(FolderPickerTest, AFolderIsOpenedByDoubleClickAndTheTreeStaysInTheWorkFolder)
{
    mkdir(QStringLiteral("Физика"));
    mkdir(QStringLiteral("Химия"));
    open(FolderPickPurpose::DisciplineFolder);
    // Opened with no path, so the list starts at the work folder.
    EXPECT_EQ(picker->windowTitle(), QStringLiteral("Указание папки"));
    EXPECT_EQ(picker->backButton->text(), QStringLiteral("Назад"));
    FolderList *list = picker->folderList;
    EXPECT_EQ(list->path(), QDir::cleanPath(folder.root()));

    // The work folder is the tree's only top item; nothing above or beside it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) > 0; }));
    EXPECT_EQ(list->model()->rowCount(list->rootIndex()), 1);
    // The single top item is the work folder's full path with native separators.
    EXPECT_EQ(list->model()->index(0, 0, list->rootIndex()).data().toString(),
              QDir::toNativeSeparators(QDir::cleanPath(folder.root())));
    // Paths above the work folder or not on disk are refused by setPath, and the open folder stays
    // at the work folder.
    EXPECT_FALSE(picker->setPath(folder.path(QStringLiteral(".."))));
    EXPECT_FALSE(picker->setPath(folder.path(QStringLiteral("Нет такой"))));
    EXPECT_EQ(list->path(), QDir::cleanPath(folder.root()));

    const QString physics = QDir::cleanPath(folder.path(QStringLiteral("Физика")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->indexOf(physics).isValid(); }));
    const QRect item = list->visualRect(list->indexOf(physics));
    ASSERT_TRUE(item.isValid());

    // A click only selects: the open folder is still the work folder.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    back();
    EXPECT_EQ(boxes.last().text, openOne());
    EXPECT_FALSE(chosen());
    ASSERT_FALSE(picker.isNull());

    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, item.center());
    // A double click opens the folder under the pointer.
    EXPECT_EQ(list->path(), physics);
    // Enter opens the selected folder too.
    const QString chemistry = QDir::cleanPath(folder.path(QStringLiteral("Химия")));
    // The sibling folder is still in the tree while Физика is open, since the tree shows the whole
    // work folder.
    ASSERT_TRUE(list->indexOf(chemistry).isValid());
    list->setCurrentIndex(list->indexOf(chemistry));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(list->path(), chemistry);

    boxes.clear();
    back();
    EXPECT_TRUE(boxes.shown().isEmpty());
    // The delivered name is relative to the work folder, so the sibling comes back as "Химия", not
    // nested under Физика.
    EXPECT_EQ(chosen(), QStringLiteral("Химия"));
}

TEST_F(FolderPickerTest, APickerPreparedOnAFolderStartsThereAndAFreshOneAtTheWorkFolder)
{
    mkdir(QStringLiteral("Кафедра/Новая"));
    // As after a folder has been created: the picker is made and set, not shown.
    ASSERT_TRUE(instance.get(m, FolderPickPurpose::KeyEditorFolder)->setPath(folder.path(QStringLiteral("Кафедра/Новая"))));
    open(FolderPickPurpose::KeyEditorFolder);
    EXPECT_EQ(picker->folderList->path(), QDir::cleanPath(folder.path(QStringLiteral("Кафедра/Новая"))));
    back();
    ASSERT_TRUE(loaded());
    EXPECT_EQ(loaded()->folder, QStringLiteral("Кафедра\\Новая"));

    // After the first delivery the holder was released, so this open builds a fresh picker at the
    // work folder.
    open(FolderPickPurpose::KeyEditorFolder);
    EXPECT_EQ(picker->folderList->path(), QDir::cleanPath(folder.root()));
}

TEST_F(FolderPickerTest, TheHintLineShowsTheFirstControlAfterEachCrossingOfTheWindow)
{
    const QString listHint = QStringLiteral("Выберите папку с вопросами по дисциплине. Откройте папку двойным щелчком.");
    const QString buttonHint =
        QStringLiteral("Нажмите после того, как открыли в списке папку с вопросами по дисциплине");
    m.settings.showHints = true;
    open(FolderPickPurpose::DisciplineFolder);
    QLabel *hintLabel = picker->hintLabel;
    // The hint line starts empty until the pointer reaches a control.
    EXPECT_EQ(hintLabel->text(), QString());
    moveOver(picker->folderList->viewport());
    EXPECT_EQ(hintLabel->text(), listHint);
    moveOver(picker->backButton);
    // Moving straight from the list onto the button keeps the list's hint; the line changes only
    // at the first control after the pointer has crossed bare window.
    EXPECT_EQ(hintLabel->text(), listHint);
    // The bare window: the line keeps its text, the next control shows its own.
    moveOver(picker, QPoint(picker->width() - 2, picker->backButton->y() + 2));
    EXPECT_EQ(hintLabel->text(), listHint);
    moveOver(picker->backButton);
    EXPECT_EQ(hintLabel->text(), buttonHint);

    // With hints off, crossing the window and entering the list no longer changes the line, so it
    // keeps the button's hint.
    m.settings.showHints = false;
    moveOver(picker, QPoint(picker->width() - 2, picker->backButton->y() + 2));
    moveOver(picker->folderList->viewport());
    EXPECT_EQ(hintLabel->text(), buttonHint);
}
