/*
 * Picks the first key whose box holds text, then scans the list's data control record by record
 * for an exact string match in that key's field. The hit's record index plus one becomes the
 * list's row, since row 0 is the header.
 */
#include "server/ui/quickfind.h"

#include "server/ui/gridlayout.h"
#include "server/ui/rowmarker.h"
#include "server/ui/cataloguetexts.h"
#include "platform/core/recordset.h"
#include "platform/gui/messageservice.h"

#include <QAbstractButton>
#include <QLineEdit>

QuickFind::QuickFind(const Config &config, QObject *parent)
    : QObject(parent ? parent : config.list)
    , m_config(config)
{
    if (m_config.findButton)
        connect(m_config.findButton, &QAbstractButton::clicked, this, &QuickFind::run);
}

bool QuickFind::run()
{
    const Key *key = nullptr;
    // The order of keys sets their priority; once one box holds text, later boxes are ignored.
    for (const Key &k : m_config.keys) {
        if (!k.box->text().isEmpty()) {
            key = &k;
            break;
        }
    }
    if (!key) {
        msgBox(m_config.emptyMessage, Msg::Exclamation, CatalogueTexts::error());
        return false;
    }
    // An empty list returns false without any message.
    if (listEmpty(m_config.list))
        return false;
    const QString wanted = key->box->text();
    for (int r = 0; r < m_config.data->recordCount(); ++r) {
        const QVariant v = m_config.data->value(r, key->field);
        // Null fields never match. The comparison is plain QString equality, so "12" does not
        // match " 12".
        if (!v.isNull() && v.toString() == wanted) {
            // Record 4 becomes row 5.
            m_config.list->setRow(r + 1);
            if (m_config.marker)
                m_config.marker->mark();
            return true;
        }
    }
    msgBox(m_config.notFoundMessage, Msg::Information, CatalogueTexts::searchResult());
    return false;
}
