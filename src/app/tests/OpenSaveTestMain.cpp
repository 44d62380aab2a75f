// The studio's application object over a temporary home, so project files and their autosave
// copies land in a documents folder of the test's own.
#include <gtest/gtest.h>

#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdlib>

#include "Core/private/qt/qtPlatform.h"
#include "app/StudioApplication.h"

int main(int argc, char** argv) {
    Q_INIT_RESOURCE(studio);
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir home;
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    setenv("XDG_DATA_HOME", (home.path() + "/.local/share").toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit().constData(), 1);
    setenv("XDG_DOCUMENTS_DIR", (home.path() + "/Documents").toLocal8Bit().constData(), 1);
    QStandardPaths::setTestModeEnabled(true);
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
