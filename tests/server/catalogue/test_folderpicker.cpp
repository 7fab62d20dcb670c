#include "server/catalogue/folderlist.h"
#include "server/catalogue/folderpickerdialog.h"
#include "server/core/keyfolder.h"
#include "server/core/servercontext.h"
#include "platform/gui/messageservice.h"
#include "tests/support/scratchfolder.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <ostream>

// Failures name the texts rather than their code units.
void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

const QString kTemp = QStringLiteral("Недопустимо использование папки [Temp] для хранения вопросов по дисциплине");
const QString kDocs =
    QStringLiteral("Недопустимо использование папки [Документы] для хранения вопросов по дисциплине");
const QString kOpenOne = QStringLiteral("Откройте папку с вопросами по дисциплине!\r\nНапример: C:\\Test\\Дисциплина");
const QString kOpenFailed = QStringLiteral("Ошибка открытия папки");
const QString kTooLong = QStringLiteral("Название папки превышает 255 символов!\r\nПоменять название?\r\n"
                                        "[Нет] - Программа оставит только первые 255 символов.");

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
    return path.replace(QLatin1Char('/'), QLatin1Char('\\'));
}

void moveOver(QWidget *w, QPoint at = QPoint(2, 2))
{
    QMouseEvent e(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

class FolderPickerTest : public ::testing::Test
{
protected:
    void TearDown() override { delete picker.data(); }

    void mkdir(const QString &relative) { ASSERT_TRUE(QDir().mkpath(folder.path(relative))); }

    // Shows the picker in `mode` with its list on `relative` (the work folder
    // itself for an empty one), as a caller would.
    FolderPickerDialog *open(int mode, const QString &relative = QString())
    {
        m.folderPickMode = static_cast<qint16>(mode);
        picker = instance.get(m);
        if (!relative.isEmpty()) {
            EXPECT_TRUE(picker->setPath(folder.path(relative))) << relative.toStdString();
        }
        loaded.reset();
        chosen.reset();
        unloads = 0;
        QObject::connect(picker, &FolderPickerDialog::keysLoaded, [this](const KeyFolderView &v) { loaded = v; });
        QObject::connect(picker, &FolderPickerDialog::folderChosen, [this](const QString &f) { chosen = f; });
        QObject::connect(picker, &VbForm::unloaded, [this] { ++unloads; });
        picker->showModal();
        return picker;
    }
    void back()
    {
        QTest::mouseClick(picker->Command1, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void closeBox()
    {
        picker->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The picker has gone and its instance with it.
    bool released() const { return picker.isNull() && instance.existing() == nullptr; }

    ScratchFolder folder;
    ScriptedMessages boxes;
    ServerContext m;
    FormInstance<FolderPickerDialog> instance;
    QPointer<FolderPickerDialog> picker;
    std::optional<KeyFolderView> loaded;
    std::optional<QString> chosen;
    int unloads = 0;
};

} // namespace

TEST_F(FolderPickerTest, AFolderWithoutItsKeyFileLoadsUnsetAndTheSaveMasksZeros)
{
    // A file whose name differs only in letter case is not the key file.
    for (const bool upperCaseFile : {false, true}) {
        SCOPED_TRACE(upperCaseFile ? "QUEST.TST present" : "no key file");
        const QString name = upperCaseFile ? QStringLiteral("Физика") : QStringLiteral("Химия");
        mkdir(name);
        const QByteArray other = QuestionKeys::fromPlain(someKeys()).encode();
        if (upperCaseFile)
            folder.write(name + QStringLiteral("/QUEST.TST"), other);

        open(1, name);
        back();
        ASSERT_TRUE(boxes.shown().isEmpty()) << boxes.last().text.toStdString();
        EXPECT_TRUE(released());
        EXPECT_EQ(unloads, 1);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->folder, name);
        EXPECT_EQ(loaded->keys, KeyArray{});
        ASSERT_EQ(loaded->lines.size(), 500);
        EXPECT_EQ(loaded->lines.first(), QStringLiteral("1 вопрос - #"));
        EXPECT_EQ(loaded->lines.last(), QStringLiteral("500 вопрос - #"));
        for (const QString &line : loaded->lines)
            ASSERT_TRUE(line.endsWith(QLatin1Char('#'))) << line.toStdString();
        EXPECT_EQ(loaded->caption,
                  QStringLiteral("Настройка ключей к вопросам по дисциплине \"") + name + QLatin1Char('"'));
        EXPECT_TRUE(m.keysChanged);

        // Leaving the editor now writes the folder's first key file.
        saveKeyFile(m, loaded->folder, loaded->keys);
        EXPECT_FALSE(m.keysChanged);
        const QByteArray file = folder.read(name + QStringLiteral("/quest.tst"));
        ASSERT_EQ(file.size(), 1503);
        EXPECT_EQ(file.mid(501, 501), file.mid(1002, 501));
        EXPECT_EQ(file[0], '\0');
        EXPECT_EQ(file[501], '\0');
        EXPECT_EQ(file[1002], '\0');
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(m.keyFiller.data()), 501), file.left(501));
        if (upperCaseFile) {
            EXPECT_EQ(folder.read(name + QStringLiteral("/QUEST.TST")), other);
        }

        // A second save draws fresh masks over the same keys.
        m.keysChanged = true;
        saveKeyFile(m, loaded->folder, loaded->keys);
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

    open(1, QStringLiteral("Кафедра/Химия"));
    back();
    ASSERT_TRUE(boxes.shown().isEmpty()) << boxes.last().text.toStdString();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->folder, QStringLiteral("Кафедра\\Химия"));
    EXPECT_EQ(loaded->caption, QStringLiteral("Настройка ключей к вопросам по дисциплине \"Кафедра\\Химия\""));
    const QStringList expected = {
        QStringLiteral("1 вопрос - a"), QStringLiteral("2 вопрос - b"), QStringLiteral("3 вопрос - c"),
        QStringLiteral("4 вопрос - d"), QStringLiteral("5 вопрос - e"), QStringLiteral("6 вопрос - #"),
        QStringLiteral("7 вопрос - #"), QStringLiteral("8 вопрос - b")};
    EXPECT_EQ(loaded->lines.mid(0, 8), expected);
    EXPECT_EQ(loaded->lines[498], QStringLiteral("499 вопрос - a"));
    keys[7] = 0;
    EXPECT_EQ(loaded->keys, keys);

    saveKeyFile(m, loaded->folder, loaded->keys);
    const auto reread = QuestionKeys::decode(folder.read(QStringLiteral("Кафедра/Химия/quest.tst")));
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->plain(), keys);
}

