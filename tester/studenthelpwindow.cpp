#include "tester/studenthelpwindow.h"

#include "platform/core/cp1251.h"
#include "platform/core/workfolder.h"
#include "platform/gui/messageservice.h"

#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStringDecoder>

namespace {

// The heading: a question mark and what the help is about.
QPixmap helpPicture(int w, int h)
{
    QPixmap pm(w, h);
    pm.fill(QColor(0x1f, 0x3c, 0x88));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xd8, 0xe2, 0xf5), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(h / 2.0 + 4, h / 2.0), h * 0.32, h * 0.32);
    QFont f = p.font();
    f.setPointSizeF(14);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(4, 0, h, h), Qt::AlignCenter, QStringLiteral("?"));
    p.drawText(QRectF(h + 10, 0, w - h - 14, h), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("Как проходить тестирование"));
    return pm;
}

// The most of "Readme_test.txt" shown: a help text is a few pages, and a
// huge file must neither freeze the window nor fill the memory.
constexpr qint64 kMaxHelpBytes = 256 * 1024;

// The help text as the examiner left it: UTF-8, or the Windows code page of
// older machines. A text cut short may end inside a UTF-8 character: that
// part of a character is left out rather than taken for another code page.
QString decodeText(const QByteArray &bytes, bool cut)
{
    QStringDecoder utf8(QStringDecoder::Utf8,
                        cut ? QStringDecoder::Flag::Default : QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? cp1251::decode(bytes) : text;
}

} // namespace

StudentHelpWindow::StudentHelpWindow(QWidget *parent)
    : WindowBase(parent)
{
    setObjectName(QStringLiteral("StudentHelpWindow"));
    setWindowTitle(QStringLiteral("Справка"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(480, 400);

    headingLabel = new QLabel(this);
    headingLabel->setObjectName(QStringLiteral("headingLabel"));
    headingLabel->setGeometry(0, 0, 480, 56);
    headingLabel->setPixmap(helpPicture(480, 56));
    helpTextBox = new QPlainTextEdit(this);
    helpTextBox->setObjectName(QStringLiteral("helpTextBox"));
    helpTextBox->setAccessibleName(windowTitle());
    helpTextBox->setReadOnly(true);
    helpTextBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    helpTextBox->setGeometry(8, 64, 464, 328);

    loadHelpText();
}

void StudentHelpWindow::loadHelpText()
{
    const QString path = WorkFolder::path(QStringLiteral("Readme_test.txt"));
    QFile f(path);
    if (!WorkFolder::existsExactly(path) || !f.open(QIODevice::ReadOnly)) {
        msgBox(QStringLiteral("Не найден файл Readme_test.txt с текстом справки!\r\n"
                              "Сообщите преподавателю: файл нужно восстановить в рабочей папке."),
               Msg::Critical, QStringLiteral("Ошибка"));
        return;
    }
    QString text;
    const QByteArray bytes = f.read(kMaxHelpBytes);
    for (const QString &line : decodeText(bytes, !f.atEnd()).split(QLatin1Char('\n')))
        text += QString(line).remove(QLatin1Char('\r')) + QLatin1Char('\n');
    helpTextBox->setPlainText(text);
}

bool StudentHelpWindow::mayClose()
{
    hide();
    Q_EMIT hidden();
    return false;
}
