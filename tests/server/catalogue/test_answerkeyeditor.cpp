/*
 * Drives the answer-key editor window through the examiner's own steps against a scratch
 * discipline folder, and checks what reaches the key file, the question documents and the message
 * boxes. Each fixture test starts with twelve question documents and a key file already on disk,
 * then shows the window modeless. Helpers choose a folder through the picker, click or
 * double-click list lines, and wait for the office work a click starts. Keys typed in the window
 * are checked twice: as raw bytes of quest.tst and as the unmasked array KeyFile reads back. One
 * test without the fixture opens the editor from the main window instead.
 */
#include "server/catalogue/answerkeyeditorwindow.h"
#include "server/catalogue/folderpickerdialog.h"
#include "server/core/keyeditordocuments.h"
#include "server/core/keyfolder.h"
#include "server/core/servercontext.h"
#include "server/mainwindow.h"
#include "platform/gui/messageservice.h"
#include "platform/office/documentview.h"
#include "platform/office/office.h"
#include "tests/platform/officeprobe.h"
#include "tests/support/catalogue.h"
#include "tests/support/guidrivers.h"
#include "tests/support/officework.h"
#include "tests/support/scratchfolder.h"
#include "platform/gui/hintline.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Serves both as the folder name relative to the scratch folder and as the discipline name the
// window title quotes.
const QString kPhysics = QStringLiteral("Физика");

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // An unreadable path gives an empty array, so a missing source document is written as an empty
    // file and a startsWith check on it fails instead of throwing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class AnswerKeyEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A discipline's folder as the examiner keeps it: twelve real
        // questions and their key file.
        for (int n = 1; n <= 12; ++n)
            folder.write(kPhysics + QStringLiteral("/%1.doc").arg(n), fileBytes(questionDocument(n)));
        // Kept so that each test can build its expected key array by changing single entries of
        // the keys written here.
        keys = questionDocumentKeys();
        // An ASSERT in SetUp ends the test before any window exists if the starting key file
        // cannot be written.
        ASSERT_TRUE(KeyFile::write(kPhysics, keys));
        window = new AnswerKeyEditorWindow(m);
        // A close that succeeds deletes the window, which is why it is held in a QPointer and why
        // tests accept window.isNull() after close().
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->showModeless();
    }
    // window.data() is null once a close has deleted the window, and deleting null does nothing.
    void TearDown() override
    {
        // Answer whatever a closing window asks, so that it goes.
        delete window.data();
    }

    // "Выбор папки", then the folder opened in the picker and "Назад".
    void chooseFolder(const QString &relative)
    {
        clickButton(window->chooseFolderButton);
        auto *picker = shownWindow<FolderPickerDialog>();
        // A failed ASSERT here returns only from this helper; the calling test goes on and fails
        // on its own later checks.
        ASSERT_NE(picker, nullptr) << "the picker is shown";
        ASSERT_TRUE(picker->setPath(folder.path(relative)));
        clickButton(picker->backButton);
    }
    QRect lineRect(int q)
    {
        // q counts from 1 as the list lines are labelled; the list rows count from 0.
        QListWidgetItem *item = window->questionList->item(q - 1);
        // Scrolling first keeps lines such as 61 or 500 inside the viewport, since visualItemRect
        // gives viewport coordinates and the click is sent to the viewport.
        window->questionList->scrollToItem(item);
        return window->questionList->visualItemRect(item);
    }
    void clickQuestion(int q)
    {
        QTest::mouseClick(window->questionList->viewport(), Qt::LeftButton, {}, lineRect(q).center());
        // With autopreview on a click starts office work, so every click waits for it before the
        // test goes on.
        settle();
    }
    // The office work the last action started has ended: documents written,
    // the question shown.
    void settle()
    {
        ASSERT_TRUE(waitForOfficeWork(window->officeJob()));
        // Both waits are needed: the job may end before the preview has been drawn.
        ASSERT_TRUE(waitForPreview(window->questionView));
    }
    void doubleClickQuestion(int q)
    {
        // The single click selects the line and lets its preview work end before the double click
        // starts answer entry on the same line.
        clickQuestion(q);
        QTest::mouseDClick(window->questionList->viewport(), Qt::LeftButton, {}, lineRect(q).center());
    }
    QString line(int q) const { return window->questionList->item(q - 1)->text(); }
    // What the key file holds for each question, unmasked.
    KeyArray storedKeys(const QString &relative) const
    {
        const auto file = KeyFile::read(relative);
        // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(file);
        // Both an unreadable file and a plain() with no value give an all-default array.
        return file ? file->plain().value_or(KeyArray{}) : KeyArray{};
    }

    ScratchFolder folder;
    // Records every message box shown and gives the scripted answer to each.
    ScriptedMessages boxes;
    ServerContext m;
    KeyArray keys{};
    QPointer<AnswerKeyEditorWindow> window;
};

} // namespace

