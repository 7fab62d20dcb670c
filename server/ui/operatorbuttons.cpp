#include "server/ui/operatorbuttons.h"

#include "platform/gui/vbform.h"

#include <QPushButton>

OperatorButtons::OperatorButtons(QWidget *form, const QVector<QPushButton *> &znaki)
    : QObject(form)
    , m_znaki(znaki)
    , m_chosen(znaki.size(), 0)
{
    static const char *const tips[] = {"Равно", "Больше", "Меньше", "НЕ равно"};
    for (int k = 0; k < 4; ++k) {
        auto *b = new QPushButton(QString::fromLatin1(Signs[k]), form);
        b->setObjectName(QStringLiteral("Znak_%1").arg(k));
        b->setToolTip(QString::fromUtf8(tips[k]));
        b->setAccessibleName(b->toolTip());
        b->resize(px(295), px(285));
        b->hide();
        connect(b, &QPushButton::clicked, this, [this, k] { choose(k); });
        m_znak[static_cast<std::size_t>(k)] = b;
    }
    for (int i = 0; i < m_znaki.size(); ++i) {
        m_znaki[i]->setText(QString::fromLatin1(Signs[0]));
        connect(m_znaki[i], &QPushButton::clicked, this, [this, i] { showUnder(i); });
    }
}

QString OperatorButtons::sign(int i) const
{
    return QString::fromLatin1(Signs[static_cast<std::size_t>(m_chosen.value(i, 0))]);
}

void OperatorButtons::showUnder(int i)
{
    const QPushButton *z = m_znaki.value(i);
    if (!z)
        return;
    const int top = twips(z->y()) + 295;
    const int left = twips(z->x());
    for (int k = 0; k < 4; ++k) {
        QPushButton *b = znak(k);
        VbForm::placeTwips(b, left + 300 * k, top, 295, 285);
        b->show();
        b->raise();
    }
    m_tag = i;
}

void OperatorButtons::choose(int k)
{
    if (m_tag >= 0 && m_tag < m_znaki.size()) {
        m_chosen[m_tag] = k;
        m_znaki[m_tag]->setText(znak(k)->text());
    }
    for (QPushButton *b : m_znak)
        b->hide();
    m_tag = -1;
}