TEST_F(FolderPickerTest, ADamagedKeyFileFailsAndLeavesNothingToSave)
{
    QuestionKeys belowMask = QuestionKeys::fromPlain(someKeys());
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
        m.keysChanged = false;

        open(1, QStringLiteral("Химия"));
        back();
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.last().text, kOpenFailed);
        EXPECT_EQ(boxes.last().style, Msg::Critical);
        EXPECT_EQ(boxes.last().title, QStringLiteral("Ошибка"));
        EXPECT_FALSE(loaded);
        EXPECT_FALSE(m.keysChanged);
        EXPECT_TRUE(released());

        // Leaving the editor afterwards writes no key file anywhere.
        saveKeyFile(m, QStringLiteral("Старая"), editorKeys);
        EXPECT_FALSE(folder.exists(QStringLiteral("Старая/quest.tst")));
        EXPECT_EQ(folder.read(QStringLiteral("Химия/quest.tst")), c.bytes);
    }
}

TEST_F(FolderPickerTest, TheSaveWritesOnlyWhenKeysChangedAndAFileCanBeWritten)
{
    const QByteArray stored = QuestionKeys::fromPlain(someKeys()).encode();
    folder.write(QStringLiteral("Физика/quest.tst"), stored);
    mkdir(QStringLiteral("Химия"));
    const KeyArray filler = m.keyFiller;

    m.keysChanged = false;
    saveKeyFile(m, QStringLiteral("Физика"), KeyArray{});
    saveKeyFile(m, QStringLiteral("Химия"), someKeys());
    EXPECT_EQ(folder.read(QStringLiteral("Физика/quest.tst")), stored);
    EXPECT_FALSE(folder.exists(QStringLiteral("Химия/quest.tst")));
    EXPECT_FALSE(m.keysChanged);

    // With no folder open, or the folder gone, there is nowhere to write: the
    // work folder itself gets no key file and the change stays pending.
    for (const QString &open : {QStringLiteral("  "), QStringLiteral("Удалённая")}) {
        m.keysChanged = true;
        saveKeyFile(m, open, someKeys());
        EXPECT_TRUE(m.keysChanged) << open.toStdString();
    }
    EXPECT_FALSE(folder.exists(QStringLiteral("quest.tst")));
    EXPECT_FALSE(folder.exists(QStringLiteral("Удалённая")));
    EXPECT_EQ(m.keyFiller, filler);
}

