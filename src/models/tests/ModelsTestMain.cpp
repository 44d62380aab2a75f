#include <gtest/gtest.h>

#include <QDir>
#include <cstdlib>

#include "TestHome.h"
#include "app/StudioApplication.h"

// Every test runs as a fresh user: project files land in the documents folder of a temporary home.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    vel_testing::TestHome home;
    setenv("QT_NO_GLIB", "1", 1);
    studio::StudioApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
