// Runs with a back-end list that names no real back end, so no device opens.
#include "editor2/codec/ALAudioRender.h"

#include <gtest/gtest.h>

#include <vector>

namespace vel {
namespace {

TEST(ALAudioRenderNoDeviceTest, WritesFailAndTheFailureIsLoggedOnce) {
    // openal-soft names its default device even when none can open; only opening tells.
    ALAudioRender render;
    testing::internal::CaptureStderr();
    render.Configure(2, 48000);
    const std::string first = testing::internal::GetCapturedStderr();
    EXPECT_NE(first.find("Open device failed"), std::string::npos) << first;

    std::vector<unsigned char> block(4096, 1);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(render.Write(block.data(), 4096));
    render.Play();
    render.SetVolume(0.5);
    render.Rewind();
    const std::string later = testing::internal::GetCapturedStderr() + testing::internal::GetCapturedStdout();
    EXPECT_EQ(later, "");
    EXPECT_EQ(render.GetLantencyUs(), 0);
    EXPECT_DOUBLE_EQ(render.GetVolume(), 0.5);
    render.Stop();
}

}  // namespace
}  // namespace vel
