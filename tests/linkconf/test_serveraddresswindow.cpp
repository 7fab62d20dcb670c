/*
 * Tests the window that edits the server address stored in set.tst. Loading shows the stored
 * address without its blanks, and a missing file ends the program with code 1. Saving writes
 * exactly sixteen bytes padded with blanks, while refused input or a link in the file's place
 * leaves the file as it was. Each test writes set.tst into a scratch folder, opens the window
 * through the fixture, types and clicks Save, then checks the file's bytes and the last message
 * box that boxes recorded.
 */
#include "linkconf/serveraddresswindow.h"
#include "platform/gui/messageservice.h"
#include "tests/support/scratchfolder.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class ServerAddressWindowTest : public ::testing::Test
{
protected:
    // Builds a fresh window on each call, replacing any earlier one. The callback records the exit
    // code the window asks for, and load's result is kept so a test can check it even after the
    // window has ended the program.
    ServerAddressWindow *open()
    {
        window = std::make_unique<ServerAddressWindow>([this](int c) { ended = c; });
        loaded = window->load();
        return window.get();
    }
    // Clears the box, types the text through it and clicks Save with the mouse, so the window's
    // own click handling runs exactly as it would for a user.
    void save(const QString &typed)
    {
        window->addressBox->clear();
        window->addressBox->insert(typed); // as typed: the box itself limits the length
        QTest::mouseClick(window->saveButton, Qt::LeftButton);
    }

    ScratchFolder folder;
    ScriptedMessages boxes;
    std::unique_ptr<ServerAddressWindow> window;
    // Starts at -1 so a test can tell "no end requested" apart from the exit codes 0 and 1.
    int ended = -1;
    bool loaded = false;
};

} // namespace

TEST_F(ServerAddressWindowTest, WithoutTheFileTheProgramEnds)
{
    QFile::remove(folder.path(QStringLiteral("set.tst")));
    open();
    EXPECT_FALSE(loaded);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(boxes.last().text, QStringLiteral("Не найден файл set.tst!\r\nВосстановите файл и запустите программу еще раз."));
    EXPECT_EQ(boxes.last().style, Msg::Critical);
    EXPECT_FALSE(folder.exists(QStringLiteral("set.tst")));
}

TEST_F(ServerAddressWindowTest, ShowsTheStoredAddressWithoutItsBlanks)
{
    // The stored record has blanks on both sides; the box must show it trimmed, and its limit of
    // 16 matches the file's fixed record length.
    folder.write(QStringLiteral("set.tst"), "  10.0.0.5      ");
    open();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Настройки Сантора"));
    EXPECT_EQ(window->addressBox->text(), QStringLiteral("10.0.0.5"));
    EXPECT_EQ(window->addressBox->maxLength(), 16);
}

TEST_F(ServerAddressWindowTest, OfAHugeFileOnlyTheAddressIsRead)
{
    folder.write(QStringLiteral("set.tst"), "10.0.0.7        ");
    // A gigabyte that takes no disk: reading it whole would take the memory.
    ASSERT_TRUE(QFile::resize(folder.path(QStringLiteral("set.tst")), qint64(1) << 30));
    // Load must still succeed and show only the address from the start of the file.
    open();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(window->addressBox->text(), QStringLiteral("10.0.0.7"));
}

TEST_F(ServerAddressWindowTest, StoresTheAddressAsSixteenPaddedBytes)
{
    folder.write(QStringLiteral("set.tst"), "");
    open();
    // All cases are typed in turn into one open window, and stored is the whole file after each
    // Save. Shorter text is padded with blanks, so "host" becomes four letters plus twelve blanks.
    // Non-ASCII text is stored one byte per character. The repeated "host" checks that saving the
    // same text twice gives the same sixteen bytes rather than adding to the file.
    const struct
    {
        const char *typed;
        QByteArray stored;
    } cases[] = {
        {"192.168.100.200A", "192.168.100.200A"},
        {"192.168.100.200AB", "192.168.100.200A"}, // the box takes no 17th character
        {" сервер", QByteArray(" \xF1\xE5\xF0\xE2\xE5\xF0         ")},
        {"host", "host            "},
        {"host", "host            "},
    };
    for (const auto &c : cases) {
        save(QString::fromUtf8(c.typed));
        EXPECT_EQ(folder.read(QStringLiteral("set.tst")), c.stored) << c.typed;
        EXPECT_EQ(boxes.last().text, QStringLiteral("Данные сохранены"));
        EXPECT_EQ(boxes.last().style, Msg::OkOnly);
        EXPECT_EQ(boxes.last().title, QStringLiteral("Настройка"));
    }
    // Reopening reads the last saved record back, trimmed to "host".
    open();
    EXPECT_EQ(window->addressBox->text(), QStringLiteral("host"));
}

