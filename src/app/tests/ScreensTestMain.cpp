// The studio's application object as the program sets it up: its style, its style sheet, its
// resources; translations are installed by the tests, one language at a time.
#include <gtest/gtest.h>

#include <QDir>

#include "Core/private/qt/qtPlatform.h"
#include "DialogsLeftBehind.h"
#include "TestHome.h"
#include "app/StudioApplication.h"
#include "utilities/helpers.h"
#include "widgets/common/CustomStyleProxy.h"

int main(int argc, char** argv) {
    Q_INIT_RESOURCE(studio);
    ::testing::InitGoogleTest(&argc, argv);
    vel_testing::AddDialogsLeftBehindCheck();
    vel_testing::TestHome home;
    Oryol::PlatformPreSetup();
    int code = 0;
    {
        studio::StudioApplication application(argc, argv);
        Oryol::PlatformSetup();
        QApplication::setStyle(new studio::CustomStyleProxy);
        application.setOrganizationName("Velmora");
        application.setApplicationName("Velmora Studio for ARC X");
        studio::util::Helpers::loadStyleSheet(":/style/default");
        QDir().mkpath(STUDIO_TEST_OUTPUT);
        code = RUN_ALL_TESTS();
    }
    return code;
}
