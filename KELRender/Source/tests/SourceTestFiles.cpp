/*
 * Each helper leaves a finished file at the path it is given, or builds the bytes or text that go
 * into one, and they share no state. Clips come from ffmpeg, extra packets from a libavformat
 * remux, and JPEG tags and trailers are put on a fresh copy so the source stays as it was.
 * Failures noticed here are thrown as exceptions.
 */
#include "SourceTestFiles.h"

#include <cstring>
#include <filesystem>
#include <stdexcept>

extern "C" {
#include <libavformat/avformat.h>
}

#include <exiv2/exiv2.hpp>

#include "TestMedia.h"
#include "footage/CameraTable.h"
#include "footage/FootageGenerator.h"

namespace vel_testing {
namespace {

void Fail(const std::string& message) { throw std::runtime_error(message); }

}  // namespace

void MakeClip(const std::string& path, const std::string& fps, double seconds, const std::string& description) {
    std::vector<std::string> args = {"-f",       "lavfi",
                                     "-i",       "testsrc=size=64x32:rate=" + fps,
                                     "-t",       std::to_string(seconds),
                                     "-c:v",     "libx264",
                                     "-pix_fmt", "yuv420p",
                                     "-r",       fps};
    if (!description.empty()) {
        args.push_back("-metadata");
        args.push_back("description=" + description);
    }
    args.insert(args.end(), {"-f", "mp4", "OUT"});
    vel_testing::RunFFmpeg(args, path);
}

void AddSubtitlePacket(const std::string& in, const std::string& out, const std::vector<uint8_t>& bytes) {
    // Set by the first callback and read by the second through the reference captures, so the
    // stream must be added before the packet is written.
    int subtitleIndex = -1;
    vel_testing::RemuxToMp4(
        in, out,
        [&](AVFormatContext*, AVFormatContext* output) {
            AVStream* subtitle = avformat_new_stream(output, nullptr);
            subtitle->codecpar->codec_type = AVMEDIA_TYPE_SUBTITLE;
            subtitle->codecpar->codec_id = AV_CODEC_ID_MOV_TEXT;
            // In ticks of 1/1000 s the packet's duration of 100 below is 0.1 s.
            subtitle->time_base = AVRational{1, 1000};
            subtitleIndex = subtitle->index;
        },
        [&](AVFormatContext* output) {
            AVPacket* packet = av_packet_alloc();
            // The payload goes in byte for byte, so any length prefix the subtitle format wants
            // must already be in it.
            av_new_packet(packet, static_cast<int>(bytes.size()));
            std::memcpy(packet->data, bytes.data(), bytes.size());
            packet->stream_index = subtitleIndex;
            packet->pts = packet->dts = 0;
            packet->duration = 100;
            packet->flags |= AV_PKT_FLAG_KEY;
            const int written = av_interleaved_write_frame(output, packet);
            // The write has taken over the packet's data even when it fails; this frees the packet
            // itself, before Fail can throw past it.
            av_packet_free(&packet);
            if (written < 0) Fail("cannot write the subtitle packet");
        });
}

std::vector<uint8_t> MicaV1Record(int width, int height, uint32_t lensCode,
                                  const std::vector<std::vector<double>>& lenses, size_t size,
                                  const std::string& serial, size_t serialAt) {
    std::vector<uint8_t> r(size, 0);
    auto put = [&](size_t at, const void* data, size_t n) {
        // A field that doesn't fit is dropped whole, so a small size gives a cut-off record: with
        // 80 bytes, lens 0 (32 to 55) is written and lens 1 (64 to 87) is not, though the count
        // still says two.
        if (at + n <= r.size()) std::memcpy(r.data() + at, data, n);
    };
    const uint16_t w = static_cast<uint16_t>(width);
    const uint16_t h = static_cast<uint16_t>(height);
    const uint8_t count = static_cast<uint8_t>(lenses.size());
    put(16, &w, 2);
    put(18, &h, 2);
    put(20, &lensCode, 4);
    put(24, &count, 1);
    for (size_t i = 0; i < lenses.size(); ++i) {
        int32_t raw[6];
        // Fixed point in thousandths, so 1.5 is stored as 1500. Each lens must supply six values.
        for (int k = 0; k < 6; ++k) raw[k] = static_cast<int32_t>(std::lround(lenses[i][k] * 1000.0));
        // Lenses are 32 bytes apart but fill 24; the last 8 stay zero.
        put(32 + 32 * i, raw, sizeof(raw));
    }
    if (!serial.empty()) put(serialAt, serial.data(), serial.size());
    return r;
}

void WriteJpeg(const std::string& path, const std::function<void(Exiv2::ExifData&, Exiv2::XmpData&)>& edit) {
    std::filesystem::copy_file(vel_testing::TestMediaPath(vel_testing::TestMedia::kStillJpeg), path,
                               std::filesystem::copy_options::overwrite_existing);
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    Exiv2::ExifData exif = image->exifData();
    Exiv2::XmpData xmp = image->xmpData();
    // The edit works on copies that start with the tags already read; nothing reaches the file
    // until writeMetadata.
    edit(exif, xmp);
    image->setExifData(exif);
    image->setXmpData(xmp);
    image->writeMetadata();
}

void CopyWithTrailer(const std::string& from, const std::string& to, const vel_testing::TrailerContent& content,
                     int version) {
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    std::string error;
    if (!vel_testing::AppendTrailer(to, content, version, &error)) Fail(error);
}

std::string SampleOffsetText(const std::string& camera, int width, int height) {
    return vel_testing::SampleOffset(vel_testing::CameraByName(camera), width, height).ToText();
}

}  // namespace vel_testing
