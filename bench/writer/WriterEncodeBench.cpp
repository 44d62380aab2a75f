// Encoding the same raw 3840x1920 frames to an H.264 MP4 through the media asset writer and with
// `ffmpeg` (rawvideo input) at the same codec settings, in one run. Reports both frame rates and
// writer/ffmpeg; the goal is a ratio of at least 0.95.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "TestMedia.h"
#include "av_toolbox/ffmpeg_util.h"
#include "av_toolbox/frame_util.h"
#include "editor2/writer/MediaAssetWriter.h"
#include "editor2/writer/MediaAssetWriterFrameInput.h"
#include "llog/llog.h"

namespace {

using Clock = std::chrono::steady_clock;

// Both sides are even, as the half-size chroma planes need. One picture is 3840 * 1920 * 3 / 2 =
// 11,059,200 bytes.
constexpr int kWidth = 3840;
constexpr int kHeight = 1920;
// Held in memory and repeated, so that 64 frames are encoded while just 8 pictures, about 88 MB,
// are stored.
constexpr int kDistinctFrames = 8;
constexpr int kLoops = 8;  // frames encoded per run: kDistinctFrames * kLoops
constexpr int kFps = 30;
// One set of codec settings for both sides.
constexpr const char* kPreset = "veryfast";
constexpr int kBitrate = 40000000;
constexpr int kGop = 30;
constexpr int kBFrames = 2;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Packed YUV420P pictures with texture and motion, so that the encoder has real work.
std::vector<std::shared_ptr<AVFrame>> MakeFrames() {
    std::vector<std::shared_ptr<AVFrame>> frames;
    // A fixed seed gives the same pictures in each run, which keeps the figures of different runs
    // comparable.
    uint32_t seed = 12345;
    for (int i = 0; i < kDistinctFrames; ++i) {
        auto frame = vel::NewVideoAVFrame(kWidth, kHeight, AV_PIX_FMT_YUV420P, 1);
        for (int y = 0; y < kHeight; ++y) {
            uint8_t* row = frame->data[0] + y * frame->linesize[0];
            for (int x = 0; x < kWidth; ++x) {
                // Unsigned arithmetic wraps by definition here. The next line takes the noise from
                // the high bits, since the low bits of such a generator repeat after short
                // periods.
                seed = seed * 1664525u + 1013904223u;
                // The pattern moves 6 pixels to the left per frame. The sum stays within 16 to 222
                // (199 + 16 + 7), so the cast never wraps. At x = 100, y = 16, i = 2 it is 112 / 8
                // + 2 * 3 = 20, plus 16, which is 36 before the noise of 0 to 7.
                row[x] = static_cast<uint8_t>(((x + 6 * i) / 8 + (y / 8) * 3) % 200 + 16 + ((seed >> 28) & 7));
            }
        }
        for (int plane = 1; plane < 3; ++plane) {
            for (int y = 0; y < kHeight / 2; ++y) {
                uint8_t* row = frame->data[plane] + y * frame->linesize[plane];
                // Chroma stays within 96 to 159 and moves along the diagonal, without noise.
                for (int x = 0; x < kWidth / 2; ++x) row[x] = static_cast<uint8_t>(96 + ((x + y + 5 * i) / 16) % 64);
            }
        }
        frames.push_back(frame);
    }
    return frames;
}

// Writes the Y, U and V planes of each frame one after another with no header or padding. The
// rawvideo reader cuts the file into frames by the size and pixel format given on the command line
// alone, so one extra byte would shift all that follows.
void WriteRaw(const std::vector<std::shared_ptr<AVFrame>>& frames, const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const auto& frame : frames) {
        for (int plane = 0; plane < 3; ++plane) {
            const int w = plane ? kWidth / 2 : kWidth;
            const int h = plane ? kHeight / 2 : kHeight;
            for (int y = 0; y < h; ++y) {
                // Row by row, because linesize may be larger than the visible width.
                out.write(reinterpret_cast<const char*>(frame->data[plane] + y * frame->linesize[plane]), w);
            }
        }
    }
}

// Frames written; -1 on failure.
int64_t EncodeWithWriter(const std::vector<std::shared_ptr<AVFrame>>& frames, const std::string& path) {
    using K = vel::InputSettingKey;
    // Mirrors the command line in EncodeWithFFmpeg, and hardware encoding is off because libx264
    // runs on the CPU. A setting changed on one side has to change on the other, or the ratio
    // compares different work.
    vel::InputSettings settings{
        {K::kCodecID, AV_CODEC_ID_H264},
        {K::kEnableVideoHwaccel, false},
        {K::kTimebase, AVRational{1, 30000}},
        {K::kVideoFramerate, AVRational{kFps, 1}},
        {K::kVideoPixelFormat, AV_PIX_FMT_YUV420P},
        {K::kVideoWidth, kWidth},
        {K::kVideoHeight, kHeight},
        {K::kVideoPreset, std::string(kPreset)},
        {K::kVideoBitrate, kBitrate},
        {K::kVideoGopSize, kGop},
        {K::kVideoBFrames, kBFrames},
        {K::kVideoThreads, 0},  // FFmpeg chooses, as -threads 0 does
    };
    auto writer = std::make_shared<vel::MediaAssetWriter>(path, "mp4", vel::InputSettings{});
    auto input = std::make_shared<vel::MediaAssetWriterFrameInput>(settings);
    writer->AddInput(input);
    // The writer's calls report failure as true, here as well as in AppendFrame and FinishWriting.
    if (writer->StartWriting()) {
        writer->FinishWriting();
        return -1;
    }
    int64_t written = 0;
    for (int loop = 0; loop < kLoops; ++loop) {
        for (const auto& source : frames) {
            // A new reference with its own timestamp; the pixels are shared.
            auto frame = vel::CloneAVFrame(source);
            // Timestamps count in units of 1/30000 s, so a frame lasts 30000 / 30 = 1000: frame 1
            // gets 1000 and frame 63 gets 63000. Counting over all loops keeps them rising when
            // the pictures repeat. kFps has to divide 30000 evenly.
            frame->pts = written * (30000 / kFps);
            if (input->AppendFrame(std::make_shared<vel::MediaSample>(frame))) {
                writer->FinishWriting();
                return -1;
            }
            ++written;
        }
    }
    // Finishing can fail too, and then the frames already appended do not count.
    return writer->FinishWriting() ? -1 : written;
}