TEST_F(AnswerKeyEditorTest, AnswersSetByKeysAndOptionsReachTheKeyFileWhenTheWindowCloses)
{
    // Without previews: this is about the keys.
    clickButton(window->autoPreviewCheck);
    chooseFolder(kPhysics);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Настройка ключей к вопросам по дисциплине \"Физика\""));
    // The list always offers 500 lines, however many question documents the folder holds.
    ASSERT_EQ(window->questionList->count(), 500);
    EXPECT_EQ(line(1), QStringLiteral("1 вопрос - c"));
    // "#" marks a question whose key is unset; question 13 is shown below to stay unset in the
    // file too.
    EXPECT_EQ(line(13), QStringLiteral("13 вопрос - #"));

    doubleClickQuestion(7);
    ASSERT_TRUE(window->answerEntry());
    // While an answer is being entered, the list and both folder buttons are disabled so the entry
    // cannot be left by them.
    EXPECT_FALSE(window->questionList->isEnabled());
    EXPECT_FALSE(window->chooseFolderButton->isEnabled());
    EXPECT_FALSE(window->createFolderButton->isEnabled());
    EXPECT_TRUE(window->answerOptions[0]->isVisible());
    // F and 6 are no answers: the entry goes on.
    QTest::keyRelease(window, Qt::Key_F);
    QTest::keyRelease(window, Qt::Key_6);
    EXPECT_TRUE(window->answerEntry());
    // B ends the entry and stores key 2 for question 7, as the byte check further down expects.
    QTest::keyRelease(window, Qt::Key_B);
    EXPECT_FALSE(window->answerEntry());
    EXPECT_EQ(line(7), QStringLiteral("7 вопрос - b"));
    EXPECT_TRUE(window->questionList->isEnabled());
    EXPECT_FALSE(window->answerOptions[1]->isVisible());

    // The key C on the Russian layout arrives as "С".
    doubleClickQuestion(3);
    // The event carries only the Cyrillic text, not Qt::Key_C, so the window is expected to go by
    // the text to take it as c.
    QKeyEvent russianC(QEvent::KeyRelease, 0x0421, Qt::NoModifier, QStringLiteral("с"));
    // Sent where a real key press would go: the focused widget, or the window when nothing has
    // focus.
    QApplication::sendEvent(window->focusWidget() ? window->focusWidget() : window.data(), &russianC);
    EXPECT_EQ(line(3), QStringLiteral("3 вопрос - c"));

    doubleClickQuestion(20);
    clickButton(window->answerOptions[4]);
    EXPECT_EQ(line(20), QStringLiteral("20 вопрос - e"));
    // The option button is unchecked again once its answer is taken, so the next entry starts with
    // none checked.
    EXPECT_FALSE(window->answerOptions[4]->isChecked());

    window->close();
    ASSERT_TRUE(window.isNull() || !window->isVisible());
    const QByteArray file = folder.read(kPhysics + QStringLiteral("/quest.tst"));
    // 1503 bytes are three blocks of 501, each indexed by question 0 to 500: a leading block, the
    // masked keys from byte 501 and the masks from byte 1002.
    ASSERT_EQ(file.size(), 1503);
    // Question q: its masked key at 501 + q, its mask at 1002 + q.
    auto masked = [&](int q) { return quint8(file[501 + q]); };
    auto mask = [&](int q) { return quint8(file[1002 + q]); };
    // The stored key is the masked byte minus the mask: b gives 2, c gives 3, e gives 5.
    EXPECT_EQ(masked(7) - mask(7), 2);
    EXPECT_EQ(masked(3) - mask(3), 3);
    EXPECT_EQ(masked(20) - mask(20), 5);
    // An unset key stores a difference of 0, so masked and mask bytes are equal.
    EXPECT_EQ(masked(13), mask(13)) << "a question never answered stays unset";
    // Index 0 belongs to no question and stays zero in every block.
    EXPECT_EQ(quint8(file[0]), 0);
    EXPECT_EQ(masked(0), 0);
    EXPECT_EQ(mask(0), 0);
    KeyArray expected = keys;
    expected[7] = 2;
    expected[3] = 3;
    expected[20] = 5;
    EXPECT_EQ(storedKeys(kPhysics), expected);
    // A save that succeeds on close shows no box at all.
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(AnswerKeyEditorTest, AKeyFileThatCannotBeWrittenIsToldAndTheAnswersStayInTheWindow)
{
    clickButton(window->autoPreviewCheck);
    chooseFolder(kPhysics);
    doubleClickQuestion(2);
    QTest::keyRelease(window, Qt::Key_5);
    // The folder goes away while the editor has it open.
    ASSERT_TRUE(QDir(folder.path(kPhysics)).removeRecursively());

    // The scripted No answers the "close without saving?" question, so the close is refused.
    boxes.answer(Msg::No);
    window->close();
    // Still alive, so the refused close did not delete the window.
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible()) << "the window stays open with the answers";
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.last().text.startsWith(
        QStringLiteral("Не могу записать файл с ключами к вопросам по дисциплине \"Физика\"")));
    EXPECT_TRUE(boxes.last().text.endsWith(QStringLiteral("Закрыть окно без сохранения ответов?")));
    // The question comes as Yes/No with the critical icon.
    EXPECT_EQ(boxes.last().style, Msg::YesNo | Msg::Critical);

    // Choosing another folder first tries the save as well, and stops there.
    boxes.clear();
    clickButton(window->chooseFolderButton);
    // The failed save stops the folder change before any picker is shown.
    EXPECT_EQ(shownWindow<FolderPickerDialog>(), nullptr);
    ASSERT_EQ(boxes.shown().size(), 1);
    // Here the box is critical only, without Yes/No: there is nothing to choose, the folder change
    // simply stops.
    EXPECT_EQ(boxes.last().style, Msg::Critical);
    EXPECT_EQ(window->state().keys[2], 5);
    // keysChanged stays set, so the next close tries the save again.
    EXPECT_TRUE(window->state().keysChanged);

    // The folder is back: the answers kept in the window are written.
    ASSERT_TRUE(QDir().mkpath(folder.path(kPhysics)));
    boxes.clear();
    window->close();
    EXPECT_TRUE(window.isNull() || !window->isVisible());
    EXPECT_TRUE(boxes.shown().isEmpty());
    // The answer kept through two failed saves is now on disk.
    EXPECT_EQ(storedKeys(kPhysics)[2], 5);
}

