#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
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
