/*
 * Drives the sheet-header editor through its boxes and save button, then checks what reaches the
 * header file and the in-memory header in the server context. Before each test the fixture
 * snapshots the file's bytes, loads the header into m.sheetHeader and opens the editor modally
 * with delete-on-close. Because of delete-on-close, a closed window destroys itself; a QPointer
 * follows it and TearDown deletes whatever is left. TearDown also gives the owner read-write
 * permission again, so a test that made the file read-only leaves it usable for the next one.
 */
#include "server/results/sheetheadereditor.h"
#include "server/core/servercontext.h"
#include "server/core/sheetheader.h"
#include "platform/core/cp1251.h"
#include "platform/gui/messageservice.h"
#include "tests/support/guidrivers.h"
#include "tests/support/scratchfolder.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString kFile = QStringLiteral("vedom.set");

class SheetHeaderEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Taken before anything is typed, so later tests can compare the file against its
        // untouched bytes.
        original = folder.read(kFile);
        QString why;
        const auto loaded = SheetHeaderFile::load(SheetHeaderFile::path(), &why);
        ASSERT_TRUE(loaded) << why.toStdString();
        // The editor reads and updates m.sheetHeader, so it has to be filled before open() builds
        // the window.
        m.sheetHeader = *loaded;
        editor = open();
    }
    void TearDown() override
    {
        QFile::setPermissions(folder.path(kFile), QFile::ReadOwner | QFile::WriteOwner);
        // If the window already deleted itself on close, the QPointer is null, and deleting a null
        // pointer does nothing.
        delete editor.data();
    }

    SheetHeaderEditor *open()
    {
        auto *window = new SheetHeaderEditor(m);
        // A closed editor is destroyed, so the tests call open() again instead of showing the old
        // window.
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->showModal();
        return window;
    }
    // Finds boxes by object name so the field table can name them as strings; a name that matches
    // nothing gives null.
    QLineEdit *box(const char *name) const { return editor->findChild<QLineEdit *>(QLatin1String(name)); }

    ScratchFolder folder;
    ScriptedMessages boxes;
    ServerContext m;
    QByteArray original;
    // Qt nulls this pointer when delete-on-close destroys the editor.
    QPointer<SheetHeaderEditor> editor;
};

} // namespace

TEST_F(SheetHeaderEditorTest, ASavedHeaderIsWrittenWholeAndReadsBackByteForByte)
{
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Структура ведомости"));
    EXPECT_EQ(editor->title3Box->text(), QStringLiteral("ЭКЗАМЕНАЦИОННАЯ ВЕДОМОСТЬ"));
    EXPECT_EQ(editor->signerPosition3Box->text(), QStringLiteral("Экзаменатор"));

    // The file's own layout: where each box's text lands, padded to its field.
    const struct
    {
        const char *box;
        int offset;
        const char *typed;
    } fields[] = {
        {"title1Box", 0, "  Министерство «образования» '%_*\"  "},
        {"title2Box", 80, ""},
        {"title3Box", 160, "ВЕДОМОСТЬ"},
        {"title4Box", 240, ""},
        {"subtitle1Box", 320, "Факультет"},
        {"subtitle2Box", 370, "Кафедра"},
        {"signerPosition1Box", 420, "Декан"},
        {"signerName1Box", 450, "Иванов И.И."},
        {"signerPosition2Box", 470, "Заведующий кафедрой ЭВМ и сети"}, // the whole width
        {"signerName2Box", 500, "Петров П.П."},
        {"signerPosition3Box", 520, "Экзаменатор"},
        {"signerName3Box", 550, "Сидоров С.С."},
    };
    // The record is 570 blank bytes. Each typed text is encoded to single-byte cp1251 and laid
    // over it at the field's offset, so an empty text leaves its field blank. For example,
    // "ВЕДОМОСТЬ" fills bytes 160 to 168, and the rest of that 80-byte field stays blank.
    QByteArray expected(570, ' ');
    for (const auto &f : fields) {
        // The text goes in as key events, so the box's own limits apply just as they would for a
        // user.
        typeInto(box(f.box), QString::fromUtf8(f.typed));
        const QByteArray bytes = cp1251::encode(QString::fromUtf8(f.typed));
        expected.replace(f.offset, bytes.size(), bytes);
    }
    clickButton(editor->saveButton);

    // The only message is the save confirmation, and the window stays open after it.
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.last().text, QStringLiteral("Информация сохранена"));
    EXPECT_EQ(boxes.last().style, Msg::Information);
    EXPECT_EQ(boxes.last().title, QStringLiteral("Сохранение"));
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(folder.read(kFile), expected);
    // The next grade sheet of this run prints what the file holds.
    EXPECT_EQ(m.sheetHeader.encode(), expected);
    // The position text uses all 30 bytes of its field and reads back unchanged, so a field filled
    // to its end is not cut short.
    EXPECT_EQ(m.sheetHeader.signerPosition(2), QString::fromUtf8(fields[8].typed));

    // The next opening shows the saved texts trimmed; saving them unchanged
    // writes the same bytes again.
    editor->close();
    // The fresh window is built from m.sheetHeader, so it shows what the save stored there.
    editor = open();
    EXPECT_EQ(editor->title1Box->text(), QStringLiteral("Министерство «образования» '%_*\""));
    EXPECT_EQ(editor->title2Box->text(), QString());
    EXPECT_EQ(editor->signerName2Box->text(), QStringLiteral("Петров П.П."));
    clickButton(editor->saveButton);
    // Only the first title changes: its leading blanks were gone at the reload.
    const QByteArray again = folder.read(kFile);
    // At reload the first title lost its two leading blanks, so the text now starts at offset 0.
    // That is the typed bytes moved two places left, and the two freed bytes at the end are filled
    // with blanks to keep the field at 80.
    EXPECT_EQ(again.left(80), expected.mid(2, 78) + "  ");
    EXPECT_EQ(again.mid(80), expected.mid(80));
    QString why;
    const auto reloaded = SheetHeaderFile::load(SheetHeaderFile::path(), &why);
    ASSERT_TRUE(reloaded) << why.toStdString();
    // The header loaded from disk and the copy in memory both match the rewritten file.
    EXPECT_EQ(reloaded->encode(), again);
    EXPECT_EQ(m.sheetHeader.encode(), again);
}