TEST_F(AnswerKeyEditorTest, AFolderWhoseKeyFileFailsToLoadLeavesTheOpenFolderAndItsKeys)
{
    clickButton(window->autoPreviewCheck);
    chooseFolder(kPhysics);
    doubleClickQuestion(2);
    // D enters key 4 for question 2, which the expected array below repeats.
    QTest::keyRelease(window, Qt::Key_D);

    // A key file damaged at question 3: its masked key is below its mask.
    QuestionKeys damaged = QuestionKeys::fromPlain(keys);
    // fromPlain gives a valid encoding; these two bytes then break question 3 alone.
    damaged.maskedKeys[3] = 0;
    damaged.keyMask[3] = 9;
    folder.write(QStringLiteral("Битая/quest.tst"), damaged.encode());
    // Kept to prove afterwards that the damaged file is never rewritten.
    const QByteArray before = folder.read(QStringLiteral("Битая/quest.tst"));

    chooseFolder(QStringLiteral("Битая"));
    EXPECT_EQ(boxes.last().text, QStringLiteral("Ошибка открытия папки"));
    // The failed load keeps the previous folder open with its unsaved edit.
    EXPECT_EQ(window->state().openFolder, kPhysics);
    // keyEditorCaption builds the same title text the first test spells out in full.
    EXPECT_EQ(window->windowTitle(), keyEditorCaption(kPhysics));
    EXPECT_EQ(line(2), QStringLiteral("2 вопрос - d"));
    KeyArray expected = keys;
    expected[2] = 4;
    EXPECT_EQ(window->state().keys, expected);

    // Closing saves into the still-open Физика folder, never into Битая.
    window->close();
    EXPECT_EQ(folder.read(QStringLiteral("Битая/quest.tst")), before) << "the damaged file is never written";
    EXPECT_EQ(storedKeys(kPhysics), expected);
}

