/*
 * Starts the classroom program: Main shows the splash, and the event loop runs until the program
 * exits.
 */
#include "Tester/testerapp.h"
#include "Tester/testermodule.h"
#include "platform/gui/appsetup.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    setupApplication(app, QStringLiteral("tester"));
    TesterModule m;
    TesterApp tester(m);
    tester.Main();
    return app.exec();
}
