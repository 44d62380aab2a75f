/*
 * Checks the protobuf encoding against messages built by hand: a map is serialized, its bytes are
 * compared with those of the expected message, and the payload is read back. A table covers the
 * keys one at a time, and further tests pin exact wire bytes, which fields count as present, how
 * widths are adjusted, and what failure leaves untouched. The last two tests rewrite a frame
 * through MetadataContainer, where fields without a key must survive from the payload read earlier
 * while fields with a key follow the map alone.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "PBExtraData.pb.h"
#include "extra_info/serializer/cpp_pb_serializer.h"
#include "extra_info/serializer/metadata_container.h"
#include "extra_info/serializer/metadata_keys.h"
#include "metadata_test_util.h"
#include "vel_camera_proto/src/extra_info.pb.h"

namespace extra_info {
namespace {

using Msg = velmora::messages::ExtraMetadata;
using ::testing::HasSubstr;
using vel_testing::ByteString;
using vel_testing::PodBytes;

// Starting from non-empty contents proves that Serialize replaces the payload; leftover bytes
// would break every comparison with an expected message.
std::string SerializeMap(const MetadataMap& values) {
    std::string payload = "stale";
    EXPECT_TRUE(CppPbSerializer().Serialize(&payload, values));
    return payload;
}

MetadataMap DeserializeOk(const std::string& payload) {
    MetadataMap values;
    EXPECT_TRUE(CppPbSerializer().Deserialize(payload, &values));
    return values;
}

// One row of the table. The value is compared byte for byte after reading, so it must already have
// the exact width the reader produces.
struct KeyCase {
    const char* key;
    std::string value;                   // the value's bytes in the map
    std::function<void(Msg*)> expected;  // the message those bytes stand for
    bool round_trips;                    // whether reading the message gives the key back
};

std::vector<KeyCase> KeyCases() {
    // The lambda in the euler row captures this string by copy, because it runs after this
    // function has returned.
    const std::string euler = PodBytes(std::array<double, 3>{0.5, -1.5, 2.0});
    return {
        {"serial_number", "SN 1", [](Msg* m) { m->set_serial_number("SN 1"); }, true},
        {"camera_type", "cam", [](Msg* m) { m->set_camera_type("cam"); }, true},
        {"fw_version", "v1.2", [](Msg* m) { m->set_fw_version("v1.2"); }, true},
        {"file_type", "video", [](Msg* m) { m->set_file_type("video"); }, true},
        {"offset", "2_1_2", [](Msg* m) { m->set_offset("2_1_2"); }, true},
        {"original_offset", "2_3", [](Msg* m) { m->set_original_offset("2_3"); }, true},
        {"ip", "10.0.0.1", [](Msg* m) { m->set_ip("10.0.0.1"); }, true},
        {"creation_time", PodBytes<uint64_t>(0x0102030405060708),
         [](Msg* m) { m->set_creation_time(0x0102030405060708); }, true},
        {"export_time", PodBytes<uint64_t>(~0ull), [](Msg* m) { m->set_export_time(~0ull); }, true},
        {"file_size", PodBytes<uint64_t>(12345), [](Msg* m) { m->set_file_size(12345); }, true},
        {"total_time", PodBytes<uint32_t>(4000000000u), [](Msg* m) { m->set_total_time(4000000000u); }, true},
        {"gyro", ByteString({0, 1, 0xFF}),
         [](Msg* m) {
             m->set_gyro(ByteString({0, 1, 0xFF}));
         },
         true},
        {"gps", ByteString({0xC0, 0x80}),
         [](Msg* m) {
             m->set_gps(ByteString({0xC0, 0x80}));
         },
         true},
        {"orientation", ByteString({9, 8, 7}),
         [](Msg* m) {
             m->set_orientation(ByteString({9, 8, 7}));
         },
         true},
        {"hdr_state", PodBytes<int32_t>(2), [](Msg* m) { m->set_hdr_state(Msg::PROCESSED); }, true},
        {"hdr_identifier", "hdr-7", [](Msg* m) { m->set_hdr_identifier("hdr-7"); }, true},
        {"trigger_source", PodBytes<int32_t>(4), [](Msg* m) { m->set_trigger_source(Msg::BtRemote); }, true},
        {"dimension", PodBytes(MetadataVector2{3840, -1920}),
         [](Msg* m) {
             // Going through the mutable accessor also makes the nested message present, which the
             // serializer must do as well for the bytes to match.
             m->mutable_dimension()->set_x(3840);
             m->mutable_dimension()->set_y(-1920);
         },
         true},
        {"image_translate", PodBytes(MetadataVector2{-1, 5}),
         [](Msg* m) {
             m->mutable_image_translate()->set_x(-1);
             m->mutable_image_translate()->set_y(5);
         },
         true},
        {"frame_rate", PodBytes<int32_t>(30), [](Msg* m) { m->set_frame_rate(30); }, true},
        {"gamma_mode", "log", [](Msg* m) { m->set_gamma_mode("log"); }, true},
        {"thumbnail_gyro_info", PodBytes(MetadataGyroIndex{7, 123456789012}),
         [](Msg* m) {
             m->mutable_thumbnail_gyro_index()->set_index(7);
             m->mutable_thumbnail_gyro_index()->set_timestamp(123456789012);
         },
         true},
        {"first_frame_timestamp", PodBytes<int64_t>(-5), [](Msg* m) { m->set_first_frame_timestamp(-5); }, true},
        {"filter", "warm", [](Msg* m) { m->mutable_user_options()->set_filter("warm"); }, true},
        {"befilter", "cold", [](Msg* m) { m->mutable_user_options()->set_befilter("cold"); }, true},
        {"euler", euler, [euler](Msg* m) { m->mutable_user_options()->set_euler(euler); }, true},
        {"euler_enable", ByteString({1}), [](Msg* m) { m->mutable_user_options()->set_euler_enable(true); }, true},
        {"rm_purple", ByteString({1}), [](Msg* m) { m->mutable_user_options()->set_rm_purple(true); }, true},
        {"gyro_calibrate_mode", PodBytes<uint32_t>(2),
         [](Msg* m) { m->mutable_user_options()->set_gyro_calibrate_mode(2); }, true},
        {"logo_type", PodBytes<int32_t>(2),
         [](Msg* m) { m->mutable_user_options()->set_logo_type(Msg::ExtraUserOptions::VELMO_LOGO); }, true},
        {"adjust_filters", "a=1", [](Msg* m) { m->mutable_user_options()->set_adjustfilters("a=1"); }, true},
        {"lut_filter", "lut", [](Msg* m) { m->mutable_user_options()->set_lut_filter("lut"); }, true},
        {"offset_convert_states", PodBytes(std::array<int32_t, 2>{1, 3}),
         [](Msg* m) {
             // The codes must be added in the order of the integers in the value: 1 is DivingWater
             // and 3 is StitchOptimization.
             m->mutable_user_options()->add_offset_convert_states(Msg::ExtraUserOptions::DivingWater);
             m->mutable_user_options()->add_offset_convert_states(Msg::ExtraUserOptions::StitchOptimization);
         },
         true},
        {"sub_media_type", PodBytes<int32_t>(5),
         [](Msg* m) { m->mutable_file_group_info()->set_type(Msg::PHOTO_INTERVALSHOOTING); }, true},
        {"file_group_info_index", PodBytes<uint32_t>(9), [](Msg* m) { m->mutable_file_group_info()->set_index(9); },
         true},
        {"file_group_info_identify", "grp", [](Msg* m) { m->mutable_file_group_info()->set_identify("grp"); }, true},
        {"window_crop_info", PodBytes(MetadataCrop{1, 2, 3, 4}),
         [](Msg* m) {
             auto* c = m->mutable_window_crop_info();
             c->set_src_width(1);
             c->set_src_height(2);
             c->set_dst_width(3);
             c->set_dst_height(4);
         },
         true},
        {"gyro_delay_time", PodBytes(0.25),
         [](Msg* m) {
             // This key fills two fields: the time itself and the flag that tells a reader that
             // the time is there.
             m->set_gyro_timestamp(0.25);
             m->set_is_has_gyro_timestamp(true);
         },
         true},
        // Without gyro_delay_time nothing marks the sweep time as present, so it does not come back.
        {"sweep_time", PodBytes(0.5), [](Msg* m) { m->set_rolling_shutter_time(0.5); }, false},
        {"timelapse_interval", PodBytes<uint32_t>(10), [](Msg* m) { m->set_timelapse_interval(10); }, true},
        {"kite_status_mode", PodBytes<int32_t>(2), [](Msg* m) { m->set_kite_status_mode(Msg::DEGREE360); }, true},
        {"kite_status_id", "kite", [](Msg* m) { m->set_kite_status_id("kite"); }, true},
        {"original_offset_3d", "3d", [](Msg* m) { m->set_original_offset_3d("3d"); }, true},
    };
}

TEST(CppPbSerializerTest, EveryKeyEncodesBothWays) {
    const auto cases = KeyCases();
    // The table has one row for each constant in metadata_keys.h. A new key needs a row here and a
    // new count.
    ASSERT_EQ(cases.size(), 43u);
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.key);
        Msg expected;
        c.expected(&expected);
        MetadataMap values;
        // Only one key is set per payload, so a value written to the wrong field cannot be hidden
        // by another row.
        values[c.key] = MetadataValue(c.value);
        const std::string payload = SerializeMap(values);
        EXPECT_EQ(payload, expected.SerializeAsString());

        // The map read back holds more than this key, since plain number fields appear even when
        // the payload lacks them. The test therefore looks up the one key and does not compare map
        // sizes.
        const MetadataMap back = DeserializeOk(payload);
        if (c.round_trips) {
            ASSERT_EQ(back.count(c.key), 1u);
            EXPECT_EQ(back.at(c.key).ToString(), c.value);
        } else {
            EXPECT_EQ(back.count(c.key), 0u);
        }
    }
}

// Fixes the bytes themselves, so a changed field number or packing is noticed even if writer and
// reader change together. A tag is the field number times eight plus the wire type: 13 * 8 + 2 =
// 0x6A and 10 * 8 + 2 = 0x52.
TEST(CppPbSerializerTest, WireBytesOfNestedAndRepeatedFields) {
    MetadataMap states;
    states["offset_convert_states"] = PodValue(std::array<int32_t, 4>{0, 1, 2, 3});
    // user_options (13) holding the packed field 10.
    EXPECT_EQ(SerializeMap(states), ByteString({0x6A, 0x06, 0x52, 0x04, 0, 1, 2, 3}));

    MetadataMap dimension;
    // The temporary string lives until the end of the statement, which is long enough because the
    // value copies the bytes. Seven bytes are one short of the record.
    dimension["dimension"] = MetadataValue(ByteString({1, 2, 3, 4, 5, 6, 7}).data(), 7);
    const std::string empty_dimension = SerializeMap(dimension);
    // The tag 0x9A 0x01 is field 19 with a length of zero: the too-short record is not used in
    // part, yet the nested message is present. Reading it therefore gives a full record of eight
    // zero bytes.
    EXPECT_EQ(empty_dimension, ByteString({0x9A, 0x01, 0x00}));
    EXPECT_EQ(DeserializeOk(empty_dimension).at("dimension").ToString(), std::string(8, '\0'));

    MetadataMap negative_state;
    negative_state["offset_convert_states"] = MetadataValue(int32_t{-1});
    // Protobuf extends a negative enum number to 64 bits, so -1 takes ten varint bytes. With its
    // tag and length the packed field has 12 bytes, the 0x0C after the outer tag.
    EXPECT_EQ(SerializeMap(negative_state),
              ByteString({0x6A, 0x0C, 0x52, 0x0A, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}));
}

TEST(CppPbSerializerTest, ZeroDoublesAreNotWrittenButNegativeZeroIs) {
    MetadataMap sweep;
    sweep["sweep_time"] = MetadataValue(0.0);
    // A zero double is the field's default and takes no bytes, so the whole payload is empty and
    // the key is lost on reading.
    EXPECT_EQ(SerializeMap(sweep), "");

    MetadataMap delay;
    delay["gyro_delay_time"] = MetadataValue(-0.0);
    // Negative zero differs from the default in its sign bit, the 0x80 in the last byte of the
    // double. It is written as field 28, followed by field 29 holding the presence flag 1.
    EXPECT_EQ(SerializeMap(delay), ByteString({0xE1, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xE8, 0x01, 0x01}));
}

// These plain numbers carry no mark of presence, so a missing field cannot be told from a zero one
// and the key is set either way. Text and nested messages that are missing create no key.
TEST(CppPbSerializerTest, EmptyPayloadSetsTheNineAlwaysKeysToZero) {
    MetadataMap values = DeserializeOk("");
    const std::map<std::string, size_t> expected = {
        {"creation_time", 8}, {"export_time", 8},    {"file_size", 8},  {"first_frame_timestamp", 8}, {"total_time", 4},
        {"hdr_state", 4},     {"trigger_source", 4}, {"frame_rate", 4}, {"kite_status_mode", 4}};
    ASSERT_EQ(values.size(), expected.size());
    for (const auto& e : expected) {
        ASSERT_EQ(values.count(e.first), 1u) << e.first;
        EXPECT_EQ(values.at(e.first).ToString(), std::string(e.second, '\0')) << e.first;
    }
}

TEST(CppPbSerializerTest, DeserializeMergesIntoTheMap) {
    MetadataMap values;
    values["gyro"] = MetadataValue("kept");
    // The frame rate is one of the keys set on every successful read, so an empty payload
    // overwrites 99 with 0, while the gyro entry, which has no field in the payload, stays.
    values["frame_rate"] = MetadataValue(int32_t{99});
    ASSERT_TRUE(CppPbSerializer().Deserialize("", &values));
    EXPECT_EQ(values.at("gyro").ToString(), "kept");
    EXPECT_EQ(values.at("frame_rate").As<int32_t>(), 0);
}

TEST(CppPbSerializerTest, RoundTripRules) {
    // gyro_delay_time marks both timing keys as present.
    MetadataMap delay;
    delay["gyro_delay_time"] = MetadataValue(1.5);
    MetadataMap back = DeserializeOk(SerializeMap(delay));
    EXPECT_EQ(back.at("gyro_delay_time").As<double>(), 1.5);
    // The sweep time was never set, but the flag written for the delay makes the reader produce it
    // too, as a zero double.
    EXPECT_EQ(back.at("sweep_time").ToString(), std::string(8, '\0'));

    // Any key of a nested message makes the message present, whatever the value.
    MetadataMap filter;
    filter["filter"] = MetadataValue();
    // An empty filter takes no bytes inside user_options, but the options message itself is
    // written with length zero.
    EXPECT_EQ(SerializeMap(filter), ByteString({0x6A, 0x00}));
    back = DeserializeOk(SerializeMap(filter));
    // Reading that message gives the numeric options their zero values, while the empty text
    // yields no key. A map can thus lose one key and gain others in a round trip.
    EXPECT_EQ(back.count("filter"), 0u);
    EXPECT_EQ(back.at("rm_purple").ToString(), ByteString({0}));
    EXPECT_EQ(back.at("logo_type").ToString(), std::string(4, '\0'));

    // Fewer than four bytes of states add nothing and create no user options.
    MetadataMap short_states;
    short_states["offset_convert_states"] = MetadataValue(ByteString({1, 2, 3}));
    // If the options message were created before the size check, the result would be 0x6A 0x00
    // instead of nothing.
    EXPECT_EQ(SerializeMap(short_states), "");

    // Whole elements only.
    MetadataMap nine;
    nine["offset_convert_states"] = MetadataValue(ByteString({1, 0, 0, 0, 2, 0, 0, 0, 7}));
    Msg msg;
    ASSERT_TRUE(msg.ParseFromString(SerializeMap(nine)));
    // Nine bytes hold two whole int32 codes, 1 and 2; the ninth byte is dropped.
    EXPECT_EQ(msg.user_options().offset_convert_states_size(), 2);

    // Wider values are cut, narrower ones zero-extended.
    MetadataMap widths;
    widths["frame_rate"] = MetadataValue(int64_t{0x100000019});
    widths["file_size"] = MetadataValue(ByteString({0x10}));
    widths["rm_purple"] = MetadataValue(ByteString({0, 1}));
    ASSERT_TRUE(msg.ParseFromString(SerializeMap(widths)));
    // The low 32 bits of 0x100000019 are 0x19, which is 25; the higher part is cut off.
    EXPECT_EQ(msg.frame_rate(), 25);
    EXPECT_EQ(msg.file_size(), 16u);
    // A flag looks at the first byte only, so the bytes 0 and 1 give false although a later byte
    // is set.
    EXPECT_FALSE(msg.user_options().rm_purple());

    // Short records fall back to zeros.
    MetadataMap short_records;
    short_records["thumbnail_gyro_info"] = MetadataValue(int64_t{5});
    short_records["window_crop_info"] = MetadataValue(int64_t{5});
    ASSERT_TRUE(msg.ParseFromString(SerializeMap(short_records)));
    EXPECT_TRUE(msg.has_thumbnail_gyro_index());
    // Eight bytes would be enough for the index alone, but a record is taken whole or not at all,
    // so the 5 does not appear.
    EXPECT_EQ(msg.thumbnail_gyro_index().index(), 0);
    EXPECT_TRUE(msg.has_window_crop_info());
    EXPECT_EQ(msg.window_crop_info().src_width(), 0u);
}

// Keys are matched exactly, and one that matches no field is skipped without making Serialize
// fail.
TEST(CppPbSerializerTest, UnknownKeysAndOtherCaseWriteNothing) {
    MetadataMap values;
    values["Serial_Number"] = MetadataValue("x");
    values["OFFSET"] = MetadataValue("x");
    values["not_a_key"] = MetadataValue("x");
    EXPECT_EQ(SerializeMap(values), "");
}

// The message field is a run of bytes of free length, whereas the map promises three doubles,
// which is 24 bytes. Readers can then copy the value without checking how long the field was.
TEST(CppPbSerializerTest, EulerIsCutOrPaddedTo24Bytes) {
    Msg msg;
    msg.mutable_user_options()->set_euler(std::string(30, '\x07'));
    EXPECT_EQ(DeserializeOk(msg.SerializeAsString()).at("euler").ToString(), std::string(24, '\x07'));
    msg.mutable_user_options()->set_euler(std::string(10, '\x07'));
    EXPECT_EQ(DeserializeOk(msg.SerializeAsString()).at("euler").ToString(),
              std::string(10, '\x07') + std::string(14, '\0'));
}

TEST(CppPbSerializerTest, GyroIndexIsSignExtended) {
    Msg msg;
    msg.mutable_thumbnail_gyro_index()->set_index(-1);
    msg.mutable_thumbnail_gyro_index()->set_timestamp(2);
    const MetadataMap values = DeserializeOk(msg.SerializeAsString());
    // The index fills all eight bytes of its half of the record: -1 must give eight 0xFF bytes,
    // not four followed by zeros.
    EXPECT_EQ(values.at("thumbnail_gyro_info").ToString(), std::string(8, '\xFF') + PodBytes<int64_t>(2));
}

TEST(CppPbSerializerTest, UndeclaredFieldsParseAndAreWrittenAfterTheLast) {
    // serial_number "A", field 40 = 5, first_gps_timestamp (36) = 1.
    const std::string payload = ByteString({0x0A, 0x01, 'A', 0xC0, 0x02, 0x05, 0xA0, 0x02, 0x01});
    Msg msg;
    ASSERT_TRUE(msg.ParseFromString(payload));
    // Field 36 is declared and field 40 is not, so they swap places: protobuf writes the fields it
    // knows first and appends the unknown ones. Comparisons of rewritten frames have to allow for
    // this order.
    EXPECT_EQ(msg.SerializeAsString(), ByteString({0x0A, 0x01, 'A', 0xA0, 0x02, 0x01, 0xC0, 0x02, 0x05}));
    EXPECT_EQ(DeserializeOk(payload).at("serial_number").ToString(), "A");
}

TEST(CppPbSerializerTest, UndecodablePayloadsFailAndLog) {
    // The two payloads fail for different reasons: the first has a text field whose byte 0xFF is
    // not UTF-8, the second announces five bytes and holds one.
    const std::string bad_utf8 = ByteString({0x0A, 0x01, 0xFF});
    const std::string truncated = ByteString({0x0A, 0x05, 'A'});
    for (const std::string& payload : {bad_utf8, truncated}) {
        MetadataMap values;
        values["ip"] = MetadataValue("kept");
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(CppPbSerializer().Deserialize(payload, &values));
        // The marker text shows that a failed debug call leaves its output alone, just as a failed
        // read leaves the map.
        std::string text = "unchanged";
        EXPECT_FALSE(CppPbSerializer().DebugStringOfBuffer(payload, &text));
        EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("failed to parse pb metadata"));
        EXPECT_EQ(text, "unchanged");
        ASSERT_EQ(values.size(), 1u);
        EXPECT_EQ(values.at("ip").ToString(), "kept");
    }
}

TEST(CppPbSerializerTest, DebugStringIsTheTextFormat) {
    MetadataMap values;
    values["serial_number"] = MetadataValue("SN");
    values["dimension"] = PodValue(MetadataVector2{4, 2});
    std::string text;
    ASSERT_TRUE(CppPbSerializer().DebugStringOfBuffer(SerializeMap(values), &text));
    // The lines follow the field numbers and not the map, where "dimension" sorts before
    // "serial_number".
    EXPECT_EQ(text, "serial_number: \"SN\"\ndimension {\n  x: 4\n  y: 2\n}\n");
}

TEST(CppPbSerializerTest, GyroPayloadBothWays) {
    // 113 bytes are two samples of 56 and one byte over. The count is rounded down to 2, but the
    // payload keeps all 113 bytes.
    std::vector<uint8_t> samples(113, 0x5A);
    std::string payload;
    ASSERT_TRUE(CppPbSerializer().SerializeGyro(samples, -7, 3, &payload));
    PBExtraData data;
    ASSERT_TRUE(data.ParseFromString(payload));
    EXPECT_EQ(data.gyrodata().count(), 2);
    EXPECT_EQ(data.gyrodata().gyrodata().size(), 113u);
    EXPECT_FALSE(data.gyrodata().isapply());

    std::vector<uint8_t> out;
    int64_t offset = 0;
    // A start value that differs from the expected 3 and 0 shows that the call really writes the
    // type.
    int32_t type = -1;
    ASSERT_TRUE(
        CppPbSerializer().DeserializeGyro(std::vector<uint8_t>(payload.begin(), payload.end()), &out, &offset, &type));
    EXPECT_EQ(out, samples);
    EXPECT_EQ(offset, -7);
    EXPECT_EQ(type, 3);

    // No gyrodata: an all-zero record.
    ASSERT_TRUE(CppPbSerializer().DeserializeGyro({}, &out, &offset, &type));
    EXPECT_TRUE(out.empty());
    // The outputs still held -7, 3 and 113 bytes from the call before, so these checks prove that
    // missing gyro data resets them.
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(type, 0);

    // Not a message: false and the outputs stay.
    out = {1};
    // The tag announces nine bytes but only one follows, so the parse fails before an output is
    // assigned.
    EXPECT_FALSE(CppPbSerializer().DeserializeGyro({0x0A, 0x09, 0x00}, &out, &offset, &type));
    EXPECT_EQ(out, std::vector<uint8_t>{1});
}

// Rewriting a frame through a container: what the keys cover follows the keys, the rest of
// the original message survives.
TEST(CppPbSerializerTest, RewriteKeepsFieldsNoKeyCovers) {
    // The original mixes fields that have a key, such as the offset, with declared fields that
    // have none: the calibration bytes, the GPS sources and the first GPS timestamp.
    Msg original;
    original.set_serial_number("SN");
    original.set_offset("old offset");
    original.set_gyro_calib(ByteString({1, 2, 3}));
    original.add_gps_sources(Msg::DASHBOARD);
    original.add_gps_sources(Msg::REMOTE);
    original.set_first_gps_timestamp(-99);
    original.mutable_user_options()->set_filter("warm");
    original.set_rolling_shutter_time(0.5);  // not marked present: no key reads it
    std::string payload = original.SerializeAsString();
    // A field of a newer schema at the top level and one inside user_options.
    payload += ByteString({0xC0, 0x02, 0x05});
    // This is a second user_options field in the same payload. Protobuf merges it into the first,
    // so the filter stays "warm" and field 15 (0x78 is 15 * 8) is added as unknown.
    std::string nested_extra = original.user_options().SerializeAsString() + ByteString({0x78, 0x01});
    // A single length byte is enough only while the nested message is shorter than 128 bytes.
    payload += ByteString({0x6A, static_cast<uint8_t>(nested_extra.size())}) + nested_extra;

    MetadataContainer c(std::make_shared<CppPbSerializer>());
    ASSERT_TRUE(c.Deserialize(payload));
    c.Set("offset", MetadataValue("new offset"));
    // The original payload still holds the serial number, so this shows that erasing a key wins
    // over carrying the field over.
    c.Erase("serial_number");
    std::string rewritten;
    ASSERT_TRUE(c.Serialize(&rewritten));

    Msg back;
    ASSERT_TRUE(back.ParseFromString(rewritten));
    EXPECT_EQ(back.offset(), "new offset");
    EXPECT_EQ(back.serial_number(), "");
    EXPECT_EQ(back.gyro_calib(), ByteString({1, 2, 3}));
    ASSERT_EQ(back.gps_sources_size(), 2);
    EXPECT_EQ(back.gps_sources(1), Msg::REMOTE);
    EXPECT_EQ(back.first_gps_timestamp(), -99);
    EXPECT_EQ(back.user_options().filter(), "warm");
    EXPECT_EQ(back.rolling_shutter_time(), 0.0);  // keyed, and its key was never read
    // Unknown fields are kept separately for each message, so the top level and user_options have
    // to be checked one by one.
    const auto& top_unknown = back.GetReflection()->GetUnknownFields(back);
    ASSERT_EQ(top_unknown.field_count(), 1);
    EXPECT_EQ(top_unknown.field(0).number(), 40);
    EXPECT_EQ(top_unknown.field(0).varint(), 5u);
    const auto& nested_unknown = back.user_options().GetReflection()->GetUnknownFields(back.user_options());
    ASSERT_EQ(nested_unknown.field_count(), 1);
    EXPECT_EQ(nested_unknown.field(0).number(), 15);

    // The keyed part of the frame is byte for byte what the keys alone give.
    Msg keyed_only = back;
    // Everything that was carried over is removed, at both levels, until only fields with a key
    // are left. A newly carried field without a key would have to be cleared here as well.
    keyed_only.clear_gyro_calib();
    keyed_only.clear_gps_sources();
    keyed_only.clear_first_gps_timestamp();
    keyed_only.GetReflection()->MutableUnknownFields(&keyed_only)->Clear();
    keyed_only.mutable_user_options()
        ->GetReflection()
        ->MutableUnknownFields(keyed_only.mutable_user_options())
        ->Clear();
    EXPECT_EQ(keyed_only.SerializeAsString(), SerializeMap(c.Values()));

    // And reading the rewritten frame gives the same container back.
    MetadataContainer again(std::make_shared<CppPbSerializer>());
    ASSERT_TRUE(again.Deserialize(rewritten));
    // Equal sizes together with the lookups below show that both containers hold the same keys,
    // with none gained from the carried-over fields.
    ASSERT_EQ(again.Values().size(), c.Values().size());
    for (const auto& entry : c.Values()) {
        ASSERT_TRUE(again.Has(entry.first)) << entry.first;
        EXPECT_EQ(again.Get(entry.first).ToString(), entry.second.ToString()) << entry.first;
    }
}

// A nested message covered by a key goes as a whole when its key is erased. It must not stay
// behind as an empty message, because reading that would bring the key back with zeros.
TEST(CppPbSerializerTest, ANestedMessageWhoseKeysWereErasedIsDropped) {
    Msg original;
    original.mutable_dimension()->set_x(1);
    original.set_gyro_calib("c");
    MetadataContainer c(std::make_shared<CppPbSerializer>());
    ASSERT_TRUE(c.Deserialize(original.SerializeAsString()));
    c.Erase("dimension");
    std::string rewritten;
    ASSERT_TRUE(c.Serialize(&rewritten));
    Msg back;
    ASSERT_TRUE(back.ParseFromString(rewritten));
    EXPECT_FALSE(back.has_dimension());
    // The calibration bytes have no key and must survive, which shows that the dimension was
    // removed selectively and not because the original was ignored.
    EXPECT_EQ(back.gyro_calib(), "c");
}

}  // namespace
}  // namespace extra_info