TEST_F(AnswerKeyEditorTest, QuestionsAreShownAndAMissingOneIsCreatedButNeverOverAnExistingFile)
{
    // Written with a capitalised extension before the folder is opened; only a "14.doc" name would
    // count as present.
    folder.write(kPhysics + QStringLiteral("/14.Doc"), "the examiner's own question");
    // Autopreview is left on here, so each click shows the question in the view.
    chooseFolder(kPhysics);
    clickQuestion(7);
    EXPECT_EQ(window->questionView->linkedPath(), folder.path(kPhysics + QStringLiteral("/7.doc")));
    EXPECT_EQ(window->questionView->pageCount(), 1);
    EXPECT_TRUE(boxes.shown().isEmpty());

    // Question 15 is missing: refusing the offer changes nothing.
    boxes.answer(Msg::No);
    clickQuestion(15);
    // The message uses "\r\n" between its two lines.
    EXPECT_EQ(boxes.last().text, QStringLiteral("Не могу найти Файл с вопросом 15\r\nСоздать этот файл?"));
    EXPECT_EQ(boxes.last().style, Msg::YesNo);
    EXPECT_FALSE(folder.exists(kPhysics + QStringLiteral("/15.doc")));

    // Question 13 is missing too, and made on Yes: an empty document shown.
    boxes.clear();
    clickQuestion(13);
    // Exactly one box: the offer. A failure box after it would make two.
    ASSERT_EQ(boxes.shown().size(), 1) << "the offer alone, no failure";
    const QString created = folder.path(kPhysics + QStringLiteral("/13.doc"));
    EXPECT_TRUE(fileBytes(created).startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1"))) << "a Word 97 file";
    EXPECT_EQ(window->questionView->linkedPath(), created);

    // "14.Doc" counts as missing, but is named instead of being replaced.
    boxes.clear();
    // 14.Doc is named in an exclamation box, and neither replaced nor joined by a new 14.doc, as
    // the next two checks show.
    clickQuestion(14);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.last().style, Msg::Exclamation);
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("\"14.Doc\""))) << boxes.last().text.toStdString();
    EXPECT_EQ(folder.read(kPhysics + QStringLiteral("/14.Doc")), "the examiner's own question");
    EXPECT_EQ(QDir(folder.path(kPhysics)).entryList({QStringLiteral("14.*")}, QDir::Files),
              QStringList{QStringLiteral("14.Doc")});
}

