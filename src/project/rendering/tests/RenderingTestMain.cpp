// The application object of the studio for the project bridge's render tests, on Qt's xcb
// platform, with its settings in Qt's test locations.
#include <QDir>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "Core/private/qt/qtPlatform.h"
#include "app/StudioApplication.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName("Velmora");
    QCoreApplication::setApplicationName("Velmora Studio rendering tests");
    Oryol::PlatformPreSetup();
    int result = 0;
    {
        studio::StudioApplication app(argc, argv);
        Oryol::PlatformSetup();
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).removeRecursively();
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).removeRecursively();
        result = RUN_ALL_TESTS();
    }
    return result;
}
