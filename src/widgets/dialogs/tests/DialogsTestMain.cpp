// One studio application object on Qt's xcb platform for the dialog tests, with the program's
// resources and the settings file in Qt's test locations.
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "Core/private/qt/qtPlatform.h"
#include "DialogsTestSupport.h"
#include "TestHome.h"
#include "app/StudioApplication.h"

int main(int argc, char** argv) {
    Q_INIT_RESOURCE(studio);
    ::testing::InitGoogleTest(&argc, argv);
    vel_testing::TestHome home;
    QCoreApplication::setOrganizationName("Velmora");
    QCoreApplication::setApplicationName("Velmora Studio dialog tests");
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).removeRecursively();
    QDir().mkpath(DIALOGS_TEST_OUTPUT);
    // The export dialogs read the previewer mode and the project manager of the studio application.
    Oryol::PlatformPreSetup();
    studio::StudioApplication application(argc, argv);
    Oryol::PlatformSetup();
    return RUN_ALL_TESTS();
}
