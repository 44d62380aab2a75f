// The studio's application object over a temporary home, so project files and their autosave
// copies land in a documents folder of the test's own.
#include <gtest/gtest.h>


#include "Core/private/qt/qtPlatform.h"
#include "DialogsLeftBehind.h"
#include "TestHome.h"
#include "app/StudioApplication.h"

int main(int argc, char** argv) {
    Q_INIT_RESOURCE(studio);
    ::testing::InitGoogleTest(&argc, argv);
    vel_testing::AddDialogsLeftBehindCheck();
    vel_testing::TestHome home;
    Oryol::PlatformPreSetup();
    int code = 0;
    {
        studio::StudioApplication application(argc, argv);
        Oryol::PlatformSetup();
        application.setOrganizationName("Velmora");
        application.setApplicationName("Velmora Studio for ARC X");
        code = RUN_ALL_TESTS();
    }
    return code;
}
