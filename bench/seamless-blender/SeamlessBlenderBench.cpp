// Time per frame of the seamless blend of one dual-fisheye frame into an equirectangular panorama
// of the frame's size (3840 x 1920 and 5760 x 2880), BGR and NV12, with the seam strip at a third
// and at full size: the whole blend (match plus blend), the match alone and the template blend
// alone. The reference in the same run is the same pipeline from OpenCV: both strips by
// cv::remap, DIS flow both ways, both lenses by cv::remap and cv::blendLinear; the ratio is its
// time over ours; ffmpeg's v360 filter on the same frame is timed beside it. The raw still path of the DNG export (a 6000 x 3000 mosaic into 5760 x 2880,
// code 13) is timed in seconds beside the raw template blender alone.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include "DualFisheyeFrame.h"
#include "../common/RawVideoFrames.h"
#include "BlenderBGR/SeamlessBlenderBGR.h"
#include "BlenderNV12/SeamlessBlenderNV12.h"
#include "BlenderRaw/TemplateBlenderRaw.h"
#include "SeamlessBlender.h"
#include "TempDir.h"
#include "calibration/LensModel.h"
#include "footage/CameraTable.h"
#include "footage/FisheyeRenderer.h"
#include "footage/LensRig.h"
#include "footage/Scene.h"
#include "llog/llog.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kReferenceFrames = 5;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The BGR class prints a time line per match; the benchmark's own output stays readable.
struct QuietStdout {
    struct Null : std::streambuf {
        int overflow(int c) override { return c; }
    } sink;
    std::streambuf* old = std::cout.rdbuf(&sink);
    ~QuietStdout() { std::cout.rdbuf(old); }
};

using bench_frames::FrameOfWidth;
using Frame = bench_frames::DualFisheyeFrame;

// The maps a blender built, for the reference pipeline.
template <class Blender>
struct Maps : Blender {
    using Blender::fisheyeMap;
    using Blender::stripSamplingLens0;
    using Blender::stripSamplingLens1;
};

// Normalised positions into pixel positions of an image of the given size.
cv::Mat PixelMap(const cv::Mat& normalised, cv::Size image) {
    cv::Mat out;
    normalised.copyTo(out);
    cv::multiply(out, cv::Scalar(image.width - 1, image.height - 1), out);
    return out;
}

// The OpenCV pipeline on one frame: seconds per frame.
double ReferenceSeconds(const cv::Mat& fisheyeMap, const cv::Mat& strip0, const cv::Mat& strip1,
                        const cv::Mat& leftAlpha, const Frame& f, bool nv12) {
    const cv::Size frameSize = f.bgr.size();
    const int H = leftAlpha.rows;
    const cv::Mat lens0 = PixelMap(fisheyeMap.rowRange(0, H), frameSize);
    const cv::Mat lens1 = PixelMap(fisheyeMap.rowRange(H, 2 * H), frameSize);
    const cv::Mat s0 = PixelMap(strip0, frameSize), s1 = PixelMap(strip1, frameSize);
    const cv::Mat rightAlpha = 1.0f - leftAlpha;
    cv::Mat half0, half1, halfLeft, halfRight;
    if (nv12) {
        const cv::Size half(leftAlpha.cols / 2, H / 2);
        cv::resize(lens0, half0, half, 0, 0, cv::INTER_NEAREST);
        cv::resize(lens1, half1, half, 0, 0, cv::INTER_NEAREST);
        half0 *= 0.5;
        half1 *= 0.5;
        cv::resize(leftAlpha, halfLeft, half, 0, 0, cv::INTER_NEAREST);
        halfRight = 1.0f - halfLeft;
    }
    const cv::Ptr<cv::DISOpticalFlow> flow = cv::DISOpticalFlow::create(cv::DISOpticalFlow::PRESET_MEDIUM);
    cv::Mat grey, left, right, forward, backward, a, b, out, uvA, uvB, uvOut;
    const auto start = Clock::now();
    for (int n = 0; n < kReferenceFrames; ++n) {
        if (nv12)
            grey = f.y;
        else
            cv::cvtColor(f.bgr, grey, cv::COLOR_BGR2GRAY);
        cv::remap(grey, left, s0, cv::noArray(), cv::INTER_LINEAR);
        cv::remap(grey, right, s1, cv::noArray(), cv::INTER_LINEAR);
        flow->calc(left, right, forward);
        flow->calc(right, left, backward);
        const cv::Mat& source = nv12 ? f.y : f.bgr;
        cv::remap(source, a, lens0, cv::noArray(), cv::INTER_LINEAR);
        cv::remap(source, b, lens1, cv::noArray(), cv::INTER_LINEAR);
        cv::blendLinear(a, b, leftAlpha, rightAlpha, out);
        if (nv12) {
            cv::remap(f.uv, uvA, half0, cv::noArray(), cv::INTER_LINEAR);
            cv::remap(f.uv, uvB, half1, cv::noArray(), cv::INTER_LINEAR);
            cv::blendLinear(uvA, uvB, halfLeft, halfRight, uvOut);
        }
    }
    return Since(start) / kReferenceFrames;
}

