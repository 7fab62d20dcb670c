/*
 * Starts the server program; a failed start-up check ends it with exit code 1 before the event
 * loop runs.
 */
#include "Server/exam/module1.h"
#include "Server/exam/serverapp.h"
#include "platform/gui/appsetup.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    setupApplication(app, QStringLiteral("server"));
    Module1 m;
    ServerApp server(m);
    if (!server.Main())
        return 1;
    return app.exec();
}
