/*
 * Checks the JSON encoding of metadata in both directions, mostly through two helpers:
 * DeserializeOk turns a document into a map and SerializeMap turns a map into a document. Values
 * are largely compared as raw bytes, which pins the width and byte order of a number as well as
 * its amount. The last test goes through MetadataContainer instead, because carrying over unknown
 * members needs the payload the container read before.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>

#include "extra_info/serializer/cpp_json_serializer.h"
#include "extra_info/serializer/gyro_data_parser.h"
#include "extra_info/serializer/metadata_container.h"
#include "metadata_test_util.h"

namespace extra_info {
namespace {

using ::testing::HasSubstr;
using vel_testing::ByteString;
using vel_testing::PodBytes;

MetadataMap DeserializeOk(const std::string& payload) {
    MetadataMap values;
    EXPECT_TRUE(CppJsonSerializer().Deserialize(payload, &values)) << payload;
    return values;
}

// The payload starts out non-empty, so a serializer that appended instead of replacing would fail
// the exact comparisons.
std::string SerializeMap(const MetadataMap& values) {
    std::string payload = "stale";
    EXPECT_TRUE(CppJsonSerializer().Serialize(&payload, values));
    return payload;
}

TEST(CppJsonSerializerTest, ReadsEveryMemberOfTheDocument) {
    const std::string doc = R"({"version":1,"fileType":"photo","unknown":5,
    "info":{"serialNumber":"SN","cameraType":"cam","firmwareVersion":"1.0","offset":"2_1",
            "ip":"1.2.3.4","creationTime":42,"exportTime":18446744073709551615,
            "gps":{"latitude":1,"longitude":2.5,"altitude":-3},
            "gyro":{"gx":1,"gy":2,"gz":3,"ax":4,"ay":5,"az":6},
            "orientation":{"x":0.5,"y":1,"z":2,"w":3},"other":"x"},
    "extraData":{"filter":"warm","befilter":"","euler":{"pitch":1,"yaw":2,"roll":3},
                 "rmPurple":true,"eulerEnabled":false,"gyroEnabled":true}})";
    const MetadataMap v = DeserializeOk(doc);
    // One top-level key, ten from info and six from extraData make 17. The members "version",
    // "unknown" and "other" have no key and must not add entries.
    EXPECT_EQ(v.size(), 17u);
    EXPECT_EQ(v.at("file_type").ToString(), "photo");
    EXPECT_EQ(v.at("serial_number").ToString(), "SN");
    EXPECT_EQ(v.at("camera_type").ToString(), "cam");
    EXPECT_EQ(v.at("fw_version").ToString(), "1.0");
    EXPECT_EQ(v.at("offset").ToString(), "2_1");
    EXPECT_EQ(v.at("ip").ToString(), "1.2.3.4");
    EXPECT_EQ(v.at("creation_time").ToString(), PodBytes<uint64_t>(42));
    // The largest unsigned 64-bit number has to survive exactly; a detour through double would
    // round it.
    EXPECT_EQ(v.at("export_time").ToString(), PodBytes<uint64_t>(~0ull));
    EXPECT_EQ(v.at("gps").ToString(), PodBytes(std::array<double, 3>{1, 2.5, -3}));
    // Each named reading in its own slot of the sample: accelerations, then angular rates.
    EXPECT_EQ(v.at("gyro").ToString(), PodBytes(GyroSample{0, 4, 5, 6, 1, 2, 3}));
    EXPECT_EQ(v.at("orientation").ToString(), PodBytes(std::array<double, 4>{0.5, 1, 2, 3}));
    EXPECT_EQ(v.at("filter").ToString(), "warm");
    // An empty text still creates its key; at() would throw if the member had been skipped.
    EXPECT_EQ(v.at("befilter").ToString(), "");
    EXPECT_EQ(v.at("euler").ToString(), PodBytes(std::array<double, 3>{1, 2, 3}));
    EXPECT_EQ(v.at("rm_purple").ToString(), ByteString({1}));
    EXPECT_EQ(v.at("euler_enable").ToString(), ByteString({0}));
    EXPECT_EQ(v.at("gyro_calibrate_mode").ToString(), ByteString({1}));
}

// These documents parse successfully and merely lack the key. A time that is not an integer, a
// null, an empty object or a section of the wrong kind counts as absent, whereas the next test
// lists mismatches that reject the whole document.
TEST(CppJsonSerializerTest, SkipsMembersOfTheWrongKindOrEmpty) {
    struct Case {
        const char* doc;
        const char* absent_key;
    };
    const Case cases[] = {
        {R"({"info":{"creationTime":1.5}})", "creation_time"},
        {R"({"info":{"creationTime":"42"}})", "creation_time"},
        {R"({"info":{"gps":{}}})", "gps"},
        {R"({"info":{"gps":"somewhere"}})", "gps"},
        {R"({"fileType":null})", "file_type"},
        {R"({"fileType":{}})", "file_type"},
        {R"({"fileType":[]})", "file_type"},
        {R"({"info":{}})", "serial_number"},
        {R"({"info":"SN"})", "serial_number"},
        {R"({"extraData":{"rmPurple":null}})", "rm_purple"},
        {R"({"serialNumber":"top level is not info"})", "serial_number"},
    };
    for (const Case& c : cases) {
        const MetadataMap v = DeserializeOk(c.doc);
        EXPECT_EQ(v.count(c.absent_key), 0u) << c.doc;
    }
    EXPECT_TRUE(DeserializeOk("{}").empty());
    // A negative time is accepted and kept as its two's complement bits, so -1 becomes eight 0xFF
    // bytes.
    EXPECT_EQ(DeserializeOk(R"({"info":{"creationTime":-1}})").at("creation_time").ToString(), std::string(8, '\xFF'));
}

// One bad member rejects everything. Compare gps here, which lacks only its altitude and fails,
// with the empty gps object above, which is skipped.
TEST(CppJsonSerializerTest, NotJsonOrWrongTypesFailWithoutTouchingTheMap) {
    const char* docs[] = {
        "not json",
        "{\"info\":",
        "[1,2]",
        "7",
        R"({"fileType":5})",
        R"({"info":{"serialNumber":["a"]}})",
        R"({"info":{"offset":true}})",
        R"({"extraData":{"rmPurple":1}})",
        R"({"extraData":{"gyroEnabled":"yes"}})",
        R"({"info":{"gps":{"latitude":1,"longitude":2}}})",
        R"({"info":{"gyro":{"gx":"1","gy":2,"gz":3,"ax":4,"ay":5,"az":6}}})",
        R"({"extraData":{"euler":{"pitch":[],"yaw":2,"roll":3}}})",
    };
    for (const char* doc : docs) {
        MetadataMap values;
        // The entry put in beforehand uses a key that some of the documents also carry, so a
        // partial write before the failure would show up as a changed value or a larger map.
        values["file_type"] = MetadataValue("kept");
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(CppJsonSerializer().Deserialize(doc, &values)) << doc;
        EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("v2 parse json error : ")) << doc;
        ASSERT_EQ(values.size(), 1u) << doc;
        EXPECT_EQ(values.at("file_type").ToString(), "kept");
    }
}

TEST(CppJsonSerializerTest, ReadsUpToTheFirstZeroByte) {
    // The length is passed explicitly because the plain literal would end at the zero byte: 16
    // characters of JSON, the zero and 7 of garbage make 24.
    const MetadataMap v = DeserializeOk(std::string("{\"fileType\":\"a\"}\0garbage", 24));
    EXPECT_EQ(v.at("file_type").ToString(), "a");
}

TEST(CppJsonSerializerTest, WritesTheDocumentCompactAndSorted) {
    MetadataMap values;
    values["serial_number"] = MetadataValue("SN");
    EXPECT_EQ(SerializeMap(values), R"({"info":{"serialNumber":"SN"},"version":1})");

    values.clear();
    values["file_type"] = MetadataValue("video");
    // Four bytes are enough here: the time is read from the value as a wider number with the
    // missing high bytes zero, giving 42.
    values["creation_time"] = MetadataValue(int32_t{42});
    values["export_time"] = MetadataValue(~uint64_t{0});
    values["gps"] = PodValue(std::array<double, 3>{1, 2, 3});
    // The leading 99 has no member in the document and is dropped; the other six numbers are
    // written under their own names.
    values["gyro"] = PodValue(GyroSample{99, 4, 5, 6, 1, 2, 3});
    values["orientation"] = PodValue(std::array<double, 4>{0, 0, 0, 1});
    values["euler"] = PodValue(std::array<double, 3>{0.5, 0, 0});
    // Flags follow the stored number, not its width: a byte of 2 gives true, an empty value false
    // and an eight-byte 1 true.
    values["rm_purple"] = MetadataValue(ByteString({2}));
    values["euler_enable"] = MetadataValue();
    values["gyro_calibrate_mode"] = MetadataValue(uint64_t{1});
    // This key has no place in the JSON document, so the expected text below does not mention it.
    // Times are written as signed numbers, which is why the all-ones export time appears there as
    // -1.
    values["hdr_state"] = MetadataValue(int32_t{1});
    EXPECT_EQ(SerializeMap(values),
              R"({"extraData":{"euler":{"pitch":0.5,"roll":0.0,"yaw":0.0},"eulerEnabled":false,)"
              R"("gyroEnabled":true,"rmPurple":true},"fileType":"video","info":{"creationTime":42,)"
              R"("exportTime":-1,"gps":{"altitude":3.0,"latitude":1.0,"longitude":2.0},)"
              R"("gyro":{"ax":4.0,"ay":5.0,"az":6.0,"gx":1.0,"gy":2.0,"gz":3.0},)"
              R"("orientation":{"w":1.0,"x":0.0,"y":0.0,"z":0.0}},"version":1})");

    // Records shorter than their layout are left out.
    values.clear();
    values["gps"] = MetadataValue(ByteString({1, 2, 3}));
    // Six doubles are 48 bytes, one double short of the 56-byte sample, so no partial gyro object
    // is written.
    values["gyro"] = PodValue(std::array<double, 6>{});
    EXPECT_EQ(SerializeMap(values), R"({"version":1})");
}

// The inputs already have the width that reading produces, such as eight bytes for a time and one
// for a flag. A narrower time would be written correctly but come back wider, and the byte
// comparison would fail.
TEST(CppJsonSerializerTest, RoundTripOfTheKnownKeys) {
    MetadataMap values;
    values["serial_number"] = MetadataValue("SN");
    values["creation_time"] = MetadataValue(uint64_t{1600000000000});
    values["gps"] = PodValue(std::array<double, 3>{45.5, -122.25, 10});
    values["gyro"] = PodValue(GyroSample{0, 0.1, 0.2, 0.3, 9.8, 0, -0.5});
    values["euler_enable"] = MetadataValue(true);
    const MetadataMap back = DeserializeOk(SerializeMap(values));
    ASSERT_EQ(back.size(), values.size());
    for (const auto& e : values) EXPECT_EQ(back.at(e.first).ToString(), e.second.ToString()) << e.first;
}

TEST(CppJsonSerializerTest, NonFiniteNumbersComeBackAsNaN) {
    MetadataMap values;
    // JSON has no NaN, so null stands in for it inside a record. Reading accepts that null as a
    // number, although a null in place of a whole member means absent. As<double> looks at the
    // first eight bytes, the latitude.
    values["gps"] = PodValue(std::array<double, 3>{NAN, 1, 2});
    const std::string doc = SerializeMap(values);
    EXPECT_THAT(doc, HasSubstr("\"latitude\":null"));
    EXPECT_TRUE(std::isnan(DeserializeOk(doc).at("gps").As<double>()));
}

TEST(CppJsonSerializerTest, TextThatIsNotUtf8IsWrittenWithReplacements) {
    MetadataMap values;
    values["serial_number"] = MetadataValue(ByteString({'A', 0xFF}));
    // The stray byte 0xFF becomes U+FFFD, the three bytes EF BF BD, so the document stays valid
    // UTF-8 instead of failing to serialize.
    EXPECT_EQ(SerializeMap(values), "{\"info\":{\"serialNumber\":\"A\xEF\xBF\xBD\"},\"version\":1}");
}

TEST(CppJsonSerializerTest, DebugStringIsThePayload) {
    std::string text;
    ASSERT_TRUE(CppJsonSerializer().DebugStringOfBuffer("not even json", &text));
    EXPECT_EQ(text, "not even json");
}

// Members without a key survive at all three levels: "vendor" at the top, "lens" in info and
// "note" in extraData. Members with a key follow the map, so an erased key disappears although the
// original payload still has it.
TEST(CppJsonSerializerTest, RewriteKeepsMembersNoKeyCovers) {
    const std::string original =
        R"({"version":2,"vendor":{"a":1},"fileType":"photo",)"
        R"("info":{"serialNumber":"SN","offset":"old","lens":"L1","gps":{"latitude":1,"longitude":2,"altitude":3}},)"
        R"("extraData":{"rmPurple":true,"note":"n"}})";
    MetadataContainer c(std::make_shared<CppJsonSerializer>());
    ASSERT_TRUE(c.Deserialize(original));
    c.Set("offset", MetadataValue("new"));
    c.Erase("gps");
    c.Erase("rm_purple");
    std::string rewritten;
    ASSERT_TRUE(c.Serialize(&rewritten));
    // The version is set by the writer and not carried over: 2 in the original becomes 1. The
    // extraData object stays only for its note.
    EXPECT_EQ(rewritten, R"({"extraData":{"note":"n"},"fileType":"photo",)"
                         R"("info":{"lens":"L1","offset":"new","serialNumber":"SN"},"vendor":{"a":1},"version":1})");

    MetadataContainer again(std::make_shared<CppJsonSerializer>());
    ASSERT_TRUE(again.Deserialize(rewritten));
    // Five keys were read and two erased, so three must come back; the carried-over members create
    // none.
    EXPECT_EQ(again.Values().size(), c.Values().size());
}

}  // namespace
}  // namespace extra_info
