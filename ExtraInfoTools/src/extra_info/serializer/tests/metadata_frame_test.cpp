// A camera file's metadata frame read through the trailer code, edited in a container and
// written back: a fresh read gives the same container, and what no key covers survives.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "TempDir.h"
#include "TrailerBuilder.h"
#include "extra_info/file_source.h"
#include "extra_info/io_tool.h"
#include "extra_info/serializer/cpp_json_serializer.h"
#include "extra_info/serializer/cpp_pb_serializer.h"
#include "extra_info/serializer/metadata_container.h"
#include "vel_camera_proto/src/extra_info.pb.h"

namespace extra_info {
namespace {

using Msg = velmora::messages::ExtraMetadata;
using vel_testing::Bytes;
using vel_testing::Concat;
using vel_testing::PatternBytes;
using vel_testing::TempDir;

constexpr uint8_t kMetadata = 1;
constexpr uint8_t kGyro = 3;
constexpr uint8_t kFramePts = 6;

Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The serializer that a metadata frame's aux byte names: 1 protobuf, any other JSON.
std::shared_ptr<MetadataSerializer> SerializerFor(uint8_t aux) {
    if (aux == 1) return std::make_shared<CppPbSerializer>();
    return std::make_shared<CppJsonSerializer>();
}

// What a reader of the file sees: the metadata frame's record and payload, the container
// decoded from it, and the payload of another frame.
struct FileView {
    FrameInfo info;
    std::string payload;
    std::unique_ptr<MetadataContainer> container;
    Bytes other;
};

FileView Read(const std::string& path, uint8_t other_type) {
    FileView view;
    FileSource source(path);
    IOTool tool(&source);
    EXPECT_EQ(0, tool.SetupReader());
    EXPECT_EQ(0, tool.ReadFrameInfo(kMetadata, view.info));
    view.payload.resize(size_t(view.info.size));
    EXPECT_EQ(0, tool.ReadFrame(kMetadata, view.payload.data(), view.info.size, 0));
    view.container = std::make_unique<MetadataContainer>(SerializerFor(view.info.aux));
    EXPECT_TRUE(view.container->Deserialize(view.payload));
    FrameInfo other;
    EXPECT_EQ(0, tool.ReadFrameInfo(other_type, other));
    view.other.resize(size_t(other.size));
    EXPECT_EQ(0, tool.ReadFrame(other_type, view.other.data(), other.size, 0));
    return view;
}

// Serializes the edited container and writes it back as the file's metadata frame.
void WriteBack(const std::string& path, MetadataContainer& container) {
    std::string payload;
    ASSERT_TRUE(container.Serialize(&payload));
    FileSource source(path);
    IOTool tool(&source);
    ASSERT_EQ(0, tool.SetupReader());
    FrameInfo info;
    ASSERT_EQ(0, tool.ReadFrameInfo(kMetadata, info));
    ASSERT_EQ(0, tool.WriteFrameCurrentVersion(info, payload.data(), int32_t(payload.size())));
}

void ExpectSameValues(const MetadataContainer& expected, const MetadataContainer& actual) {
    ASSERT_EQ(expected.Values().size(), actual.Values().size());
    for (const auto& entry : expected.Values()) {
        ASSERT_TRUE(actual.Has(entry.first)) << entry.first;
        EXPECT_EQ(entry.second.ToString(), actual.Get(entry.first).ToString()) << entry.first;
    }
}

TEST(MetadataFrameTest, ProtobufFrameOfAVersion3File) {
    Msg original;
    original.set_serial_number("VEL123");
    original.set_camera_type("Velmora 4K");
    original.set_offset("2_1.000_2.000_3.000_4.000_5.000_6.000_1.000_2.000_3.000_4.000_5.000_6.000_3840_1920_7");
    original.set_creation_time(1700000000000ULL);
    original.mutable_dimension()->set_x(5760);
    original.mutable_dimension()->set_y(2880);
    original.mutable_user_options()->set_filter("warm");
    original.set_gyro_calib(std::string("\x01\x02\x03", 3));
    original.add_gps_sources(Msg::DASHBOARD);
    original.set_first_gps_timestamp(-42);
    // A field of a newer camera's schema (number 40, varint 5).
    const std::string payload = original.SerializeAsString() + std::string("\xC0\x02\x05", 3);

    TempDir dir;
    const std::string path = dir.File("clip.velv");
    const Bytes gyro = PatternBytes(560, 3);
    vel_testing::WriteFileBytes(
        path, Concat(PatternBytes(1000, 42),
                     vel_testing::V3Trailer(
                         {{kMetadata, 1, ToBytes(payload)}, {kGyro, 0, gyro}, {kFramePts, 0, PatternBytes(80, 6)}})));

    FileView before = Read(path, kGyro);
    ASSERT_EQ(1, before.info.aux);
    MetadataContainer& edited = *before.container;
    edited.Set("offset", MetadataValue("1_1.000_2.000_3.000_4.000_5.000_6.000_3840_1920_7"));
    edited.Set("export_time", MetadataValue(uint64_t(1700000001000ULL)));
    edited.Erase("camera_type");
    WriteBack(path, edited);

    FileView after = Read(path, kGyro);
    EXPECT_EQ(1, after.info.aux);
    ExpectSameValues(edited, *after.container);
    EXPECT_EQ(gyro, after.other);

    Msg back;
    ASSERT_TRUE(back.ParseFromString(after.payload));
    EXPECT_EQ(back.gyro_calib(), std::string("\x01\x02\x03", 3));
    ASSERT_EQ(back.gps_sources_size(), 1);
    EXPECT_EQ(back.gps_sources(0), Msg::DASHBOARD);
    EXPECT_EQ(back.first_gps_timestamp(), -42);
    const auto& unknown = back.GetReflection()->GetUnknownFields(back);
    ASSERT_EQ(unknown.field_count(), 1);
    EXPECT_EQ(unknown.field(0).number(), 40);
    EXPECT_EQ(unknown.field(0).varint(), 5u);
    EXPECT_EQ(back.camera_type(), "");
}

TEST(MetadataFrameTest, JsonFrameOfAVersion2FileWithGyroBlock) {
    const std::string document = R"({"version":1,"fileType":"video","info":{"serialNumber":"OLD1","creationTime":42,)"
                                 R"("gps":{"latitude":1,"longitude":2,"altitude":3},"vendorNote":"keep me"},)"
                                 R"("extraData":{"filter":"warm","rmPurple":true},"newerCamera":{"a":[1,2]}})";
    TempDir dir;
    const std::string path = dir.File("old.velv");
    const Bytes gyro = PatternBytes(112, 5);
    vel_testing::WriteFileBytes(path, Concat(PatternBytes(1000, 42), vel_testing::V2Trailer(ToBytes(document), &gyro)));

    FileView before = Read(path, kGyro);
    ASSERT_EQ(2, before.info.aux);
    MetadataContainer& edited = *before.container;
    edited.Set("filter", MetadataValue("cool"));
    edited.Set("euler_enable", MetadataValue(true));
    edited.Erase("file_type");
    WriteBack(path, edited);

    FileView after = Read(path, kGyro);
    ExpectSameValues(edited, *after.container);
    EXPECT_EQ(gyro, after.other);

    const nlohmann::json doc = nlohmann::json::parse(after.payload);
    EXPECT_EQ(doc["info"]["vendorNote"], "keep me");
    EXPECT_EQ(doc["newerCamera"]["a"], nlohmann::json::array({1, 2}));
    EXPECT_EQ(doc["extraData"]["filter"], "cool");
    EXPECT_FALSE(doc.contains("fileType"));
}

}  // namespace
}  // namespace extra_info
