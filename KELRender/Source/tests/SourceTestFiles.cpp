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

namespace kelrender_test {
namespace {

void Fail(const std::string& message) { throw std::runtime_error(message); }

}  // namespace

void MakeClip(const std::string& path, const std::string& fps, double seconds, const std::string& description) {
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                     "testsrc=size=64x32:rate=" + fps, "-t", std::to_string(seconds),
                                     "-c:v", "libx264", "-pix_fmt", "yuv420p", "-r", fps};
    if (!description.empty()) {
        argv.push_back("-metadata");
        argv.push_back("description=" + description);
    }
    argv.push_back("-f");
    argv.push_back("mp4");
    argv.push_back(path);
    int code = 0;
    vel_testing::RunProgram(argv, &code);
    if (code != 0) Fail("ffmpeg failed making " + path);
}

void AddSubtitlePacket(const std::string& in, const std::string& out, const std::vector<uint8_t>& bytes) {
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, in.c_str(), nullptr, nullptr) < 0) Fail("cannot open " + in);
    avformat_find_stream_info(input, nullptr);
    AVFormatContext* output = nullptr;
    if (avformat_alloc_output_context2(&output, nullptr, "mp4", out.c_str()) < 0) Fail("no mp4 muxer");
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        AVStream* dst = avformat_new_stream(output, nullptr);
        avcodec_parameters_copy(dst->codecpar, input->streams[i]->codecpar);
        dst->codecpar->codec_tag = 0;
        dst->time_base = input->streams[i]->time_base;
    }
    AVStream* subtitle = avformat_new_stream(output, nullptr);
    subtitle->codecpar->codec_type = AVMEDIA_TYPE_SUBTITLE;
    subtitle->codecpar->codec_id = AV_CODEC_ID_MOV_TEXT;
    subtitle->time_base = AVRational{1, 1000};
    if (avio_open(&output->pb, out.c_str(), AVIO_FLAG_WRITE) < 0) Fail("cannot write " + out);
    if (avformat_write_header(output, nullptr) < 0) Fail("cannot write header of " + out);
    AVPacket* packet = av_packet_alloc();
    av_new_packet(packet, static_cast<int>(bytes.size()));
    std::memcpy(packet->data, bytes.data(), bytes.size());
    packet->stream_index = subtitle->index;
    packet->pts = packet->dts = 0;
    packet->duration = 100;
    packet->flags |= AV_PKT_FLAG_KEY;
    if (av_interleaved_write_frame(output, packet) < 0) Fail("cannot write the subtitle packet");
    while (av_read_frame(input, packet) >= 0) {
        av_packet_rescale_ts(packet, input->streams[packet->stream_index]->time_base,
                             output->streams[packet->stream_index]->time_base);
        packet->pos = -1;
        if (av_interleaved_write_frame(output, packet) < 0) Fail("cannot write packet of " + out);
    }
    av_packet_free(&packet);
    av_write_trailer(output);
    avio_closep(&output->pb);
    avformat_free_context(output);
    avformat_close_input(&input);
}

std::vector<uint8_t> MicaV1Record(int width, int height, uint32_t lensCode, const std::vector<std::vector<double>>& lenses,
                                  size_t size, const std::string& serial, size_t serialAt) {
    std::vector<uint8_t> r(size, 0);
    auto put = [&](size_t at, const void* data, size_t n) {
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
        for (int k = 0; k < 6; ++k) raw[k] = static_cast<int32_t>(std::lround(lenses[i][k] * 1000.0));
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
    edit(exif, xmp);
    image->setExifData(exif);
    image->setXmpData(xmp);
    image->writeMetadata();
}

void CopyWithTrailer(const std::string& from, const std::string& to, const vel::testing::TrailerContent& content,
                     int version) {
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    std::string error;
    if (!vel::testing::AppendTrailer(to, content, version, &error)) Fail(error);
}

std::string SampleOffsetText(const std::string& camera, int width, int height) {
    return vel::testing::SampleOffset(vel::testing::CameraByName(camera), width, height).ToText();
}

}  // namespace kelrender_test
