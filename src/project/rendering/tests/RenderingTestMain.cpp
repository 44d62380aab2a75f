// The application object of the studio for the project bridge's render tests, on Qt's xcb
// platform. Each process has a home of its own: a test that changes a stored setting (the logo)
// must not reach the previews of tests running beside it.
#include <gtest/gtest.h>

#include "Core/private/qt/qtPlatform.h"
#include "TestHome.h"
#include "app/StudioApplication.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    vel_testing::TestHome home;
    QCoreApplication::setOrganizationName("Velmora");
    QCoreApplication::setApplicationName("Velmora Studio rendering tests");
    Oryol::PlatformPreSetup();
    int result = 0;
    {
        studio::StudioApplication app(argc, argv);
        Oryol::PlatformSetup();
        result = RUN_ALL_TESTS();
    }
    return result;
}