TEST_F(SheetHeaderEditorTest, NoBoxTakesMoreThanItsField)
{
    const struct
    {
        QLineEdit *box;
        int width;
        int offset;
    } cases[] = {
        {editor->title1Box, 80, 0},           {editor->title4Box, 80, 240},
        {editor->subtitle2Box, 50, 370},      {editor->signerPosition1Box, 30, 420},
        {editor->signerName1Box, 20, 450},    {editor->signerName3Box, 20, 550},
    };
    // Each width is the gap to the next offset in the first test's layout. For example,
    // subtitle2Box runs from 370 up to 420, where signerPosition1Box begins.
    for (const auto &c : cases) {
        // Typed key by key, and pasted.
        typeInto(c.box, QString(c.width + 3, QChar(u'Ж')));
        EXPECT_EQ(c.box->text(), QString(c.width, QChar(u'Ж'))) << c.box->objectName().toStdString();
        c.box->clear();
        // The clipboard text runs past the width by a whole word; the paste is cut to the width,
        // not refused.
        QApplication::clipboard()->setText(QString(c.width, QChar(u'Ю')) + QStringLiteral("Хвост"));
        c.box->setFocus();
        QTest::keyClick(c.box, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(c.box->text(), QString(c.width, QChar(u'Ю'))) << c.box->objectName().toStdString();
    }
    clickButton(editor->saveButton);
    const QByteArray saved = folder.read(kFile);
    // The file keeps its fixed size whatever was typed.
    ASSERT_EQ(saved.size(), 570);
    // A text of exactly the field's width fills it: no blank after it, and the
    // next field starts right after.
    for (const auto &c : cases)
        EXPECT_EQ(saved.mid(c.offset, c.width), QByteArray(c.width, '\xDE')) << c.box->objectName().toStdString();
    // signerPosition2Box is not touched in this test, so its bytes from the original file survive
    // the save.
    EXPECT_EQ(saved.mid(470, 30), original.mid(470, 30));
}

TEST_F(SheetHeaderEditorTest, AReadOnlyFileIsReportedAndNothingChanges)
{
    // Read-only for everyone makes the save's write fail; TearDown gives write permission back
    // afterwards.
    ASSERT_TRUE(QFile::setPermissions(folder.path(kFile), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // A snapshot of the header in memory, used to show that the failed save did not change it.
    const QByteArray inMemory = m.sheetHeader.encode();
    typeInto(editor->title1Box, QStringLiteral("Новый заголовок"));
    typeInto(editor->signerName3Box, QStringLiteral("Кузнецов К.К."));
    clickButton(editor->saveButton);

    ASSERT_EQ(boxes.shown().size(), 1);
    const QString prefix = QStringLiteral("Не удается записать файл vedom.set!\r\n");
    EXPECT_TRUE(boxes.last().text.startsWith(prefix)) << boxes.last().text.toStdString();
    // Only the prefix is fixed. The reason after the line break comes from the failed write, so
    // the test only asks that it is not empty.
    EXPECT_GT(boxes.last().text.size(), prefix.size()) << "the reason follows";
    EXPECT_EQ(boxes.last().style, Msg::Critical);
    EXPECT_EQ(boxes.last().title, QStringLiteral("Ошибка"));
    EXPECT_EQ(folder.read(kFile), original);
    EXPECT_EQ(m.sheetHeader.encode(), inMemory);
    // The window stays with the texts typed, for another try.
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->title1Box->text(), QStringLiteral("Новый заголовок"));
}
