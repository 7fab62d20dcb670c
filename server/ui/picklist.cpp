/*
 * Swaps a hidden pick list into the main list's place on open() and back on close(), toggling the
 * enabled state of the configured widgets. take() runs on the pick list's double-click. The
 * window's picked callback may call keepOpen() during take(), so m_keepOpen is cleared at the
 * start of take() and tested at its end.
 */
#include "server/ui/picklist.h"

#include "server/ui/cataloguetexts.h"
#include "server/ui/gridlayout.h"
#include "server/ui/rowmarker.h"
#include "platform/gui/flexgrid.h"
#include "platform/gui/messageservice.h"

#include <QAbstractButton>
#include <QLineEdit>

// Without a parent, the object is owned by the pick list and goes with it.
PickList::PickList(const Config &config, QObject *parent)
    : QObject(parent ? parent : config.list)
    , m_config(config)
{
    m_config.list->hide();
    if (m_config.openButton)
        connect(m_config.openButton, &QAbstractButton::clicked, this, [this] {
            // Without mayOpen, every click opens the list.
            if (!m_config.mayOpen || m_config.mayOpen())
                open();
        });
    connect(m_config.list, &FlexGrid::dblClick, this, &PickList::take);
}

void PickList::open()
{
    m_config.list->show();
    m_config.mainList->hide();
    // close() does not bring the marker back; it stays hidden until the main list next marks a
    // row.
    if (m_config.mainMarker)
        m_config.mainMarker->hide();
    for (QWidget *w : m_config.disabledWhileOpen)
        w->setEnabled(false);
}

void PickList::close()
{
    m_config.mainList->show();
    m_config.list->hide();
    for (QWidget *w : m_config.disabledWhileOpen)
        w->setEnabled(true);
}

bool PickList::isOpen() const
{
    return !m_config.list->isHidden();
}

void PickList::keepOpen()
{
    m_keepOpen = true;
}

void PickList::take()
{
    m_keepOpen = false;
    FlexGrid *list = m_config.list;
    if (listEmpty(list)) {
        msgBox(CatalogueTexts::emptyList(), Msg::Exclamation, CatalogueTexts::warning());
    } else if (const int r = list->rowSel(); r >= 1) {
        if (m_config.nameBox)
            m_config.nameBox->setText(list->textMatrix(r, 1));
        if (m_config.pickedId)
            *m_config.pickedId = rowId(list, r);
        if (m_config.picked)
            m_config.picked(r);
    }
    // This is also reached after an empty list or no selection, so those cases close the list too.
    if (!m_keepOpen)
        close();
}
