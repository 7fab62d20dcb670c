/*
 * Sets up the application, builds the shared context, starts the classroom program and runs the
 * event loop.
 */
#include "tester/startup.h"
#include "tester/core/testercontext.h"
#include "platform/gui/appsetup.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    setupApplication(app, QStringLiteral("tester"));
    TesterContext context;
    TesterStartup tester(context);
    tester.start();
    return app.exec();
}
