// One QApplication on Qt's xcb platform for the window tests, with the program's resources and
// its settings in Qt's test locations.
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

#include "QtTestEnvironment.h"

int main(int argc, char** argv) {
    Q_INIT_RESOURCE(studio);
    ::testing::InitGoogleTest(&argc, argv);
    // Each test runs in a process of its own, several at once: each gets its own home, so no
    // process reads or clears the settings file of another.
    QTemporaryDir home;
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName("Velmora");
    QCoreApplication::setApplicationName("Velmora Studio window tests");
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).removeRecursively();
    QDir().mkpath(STUDIO_TEST_OUTPUT);
    vel_testing::AddQtTestEnvironment("studio_window_tests");
    return RUN_ALL_TESTS();
}
