#include "tester/questionpages.h"

#include "platform/core/workfolder.h"
#include "platform/office/office.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace QuestionPages {

void prepare(const QStringList &documents)
{
    try {
        Office office;
        for (const QString &doc : documents) {
            const QString pdf = pagesOf(doc);
            QFile::remove(pdf);
            try {
                office.exportPdf(doc, pdf);
            } catch (const OfficeError &) {
                QFile::remove(pdf);
                if (!office.isRunning())
                    return;
            }
        }
    } catch (const OfficeError &) {
        // No office: the questions are shown without pages.
    }
}

QString pagesOf(const QString &document)
{
    const QFileInfo fi(document);
    return fi.path() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral(".pdf");
}

void removeAll()
{
    QDir temp(WorkFolder::path(QStringLiteral("Temp")));
    const auto names = temp.entryList({QStringLiteral("*.doc"), QStringLiteral("*.pdf")}, QDir::Files);
    for (const QString &n : names)
        temp.remove(n);
}

} // namespace QuestionPages
