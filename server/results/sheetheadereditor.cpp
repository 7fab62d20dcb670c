#include "server/results/sheetheadereditor.h"

#include "server/core/servercontext.h"
#include "server/core/sheetheader.h"
#include "server/ui/controls.h"
#include "server/ui/helpbutton.h"
#include "platform/gui/messageservice.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kHeaderCaption = QStringLiteral("Заголовок ведомости");
const QString kPositionsCaption = QStringLiteral("Должности");
const QString kNamesCaption = QStringLiteral("Ф.И.О.");

// Columns and rows of the form, in layout units.
constexpr int BoxLeft = 2160, TitleWidth = 7815;
constexpr int NameLeft = 6480, PositionWidth = 4200, NameWidth = 3495;
constexpr int RowStep = 375;
constexpr int SignersTop = 2760;

} // namespace

SheetHeaderEditor::SheetHeaderEditor(ServerContext &context, QWidget *parent)
    : WindowBase(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("SheetHeaderEditor"));
    setWindowTitle(QStringLiteral("Структура ведомости"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setClientSize(10095, 4455);

    headerLabel = makeLabel(this, "headerLabel", kHeaderCaption, 120, 150, 1935);
    title1Box = makeBox(this, "title1Box", kHeaderCaption, BoxLeft, 120, TitleWidth);
    title2Box = makeBox(this, "title2Box", kHeaderCaption, BoxLeft, 120 + RowStep, TitleWidth);
    title3Box = makeBox(this, "title3Box", kHeaderCaption, BoxLeft, 120 + 2 * RowStep, TitleWidth);
    title4Box = makeBox(this, "title4Box", kHeaderCaption, BoxLeft, 120 + 3 * RowStep, TitleWidth);
    subtitle1Box = makeBox(this, "subtitle1Box", kHeaderCaption, BoxLeft, 120 + 4 * RowStep + 120, TitleWidth);
    subtitle2Box = makeBox(this, "subtitle2Box", kHeaderCaption, BoxLeft, 120 + 5 * RowStep + 120, TitleWidth);

    positionsLabel = makeLabel(this, "positionsLabel", kPositionsCaption, BoxLeft, SignersTop - 300, PositionWidth);
    namesLabel = makeLabel(this, "namesLabel", kNamesCaption, NameLeft, SignersTop - 300, NameWidth);
    signerPosition1Box = makeBox(this, "signerPosition1Box", kPositionsCaption, BoxLeft, SignersTop, PositionWidth);
    signerName1Box = makeBox(this, "signerName1Box", kNamesCaption, NameLeft, SignersTop, NameWidth);
    signerPosition2Box =
        makeBox(this, "signerPosition2Box", kPositionsCaption, BoxLeft, SignersTop + RowStep, PositionWidth);
    signerName2Box = makeBox(this, "signerName2Box", kNamesCaption, NameLeft, SignersTop + RowStep, NameWidth);
    signerPosition3Box =
        makeBox(this, "signerPosition3Box", kPositionsCaption, BoxLeft, SignersTop + 2 * RowStep, PositionWidth);
    signerName3Box = makeBox(this, "signerName3Box", kNamesCaption, NameLeft, SignersTop + 2 * RowStep, NameWidth);

    setTip(title1Box, QStringLiteral("Введите текст, который будет отображаться в заголовке ведомости. Если оставить "
                                     "пустое поле, то отображаться не будет"));
    setTip(subtitle1Box, QStringLiteral("Введите текст, который будет отображаться под заголовком"));
    setTip(signerPosition1Box, QStringLiteral("Введите должность, которая будет отображаться в конце ведомости"));

    saveButton = makeButton(this, "saveButton", QStringLiteral("Обновить"), BoxLeft, 3960, 1335);
    helpButton = makeButton(this, "helpButton", QStringLiteral("Справка"), 8640, 3960, 1335);
    helpTopic(helpButton, QStringLiteral("struved.html"));
    connect(saveButton, &QPushButton::clicked, this, &SheetHeaderEditor::saveHeader);

    // A box never holds more than its field: typing or pasting stops there.
    const auto boxes = fieldBoxes();
    for (int i = 0; i < 12; ++i) {
        boxes[i]->setMaxLength(SheetHeader::Widths[i]);
        boxes[i]->setText(m_context.sheetHeader.get(i));
    }
    // Tab walks the sheet as it reads: the titles, then each signer's line.
    for (int i = 1; i < 12; ++i)
        setTabOrder(boxes[i - 1], boxes[i]);
    setTabOrder(boxes[11], saveButton);
    setTabOrder(saveButton, helpButton);
}

std::array<QLineEdit *, 12> SheetHeaderEditor::fieldBoxes() const
{
    return {title1Box,          title2Box,      title3Box,          title4Box,      subtitle1Box,       subtitle2Box,
            signerPosition1Box, signerName1Box, signerPosition2Box, signerName2Box, signerPosition3Box, signerName3Box};
}

void SheetHeaderEditor::saveHeader()
{
    SheetHeader edited;
    const auto boxes = fieldBoxes();
    for (int i = 0; i < 12; ++i)
        edited.set(i, boxes[i]->text());
    const QByteArray record = edited.encode();
    QString why;
    if (!SheetHeaderFile::save(SheetHeaderFile::path(), edited, &why)) {
        // The grade sheets keep printing what the file holds, so that what the
        // examiner sees on paper never differs from what the next start loads.
        // The boxes keep the texts for another try once the file is writable.
        msgBox(QStringLiteral("Не удается записать файл vedom.set!\r\n") + why, Msg::Critical,
               QStringLiteral("Ошибка"));
        return;
    }
    // The header in memory is what the file now holds, byte for byte (a
    // character the file cannot hold reads back as the file has it).
    m_context.sheetHeader = *SheetHeader::decode(record);
    msgBox(QStringLiteral("Информация сохранена"), Msg::Information, QStringLiteral("Сохранение"));
}