// Seconds per frame of `ffmpeg -vf v360=dfisheye:e` (the lens field of view, same output size) over
// the uncompressed frame repeated; 0 when it fails.
double V360Seconds(const Frame& f, bool nv12) {
    constexpr int kLoops = 20;
    vel_testing::TempDir dir;
    const std::string path = dir.File("frame.raw");
    {
        std::ofstream out(path, std::ios::binary);
        if (nv12) {
            out.write(reinterpret_cast<const char*>(f.y.data), static_cast<std::streamsize>(f.y.total()));
            out.write(reinterpret_cast<const char*>(f.uv.data), static_cast<std::streamsize>(f.uv.total() * 2));
        } else {
            out.write(reinterpret_cast<const char*>(f.bgr.data), static_cast<std::streamsize>(f.bgr.total() * 3));
        }
    }
    const std::string fov = std::to_string(f.fov);
    const double fps = bench_raw::FfmpegFps(path, nv12 ? AV_PIX_FMT_NV12 : AV_PIX_FMT_BGR24, f.bgr.cols, f.bgr.rows, 1,
                                            kLoops, "v360=input=dfisheye:output=e:ih_fov=" + fov + ":iv_fov=" + fov);
    return fps > 0 ? 1.0 / fps : 0.0;
}

// Arguments: output width, NV12 (1) or BGR (0), strip scale mode (0 a third, 2 full size).
template <class Blender>
void RunSeamless(benchmark::State& state, bool nv12) {
    llog::LogConfig::Instance().SetOption(llog::LogConfig::OPTION_MIN_LEVEL, "WARNING");
    const QuietStdout quiet;
    const int width = static_cast<int>(state.range(0));
    const Frame& f = FrameOfWidth(width);
    Maps<Blender> blender;
    blender.setBlenderType(nv12 ? 4 : 0);
    blender.setOutputSize(width, width / 2);
    blender.setScaleMode(static_cast<int>(state.range(2)));
    if (blender.init(f.offset) != 0) {
        state.SkipWithError("init failed");
        return;
    }
    cv::Mat out(width / 2, width, CV_8UC3);
    std::vector<cv::Mat> planes{cv::Mat(width / 2, width, CV_8UC1), cv::Mat(width / 4, width / 2, CV_8UC2)};
    const std::vector<cv::Mat> inputs{f.y, f.uv};
    double match = 0, blend = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (nv12)
            blender.setImage(inputs);
        else
            blender.setImage(f.bgr);
        const auto matched = Clock::now();
        if (nv12)
            blender.blendImageWithNotSetImage(inputs, planes);
        else
            blender.blendImageWithNotSetImage(f.bgr, out);
        match += std::chrono::duration<double>(matched - start).count();
        blend += Since(matched);
        ++frames;
    }
    cv::Mat leftAlpha;
    blender.getLeftAlpha(leftAlpha);
    const double ours = (match + blend) / frames;
    const double reference = ReferenceSeconds(blender.fisheyeMap, blender.stripSamplingLens0,
                                              blender.stripSamplingLens1, leftAlpha, f, nv12);
    state.counters["seamless_ms"] = ours * 1e3;
    state.counters["match_ms"] = match / frames * 1e3;
    state.counters["template_ms"] = blend / frames * 1e3;
    state.counters["opencv_ms"] = reference * 1e3;
    state.counters["opencv_over_ours"] = reference / ours;
    const double v360 = V360Seconds(f, nv12);
    state.counters["v360_ms"] = v360 * 1e3;
    state.counters["v360_over_ours"] = v360 / ours;
}

void BM_SeamlessBGR(benchmark::State& state) { RunSeamless<vel::SeamlessBlenderBGR>(state, false); }
void BM_SeamlessNV12(benchmark::State& state) { RunSeamless<vel::SeamlessBlenderNV12>(state, true); }

BENCHMARK(BM_SeamlessBGR)
    ->ArgNames({"width", "nv12", "scale_mode"})
    ->ArgsProduct({{3840, 5760}, {0}, {0, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SeamlessNV12)
    ->ArgNames({"width", "nv12", "scale_mode"})
    ->ArgsProduct({{3840, 5760}, {1}, {0, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The DNG export's path: make the facade with code 13, the pattern code, init, the identity
// rotation and one blend of the 12-bit mosaic into a zero-filled 2880 x 5760 output.
void BM_RawStill(benchmark::State& state) {
    llog::LogConfig::Instance().SetOption(llog::LogConfig::OPTION_MIN_LEVEL, "WARNING");
    const QuietStdout quiet;
    const Frame& f = FrameOfWidth(6000);
    cv::Mat stacked, mosaic(6000, 3000, CV_16UC1);
    cv::vconcat(f.bgr.colRange(0, 3000), f.bgr.colRange(3000, 6000), stacked);
    for (int i = 0; i < stacked.rows; ++i)
        for (int x = 0; x < stacked.cols; ++x)
            mosaic.at<uint16_t>(i, x) =
                static_cast<uint16_t>(stacked.at<cv::Vec3b>(i, x)[(i + x) % 2 == 0 ? 1 : 2] * 16);
    double seconds = 0;
    int64_t stills = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto facade = std::make_shared<vel::SeamlessBlender>(13);
        facade->setBayerPattern(2);
        facade->init(f.offset);
        facade->setRotationMatrix(cv::Mat::eye(3, 3, CV_32F));
        cv::Mat out = cv::Mat::zeros(2880, 5760, CV_16UC1);
        if (facade->blendImage(mosaic, out) != 0) state.SkipWithError("blend failed");
        seconds += Since(start);
        ++stills;
    }
    // The raw template blender alone over the same mosaic, set up at the default template size
    // as the seamless blender sets it up.
    vel::TemplateBlenderRaw plain;
    plain.setBlendType(13);
    plain.setCfaPattern(2);
    plain.setBlendWidth(16);
    const auto start = Clock::now();
    plain.setup(f.offset);
    cv::Mat out = cv::Mat::zeros(2880, 5760, CV_16UC1);
    plain.blendImage(mosaic, out);
    const double templateSeconds = Since(start);
    state.counters["seamless_s"] = seconds / stills;
    state.counters["template_s"] = templateSeconds;
    state.counters["template_over_ours"] = templateSeconds / (seconds / stills);
}

BENCHMARK(BM_RawStill)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
