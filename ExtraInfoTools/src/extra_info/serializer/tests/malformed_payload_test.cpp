// Every cut and many one-byte changes of valid payloads go through every metadata reader.
// A reader either decodes or fails without touching the map; none reads past the payload,
// which the address-sanitizer build checks.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PBExtraData.pb.h"
#include "extra_info/serializer/cpp_json_serializer.h"
#include "extra_info/serializer/cpp_pb_serializer.h"
#include "extra_info/serializer/gyro_data_parser.h"
#include "extra_info/serializer/metadata_container.h"
#include "extra_info/serializer/mica_v1_serializer.h"
#include "extra_info/serializer/offset_text.h"
#include "knife/Base64.h"
#include "vel_camera_proto/src/extra_info.pb.h"

namespace extra_info {
namespace {

using Msg = velmora::messages::ExtraMetadata;

std::string PbMetadata() {
    Msg m;
    m.set_serial_number("VEL123");
    m.set_offset("1_1.000_2.000_3.000_4.000_5.000_6.000_3840_1920_7");
    m.set_creation_time(1700000000000ULL);
    m.mutable_dimension()->set_x(5760);
    m.mutable_thumbnail_gyro_index()->set_index(-1);
    m.mutable_user_options()->set_euler(std::string(30, '\x11'));
    m.mutable_user_options()->add_offset_convert_states(velmora::messages::ExtraMetadata_ExtraUserOptions::DivingAir);
    m.mutable_file_group_info()->set_identify("group");
    m.mutable_window_crop_info()->set_dst_width(1920);
    m.set_gyro_timestamp(0.25);
    m.set_is_has_gyro_timestamp(true);
    m.set_gyro_calib("calib");
    return m.SerializeAsString();
}

std::string PbGyro() {
    PBExtraData data;
    data.mutable_gyrodata()->set_timeoffset(77);
    data.mutable_gyrodata()->set_type(PBGyroDataType_wisp);
    data.mutable_gyrodata()->set_gyrodata(std::string(2 * kGyroSampleSize + 3, '\x05'));
    return data.SerializeAsString();
}

const char kJson[] =
    R"({"version":1,"fileType":"video","info":{"serialNumber":"S","creationTime":42,)"
    R"("gps":{"latitude":1.5,"longitude":2,"altitude":3},"orientation":{"x":0,"y":0,"z":0,"w":1},)"
    R"("gyro":{"gx":1,"gy":2,"gz":3,"ax":4,"ay":5,"az":6}},"extraData":{"euler":{"pitch":1,"yaw":2,"roll":3},)"
    R"("rmPurple":true,"gyroEnabled":false}})";

std::string MicaRecord() {
    std::string record(192, '\0');
    const uint16_t width = 3840, height = 1920;
    const uint32_t code = 7;
    std::memcpy(&record[16], &width, 2);
    std::memcpy(&record[18], &height, 2);
    std::memcpy(&record[20], &code, 4);
    record[24] = 2;
    for (int i = 0; i < 12; ++i) {
        const int32_t value = (i + 1) * 1000;
        std::memcpy(&record[32 + (i / 6) * 32 + (i % 6) * 4], &value, 4);
    }
    std::memcpy(&record[136], "PHOTOSERIAL", 12);
    std::memcpy(&record[160], "VIDEOSERIAL", 12);
    return record;
}

const char kOffset[] = "2_1.000_2.000_3.000_4.000_5.000_6.000_7.000_8.000_9.000_10.000_11.000_12.000_3840_1920_7";

// Every prefix of the payload, and the payload with each byte replaced by a few values.
std::vector<std::string> Variants(const std::string& payload) {
    std::vector<std::string> out;
    for (size_t n = 0; n < payload.size(); ++n) out.push_back(payload.substr(0, n));
    for (size_t i = 0; i < payload.size(); ++i) {
        for (char c : {'\x00', '\x7F', '\x80', '\xFF', char(payload[i] ^ 0x01)}) {
            std::string changed = payload;
            changed[i] = c;
            out.push_back(changed);
        }
    }
    return out;
}

// Decodes into a map that already holds a value; on failure the map must be as it was.
template <class Serializer>
void ReadThenRewrite(const std::string& payload) {
    MetadataContainer container(std::make_shared<Serializer>());
    container.Set("lut_filter", MetadataValue("kept"));
    if (!container.Deserialize(payload)) {
        ASSERT_EQ(container.Values().size(), 1u);
        ASSERT_EQ(container.Get("lut_filter").ToString(), "kept");
        return;
    }
    std::string rewritten;
    ASSERT_TRUE(container.Serialize(&rewritten));
    MetadataContainer again(std::make_shared<Serializer>());
    ASSERT_TRUE(again.Deserialize(rewritten));
}

// The readers log every failed decode; the tests keep those lines off the console.
class MalformedPayloadTest : public ::testing::Test {
protected:
    void SetUp() override { testing::internal::CaptureStderr(); }
    void TearDown() override { testing::internal::GetCapturedStderr(); }
};

TEST_F(MalformedPayloadTest, ProtobufMetadataAndGyro) {
    for (const std::string& payload : Variants(PbMetadata())) {
        ReadThenRewrite<CppPbSerializer>(payload);
        std::string text = "unchanged";
        if (!CppPbSerializer().DebugStringOfBuffer(payload, &text)) {
            EXPECT_EQ(text, "unchanged");
        }
    }
    for (const std::string& payload : Variants(PbGyro())) {
        GyroDataParser parser(std::make_shared<CppPbSerializer>());
        if (!parser.Parse(std::vector<uint8_t>(payload.begin(), payload.end()))) continue;
        EXPECT_LE(uint64_t(parser.Count()) * kGyroSampleSize, parser.Samples().size());
        GyroSample sample;
        int64_t taken = 0;
        while (parser.NextSample(&sample)) ++taken;
        EXPECT_EQ(taken, parser.Count());
    }
}

TEST_F(MalformedPayloadTest, JsonDocument) {
    for (const std::string& payload : Variants(kJson)) ReadThenRewrite<CppJsonSerializer>(payload);
}

TEST_F(MalformedPayloadTest, OldestCameraRecords) {
    for (const std::string& payload : Variants(MicaRecord())) {
        MetadataMap values;
        // The copies have exactly the payload's size, so an overread is outside the allocation.
        MicaV1PhotoSerializer().Deserialize(std::string(payload), &values);
        MicaV1VideoSerializer().Deserialize(std::string(payload), &values);
        if (values.count("offset")) {
            const std::string text = values.at("offset").ToString();
            // Only the record's own two lens blocks are ever read.
            EXPECT_LE(text[0] - '0', 2) << text;
        }
    }
}

TEST_F(MalformedPayloadTest, OffsetTextPlainAndBase64) {
    const std::string plain = kOffset;
    const std::string encoded = knife::Base64Encode(reinterpret_cast<const unsigned char*>(plain.data()),
                                                    static_cast<unsigned int>(plain.size()));
    for (const std::string& text : Variants(plain)) {
        OffsetParams params;
        if (ParseOffsetText(text, &params)) {
            EXPECT_GE(params.lenses.size(), 1u);
            EXPECT_TRUE(IsValidOffsetText(FormatOffsetText(params, 3)));
        }
    }
    for (const std::string& text : Variants(encoded)) {
        OffsetParams params;
        ParseBase64OffsetText(text, &params);
    }
}

}  // namespace
}  // namespace extra_info
