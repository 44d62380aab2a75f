// The gyroscope frame of a generated clip, read the way the render core reads it: a still camera
// finds gravity in the acceleration triple of every sample and no turn in the rates.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "TempDir.h"
#include "extra_info/file_source.h"
#include "extra_info/io_tool.h"
#include "extra_info/serializer/cpp_pb_serializer.h"
#include "extra_info/serializer/gyro_data_parser.h"
#include "footage/FootageGenerator.h"

namespace extra_info {
namespace {

std::vector<uint8_t> GyroFrame(const std::string& path) {
    FileSource source(path);
    IOTool tool(&source);
    EXPECT_EQ(tool.SetupReader(), 0);
    FrameInfo info;
    if (tool.ReadFrameInfo(3, info) != 0) return {};
    std::vector<uint8_t> payload(size_t(info.size));
    EXPECT_EQ(tool.ReadFrame(3, payload.data(), info.size, 0), 0);
    return payload;
}

TEST(GyroFrameFromClipTest, StillCameraShowsGravityInTheAccelerations) {
    for (int version : {3, 2}) {
        SCOPED_TRACE("trailer version " + std::to_string(version));
        vel_testing::FootageConfig config;
        config.width = 320;
        config.height = 160;
        config.duration = 0.2;
        config.audio = false;
        config.trailerVersion = version;
        config.scene = vel_testing::SceneOptions{320, 160, true, 40.0};
        vel_testing::MotionConfig still;
        still.duration = config.duration + 2 * vel_testing::FootageGenerator::kLeadIn;
        still.pitch0 = 0.3;  // tilted, so gravity is not on one axis only
        still.roll0 = -0.2;
        config.motion = still;
        const vel_testing::FootageGenerator generator(config);
        vel_testing::TempDir dir;
        vel_testing::FootageResult result;
        std::string error;
        ASSERT_TRUE(generator.MakeVideo(dir.File("clip"), &result, &error)) << error;

        const std::vector<uint8_t> payload = GyroFrame(result.files.at(0));
        ASSERT_FALSE(payload.empty());
        std::unique_ptr<GyroDataParser> parser;
        if (version == 3) {
            parser = std::make_unique<GyroDataParser>(result.firstFrameTimestamp);
        } else {
            parser = std::make_unique<GyroDataParser>(std::make_shared<CppPbSerializer>());
        }
        ASSERT_TRUE(parser->Parse(payload));
        ASSERT_GT(parser->Count(), 100);
        GyroSample s;
        int64_t seen = 0;
        while (parser->NextSample(&s)) {
            const double g = std::sqrt(s.ax * s.ax + s.ay * s.ay + s.az * s.az);
            const double turn = std::sqrt(s.gx * s.gx + s.gy * s.gy + s.gz * s.gz);
            ASSERT_NEAR(g, 1.0, 0.01) << "sample " << seen;
            ASSERT_LT(turn, 0.01) << "sample " << seen;
            ++seen;
        }
        EXPECT_EQ(seen, parser->Count());
    }
}

}  // namespace
}  // namespace extra_info