TEST_F(AnswerKeyEditorTest, AQuestionBeingPreparedIsSaidSoAtOnceAndShownWhenReady)
{
    chooseFolder(kPhysics);
    // The empty view grabbed before any question is shown, to compare with the waiting view.
    const QImage emptyView = window->questionView->grab().toImage();
    // A raw click without settle(), so the checks below run while the office work is still
    // pending.
    QTest::mouseClick(window->questionList->viewport(), Qt::LeftButton, {}, lineRect(7).center());
    // The click has returned before the office has done anything.
    ASSERT_TRUE(window->questionView->isPreparing());
    EXPECT_NE(window->questionView->grab().toImage(), emptyView) << "the view says what it waits for";
    settle();
    EXPECT_EQ(window->questionView->linkedPath(), folder.path(kPhysics + QStringLiteral("/7.doc")));
    EXPECT_EQ(window->questionView->pageCount(), 1);
    EXPECT_TRUE(boxes.shown().isEmpty());

    // Quick steps through the list: only the last question stays in view.
    for (int q : {3, 4, 5})
        QTest::mouseClick(window->questionList->viewport(), Qt::LeftButton, {}, lineRect(q).center());
    // One settle after three quick clicks: the view must end on the last one, 5.doc.
    settle();
    EXPECT_EQ(window->questionView->linkedPath(), folder.path(kPhysics + QStringLiteral("/5.doc")));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(AnswerKeyEditorTest, OpenFileShowsTheQuestionBeingAnswered)
{
    // Autopreview off, so selecting a line shows nothing until Open file is used.
    clickButton(window->autoPreviewCheck);
    ASSERT_TRUE(window->openFileButton->isEnabled());
    chooseFolder(kPhysics);
    doubleClickQuestion(7);
    ASSERT_TRUE(window->answerEntry());
    EXPECT_TRUE(window->questionView->isEmpty()) << "no preview without autopreview";
    clickButton(window->openFileButton);
    settle();
    EXPECT_EQ(window->questionView->linkedPath(), folder.path(kPhysics + QStringLiteral("/7.doc")));
    // Showing the file leaves the answer entry on question 7 running.
    EXPECT_TRUE(window->answerEntry()) << "looking at the question ends no answer entry";
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(AnswerKeyEditorTest, KeyTableDocumentHoldsTheFoldersKeys)
{
    clickButton(window->autoPreviewCheck);
    chooseFolder(kPhysics);
    // Question 61 has no document in the folder, yet its key can still be set.
    doubleClickQuestion(61);
    // A sets key 1 for question 61, shown in the table as "1 (a)".
    QTest::keyRelease(window, Qt::Key_A);
    clickButton(window->keyTableButton);
    // Disabled while the key table is built, and enabled again once that work has ended.
    EXPECT_FALSE(window->keyTableButton->isEnabled()) << "one key table at a time";
    settle();
    EXPECT_TRUE(window->keyTableButton->isEnabled());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.last().text, QStringLiteral("Создание ключей завершено!"));
    EXPECT_EQ(boxes.last().title, QStringLiteral("Ключи"));

    // The table document goes into the work folder's Документы, named after the discipline.
    const QString file = folder.path(QStringLiteral("Документы/Ключи к вопросам по дисциплине_Физика.doc"));
    std::shared_ptr<Office> office = Office::shared();
    const ProbedDocument doc = probeDocument(*office, file);
    ASSERT_EQ(doc.tables.size(), 1u);
    const ProbedTable &table = doc.tables[0];
    EXPECT_EQ(table.rows, 61);
    EXPECT_EQ(table.columns, 10);
    // Question 1 is C, 61 was just set to A; 121 and beyond have no key.
    EXPECT_EQ(table.cells.value(1), (QStringList{"1", "3 (c)", "61", "1 (a)", "121", "0 ", "181", "0 ", "241", "0 "}));
    KeyArray expected = keys;
    expected[61] = 1;
    // keyTableRows builds the whole expected table from the same key array.
    EXPECT_EQ(table.cells, keyTableRows(expected));
}

TEST_F(AnswerKeyEditorTest, NewFolderIsCreatedInThePickedParentAndOpenedEmpty)
{
    // The scripted input answers the name prompt; the slash is refused before any picker opens.
    boxes.answerInput(QStringLiteral("a/b"));
    clickButton(window->createFolderButton);
    EXPECT_EQ(boxes.last().text, QStringLiteral("Недопустимо использование в названии символов /\\?:<>|\"*"));
    EXPECT_EQ(shownWindow<FolderPickerDialog>(), nullptr);

    boxes.answerInput(QStringLiteral("Химия"));
    clickButton(window->createFolderButton);
    auto *picker = shownWindow<FolderPickerDialog>();
    ASSERT_NE(picker, nullptr);
    // The picker is opened to choose the parent of the new folder.
    EXPECT_EQ(picker->purpose(), FolderPickPurpose::NewFolderParent);
    ASSERT_TRUE(picker->setPath(folder.path(kPhysics)));
    clickButton(picker->backButton);

    // The opened folder is kept as a relative path with a backslash between parent and new folder.
    const QString made = kPhysics + QStringLiteral("\\Химия");
    EXPECT_TRUE(QFileInfo(folder.path(QStringLiteral("Физика/Химия"))).isDir());
    EXPECT_EQ(window->state().openFolder, made);
    EXPECT_EQ(window->windowTitle(), keyEditorCaption(made));
    // A new folder opens with all 500 lines, every one unset.
    ASSERT_EQ(window->questionList->count(), 500);
    EXPECT_EQ(line(500), QStringLiteral("500 вопрос - #"));
    EXPECT_TRUE(window->openFileButton->isEnabled());

    // The same name again, in the parent picked last: it exists already.
    boxes.answerInput(QStringLiteral("Химия"));
    // The same name in the same parent: the picker is closed, and the create attempt still fails
    // as the folder exists.
    clickButton(window->createFolderButton);
    shownWindow<FolderPickerDialog>()->close();
    EXPECT_EQ(boxes.last().text, QStringLiteral("Не могу создать папку или папка уже существует!"));
    EXPECT_EQ(boxes.last().style, Msg::Critical);
    // The failure leaves the new folder open.
    EXPECT_EQ(window->state().openFolder, made);

    // Leaving gives the new folder its first key file, every key unset.
    window->close();
    // The first key file of the new folder holds no set key, which equals a default array.
    EXPECT_EQ(storedKeys(made), KeyArray{});
}

TEST(AnswerKeyEditorFromMainWindow, OpensBesideTheMainWindowOnce)
{
    ScratchFolder folder;
    ScriptedMessages boxes;
    ServerContext m;
    // The main window is built on the stack, so it is destroyed at the end of this scope.
    MainWindow main(m);
    main.showModeless();
    ASSERT_TRUE(main.answerKeysButton->isEnabled());
    clickButton(main.answerKeysButton);
    auto *editor = shownWindow<AnswerKeyEditorWindow>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Настройка ключей к вопросам"));
    // Before any folder is chosen the list and Open file are disabled.
    EXPECT_FALSE(editor->questionList->isEnabled());
    EXPECT_FALSE(editor->openFileButton->isEnabled());
    // Modeless: the main window still takes clicks, and a second click brings
    // the same editor forward.
    clickButton(main.answerKeysButton);
    // The second click gives back the same editor instead of opening another.
    EXPECT_EQ(shownWindow<AnswerKeyEditorWindow>(), editor);
}

TEST_F(AnswerKeyEditorTest, TheKeyTableHintNamesTheWorkFoldersDocuments)
{
    // The hint ends with the Документы folder as a native path, so its separators match the
    // platform.
    EXPECT_TRUE(window->hints->hint(window->keyTableButton)
                    .endsWith(QStringLiteral("дисциплины в папку ")
                              + QDir::toNativeSeparators(folder.path(QStringLiteral("Документы")))));
}
