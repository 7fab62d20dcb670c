#include "server/ui/picklist.h"

#include "server/ui/gridlayout.h"
#include "server/ui/rowmarker.h"
#include "server/ui/texts.h"
#include "platform/gui/flexgrid.h"
#include "platform/gui/messageservice.h"

#include <QAbstractButton>
#include <QLineEdit>

PickList::PickList(const Config &config, QObject *parent)
    : QObject(parent ? parent : config.pick)
    , m(config)
{
    m.pick->hide();
    if (m.opener)
        connect(m.opener, &QAbstractButton::clicked, this, [this] {
            if (!m.mayOpen || m.mayOpen())
                open();
        });
    connect(m.pick, &FlexGrid::dblClick, this, &PickList::take);
}

void PickList::open()
{
    m.pick->show();
    m.main->hide();
    if (m.marker)
        m.marker->hide();
    for (QWidget *w : m.disable)
        w->setEnabled(false);
}

void PickList::close()
{
    m.main->show();
    m.pick->hide();
    for (QWidget *w : m.disable)
        w->setEnabled(true);
}

bool PickList::isOpen() const
{
    return !m.pick->isHidden();
}

void PickList::take()
{
    if (listEmpty(m.pick)) {
        msgBox(ConventionTexts::emptyList(), Msg::Exclamation, ConventionTexts::warning());
    } else if (const int r = m.pick->rowSel(); r >= 1) {
        if (m.box)
            m.box->setText(m.pick->textMatrix(r, 1));
        if (m.id)
            *m.id = rowId(m.pick, r);
        if (m.picked)
            m.picked(r);
    }
    close();
}
