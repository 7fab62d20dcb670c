#include "platform/gui/appsetup.h"

#include <QApplication>
#include <gtest/gtest.h>

// Windows are tested without a display; the platform must be chosen before
// the application object exists.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // As the programs themselves: Russian texts and numbers, their font.
    setupApplication(app, QStringLiteral("tests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
