// The studio's application object for the export task tests, on Qt's xcb platform with the
// engine's GL platform set up, and the settings in Qt's test locations.
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

#include "Core/private/qt/qtPlatform.h"
#include "app/StudioApplication.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir home;
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit().constData(), 1);
    QStandardPaths::setTestModeEnabled(true);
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