TEST_F(FolderPickerTest, ReservedFoldersAndTheWorkFolderAreRefusedWithThePickerLeftOpen)
{
    const struct
    {
        int mode;
        const char *folder;
        QString message;
    } cases[] = {
        {1, "Temp", kTemp},
        {2, "TempX", kTemp},
        {3, "Temp/Вопросы", kTemp},
        {1, "Документы", kDocs},
        {3, "Документы/Ведомости", kDocs},
        {2, "ДокументыИтоги", kDocs},
        {1, "", kOpenOne},
        {2, "", kOpenOne},
    };
    m.newDisciplineParent = QStringLiteral("Прежняя");
    for (const auto &c : cases) {
        const QString relative = QString::fromUtf8(c.folder);
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.folder);
        mkdir(relative);
        boxes.clear();
        open(c.mode, relative);
        back();
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.last().text, c.message);
        EXPECT_EQ(boxes.last().style, Msg::Exclamation);
        EXPECT_EQ(boxes.last().title, QStringLiteral("Ошибка"));
        ASSERT_FALSE(picker.isNull());
        EXPECT_TRUE(picker->isVisible());
        EXPECT_EQ(unloads, 0);
        EXPECT_FALSE(loaded);
        EXPECT_FALSE(chosen);
        EXPECT_FALSE(m.keysChanged);
        EXPECT_EQ(m.newDisciplineParent, QStringLiteral("Прежняя"));
        EXPECT_FALSE(folder.exists(relative + QStringLiteral("/quest.tst")));
        closeBox();
    }
}

TEST_F(FolderPickerTest, AnAcceptedFolderIsDeliveredRelativeToTheWorkFolder)
{
    const struct
    {
        int mode;
        const char *folder;
        const char *delivered;
    } cases[] = {
        {2, "Кафедра/Физика", "Кафедра\\Физика"},
        {2, "temp", "temp"}, // the reserved names are compared in their letter case
        {2, "документы", "документы"},
        {3, "Кафедра", "Кафедра"},
        {3, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.folder);
        mkdir(QString::fromUtf8(c.folder));
        m.newDisciplineParent = QStringLiteral("Прежняя");
        open(c.mode, QString::fromUtf8(c.folder));
        back();
        ASSERT_TRUE(boxes.shown().isEmpty()) << boxes.last().text.toStdString();
        EXPECT_TRUE(released());
        EXPECT_EQ(unloads, 1);
        EXPECT_FALSE(loaded);
        EXPECT_FALSE(m.keysChanged);
        if (c.mode == 2) {
            EXPECT_EQ(chosen, QString::fromUtf8(c.delivered));
            EXPECT_EQ(m.newDisciplineParent, QStringLiteral("Прежняя"));
        } else {
            EXPECT_FALSE(chosen);
            EXPECT_EQ(m.newDisciplineParent, QString::fromUtf8(c.delivered));
        }
    }
}

