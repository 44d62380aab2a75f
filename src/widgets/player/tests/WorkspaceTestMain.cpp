// The studio's application object on Qt's xcb platform with GL, for the workspace widgets' tests;
// every run is a fresh user with settings and documents in a temporary home.
#include <gtest/gtest.h>

#include <QDir>

#include "Core/private/qt/qtPlatform.h"
#include "TestHome.h"
#include "app/StudioApplication.h"

static void registerStudioResources() { Q_INIT_RESOURCE(studio); }

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    vel_testing::TestHome home;
    registerStudioResources();
    Oryol::PlatformPreSetup();
    int result = 0;
    {
        studio::StudioApplication app(argc, argv);
        Oryol::PlatformSetup();
        result = RUN_ALL_TESTS();
    }
    return result;
}