TEST_F(ServerAddressWindowTest, ABlankAddressIsRefusedAndTheFileKept)
{
    folder.write(QStringLiteral("set.tst"), "old.host        ");
    open();
    // Blanks alone count as no address, so the save is refused.
    save(QStringLiteral("   "));
    EXPECT_EQ(boxes.last().text, QStringLiteral("Введите TCP-адрес сервера!"));
    EXPECT_EQ(boxes.last().style, Msg::Exclamation);
    EXPECT_EQ(folder.read(QStringLiteral("set.tst")), QByteArray("old.host        "));
}

TEST_F(ServerAddressWindowTest, AnAddressTheFileCannotHoldIsRefusedAndTheFileKept)
{
    folder.write(QStringLiteral("set.tst"), "old.host        ");
    open();
    const char *cases[] = {
        "сервер★",            // no Windows-1251 code
        "10.0.0.1😀",          // a character beyond 16 bits
        "123456789012345😀",   // the box's limit leaves half of it
        "e\u0301.host",       // a combining accent
    };
    for (const char *typed : cases) {
        save(QString::fromUtf8(typed));
        EXPECT_EQ(boxes.last().text, QStringLiteral("Адрес сервера содержит недопустимые знаки.\r\nВведите TCP-адрес сервера!"))
            << typed;
        EXPECT_EQ(boxes.last().style, Msg::Exclamation);
        EXPECT_EQ(boxes.last().title, QStringLiteral("Предупреждение"));
        EXPECT_EQ(folder.read(QStringLiteral("set.tst")), QByteArray("old.host        ")) << typed;
    }
}

TEST_F(ServerAddressWindowTest, SavingAfterTheFileWasDeletedCreatesItAnew)
{
    folder.write(QStringLiteral("set.tst"), "a");
    open();
    QFile::remove(folder.path(QStringLiteral("set.tst")));
    save(QStringLiteral("127.0.0.1"));
    EXPECT_EQ(folder.read(QStringLiteral("set.tst")), QByteArray("127.0.0.1       "));
}

TEST_F(ServerAddressWindowTest, ClosingTheWindowEndsTheProgram)
{
    folder.write(QStringLiteral("set.tst"), "host");
    open();
    // Closing the window asks for exit code 0, unlike a failed load, which asks for 1.
    window->showModeless();
    window->close();
    EXPECT_EQ(ended, 0);
}

// A link put in the address file's place after the program read it is not
// written through: the save is refused with the reason, and the file the link
// points at stays as it was.
TEST_F(ServerAddressWindowTest, ALinkInTheFilesPlaceIsRefusedAndItsTargetKept)
{
    folder.write(QStringLiteral("set.tst"), "old.host        ");
    folder.write(QStringLiteral("notes.txt"), "someone's notes");
    open();
    ASSERT_TRUE(QFile::remove(folder.path(QStringLiteral("set.tst"))));
    // The link replaces set.tst only after load, so only the write path can notice it.
    ASSERT_TRUE(QFile::link(folder.path(QStringLiteral("notes.txt")), folder.path(QStringLiteral("set.tst"))));
    save(QStringLiteral("10.0.0.5"));
    EXPECT_EQ(boxes.last().text, QStringLiteral("Не удается записать файл set.tst!\r\n"
                                                "На месте файла находится ссылка: через ссылку файл не записывается."));
    EXPECT_EQ(boxes.last().style, Msg::Critical);
    // The link's target keeps its text, which shows that nothing was written through the link.
    EXPECT_EQ(folder.read(QStringLiteral("notes.txt")), QByteArray("someone's notes"));
}
