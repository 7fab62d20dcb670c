/*
 * Sets up the application, starts the splash sequence and runs the event loop.
 */
#include "docprep/startup.h"
#include "platform/gui/appsetup.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    setupApplication(app, QStringLiteral("docprep"));
    DocPrepStartup docprep;
    docprep.start();
    return app.exec();
}
