/*
 * Sets up the Qt application, builds the shared server context, runs its start-up and then the
 * event loop.
 */
#include "server/core/servercontext.h"
#include "server/startup.h"
#include "platform/gui/appsetup.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    setupApplication(app, QStringLiteral("server"));
    ServerContext state;
    ServerStartup startup(state);
    if (!startup.start())
        return 1;
    return app.exec();
}
