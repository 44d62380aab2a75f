// The studio's application object for the export task tests, on Qt's xcb platform with the
// engine's GL platform set up, and the settings in Qt's test locations.
#include <QDir>
#include <gtest/gtest.h>

#include "Core/private/qt/qtPlatform.h"
#include "TestHome.h"
#include "app/StudioApplication.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    vel_testing::TestHome home;
    QCoreApplication::setOrganizationName("Velmora");
    QCoreApplication::setApplicationName("Velmora Studio export task tests");
    Oryol::PlatformPreSetup();
    int result = 0;
    {
        studio::StudioApplication app(argc, argv);
        Oryol::PlatformSetup();
        result = RUN_ALL_TESTS();
    }
    return result;
}
