// Shared packet factories and an H.264 unit walker that strips leading SEI and delimiter units.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

extern "C" {
#include <libavcodec/packet.h>
}

namespace vel {

// The toolbox's packet: an AVPacket with no fields of its own.
struct KELPacket : AVPacket {};

// 0: 00 00 01, 1: 00 00 00 01, 2: neither (a 4-byte big-endian length prefix).
using NaluStartCode = int;
// 1..12: H.264 nal_unit_type 1..12; 13: any other value.
using NaluType = int;

extern const std::map<NaluStartCode, int> kNaluHeaderOffsets;
extern const std::map<uint8_t, NaluType> kNaluTypes;

std::shared_ptr<KELPacket> NewPacket();
std::shared_ptr<KELPacket> NewPacketFromBuf(const uint8_t* data, int size, int64_t pts, int64_t dts, bool key,
                                            int streamIndex);
std::shared_ptr<KELPacket> NewAACPacket(const uint8_t* data, int size, int64_t pts, int streamIndex);
// A new reference of the packet; empty for null (or when FFmpeg cannot reference it).
std::shared_ptr<KELPacket> NewPacketRef(const AVPacket* packet);
std::shared_ptr<AVPacket> ClonePacket(const std::shared_ptr<AVPacket>& packet);

// Reads four bytes.
NaluStartCode GetNaluStartCode(const uint8_t* data);
NaluType GetNaluType(const uint8_t* unit);

// Output: the input itself when nothing is stripped, a copy of the kept tail otherwise, and an
// empty pointer when no unit is left.
void RemoveNaluPacketUselessData(const std::shared_ptr<AVPacket>& in, std::shared_ptr<AVPacket>& out);

}  // namespace vel
