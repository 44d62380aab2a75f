// One QApplication on Qt's xcb platform for the dialog tests, with the program's resources and
// the settings file in Qt's test locations.
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "DialogsTestSupport.h"
#include "QtTestEnvironment.h"

int main(int argc, char** argv) {
    Q_INIT_RESOURCE(studio);
    ::testing::InitGoogleTest(&argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName("Velmora");
    QCoreApplication::setApplicationName("Velmora Studio dialog tests");
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).removeRecursively();
    QDir().mkpath(DIALOGS_TEST_OUTPUT);
    vel_testing::AddQtTestEnvironment("studio_dialogs_tests");
    return RUN_ALL_TESTS();
}
