#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ImporterHost.h"

// The plug-in loaded and initialised as a host does it, shut down again after each test.
class PluginLoadedTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The library beside the plug-in, found through the plug-in's own file.
        unsetenv("VELMORA_INSTALL_LOCATION");
        std::string error;
        ASSERT_TRUE(host_.Load(IMPORTER_PLUGIN, &error)) << error;
        importer::ImporterInfoRec info{};
        ASSERT_EQ(host_.Initialize(&info), 0);
    }
    void TearDown() override { EXPECT_EQ(host_.Shutdown(), 0); }

    vel_testing::ImporterHost host_;
};