TEST_F(FolderPickerTest, TheCloseBoxChoosesNothing)
{
    mkdir(QStringLiteral("Физика"));
    m.newDisciplineParent = QStringLiteral("Прежняя");
    for (const int mode : {1, 2, 3}) {
        SCOPED_TRACE(mode);
        open(mode, QStringLiteral("Физика"));
        closeBox();
        EXPECT_TRUE(released());
        EXPECT_EQ(unloads, 1);
        EXPECT_FALSE(loaded);
        EXPECT_FALSE(chosen);
        EXPECT_FALSE(m.keysChanged);
        EXPECT_EQ(m.newDisciplineParent, QStringLiteral("Прежняя"));
    }
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(FolderPickerTest, APathOf255CharactersPassesAsItIs)
{
    const QString path = longPath(255);
    mkdir(path);
    open(2, path);
    back();
    ASSERT_TRUE(boxes.shown().isEmpty()) << boxes.last().text.toStdString();
    EXPECT_EQ(chosen, backslashed(path));
    EXPECT_TRUE(folder.exists(path));
}

TEST_F(FolderPickerTest, ALongerPathIsRenamedAsTheUserAnswers)
{
    const QString path = longPath(256);
    const QString cut = longPath(255);
    const struct
    {
        const char *what;
        int answer;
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
        mkdir(path);
        mkdir(QStringLiteral("Кафедра"));
        boxes.clear();
        boxes.answer(c.answer);
        const bool cancelled = c.answer == Msg::Yes && !c.typed;
        if (c.answer == Msg::Yes)
            boxes.answerInput(c.typed);

        open(2, path);
        back();
        ASSERT_GE(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].text, kTooLong);
        EXPECT_EQ(boxes.shown()[0].style, Msg::YesNo);
        EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("Предупреждение"));
        int next = 1;
        if (c.answer == Msg::Yes) {
            ASSERT_GE(boxes.shown().size(), 2);
            EXPECT_EQ(boxes.shown()[1].text, QStringLiteral("Введите новое название папки (не более 255 символов):"));
            EXPECT_EQ(boxes.shown()[1].title, QStringLiteral("Папка"));
            next = 2;
        }
        if (c.delivered) {
            EXPECT_EQ(boxes.shown().size(), next);
            EXPECT_EQ(chosen, c.delivered);
            EXPECT_TRUE(released());
            EXPECT_FALSE(folder.exists(path));
            EXPECT_TRUE(QFileInfo(folder.path(c.movedTo)).isDir());
            QDir(folder.path(c.movedTo)).removeRecursively();
        } else {
            ASSERT_EQ(boxes.shown().size(), next + 1) << cancelled;
            EXPECT_EQ(boxes.last().text, kOpenFailed);
            EXPECT_EQ(boxes.last().style, Msg::Critical);
            EXPECT_EQ(boxes.last().title, QStringLiteral("Ошибка"));
            EXPECT_FALSE(chosen);
            ASSERT_FALSE(picker.isNull());
            EXPECT_TRUE(picker->isVisible());
            EXPECT_TRUE(folder.exists(path));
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
        const char *folder;
        bool removed;
    } cases[] = {
        {"Физика ", false},
        {" Химия", false},
        {"Кафедра\\Оптика", false},
        {"Удалённая", true},
    };
    mkdir(QStringLiteral("Физика"));
    mkdir(QStringLiteral("Химия"));
    mkdir(QStringLiteral("Кафедра/Оптика"));
    for (const auto &c : cases) {
        const QString relative = QString::fromUtf8(c.folder);
        SCOPED_TRACE(c.folder);
        mkdir(relative);
        boxes.clear();
        open(2, relative);
        if (c.removed)
            QDir(folder.path(relative)).removeRecursively();
        back();
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.last().text, kOpenFailed);
        EXPECT_EQ(boxes.last().style, Msg::Critical);
        EXPECT_FALSE(chosen);
        ASSERT_FALSE(picker.isNull());
        EXPECT_TRUE(picker->isVisible());
        closeBox();
    }
}

