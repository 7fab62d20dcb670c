/*
 * Builds the grade-bounds window as four rows of two number boxes with captions, fills the boxes
 * from the settings' gradeCriteria in memory, and on "Обновить" hands their texts to
 * readGradeBounds. The box order is the order of gradeCriteria and of the reading's indices, and
 * the constructor, boundBoxes and storeBounds all rely on it: grade 5 from, grade 5 to, then
 * grades 4, 3 and 2. Nothing here writes a file.
 */
#include "server/service/gradeboundswindow.h"

#include "server/core/gradebounds.h"
#include "server/core/servercontext.h"
#include "server/ui/controls.h"
#include "platform/gui/messageservice.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Grade names by row, top row first. Row r holds boxes 2r and 2r+1, so half a box index is its row
// here.
const char *const kGrades[4] = {"5", "4", "3", "2"};

} // namespace

GradeBoundsWindow::GradeBoundsWindow(ServerContext &context, QWidget *parent)
    : WindowBase(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("GradeBoundsWindow"));
    setWindowTitle(QStringLiteral("Критерии получения оценок"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setClientSize(4455, 2655);

    std::array<QLineEdit *, 8> boxes{};
    for (int row = 0; row < 4; ++row) {
        const QString grade = QString::fromLatin1(kGrades[row]);
        // Rows are 465 layout units apart, so row 0 is at 180 and row 3 at 1575. The labels sit 30
        // lower to line up with the box text.
        const int top = 180 + row * 465;
        const QString caption = QStringLiteral("% - оценка \"") + grade + QLatin1Char('"');
        fromLabels[row] =
            makeLabel(this, QStringLiteral("grade%1FromLabel").arg(grade), QStringLiteral("от"), 120, top + 30, 315);
        boxes[2 * row] = makeBox(this, QStringLiteral("grade%1FromBox").arg(grade),
                                 QStringLiteral("оценка \"%1\" от").arg(grade), 480, top, 735);
        toLabels[row] = makeLabel(this, QStringLiteral("grade%1ToLabel").arg(grade), QStringLiteral("%,  до"), 1275,
                                  top + 30, 615);
        boxes[2 * row + 1] = makeBox(this, QStringLiteral("grade%1ToBox").arg(grade),
                                     QStringLiteral("оценка \"%1\" до").arg(grade), 1935, top, 735);
        gradeCaptions[row] =
            makeLabel(this, QStringLiteral("grade%1Caption").arg(grade), caption, 2730, top + 30, 1605);
    }
    grade5FromBox = boxes[0];
    grade5ToBox = boxes[1];
    grade4FromBox = boxes[2];
    grade4ToBox = boxes[3];
    grade3FromBox = boxes[4];
    grade3ToBox = boxes[5];
    grade2FromBox = boxes[6];
    grade2ToBox = boxes[7];
    // The scale's two ends keep what the settings file holds.
    grade5ToBox->setReadOnly(true);
    grade2FromBox->setReadOnly(true);

    // Index i of gradeCriteria fills box i, so gradeCriteria[2] goes into grade4FromBox.
    for (int i = 0; i < 8; ++i)
        boxes[i]->setText(QString::number(m_context.settings.gradeCriteria[i]));

    saveButton = makeButton(this, "saveButton", QStringLiteral("Обновить"), 1620, 2100, 1215);
    connect(saveButton, &QPushButton::clicked, this, &GradeBoundsWindow::storeBounds);
}

std::array<QLineEdit *, 8> GradeBoundsWindow::boundBoxes() const
{
    return {grade5FromBox, grade5ToBox, grade4FromBox, grade4ToBox,
            grade3FromBox, grade3ToBox, grade2FromBox, grade2ToBox};
}

void GradeBoundsWindow::storeBounds()
{
    GradeBoundTexts texts;
    const auto boxes = boundBoxes();
    for (int i = 0; i < 8; ++i)
        texts[i] = boxes[i]->text();
    // readGradeBounds judges all eight texts together. When it refuses one, nothing is stored and
    // `refused` is the index of that box.
    const GradeBoundsReading reading = readGradeBounds(texts);
    if (!reading.usable()) {
        // For example, refused 3 (grade4ToBox) gives kGrades[1], which is grade "4".
        const QString grade = QString::fromLatin1(kGrades[reading.refused / 2]);
        msgBox(QStringLiteral("Границы оценки \"") + grade
                   + QStringLiteral("\" должны быть числами от -32768 до 32767!\r\nИсправьте и нажмите "
                                    "\"Обновить\" еще раз."),
               Msg::Exclamation, QStringLiteral("Предупреждение"));
        boxes[reading.refused]->setFocus();
        return;
    }
    // The bounds are stored before the coincidence check, so that message only informs: the
    // settings already hold the typed values.
    m_context.settings.gradeCriteria = reading.bounds;
    if (reading.coinciding)
        msgBox(QStringLiteral("Значения не должны совпадать"), Msg::Exclamation, QStringLiteral("Ошибка"));
}
