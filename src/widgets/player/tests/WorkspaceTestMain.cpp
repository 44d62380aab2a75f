// The studio's application object on Qt's xcb platform with GL, for the workspace widgets' tests;
// every run is a fresh user with settings and documents in a temporary home.
#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdlib>

#include "Core/private/qt/qtPlatform.h"
#include "app/StudioApplication.h"

static void registerStudioResources() { Q_INIT_RESOURCE(studio); }

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir home;
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    setenv("XDG_DATA_HOME", (home.path() + "/.local/share").toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit().constData(), 1);
    QStandardPaths::setTestModeEnabled(true);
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