TEST_F(FolderPickerTest, AFolderIsOpenedByDoubleClickAndTheTreeStaysInTheWorkFolder)
{
    mkdir(QStringLiteral("Физика"));
    mkdir(QStringLiteral("Химия"));
    open(2);
    EXPECT_EQ(picker->windowTitle(), QStringLiteral("Указание папки"));
    EXPECT_EQ(picker->Command1->text(), QStringLiteral("Назад"));
    FolderList *list = picker->Dir1;
    EXPECT_EQ(list->path(), QDir::cleanPath(folder.root()));

    // The work folder is the tree's only top item; nothing above or beside it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) > 0; }));
    EXPECT_EQ(list->model()->rowCount(list->rootIndex()), 1);
    EXPECT_EQ(list->model()->index(0, 0, list->rootIndex()).data().toString(),
              QDir::toNativeSeparators(QDir::cleanPath(folder.root())));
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
    EXPECT_EQ(boxes.last().text, kOpenOne);
    EXPECT_FALSE(chosen);
    ASSERT_FALSE(picker.isNull());

    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, item.center());
    EXPECT_EQ(list->path(), physics);
    // Enter opens the selected folder too.
    const QString chemistry = QDir::cleanPath(folder.path(QStringLiteral("Химия")));
    ASSERT_TRUE(list->indexOf(chemistry).isValid());
    list->setCurrentIndex(list->indexOf(chemistry));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(list->path(), chemistry);

    boxes.clear();
    back();
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(chosen, QStringLiteral("Химия"));
}

TEST_F(FolderPickerTest, APickerPreparedOnAFolderStartsThereAndAFreshOneAtTheWorkFolder)
{
    mkdir(QStringLiteral("Кафедра/Новая"));
    // As after a folder has been created: the picker is made and set, not shown.
    ASSERT_TRUE(instance.get(m)->setPath(folder.path(QStringLiteral("Кафедра/Новая"))));
    open(1);
    EXPECT_EQ(picker->Dir1->path(), QDir::cleanPath(folder.path(QStringLiteral("Кафедра/Новая"))));
    back();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->folder, QStringLiteral("Кафедра\\Новая"));

    open(1);
    EXPECT_EQ(picker->Dir1->path(), QDir::cleanPath(folder.root()));
}

TEST_F(FolderPickerTest, TheHintLineShowsTheFirstControlAfterEachCrossingOfTheWindow)
{
    const QString listHint = QStringLiteral("Выберите папку с вопросами по дисциплине. Откройте папку двойным щелчком.");
    const QString buttonHint =
        QStringLiteral("Нажмите после того, как открыли в списке папку с вопросами по дисциплине");
    m.settings.showHints = true;
    open(2);
    QLabel *sovet = picker->hintLabel;
    EXPECT_EQ(sovet->text(), QString());
    moveOver(picker->Dir1->viewport());
    EXPECT_EQ(sovet->text(), listHint);
    moveOver(picker->Command1);
    EXPECT_EQ(sovet->text(), listHint);
    // The bare window: the line keeps its text, the next control shows its own.
    moveOver(picker, QPoint(picker->width() - 2, picker->Command1->y() + 2));
    EXPECT_EQ(sovet->text(), listHint);
    moveOver(picker->Command1);
    EXPECT_EQ(sovet->text(), buttonHint);

    m.settings.showHints = false;
    moveOver(picker, QPoint(picker->width() - 2, picker->Command1->y() + 2));
    moveOver(picker->Dir1->viewport());
    EXPECT_EQ(sovet->text(), buttonHint);
}
