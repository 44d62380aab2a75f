#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>

#include "app/StudioApplication.h"

// Every test runs as a fresh user: home, data and documents folders live in a temporary folder.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir home;
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    setenv("XDG_DATA_HOME", (home.path() + "/.local/share").toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit().constData(), 1);
    QDir(home.path()).mkpath("Desktop");
    // Qt's own event dispatcher instead of glib's: the race detector cannot see glib's locks, and
    // Qt's libraries are on its list of uninstrumented ones.
    setenv("QT_NO_GLIB", "1", 1);
    studio::StudioApplication application(argc, argv);
    application.setOrganizationName("Velmora");
    application.setApplicationName("Velmora Studio for ARC X");
    const int result = RUN_ALL_TESTS();
    QDir(QDir::tempPath() + "/studio_shell_tests_" + QString::number(getpid())).removeRecursively();
    return result;
}
