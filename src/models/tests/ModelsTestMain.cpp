#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdlib>

#include "app/StudioApplication.h"

// Every test runs as a fresh user: project files land in the documents folder of a temporary home.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir home;
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    setenv("XDG_DATA_HOME", (home.path() + "/.local/share").toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit().constData(), 1);
    setenv("QT_NO_GLIB", "1", 1);
    QStandardPaths::setTestModeEnabled(true);
    studio::StudioApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
