// One automatic lens calibration of a generated photo, as the studio runs it off the GUI thread,
// beside OpenCV's AKAZE detection and cross-checked matching of the photo's two lens halves in
// the same run. Reports the seconds of both and ours/OpenCV.
#include <QCoreApplication>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

#include "footage/FootageGenerator.h"
#include "utilities/offset_utils.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Photo {
    cv::Mat frame;  // BGR, side by side
    std::string stated;
    int lensType = 0;
    int offsetCode = 0;
};

// The rendered RGB picture is wrapped in a cv::Mat without a copy, and cvtColor then writes its
// BGR result into photo.frame. The returned Photo therefore owns its pixels and outlives the local
// pictures vector. The const_cast is there only because the cv::Mat constructor takes a mutable
// pointer; the pixels are just read.
Photo MakePhoto(const std::string& camera, int width, int height) {
    vel_testing::FootageConfig config;
    config.camera = camera;
    config.width = width;
    config.height = height;
    config.scene = vel_testing::SceneOptions{0, 0, false, 0.0};
    const vel_testing::FootageGenerator generator(config);
    std::vector<vel_testing::Image> pictures;
    generator.RenderPhoto(&pictures);
    const vel_testing::Image& p = pictures.at(0);
    Photo photo;
    cv::cvtColor(cv::Mat(p.height, p.width, CV_8UC3, const_cast<uint8_t*>(p.rgb.data())), photo.frame,
                 cv::COLOR_RGB2BGR);
    // The calibration is handed an offset moved away from the rig's own one, rounded and written
    // as text, so it has an error to correct.
    photo.stated = vel_testing::MisstatedOffset(generator.Rig().Offset()).Rounded().ToText();
    photo.lensType = generator.Rig().Camera().lensId;
    photo.offsetCode = generator.Rig().Camera().cameraType;
    return photo;
}

// For a 3840 wide frame half is 1920, so the two column ranges cover 0 to 1919 and 1920 to 3839.
// colRange shares the pixels of gray instead of copying them, and ending at 2 * half keeps both
// halves equally wide even if the width were odd.
void Reference(const cv::Mat& frame) {
    cv::Mat gray;
    cv::cvtColor(frame, gray, cv::COLOR_BGR2GRAY);
    const int half = gray.cols / 2;
    const cv::Ptr<cv::AKAZE> akaze = cv::AKAZE::create();
    std::vector<cv::KeyPoint> k0, k1;
    cv::Mat d0, d1;
    akaze->detectAndCompute(gray.colRange(0, half), cv::noArray(), k0, d0);
    akaze->detectAndCompute(gray.colRange(half, 2 * half), cv::noArray(), k1, d1);
    std::vector<cv::DMatch> matches;
    // The true argument turns on cross-checking: a pair stays only if each descriptor is the
    // other's nearest. Hamming distance fits the binary descriptors that AKAZE makes by default.
    cv::BFMatcher(cv::NORM_HAMMING, true).match(d0, d1, matches);
    benchmark::DoNotOptimize(matches.size());
}

void Calibrate(benchmark::State& state, const Photo& photo) {
    double ours = 0, reference = 0;
    for (auto _ : state) {
        // A new helper per iteration makes every run start from the stated offset and not from the
        // previous result. It is built before t0, so its construction is left out of the
        // calibration's seconds.
        studio::OffsetHelper helper(photo.stated);
        std::string result;
        const auto t0 = Clock::now();
        const bool ok =
            helper.runCalibration({photo.frame}, {photo.lensType, photo.lensType}, photo.offsetCode, result, false);
        const auto t1 = Clock::now();
        Reference(photo.frame);
        const auto t2 = Clock::now();
        // A failed calibration ends the whole program, so its time can't enter the averages.
        if (!ok) std::abort();
        ours += Seconds(t1 - t0);
        reference += Seconds(t2 - t1);
    }
    const double n = double(state.iterations());
    state.counters["calibration_s"] = ours / n;
    state.counters["opencv_akaze_s"] = reference / n;
    // Above 1 the calibration is the slower one: 3 s against 2 s gives 1.5. The benchmark's own
    // time per iteration holds both parts, so only these counters tell them apart.
    state.counters["ours_per_opencv"] = reference > 0 ? ours / reference : 0;
}

void BM_Calibrate3840x1920(benchmark::State& state) {
    // Being static, the photo is rendered on the first call only, ahead of the timed loop, and
    // later calls reuse it.
    static const Photo photo = MakePhoto("Velmora 4K", 3840, 1920);
    Calibrate(state, photo);
}
BENCHMARK(BM_Calibrate3840x1920)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_Calibrate5760x2880(benchmark::State& state) {
    static const Photo photo = MakePhoto("Velmora Arc2", 5760, 2880);
    Calibrate(state, photo);
}
BENCHMARK(BM_Calibrate5760x2880)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The application object must exist before any benchmark runs and lives until main returns,
    // which is why main is written out here.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
