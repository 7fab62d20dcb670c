#pragma once
#include "platform/office/officeimpl.h"

#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/lang/XComponent.hpp>

#include <QString>

// Opens a file read-only in the office, hands it to `look` on the office's
// thread and closes it again whatever `look` does: the tests read back what
// the programs wrote without leaving documents open in the office.
template<class F> auto readInOffice(Office::Impl &d, const QString &path, F &&look)
{
    using css::uno::Any;
    using css::uno::Reference;
    using css::uno::UNO_QUERY_THROW;
    return d.call([&] {
        Reference<css::frame::XComponentLoader> loader(d.desktop, UNO_QUERY_THROW);
        Reference<css::lang::XComponent> doc = loader->loadComponentFromURL(
            uno::fileUrl(path), "_blank", 0, uno::props({{"Hidden", Any(true)}, {"ReadOnly", Any(true)}}));
        if (!doc.is())
            throw OfficeError(QStringLiteral("cannot open ") + path);
        struct Closer
        {
            Reference<css::lang::XComponent> doc;
            ~Closer() { uno::closeQuietly(doc); }
        } closer {doc};
        return look(doc);
    });
}
