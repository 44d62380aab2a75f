// Small camera and media files for the asset and resolution tests, made at test time with the
// ffmpeg command, libavformat, exiv2 and the footage trailer writer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "extra_info/serializer/metadata_serializer.h"
#include "footage/FootageTrailer.h"

namespace Exiv2 {
class ExifData;
class XmpData;
}  // namespace Exiv2

namespace vel_testing {

// A 64x32 H.264 clip of `seconds` at `fps` (an ffmpeg rate such as "30" or "90000/1001"),
// with a "description" tag when one is given. No audio.
void MakeClip(const std::string& path, const std::string& fps, double seconds, const std::string& description = "");

// `in` copied into `out` with a mov_text subtitle stream whose first packet is `packet`.
void AddSubtitlePacket(const std::string& in, const std::string& out, const std::vector<uint8_t>& packet);

// The lens record of the oldest camera's photos and videos for a two-lens offset given as
// (radius, centre x, centre y, yaw, pitch, roll) per lens; the serial number at `serialAt`.
std::vector<uint8_t> MicaV1Record(int width, int height, uint32_t lensCode,
                                  const std::vector<std::vector<double>>& lenses, size_t size,
                                  const std::string& serial = "", size_t serialAt = 0);

// A copy of the still test JPEG (256 x 128) at `path` whose Exif and XMP data `edit` changed.
void WriteJpeg(const std::string& path, const std::function<void(Exiv2::ExifData&, Exiv2::XmpData&)>& edit);

// Copies `from` to `to` and appends a trailer of the given version.
void CopyWithTrailer(const std::string& from, const std::string& to, const vel_testing::TrailerContent& content,
                     int version);

// The sample offset of a camera of the footage generator, for a picture of the given size.
std::string SampleOffsetText(const std::string& camera, int width, int height);

}  // namespace vel_testing
