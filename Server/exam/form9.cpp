#include "Server/exam/form9.h"

#include "Server/exam/module1.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>

Form9::Form9(Module1 &module, QWidget *parent)
    : VbForm(parent)
    , m(module)
{
    setObjectName(QStringLiteral("Form9"));
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    setFocusPolicy(Qt::StrongFocus);
    setClientSizeTwips(4500, 2160);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAttribute(Qt::WA_TranslucentBackground);
    placeTwips(Label1, 120, 1680, 4260, 360);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(3000);
    connect(Timer1, &QTimer::timeout, this, &Form9::Timer1_Timer);
    Timer1->start();
}

void Form9::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(0x1f, 0x3c, 0x88));
    g.setColorAt(1, QColor(0x0b, 0x1a, 0x40));
    p.fillRect(rect(), g);

    // A stylised answer sheet: five marks, one of them chosen.
    const int cx = px(600), cy = px(620);
    for (int i = 0; i < 5; ++i) {
        const QRect box(cx, cy + i * px(230), px(170), px(170));
        p.setPen(QPen(QColor(0xd8, 0xe2, 0xf5), 2));
        p.setBrush(i == 2 ? QColor(0xf2, 0xb1, 0x34) : Qt::NoBrush);
        p.drawRoundedRect(box, 3, 3);
    }

    QFont title = font();
    title.setPointSizeF(18);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(px(1000), px(450), px(3400), px(600)), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Сервер Сантора"));
    QFont sub = font();
    sub.setPointSizeF(10);
    p.setFont(sub);
    p.setPen(QColor(0xd8, 0xe2, 0xf5));
    p.drawText(QRect(px(1000), px(1050), px(3400), px(500)), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               QStringLiteral("Экзамены и тестирование в компьютерном классе"));
}

void Form9::Timer1_Timer()
{
    Timer1->stop();
    Timer1->setInterval(0);
    if (!m.passwordFormShown) {
        leave();
    } else {
        close();
    }
}

void Form9::leave()
{
    Timer1->stop();
    hide();
    close();
    Q_EMIT passwordPromptWanted();
}

void Form9::keyPressEvent(QKeyEvent *)
{
    leave();
}

void Form9::mouseReleaseEvent(QMouseEvent *)
{
    leave();
}
