#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "extra_info/serializer/gyro_data_parser.h"
#include "extra_info/serializer/mica_v1_serializer.h"
#include "extra_info/serializer/offset_text.h"
#include "metadata_test_util.h"

namespace extra_info {
namespace {

using vel_testing::PodBytes;

template <class T>
void Put(std::string* record, size_t at, const T& value) {
    std::memcpy(&(*record)[at], &value, sizeof(T));
}

// A two-lens record of `size` bytes: 3840 x 1920, lens code 7, lens i holding
// (i * 6 + 1) * 1000 ... (i * 6 + 6) * 1000.
std::string LensRecord(size_t size, uint8_t lenses = 2) {
    std::string record(192, '\0');
    Put<uint16_t>(&record, 16, 3840);
    Put<uint16_t>(&record, 18, 1920);
    Put<uint32_t>(&record, 20, 7);
    Put<uint8_t>(&record, 24, lenses);
    for (int i = 0; i < 2; ++i) {
        for (int k = 0; k < 6; ++k) Put<int32_t>(&record, 32 + 32 * i + 4 * k, (i * 6 + k + 1) * 1000);
    }
    record.resize(size);
    return record;
}

std::string PhotoRecord() {
    std::string record = LensRecord(160);
    Put(&record, 96, std::array<float, 3>{4.f, 5.f, 6.f});    // accelerations
    Put(&record, 108, std::array<float, 3>{1.f, 2.f, 3.5f});  // angular rates
    std::memcpy(&record[136], "ABCDEFGHIJKLMNOPQRST", 20);
    return record;
}

std::string VideoRecord() {
    std::string record = LensRecord(192);
    Put(&record, 96, std::array<double, 3>{45.5, -122.25, 10.0});
    std::memcpy(&record[160], "SERIAL", 7);
    return record;
}

const char kTwoLensOffset[] =
    "2_1.000_2.000_3.000_4.000_5.000_6.000_7.000_8.000_9.000_10.000_11.000_12.000_3840_1920_7";

TEST(MicaV1SerializerTest, PhotoRecordGivesOffsetGyroAndSerial) {
    MetadataMap values;
    ASSERT_TRUE(MicaV1PhotoSerializer().Deserialize(PhotoRecord(), &values));
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values.at("offset").ToString(), kTwoLensOffset);
    EXPECT_TRUE(IsValidOffsetText(values.at("offset").ToString()));
    // The accelerations (at 96) and the angular rates (at 108) in their own slots, widened.
    const GyroSample gyro = values.at("gyro").As<GyroSample>();
    EXPECT_EQ(values.at("gyro").Size(), kGyroSampleSize);
    EXPECT_EQ(gyro.timestamp, 0);
    EXPECT_EQ((std::array<double, 3>{gyro.ax, gyro.ay, gyro.az}), (std::array<double, 3>{4, 5, 6}));
    EXPECT_EQ((std::array<double, 3>{gyro.gx, gyro.gy, gyro.gz}), (std::array<double, 3>{1, 2, 3.5}));
    EXPECT_EQ(values.at("serial_number").ToString(), "ABCDEFGHIJKLMNOPQRST");
}

TEST(MicaV1SerializerTest, VideoRecordGivesOffsetGpsAndSerial) {
    MetadataMap values;
    ASSERT_TRUE(MicaV1VideoSerializer().Deserialize(VideoRecord(), &values));
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values.at("offset").ToString(), kTwoLensOffset);
    EXPECT_EQ(values.at("gps").ToString(), PodBytes(std::array<double, 3>{45.5, -122.25, 10.0}));
    EXPECT_EQ(values.at("serial_number").ToString(), "SERIAL");
}

TEST(MicaV1SerializerTest, LensValuesAreThousandths) {
    std::string record = LensRecord(192, 1);
    Put<int32_t>(&record, 32, 12345);
    Put<int32_t>(&record, 36, -1);
    MetadataMap values;
    ASSERT_TRUE(MicaV1VideoSerializer().Deserialize(record, &values));
    EXPECT_EQ(values.at("offset").ToString(), "1_12.345_-0.001_3.000_4.000_5.000_6.000_3840_1920_7");
}

TEST(MicaV1SerializerTest, ShortAndOddPayloadsNeverReadPastTheEnd) {
    struct Case {
        const char* what;
        std::string payload;
        bool ok;
        std::vector<const char*> keys;  // of the photo serializer
    };
    std::string three_lenses = PhotoRecord();
    three_lenses[24] = 3;
    std::string no_zero = PhotoRecord();
    no_zero.resize(150);
    std::memset(&no_zero[136], 'Z', 14);
    const Case cases[] = {
        {"empty", "", false, {}},
        {"header without lens count", LensRecord(24), false, {}},
        {"lens count, first lens cut", LensRecord(40), true, {}},
        {"one lens block of two", LensRecord(64), true, {}},
        {"two lenses, no gyro floats", LensRecord(100), true, {"offset"}},
        {"gyro floats, no serial", LensRecord(136), true, {"offset", "gyro"}},
        {"serial without its zero byte", no_zero, true, {"offset", "gyro", "serial_number"}},
        {"more lenses than the record holds", three_lenses, true, {"gyro", "serial_number"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A heap copy of exactly the payload's size lets the address sanitizer see any overread.
        MetadataMap values;
        values["ip"] = MetadataValue("kept");
        EXPECT_EQ(MicaV1PhotoSerializer().Deserialize(std::string(c.payload), &values), c.ok);
        EXPECT_EQ(values.at("ip").ToString(), "kept");
        EXPECT_EQ(values.size(), c.keys.size() + 1);
        for (const char* key : c.keys) EXPECT_EQ(values.count(key), 1u) << key;
    }
    MetadataMap serial;
    ASSERT_TRUE(MicaV1PhotoSerializer().Deserialize(no_zero, &serial));
    EXPECT_EQ(serial.at("serial_number").ToString(), std::string(14, 'Z'));

    MetadataMap video;
    ASSERT_TRUE(MicaV1VideoSerializer().Deserialize(LensRecord(119), &video));
    EXPECT_EQ(video.count("gps"), 0u);
    EXPECT_EQ(video.count("serial_number"), 0u);
}

TEST(MicaV1SerializerTest, ZeroLensesStillGiveTheRecordsText) {
    MetadataMap values;
    ASSERT_TRUE(MicaV1VideoSerializer().Deserialize(LensRecord(192, 0), &values));
    EXPECT_EQ(values.at("offset").ToString(), "0_3840_1920_7");
    EXPECT_FALSE(IsValidOffsetText(values.at("offset").ToString()));
}

TEST(MicaV1SerializerTest, WritingIsNotSupported) {
    MetadataMap values;
    values["offset"] = MetadataValue("1_2");
    std::string payload = "as it was";
    EXPECT_FALSE(MicaV1PhotoSerializer().Serialize(&payload, values));
    EXPECT_FALSE(MicaV1VideoSerializer().Serialize(&payload, values));
    EXPECT_FALSE(MicaV1PhotoSerializer().DebugStringOfBuffer(PhotoRecord(), &payload));
    EXPECT_FALSE(MicaV1VideoSerializer().DebugStringOfBuffer(VideoRecord(), &payload));
    EXPECT_EQ(payload, "as it was");
}

}  // namespace
}  // namespace extra_info
