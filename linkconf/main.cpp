/*
 * Runs the address window, whose end callback records an exit code and quits the loop; that
 * recorded code wins over exec's.
 */
#include "linkconf/serveraddresswindow.h"
#include "platform/gui/appsetup.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    setupApplication(app, QStringLiteral("linkconf"));
    bool ended = false;
    int code = 0;
    ServerAddressWindow window([&](int c) {
        ended = true;
        code = c;
        QCoreApplication::exit(c);
    });
    // A failed load has already shown its reason and called the callback.
    if (!window.load())
        return 1;
    window.showModeless();
    const int r = app.exec();
    return ended ? code : r;
}