// -stream_loop takes the number of repeats after the first pass, so kLoops - 1 = 7 gives 8 passes
// and the same 64 frames as the writer. -y lets each iteration overwrite the file of the one
// before.
bool EncodeWithFFmpeg(const std::string& raw, const std::string& path) {
    int code = 0;
    vel_testing::RunProgram({"ffmpeg",
                             "-nostdin",
                             "-v",
                             "error",
                             "-y",
                             "-f",
                             "rawvideo",
                             "-pix_fmt",
                             "yuv420p",
                             "-s",
                             std::to_string(kWidth) + "x" + std::to_string(kHeight),
                             "-r",
                             std::to_string(kFps),
                             "-stream_loop",
                             std::to_string(kLoops - 1),
                             "-i",
                             raw,
                             "-c:v",
                             "libx264",
                             "-preset",
                             kPreset,
                             "-b:v",
                             std::to_string(kBitrate),
                             "-x264-params",
                             "force-cfr=1",
                             "-g",
                             std::to_string(kGop),
                             "-bf",
                             std::to_string(kBFrames),
                             "-threads",
                             "0",
                             "-pix_fmt",
                             "yuv420p",
                             path},
                            &code);
    return code == 0;
}

// The pictures and the raw file are made once before the loop, so neither side's time includes
// them. The writer then takes its frames from memory, while ffmpeg's time covers starting the
// process and reading the raw file.
void BM_WriterVersusFFmpeg(benchmark::State& state) {
    vel::InitFFmpeg();
    llog::LogConfig::Instance().SetOption(llog::LogConfig::OPTION_MIN_LEVEL, "WARNING");
    const vel_testing::TempDir dir;
    const std::string raw = dir.File("frames.yuv");
    const auto frames = MakeFrames();
    WriteRaw(frames, raw);

    double writerSeconds = 0;
    double ffmpegSeconds = 0;
    int64_t writerFrames = 0;
    int64_t ffmpegFrames = 0;
    bool failed = false;
    int iteration = 0;
    for (auto _ : state) {
        auto runWriter = [&] {
            const auto start = Clock::now();
            const int64_t written = EncodeWithWriter(frames, dir.File("writer.mp4"));
            writerSeconds += Seconds(start);
            if (written < 0) return false;
            writerFrames += written;
            return true;
        };
        auto runFFmpeg = [&] {
            const auto start = Clock::now();
            const bool ok = EncodeWithFFmpeg(raw, dir.File("ffmpeg.mp4"));
            ffmpegSeconds += Seconds(start);
            // Counted from the constants, since the exit code is all that comes back from ffmpeg.
            if (ok) ffmpegFrames += int64_t(kDistinctFrames) * kLoops;
            return ok;
        };
        // Alternate which side goes first, so that a change in the machine's load hits both.
        const bool writerFirst = iteration++ % 2 == 0;
        // The && skips the second side once the first has failed. Iterations 0 and 2 start with
        // the writer, 1 and 3 with ffmpeg.
        const bool ok = writerFirst ? runWriter() && runFFmpeg() : runFFmpeg() && runWriter();
        if (!ok) {
            state.SkipWithError("writer or ffmpeg failed");
            failed = true;
            break;
        }
    }
    // Keeps the divisions below away from zero and leaves a failed run without counters.
    if (failed || writerSeconds <= 0 || ffmpegSeconds <= 0) return;
    // Rates come from totals over all iterations, not from a mean of single rates: 256 frames in 8
    // s against 10 s would give 32 and 25.6 fps, a ratio of 1.25.
    const double writerFps = writerFrames / writerSeconds;
    const double ffmpegFps = ffmpegFrames / ffmpegSeconds;
    state.counters["writer_fps"] = writerFps;
    state.counters["ffmpeg_fps"] = ffmpegFps;
    state.counters["writer_over_ffmpeg"] = writerFps / ffmpegFps;
    state.counters["frames"] = double(writerFrames) / double(state.iterations());
}
// An even number of iterations gives both orders the same share. Wall time is reported because
// ffmpeg works in another process, whose CPU time would not be counted.
BENCHMARK(BM_WriterVersusFFmpeg)->Iterations(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
