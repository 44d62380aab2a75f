/*
 * Checks the packet helpers on small hand-built H.264 packets: recognising how a unit is framed
 * and its type, stripping leading SEI units and delimiters, and creating or referencing packets.
 * Units come either behind Annex B start codes or behind four-byte lengths, and stripping is tried
 * on both. The small builders below join units into packets with fixed timestamps, flag and stream
 * index, which a stripped packet must carry over.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "av_toolbox/packet_util.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The pts and dts differ, so a swap of the two would be noticed.
std::shared_ptr<AVPacket> PacketOf(const Bytes& bytes) {
    return vel::NewPacketFromBuf(bytes.data(), int(bytes.size()), 90, 80, true, 3);
}

Bytes DataOf(const std::shared_ptr<AVPacket>& packet) { return Bytes(packet->data, packet->data + packet->size); }

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Puts the unit's size in front as four bytes, highest first: 256 bytes give 00 00 01 00, which
// contains a three-byte start code.
Bytes LengthPrefixed(const Bytes& unit) {
    const uint32_t n = uint32_t(unit.size());
    return Concat({{uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)}, unit});
}

// The low five bits of the byte after the start code are the unit type: 0x09 is 9 (delimiter),
// 0x06 is 6 (SEI), 0x65 is 5 (IDR) and 0x67 is 7 (SPS).
const Bytes kAud4 = {0, 0, 0, 1, 0x09, 0xf0};
const Bytes kSei4 = {0, 0, 0, 1, 0x06, 0x05, 0x01, 0x02, 0x80};
const Bytes kIdr4 = {0, 0, 0, 1, 0x65, 0x88, 0x84, 0x21};
const Bytes kSps4 = {0, 0, 0, 1, 0x67, 0x42, 0x00, 0x1e};

TEST(PacketUtilTest, StartCodesAndUnitTypes) {
    const uint8_t three[] = {0, 0, 1, 0x65};
    const uint8_t four[] = {0, 0, 0, 1, 0x7e};
    const uint8_t length[] = {0, 0, 0, 9, 0x06};
    // The result names the framing: 0 for a three-byte start code, 1 for a four-byte one, 2 for a
    // length prefix.
    EXPECT_EQ(vel::GetNaluStartCode(three), 0);
    EXPECT_EQ(vel::GetNaluStartCode(four), 1);
    EXPECT_EQ(vel::GetNaluStartCode(length), 2);
    EXPECT_EQ(vel::GetNaluType(three), 5);
    // The low five bits of 0x7e are 30, so the 13 expected here is not the raw type but a value
    // given in its place.
    EXPECT_EQ(vel::GetNaluType(four), 13);
    EXPECT_EQ(vel::GetNaluType(length), 6);
    EXPECT_EQ(vel::kNaluHeaderOffsets.at(0), 3);
    EXPECT_EQ(vel::kNaluTypes.size(), 12u);
}

TEST(PacketUtilTest, StripsLeadingSeiAndDelimiters) {
    struct Case {
        const char* name;
        Bytes in;
        Bytes expected;  // empty: the input packet itself
    };
    const Bytes idr3 = {0, 0, 1, 0x65, 0x88, 0x84};
    const Bytes slice = {0x41, 0x9a, 0x02, 0x03};
    // Stripping stops at the first unit that is neither SEI nor delimiter, so an SEI behind an SPS
    // stays. In the overlong case the prefix claims 200 bytes while 8 follow.
    const Case cases[] = {
        {"annexb aud sei idr", Concat({kAud4, kSei4, kIdr4}), kIdr4},
        {"annexb sps first", Concat({kSps4, kSei4, kIdr4}), {}},
        {"three-byte codes", Concat({{0, 0, 1, 0x09, 0xf0}, {0, 0, 1, 0x06, 0x05, 0x01}, idr3}), idr3},
        {"length-prefixed sei slice", Concat({LengthPrefixed({0x06, 0x05, 0x01, 0x80}), LengthPrefixed(slice)}),
         LengthPrefixed(slice)},
        // A later length of 256 reads 00 00 01 00: it is still a length prefix.
        {"length 256",
         Concat(
             {LengthPrefixed({0x09, 0xf0}), LengthPrefixed(Concat({{0x06}, Bytes(255, 0x11)})), LengthPrefixed(slice)}),
         LengthPrefixed(slice)},
        // An SEI whose length runs past the end stops the walk and is kept.
        {"overlong prefix", Concat({{0, 0, 0, 200, 0x06, 0x05}, Bytes(6, 0)}), {}},
        {"shorter than a header", {0, 0, 1}, {}},
    };
    for (const Case& c : cases) {
        auto in = PacketOf(c.in);
        std::shared_ptr<AVPacket> out;
        vel::RemoveNaluPacketUselessData(in, out);
        ASSERT_TRUE(out) << c.name;
        if (c.expected.empty()) {
            // With nothing to strip, the very same packet must come back.
            EXPECT_EQ(out, in) << c.name;
            continue;
        }
        EXPECT_EQ(DataOf(out), c.expected) << c.name;
        EXPECT_EQ(out->pts, 90);
        EXPECT_EQ(out->dts, 80);
        EXPECT_EQ(out->flags & AV_PKT_FLAG_KEY, AV_PKT_FLAG_KEY);
        EXPECT_EQ(out->stream_index, 3);
    }
}

TEST(PacketUtilTest, PacketOfOnlySeiAndDelimitersIsRefused) {
    for (const Bytes& bytes :
         {Concat({kAud4, kSei4}), Concat({LengthPrefixed({0x06, 1, 2}), LengthPrefixed({0x09, 0xf0})})}) {
        // The output starts out holding a packet, so the last check proves that a refusal clears
        // it and does not leave the old one.
        std::shared_ptr<AVPacket> out = PacketOf({1, 2, 3});
        testing::internal::CaptureStderr();
        vel::RemoveNaluPacketUselessData(PacketOf(bytes), out);
        EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr("in_pkt data not valid nalu"));
        EXPECT_FALSE(out);
    }
}

TEST(PacketUtilTest, PacketFactories) {
    const Bytes payload = {1, 2, 3, 4, 5};
    auto pkt = vel::NewPacketFromBuf(payload.data(), 5, 10, 9, false, 1);
    EXPECT_EQ(DataOf(pkt), payload);
    EXPECT_EQ(pkt->flags, 0);
    EXPECT_GE(pkt->buf->size, size_t(5 + AV_INPUT_BUFFER_PADDING_SIZE));
    // FFmpeg's bitstream readers may read past the end of the data, so the padding must be there
    // and be zero.
    for (int i = 0; i < AV_INPUT_BUFFER_PADDING_SIZE; ++i) ASSERT_EQ(pkt->data[5 + i], 0);

    // A null source with size 0 gives an empty packet. The one time passed in serves as both pts
    // and dts, and the key flag is set.
    auto empty = vel::NewAACPacket(nullptr, 0, 77, 2);
    EXPECT_EQ(empty->size, 0);
    EXPECT_EQ(empty->pts, 77);
    EXPECT_EQ(empty->dts, 77);
    EXPECT_EQ(empty->flags, AV_PKT_FLAG_KEY);
    EXPECT_EQ(empty->stream_index, 2);
    auto aac = vel::NewAACPacket(payload.data(), 5, 5, 0);
    EXPECT_EQ(DataOf(aac), payload);

    auto fresh = vel::NewPacket();
    EXPECT_EQ(fresh->size, 0);
    EXPECT_EQ(fresh->pts, AV_NOPTS_VALUE);
    EXPECT_EQ(fresh->dts, AV_NOPTS_VALUE);

    EXPECT_FALSE(vel::NewPacketRef(nullptr));
    EXPECT_FALSE(vel::ClonePacket(nullptr));
    auto ref = vel::ClonePacket(pkt);
    ASSERT_TRUE(ref);
    // The clone is a separate packet with its own fields, but its data points at the same payload.
    EXPECT_NE(ref, std::shared_ptr<AVPacket>(pkt));
    EXPECT_EQ(ref->data, pkt->data);
    EXPECT_EQ(ref->pts, 10);
    EXPECT_EQ(ref->stream_index, 1);
}

}  // namespace
