// Clips of cameras that record with a gyro delay and a rolling shutter, shaken by some ten degrees,
// panned and rolled, exported stabilised through vel_export: every frame shows the still world,
// level, in the top, middle and bottom rows of each lens about as well as the export of a camera
// that does not move. Clips filmed with twice the timing their camera states fail the same checks:
// the checks see a timing that is dropped or doubled.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "TempDir.h"
#include "TestMedia.h"
#include "extra_info/serializer/metadata_keys.h"
#include "footage/FootageGenerator.h"
#include "footage/Image.h"

namespace {

namespace key = extra_info::metadata_key;
using extra_info::MetadataValue;
using vel_testing::CameraTiming;
using vel_testing::FootageConfig;
using vel_testing::FootageGenerator;
using vel_testing::Image;
using vel_testing::RunProgram;

constexpr double kPi = 3.14159265358979323846;
constexpr int kWidth = 1024;
constexpr int kHeight = 512;
constexpr double kSeamMargin = 3.0;  // degrees beyond half the blend band left out
constexpr double kMaxTilt = 0.5;     // degrees
constexpr double kMaxLoss = 3.0;     // dB below the still camera's export, over a frame
// The same for a third of a lens picture: the moving camera's pictures lose more to the clip's
// compression in some places than in others. A timing off by the camera's own costs 8 dB and more.
constexpr double kMaxBandLoss = 4.5;

struct Clip {
    std::string name;
    std::string camera;
    int fps = 30;
    bool still = false;
    // What the camera films with; without one, its own timing.
    std::optional<CameraTiming> filmed;
    // Timing the file states over what it was filmed with.
    std::optional<CameraTiming> stated;
};

// How one export compares with the still world.
struct Figures {
    double tilt = 0;  // worst angle of an axis mark from its place, degrees
    // Per frame, for lens 0 top, middle and bottom, then lens 1 the same: the PSNR of the pixels
    // the lens filmed with rows of that third, and of the same pixels in the still camera's export.
    std::map<int, std::array<double, 6>> bandPsnr;
    std::map<int, std::array<double, 6>> stillPsnr;
    // The same over all six.
    std::map<int, double> framePsnr;
    std::map<int, double> stillFramePsnr;
    Image middle;                     // the middle frame
    std::vector<uint8_t> middleMask;  // its pixels away from the seam
};

FootageConfig ConfigOf(const Clip& clip) {
    FootageConfig c;
    c.camera = clip.camera;
    c.width = kWidth;
    c.height = kHeight;
    c.fps = clip.fps;
    c.duration = 1.0;
    c.audio = false;
    c.scene = vel_testing::SceneOptions{2048, 1024, false, 0};
    vel_testing::MotionConfig m = vel_testing::StillMotion(c.duration + 2 * FootageGenerator::kLeadIn, 500.0);
    m.roll0 = 4 * kPi / 180;
    m.pitch0 = -3 * kPi / 180;
    if (!clip.still) {
        m.panRate = 20 * kPi / 180;
        // Sines from 0: at the first sample the camera is held as the still one is, so both
        // stabilised exports show the world from the same heading.
        m.shake = {{0, 13 * kPi / 180, 0.9, 0}, {1, 11 * kPi / 180, 1.2, 0}, {2, 9 * kPi / 180, 0.7, 0}};
    }
    c.motion = m;
    c.timing = clip.filmed;
    if (clip.stated) {
        c.extraMetadata[key::kGyroDelayTime] = MetadataValue(clip.stated->gyroDelayMs);
        c.extraMetadata[key::kSweepTime] = MetadataValue(clip.stated->sweepMs);
    }
    return c;
}

struct Mark {
    Eigen::Vector3d axis;
    int colour[3];
};
// The red disc on +X and the blue one on +Z, both on the horizon.
const Mark kMarks[] = {{{1, 0, 0}, {230, 40, 40}}, {{0, 0, 1}, {40, 60, 230}}};

// The direction of the centre of the mark's pixels within 60 pixels of a place, the window
// following the centre; none when too few.
std::optional<Eigen::Vector3d> FindMark(const Image& image, const Mark& mark, Eigen::Vector2d near) {
    for (int round = 0; round < 6; ++round) {
        double sx = 0, sy = 0, n = 0;
        for (int y = int(near.y()) - 60; y <= int(near.y()) + 60; ++y) {
            if (y < 0 || y >= image.height) continue;
            for (int dx = -60; dx <= 60; ++dx) {
                const int x = ((int(near.x()) + dx) % image.width + image.width) % image.width;
                const uint8_t* p = image.Pixel(x, y);
                if (std::abs(p[0] - mark.colour[0]) + std::abs(p[1] - mark.colour[1]) +
                        std::abs(p[2] - mark.colour[2]) <
                    60) {
                    sx += int(near.x()) + dx + 0.5;
                    sy += y + 0.5;
                    ++n;
                }
            }
        }
        if (n < 20) return std::nullopt;
        near = Eigen::Vector2d(sx / n, sy / n);
    }
    return vel_testing::Scene::DirectionAt(near.x() / image.width, near.y() / image.height);
}

class StabilisedExport : public ::testing::Test {
protected:
    static void SetUpTestSuite() { dir_ = new vel_testing::TempDir(); }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    // Films the clip, exports it stabilised and measures the frames against the still world, and
    // the still camera's export on the same pixels.
    static Figures Measure(const Clip& clip, const Figures* still = nullptr) {
        Figures f;
        const FootageGenerator g(ConfigOf(clip));
        const std::string folder = dir_->File(clip.name);
        std::filesystem::create_directories(folder);
        vel_testing::FootageResult files;
        std::string error;
        if (!g.MakeVideo(folder, &files, &error)) {
            ADD_FAILURE() << error;
            return f;
        }
        const std::string out = folder + "/stabilised.mp4";
        int code = -1;
        const std::string printed =
            RunProgram({VEL_EXPORT_PATH, files.files[0], "--out", out, "--bitrate", "30000"}, &code);
        if (code != 0) {
            ADD_FAILURE() << printed;
            return f;
        }
        const std::string rgb = RunProgram(
            {"ffmpeg", "-nostdin", "-v", "error", "-i", out, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"}, &code);
        const size_t frameBytes = size_t(kWidth) * kHeight * 3;
        if (code != 0 || rgb.size() != frameBytes * size_t(g.FrameCount())) {
            ADD_FAILURE() << "decoded " << rgb.size() << " bytes";
            return f;
        }

        // Every stabilised frame shows the scene as the camera held level with its heading at the
        // first motion sample would.
        const Eigen::Matrix3d o = g.Rig().Orientation();
        const Eigen::Matrix3d shown = o.transpose() * g.LevelledRotation(g.FirstSampleTime()) * o;
        const double limit = g.Rig().Camera().seamBlendAngle * 0.5 + kSeamMargin;
        Image truth(kWidth, kHeight);
        std::vector<Eigen::Vector3d> sceneDirection(size_t(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const Eigen::Vector3d s =
                    shown.transpose() * vel_testing::Scene::DirectionAt((x + 0.5) / kWidth, (y + 0.5) / kHeight);
                sceneDirection[size_t(y) * kWidth + x] = s;
                float c[3];
                g.GetScene().Sample(s, 0.0, c);
                for (int i = 0; i < 3; ++i) truth.Pixel(x, y)[i] = uint8_t(std::lround(std::clamp(c[i], 0.0f, 255.0f)));
            }
        }
        std::vector<std::optional<Eigen::Vector3d>> truthMarks;
        for (const Mark& mark : kMarks) {
            const Eigen::Vector2d uv = vel_testing::Scene::PositionOf(shown * mark.axis);
            truthMarks.push_back(FindMark(truth, mark, Eigen::Vector2d(uv.x() * kWidth, uv.y() * kHeight)));
        }

        const int frames = g.FrameCount();
        for (int k : {0, frames / 4, frames / 2, 3 * frames / 4, frames - 1}) {
            Image frame(kWidth, kHeight);
            std::copy_n(rgb.begin() + std::ptrdiff_t(frameBytes) * k, frameBytes, frame.rgb.begin());
            if (k == frames / 2) f.middle = frame;
            for (size_t m = 0; m < std::size(kMarks); ++m) {
                if (!truthMarks[m]) {
                    ADD_FAILURE() << "mark " << m << " not in the truth";
                    continue;
                }
                const Eigen::Vector2d uv = vel_testing::Scene::PositionOf(*truthMarks[m]);
                const auto found = FindMark(frame, kMarks[m], Eigen::Vector2d(uv.x() * kWidth, uv.y() * kHeight));
                const double angle =
                    found ? std::acos(std::clamp(found->dot(*truthMarks[m]), -1.0, 1.0)) * 180 / kPi : 180.0;
                f.tilt = std::max(f.tilt, angle);
            }
            // Each pixel's lens and the third of that lens picture its row lies in, as frame k filmed it.
            const Eigen::Matrix3d toCamera = g.FrameRotation(k) * o;
            std::array<std::vector<uint8_t>, 6> masks;
            for (auto& mask : masks) mask.assign(size_t(kWidth) * kHeight, 0);
            if (k == frames / 2) f.middleMask.assign(sceneDirection.size(), 0);
            for (size_t p = 0; p < sceneDirection.size(); ++p) {
                const Eigen::Vector3d c = toCamera * sceneDirection[p];
                if (std::abs(vel_testing::LensRig::SeamAngle(c)) <= limit) continue;
                if (k == frames / 2) f.middleMask[p] = 1;
                if (still && !still->middleMask[p]) continue;
                const int lens = g.Rig().SeamAlpha(c) >= 0.5 ? 0 : 1;
                const double v = g.Rig().Lens(lens).Project(c).y() / g.Rig().Offset().height;
                masks[size_t(lens * 3 + std::clamp(int(v * 3), 0, 2))][p] = 1;
            }
            std::vector<uint8_t> all(sceneDirection.size(), 0);
            for (const auto& mask : masks) {
                for (size_t p = 0; p < all.size(); ++p) all[p] |= mask[p];
            }
            f.framePsnr[k] = vel_testing::Psnr(frame, truth, all);
            f.stillFramePsnr[k] = still ? vel_testing::Psnr(still->middle, truth, all) : NAN;
            std::array<double, 6>& psnr = f.bandPsnr[k];
            std::array<double, 6>& stillPsnr = f.stillPsnr[k];
            for (size_t b = 0; b < masks.size(); ++b) {
                const bool enough = std::count(masks[b].begin(), masks[b].end(), 1) > 2000;
                psnr[b] = enough ? vel_testing::Psnr(frame, truth, masks[b]) : NAN;
                stillPsnr[b] = enough && still ? vel_testing::Psnr(still->middle, truth, masks[b]) : NAN;
            }
        }
        std::cout << "[ figures ] " << clip.name << ": tilt " << f.tilt << " deg";
        if (still) std::cout << ", loss " << WorstLoss(f) << " dB, in a band " << WorstBandLoss(f) << " dB";
        std::cout << ", bands";
        for (const auto& [k, psnr] : f.bandPsnr) {
            std::cout << " | " << k << ":";
            for (size_t b = 0; b < psnr.size(); ++b) {
                std::cout << " " << std::round(psnr[b] * 10) / 10;
                if (still) std::cout << "/" << std::round(f.stillPsnr[k][b] * 10) / 10;
            }
        }
        std::cout << std::endl;
        return f;
    }

    // The worst shortfall of a frame, and of a band, against the still camera's export of the same
    // pixels, dB.
    static double WorstLoss(const Figures& moving) {
        double worst = 0;
        for (const auto& [k, psnr] : moving.framePsnr) worst = std::max(worst, moving.stillFramePsnr.at(k) - psnr);
        return worst;
    }
    static double WorstBandLoss(const Figures& moving) {
        double worst = 0;
        for (const auto& [k, psnr] : moving.bandPsnr) {
            for (size_t b = 0; b < psnr.size(); ++b) {
                const double still = moving.stillPsnr.at(k)[b];
                if (!std::isnan(psnr[b]) && !std::isnan(still)) worst = std::max(worst, still - psnr[b]);
            }
        }
        return worst;
    }
    static bool Passes(const Figures& f) {
        return f.tilt <= kMaxTilt && WorstLoss(f) <= kMaxLoss && WorstBandLoss(f) <= kMaxBandLoss;
    }

    static vel_testing::TempDir* dir_;
};
vel_testing::TempDir* StabilisedExport::dir_ = nullptr;

// One camera's timing a test, so that each stays well inside its bound under a sanitizer too.
struct TimingCase {
    const char* name;
    Clip clip;
    // Filmed with twice the timing the camera states or has; none for a camera without timing.
    std::optional<Clip> doubled;
};

void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.name; }

class ShakenClip : public StabilisedExport, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(ShakenClip, StandsStillAndLevelInEveryRowWithItsCamerasTiming) {
    const TimingCase& c = GetParam();
    const Figures still = Measure({std::string("still-") + c.name, c.clip.camera, 30, true, {}, {}});
    EXPECT_LE(still.tilt, kMaxTilt);
    const Figures right = Measure(c.clip, &still);
    EXPECT_LE(right.tilt, kMaxTilt);
    EXPECT_LE(WorstLoss(right), kMaxLoss);
    EXPECT_LE(WorstBandLoss(right), kMaxBandLoss);
    if (!c.doubled) return;
    const Figures wrong = Measure(*c.doubled, &still);
    EXPECT_FALSE(Passes(wrong)) << "a timing off by the camera's own passes: tilt " << wrong.tilt << ", loss "
                                << WorstLoss(wrong) << " dB, in a band " << WorstBandLoss(wrong) << " dB";
}

const CameraTiming kStated{25, 0, true};
INSTANTIATE_TEST_SUITE_P(
    Cameras, ShakenClip,
    ::testing::Values(
        TimingCase{"Arc2Stated",
                   {"arc2-stated", "Velmora Arc2", 30, false, kStated, {}},
                   Clip{"arc2-stated-doubled", "Velmora Arc2", 30, false, CameraTiming{50, 0, false}, kStated}},
        TimingCase{"Arc2Stated60",
                   {"arc2-stated-60", "Velmora Arc2", 60, false, kStated, {}},
                   Clip{"arc2-stated-60-doubled", "Velmora Arc2", 60, false, CameraTiming{50, 0, false}, kStated}},
        TimingCase{"Arc2Fixed",
                   {"arc2-fixed", "Velmora Arc2", 30, false, CameraTiming{34, 23.51, false}, {}},
                   Clip{"arc2-fixed-doubled", "Velmora Arc2", 30, false, CameraTiming{68, 47.02, false}, {}}},
        TimingCase{"ArcFixed",
                   {"arc-fixed", "Velmora ARC", 30, false, {}, {}},
                   Clip{"arc-fixed-doubled", "Velmora ARC", 30, false, CameraTiming{6, 62, false}, {}}},
        // A camera without timing.
        TimingCase{"Velmora4K", {"4k", "Velmora 4K", 30, false, {}, {}}, std::nullopt}),
    [](const ::testing::TestParamInfo<TimingCase>& info) { return std::string(info.param.name); });

}  // namespace
