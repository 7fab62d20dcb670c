#include "server/ui/quickfind.h"

#include "server/ui/gridlayout.h"
#include "server/ui/rowmarker.h"
#include "server/ui/texts.h"
#include "platform/core/recordset.h"
#include "platform/gui/messageservice.h"

#include <QAbstractButton>
#include <QLineEdit>

ScanFind::ScanFind(const Config &config, QObject *parent)
    : QObject(parent ? parent : config.list)
    , m(config)
{
    if (m.button)
        connect(m.button, &QAbstractButton::clicked, this, &ScanFind::run);
}

bool ScanFind::run()
{
    const Key *key = nullptr;
    for (const Key &k : m.keys) {
        if (!k.box->text().isEmpty()) {
            key = &k;
            break;
        }
    }
    if (!key) {
        msgBox(m.emptyMessage, Msg::Exclamation, ConventionTexts::error());
        return false;
    }
    if (listEmpty(m.list))
        return false;
    const QString wanted = key->box->text();
    for (int r = 0; r < m.data->recordCount(); ++r) {
        const QVariant v = m.data->value(r, key->field);
        if (!v.isNull() && v.toString() == wanted) {
            m.list->setRow(r + 1);
            if (m.marker)
                m.marker->mark();
            return true;
        }
    }
    msgBox(m.notFoundMessage, Msg::Information, ConventionTexts::searchResult());
    return false;
}
