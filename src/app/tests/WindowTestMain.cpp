// One QApplication on Qt's xcb platform for the window tests, with the program's resources and
// its settings in Qt's test locations.
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "QtTestEnvironment.h"
#include "DialogsLeftBehind.h"
#include "TestHome.h"

int main(int argc, char** argv) {
    Q_INIT_RESOURCE(studio);
    ::testing::InitGoogleTest(&argc, argv);
    vel_testing::AddDialogsLeftBehindCheck();
    vel_testing::TestHome home;
    QCoreApplication::setOrganizationName("Velmora");
    QCoreApplication::setApplicationName("Velmora Studio window tests");
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).removeRecursively();
    QDir().mkpath(STUDIO_TEST_OUTPUT);
    vel_testing::AddQtTestEnvironment("studio_window_tests");
    return RUN_ALL_TESTS();
}
