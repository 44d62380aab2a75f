#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>

#include "TempDir.h"
#include "extra_info/serializer/cpp_pb_serializer.h"
#include "extra_info/serializer/gyro_data_parser.h"

namespace extra_info {
namespace {

std::vector<uint8_t> Pack(const std::vector<GyroSample>& samples, size_t extra_bytes = 0) {
    std::vector<uint8_t> bytes(samples.size() * kGyroSampleSize + extra_bytes, 0xEE);
    if (!samples.empty()) std::memcpy(bytes.data(), samples.data(), samples.size() * kGyroSampleSize);
    return bytes;
}

GyroSample At(int64_t t, double g = 0) { return GyroSample{t, g, g + 1, g + 2, g + 3, g + 4, g + 5}; }

TEST(GyroSampleTest, LayoutIsTimestampThenAccelerationsThenRates) {
    GyroSample s{};
    s.timestamp = 0x0102030405060708;
    s.ax = 1;
    s.ay = 2;
    s.az = 3;
    s.gx = 4;
    s.gy = 5;
    s.gz = 6;
    uint8_t raw[kGyroSampleSize];
    std::memcpy(raw, &s, sizeof raw);
    EXPECT_EQ(raw[0], 0x08);
    double value;
    std::memcpy(&value, raw + 8, 8);
    EXPECT_EQ(value, 1.0);  // ax
    std::memcpy(&value, raw + 32, 8);
    EXPECT_EQ(value, 4.0);  // gx
    std::memcpy(&value, raw + 48, 8);
    EXPECT_EQ(value, 6.0);  // gz
    std::ostringstream out;
    out << s;
    EXPECT_EQ(out.str(), "72623859790382856_1_2_3_4_5_6");
}

// A camera's run of samples: 2 ms apart, gravity along z, a slow turn.
std::vector<GyroSample> CameraRun(size_t n) {
    std::vector<GyroSample> run;
    for (size_t i = 0; i < n; ++i) run.push_back(GyroSample{3600000 + int64_t(i) * 2, 0.01, -0.02, 0.99, 0.3, -0.1, 0.05});
    return run;
}

// Samples no camera records are named; a camera's own pass, whatever their number.
TEST(GyroDataParserTest, SampleFaultNamesWhatNoCameraRecords) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        std::function<void(std::vector<GyroSample>&)> damage;
        size_t extra;
        const char* fault;  // empty: sound
    } cases[] = {
        {"sound", [](std::vector<GyroSample>&) {}, 0, ""},
        {"equal times", [](std::vector<GyroSample>& s) { s[5].timestamp = s[4].timestamp; }, 0, ""},
        {"fast but real turn", [](std::vector<GyroSample>& s) { s[3].gz = 35.0; }, 0, ""},
        {"rate not a number", [&](std::vector<GyroSample>& s) { s[7].gy = nan; }, 0, "sample 7: rotation rate"},
        {"acceleration infinite", [&](std::vector<GyroSample>& s) { s[2].ax = -inf; }, 0, "sample 2: acceleration"},
        {"rate no gyroscope reaches", [](std::vector<GyroSample>& s) { s[9].gx = 1e190; }, 0, "sample 9: rotation rate"},
        {"acceleration no sensor reads", [](std::vector<GyroSample>& s) { s[1].az = 4e6; }, 0, "sample 1: acceleration"},
        {"time goes back", [](std::vector<GyroSample>& s) { s[6].timestamp -= 20; }, 0, "sample 6: time goes back"},
        {"time jumps", [](std::vector<GyroSample>& s) { s[8].timestamp = 0x6F6C20776F726220; }, 0,
         "sample 8: time jumps"},
        {"time jumps by a second", [](std::vector<GyroSample>& s) { for (size_t i = 4; i < s.size(); ++i) s[i].timestamp += 1001; },
         0, "sample 4: time jumps"},
        {"bytes past the last sample", [](std::vector<GyroSample>&) {}, 13, "not a whole number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<GyroSample> run = CameraRun(12);
        c.damage(run);
        const std::vector<uint8_t> bytes = Pack(run, c.extra);
        const std::string fault = GyroSampleFault(bytes.data(), bytes.size());
        if (*c.fault == 0) {
            EXPECT_EQ(fault, "");
        } else {
            EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
        }
        GyroDataParser parser(0);
        ASSERT_TRUE(parser.Parse(bytes));
        EXPECT_EQ(parser.Fault(), fault);
    }
    EXPECT_EQ(GyroSampleFault(nullptr, 0), "");
}

TEST(GyroDataParserTest, RawPayloadCountsWholeSamplesOnly) {
    GyroDataParser parser(0);
    ASSERT_TRUE(parser.Parse(Pack({At(100), At(110)}, 8)));  // 120 bytes
    EXPECT_EQ(parser.Count(), 2);
    EXPECT_EQ(parser.Samples().size(), 120u);
    EXPECT_EQ(parser.DataType(), -1);
    GyroSample s;
    ASSERT_TRUE(parser.NextSample(&s));
    EXPECT_EQ(s.timestamp, 100);
    ASSERT_TRUE(parser.NextSample(&s));
    EXPECT_EQ(s.timestamp, 110);
    EXPECT_EQ(parser.CurrentTime(), 110);
    EXPECT_FALSE(parser.NextSample(&s));
    EXPECT_EQ(parser.Cursor(), 2);
}

TEST(GyroDataParserTest, StartTimestampIsGivenOrTheFirstSamples) {
    GyroDataParser unset(0);
    ASSERT_TRUE(unset.Parse(Pack({At(100), At(110)})));
    EXPECT_EQ(unset.StartTimestamp(), 100);
    GyroDataParser given(50);
    ASSERT_TRUE(given.Parse(Pack({At(100)})));
    EXPECT_EQ(given.StartTimestamp(), 50);
    GyroDataParser empty(0);
    ASSERT_TRUE(empty.Parse(std::vector<uint8_t>(55, 1)));
    EXPECT_EQ(empty.Count(), 0);
    EXPECT_EQ(empty.StartTimestamp(), 0);
    GyroSample s;
    EXPECT_FALSE(empty.NextSample(&s));
    EXPECT_FALSE(empty.SeekToTime(0));
    EXPECT_FALSE(empty.SeekToIndex(0));
}

TEST(GyroDataParserTest, DecodingFormTakesSamplesTimeAndTypeFromTheDecoder) {
    auto pb = std::make_shared<CppPbSerializer>();
    std::string payload;
    pb->SerializeGyro(Pack({At(1, 0.5), At(2)}), 777, 2, &payload);
    GyroDataParser parser(pb);
    EXPECT_EQ(parser.DataType(), -1);
    ASSERT_TRUE(parser.Parse(std::vector<uint8_t>(payload.begin(), payload.end())));
    EXPECT_EQ(parser.Count(), 2);
    EXPECT_EQ(parser.StartTimestamp(), 777);
    EXPECT_EQ(parser.DataType(), 2);
    GyroSample s;
    ASSERT_TRUE(parser.NextSample(&s));
    EXPECT_EQ(s.ax, 0.5);

    EXPECT_FALSE(parser.Parse({0x0A, 0x7F}));
    EXPECT_EQ(parser.Count(), 2);  // a failed parse changes nothing
    EXPECT_EQ(parser.Cursor(), 1);
}

TEST(GyroDataParserTest, Seeking) {
    GyroDataParser parser(0);
    ASSERT_TRUE(parser.Parse(Pack({At(100), At(110), At(120)})));
    EXPECT_FALSE(parser.SeekToTime(121));
    EXPECT_TRUE(parser.SeekToTime(100));
    EXPECT_EQ(parser.Cursor(), 0);
    EXPECT_TRUE(parser.SeekToTime(105));
    EXPECT_EQ(parser.Cursor(), 1);
    EXPECT_EQ(parser.CurrentTime(), 105);
    EXPECT_TRUE(parser.SeekToTime(120));
    EXPECT_EQ(parser.Cursor(), 2);

    EXPECT_FALSE(parser.SeekToIndex(3));
    EXPECT_FALSE(parser.SeekToIndex(-1));
    EXPECT_EQ(parser.Cursor(), 2);
    EXPECT_TRUE(parser.SeekToIndex(1));
    EXPECT_EQ(parser.CurrentTime(), 110);
    GyroSample s;
    ASSERT_TRUE(parser.NextSample(&s));
    EXPECT_EQ(s.timestamp, 110);
}

TEST(GyroDataParserTest, RepeatToCountLaysCopiesEndToEnd) {
    GyroDataParser parser(0);
    ASSERT_TRUE(parser.Parse(Pack({At(100), At(110)})));
    EXPECT_EQ(parser.RepeatToCount(5), 126);
    ASSERT_EQ(parser.Count(), 5);
    std::vector<int64_t> times;
    GyroSample s;
    while (parser.NextSample(&s)) times.push_back(s.timestamp);
    EXPECT_EQ(times, (std::vector<int64_t>{100, 110, 113, 123, 126}));

    EXPECT_EQ(parser.RepeatToCount(1), 100);
    EXPECT_EQ(parser.Count(), 1);
    EXPECT_EQ(parser.Samples().size(), kGyroSampleSize);
}

TEST(GyroDataParserTest, DumpWritesOneLinePerSampleRelativeToTheStart) {
    GyroDataParser parser(90);
    ASSERT_TRUE(parser.Parse(Pack({At(100, 0.1), At(110)}, 3)));
    const vel_testing::TempDir dir;
    const std::string path = dir.File("gyro.txt");
    parser.DumpToFile(path);
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(),
              "10_0.10000000000000001_1.1000000000000001_2.1000000000000001_3.1000000000000001_"
              "4.0999999999999996_5.0999999999999996\n"
              "20_0_1_2_3_4_5\n");
    parser.DumpToFile("/nonexistent-dir/gyro.txt");  // nothing happens
}

}  // namespace
}  // namespace extra_info
