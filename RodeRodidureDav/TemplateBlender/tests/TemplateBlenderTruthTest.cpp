// Panoramas blended from generated dual-fisheye frames against the scene they were made from,
// sampled along each output pixel's direction through the generator's own lens matrices.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "BlenderBGR/TemplateBlenderBGR.h"
#include "BlenderNV12/TemplateBlenderNV12.h"
#include "BlenderRaw/TemplateBlenderRaw.h"
#include "BlenderYUV420P/TemplateBlenderYUV420P.h"
#include "footage/CameraTable.h"
#include "footage/LensRig.h"
#include "footage/CvFrames.h"
#include "footage/PictureCompare.h"
#include "BlenderProbe.h"
#include "TintedLensFixture.h"
#include "footage/Scene.h"

namespace vel {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kFrameW = 3840, kFrameH = 1920;
constexpr int kOutW = 2048, kOutH = 1024;
constexpr double kSeamHalfWidth = 5.0 + 2.0;  // half the 10-degree blend band, widened by 2 degrees

// The interleaved chroma plane of an NV12 frame from the U and V planes of an I420 one.
cv::Mat nv12Chroma(const cv::Mat& i420, int width, int height) {
    // An I420 picture is one single-channel image of height * 3 / 2 rows, with the packed U plane
    // starting at row height and V right after it. For 3840 x 1920, U is 1920 x 960, so V begins
    // 1,843,200 bytes further on. This needs a continuous i420, as cvtColor makes. Both headers
    // only point into it, and the const_cast is there because cv::Mat takes a writable pointer;
    // merge copies the samples, so the result owns its data.
    const cv::Mat u(height / 2, width / 2, CV_8UC1, const_cast<uint8_t*>(i420.ptr<uint8_t>(height)));
    const cv::Mat v(height / 2, width / 2, CV_8UC1,
                    const_cast<uint8_t*>(i420.ptr<uint8_t>(height)) + (width / 2) * (height / 2));
    cv::Mat uv;
    cv::merge(std::vector<cv::Mat>{u, v}, uv);
    return uv;
}

// Rig, scene and frame are built once for the whole suite and shared by its tests, so a test may
// read them but must not change them. The tests take the blender's set-up text and the truth from
// the same rig that rendered the frame, so a low score points at the blending and not at two
// differing calibrations.
class TemplateBlenderTruth : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const vel_testing::CameraSpec& camera = vel_testing::CameraByName("Velmora 4K");
        vel_testing::LensOffset offset = vel_testing::LensOffset::Centred(camera, kFrameW, kFrameH);
        // The two lenses get different shifts and turns, with opposite signs in most places. A
        // blender that swapped the lenses, mixed up two axes or dropped a sign would then misplace
        // the picture, which a centred rig could hide.
        offset.lenses[0].centerX += 5.4;
        offset.lenses[0].centerY -= 3.2;
        offset.lenses[0].yaw = 0.8;
        offset.lenses[0].pitch = -0.6;
        offset.lenses[0].roll = 1.1;
        offset.lenses[1].centerX -= 2.7;
        offset.lenses[1].centerY += 3.9;
        offset.lenses[1].radius -= 6;
        offset.lenses[1].yaw = -0.5;
        offset.lenses[1].pitch = 0.9;
        offset.lenses[1].roll = -0.7;
        rig_ = new vel_testing::LensRig(camera, offset.Rounded());
        vel_testing::SceneOptions options;
        options.width = 1024;
        options.height = 512;
        options.movingElement = false;
        scene_ = new vel_testing::Scene(options);
        frame_ = vel_testing::SideBySideFrame(*rig_, *scene_);
    }
    // The raw pointers own their objects and are left dangling here. That is harmless as long as
    // SetUpTestSuite assigns them again before another test of the suite runs, as it does under
    // repeated runs.
    static void TearDownTestSuite() {
        delete scene_;
        delete rig_;
        frame_.release();
    }

    static std::string blenderOffset() { return vel_testing::StitcherOffsetText(*rig_, kFrameW, kFrameH); }

    // The truth at every output pixel of the given template direction (unit, template frame),
    // with the mask of pixels outside the widened seam band.
    static void truth(int width, int height, const std::function<Eigen::Vector3d(int, int)>& direction,
                      cv::Mat& picture, cv::Mat& mask) {
        // Lens 0 serves for the whole sphere, the half seen by lens 1 included, because the
        // template frame is common to both lenses and one lens is enough to tie it to the scene.
        const vel_testing::LensPose& p = rig_->Offset().lenses[0];
        // The blender's turn of lens 0 (with its half turn) and the generator's lens frame.
        const Eigen::Matrix3d toCamera = rig_->Lens(0).Matrix().transpose() * vel_testing::RotY(p.pitch + 90) *
                                         vel_testing::RotZ(p.yaw) * vel_testing::RotX(p.roll) * vel_testing::RotZ(180);
        picture.create(height, width, CV_8UC3);
        // Lens 0 looks along +X in the template frame, hence the axis handed over here. The mask
        // is 0 inside the band, which the graph-cut test uses to pick out the seam itself.
        mask = vel_testing::PictureCompare::SeamBandMask(width, height, direction, Eigen::Vector3d::UnitX(),
                                                         kSeamHalfWidth);
        // Row ranges run on several threads, so direction is called concurrently and must not
        // change shared state. The picture is allocated beforehand and each range writes just its
        // own rows.
        cv::parallel_for_(cv::Range(0, height), [&](const cv::Range& rows) {
            for (int i = rows.start; i < rows.end; ++i)
                for (int j = 0; j < width; ++j) {
                    const Eigen::Vector3d d = direction(i, j);
                    const Eigen::Vector3d scene = rig_->Orientation().transpose() * (toCamera * d);
                    float c[3];
                    scene_->Sample(scene.normalized(), 0, c);
                    // Samples are rounded to nearest and clamped before the narrowing cast, since
                    // a value of 256 would otherwise wrap to 0. The long literals match what
                    // lround returns; std::clamp needs one common type.
                    for (int k = 0; k < 3; ++k)
                        picture.ptr<uint8_t>(i)[j * 3 + k] =
                            static_cast<uint8_t>(std::clamp(std::lround(c[k]), 0L, 255L));
                }
        });
    }

    // The template direction of a pixel of a cube map of six faces, three across and two down: the
    // face's own axis and its two edges, each face widened by one percent so that neighbours meet.
    static Eigen::Vector3d cubeDirection(int i, int j, int face) {
        // The picture must be exactly three faces wide and two high: a column of 3 in the upper
        // row would give index 3 and be taken for the bottom face.
        const int column = j / face, row = i / face;
        // Sampled at the pixel centre and stretched about the middle of the face. With 512-pixel
        // faces the first column gives (0.5 / 512 - 0.5) * 1.01 + 0.5 = -0.004, so a is -0.504,
        // just past the face's edge at -0.5.
        const double u = ((j - column * face + 0.5) / face - 0.5) * 1.01 + 0.5;
        const double v = ((i - row * face + 0.5) / face - 0.5) * 1.01 + 0.5;
        const double a = u - 0.5, b = 0.5 - v;  // right and up across the face
        switch (row * 3 + column) {
            case 0: return Eigen::Vector3d(a, 0.5, b).normalized();    // +Y
            case 1: return Eigen::Vector3d(-a, -0.5, b).normalized();  // -Y
            case 2: return Eigen::Vector3d(b, a, 0.5).normalized();    // +Z, the top
            case 3: return Eigen::Vector3d(-b, a, -0.5).normalized();  // -Z, the bottom
            case 4: return Eigen::Vector3d(-0.5, a, b).normalized();   // -X
            default: return Eigen::Vector3d(0.5, -a, b).normalized();  // +X
        }
    }

    static Eigen::Vector3d panoDirection(int i, int j, int width, int height, const Eigen::Matrix3d& rotation) {
        // Theta runs down from the +Z pole and phi runs backwards from a full turn to 0. The left
        // edge therefore looks at +X, a quarter of the width at -Y, the middle at -X and three
        // quarters at +Y. Lens 0 is thus split between the two side edges, lens 1 fills the
        // middle, and the seams lie around the quarter columns.
        const double theta = (i + 0.5) * kPi / height, phi = 2 * kPi - (j + 0.5) * 2 * kPi / width;
        return rotation *
               Eigen::Vector3d(std::cos(phi) * std::sin(theta), std::sin(phi) * std::sin(theta), std::cos(theta));
    }

    // Size and layout go in before setup. The fatal assertion leaves just this helper, so after a
    // failed setup the calling test is marked failed but still runs on. Blend type and CFA pattern
    // are left to the caller, who sets them before this call.
    static void setUp(TemplateBlenderImpl& blender, int templateW, int templateH, int layout = 0) {
        blender.setPanoramaSize(templateW, templateH);
        blender.setLayout(layout);
        ASSERT_EQ(blender.setup(blenderOffset()), 0);
    }

    static vel_testing::LensRig* rig_;
    static vel_testing::Scene* scene_;
    static cv::Mat frame_;
};

vel_testing::LensRig* TemplateBlenderTruth::rig_ = nullptr;
vel_testing::Scene* TemplateBlenderTruth::scene_ = nullptr;
cv::Mat TemplateBlenderTruth::frame_;

struct TemplateSize {
    int width, height;
};
// One template is smaller than the 2048 x 1024 output, which then has to be interpolated by a
// factor of 2.56, and one matches it pixel for pixel. The cube map test uses both sizes too.
const TemplateSize kTemplates[] = {{800, 400}, {kOutW, kOutH}};

TEST_F(TemplateBlenderTruth, EightBitFormatsShowTheSceneOutsideTheSeam) {
    cv::Mat truthBgr, mask;
    truth(
        kOutW, kOutH, [](int i, int j) { return panoDirection(i, j, kOutW, kOutH, Eigen::Matrix3d::Identity()); },
        truthBgr, mask);
    cv::Mat halfMask;
    // Nearest-neighbour sampling keeps the mask two-valued; an averaging resize would create
    // in-between values along the border of the band.
    cv::resize(mask, halfMask, cv::Size(kOutW / 2, kOutH / 2), 0, 0, cv::INTER_NEAREST);
    cv::Mat frameI420, truthI420;
    // Frame and truth go through the same colour conversion and chroma subsampling, so the
    // comparison of planes measures the blender and not the conversion.
    cv::cvtColor(frame_, frameI420, cv::COLOR_BGR2YUV_I420);
    cv::cvtColor(truthBgr, truthI420, cv::COLOR_BGR2YUV_I420);
    const cv::Mat frameY = frameI420.rowRange(0, kFrameH), truthY = truthI420.rowRange(0, kOutH);
    const cv::Mat frameUV = nv12Chroma(frameI420, kFrameW, kFrameH), truthUV = nv12Chroma(truthI420, kOutW, kOutH);
    std::vector<cv::Mat> frameUandV, truthUandV;
    cv::split(frameUV, frameUandV);
    cv::split(truthUV, truthUandV);

    for (const TemplateSize t : kTemplates) {
        SCOPED_TRACE(::testing::Message() << "template " << t.width << " x " << t.height);
        {
            TemplateBlenderBGR blender;
            blender.setBlendType(0);
            setUp(blender, t.width, t.height);
            // Starting from black makes any area the blender fails to fill count against it in the
            // comparison.
            cv::Mat out(kOutH, kOutW, CV_8UC3, cv::Scalar::all(0));
            EXPECT_EQ(blender.blendImage(frame_, out), 0);
            // 35 dB at a peak of 255 allows a mean squared error of 65025 / 3162 = 20.6, a typical
            // error of about 4.5 grey levels.
            EXPECT_GE(vel_testing::PictureCompare::Psnr(out, truthBgr, mask, 255), 35.0) << "BGR";
        }
        {
            TemplateBlenderNV12 blender;
            setUp(blender, t.width, t.height);
            std::vector<cv::Mat> out{cv::Mat(kOutH, kOutW, CV_8UC1, cv::Scalar::all(0)),
                                     cv::Mat(kOutH / 2, kOutW / 2, CV_8UC2, cv::Scalar::all(0))};
            EXPECT_EQ(blender.blendImage(std::vector<cv::Mat>{frameY, frameUV}, out), 0);
            EXPECT_GE(vel_testing::PictureCompare::Psnr(out[0], truthY, mask, 255), 35.0) << "NV12 Y";
            EXPECT_GE(vel_testing::PictureCompare::Psnr(out[1], truthUV, halfMask, 255), 35.0) << "NV12 UV";
        }
        {
            TemplateBlenderYUV420P blender;
            blender.setBlendType(9);
            setUp(blender, t.width, t.height);
            std::vector<cv::Mat> out{cv::Mat(kOutH, kOutW, CV_8UC1, cv::Scalar::all(0)),
                                     cv::Mat(kOutH / 2, kOutW / 2, CV_8UC1, cv::Scalar::all(0)),
                                     cv::Mat(kOutH / 2, kOutW / 2, CV_8UC1, cv::Scalar::all(0))};
            EXPECT_EQ(blender.blendImage(std::vector<cv::Mat>{frameY, frameUandV[0], frameUandV[1]}, out), 0);
            EXPECT_GE(vel_testing::PictureCompare::Psnr(out[0], truthY, mask, 255), 35.0) << "YUV420P Y";
            EXPECT_GE(vel_testing::PictureCompare::Psnr(out[1], truthUandV[0], halfMask, 255), 35.0) << "YUV420P U";
            EXPECT_GE(vel_testing::PictureCompare::Psnr(out[2], truthUandV[1], halfMask, 255), 35.0) << "YUV420P V";
        }
    }
}

TEST_F(TemplateBlenderTruth, MosaicsOfEveryPatternShowTheSceneAndShrugOffHotPixels) {
    cv::Mat truthBgr, mask;
    truth(
        kOutW, kOutH, [](int i, int j) { return panoDirection(i, j, kOutW, kOutH, Eigen::Matrix3d::Identity()); },
        truthBgr, mask);
    // Lenses stacked: lens 0 (the left half of the frame) above lens 1.
    cv::Mat stacked;
    // The 3840 x 1920 side-by-side frame becomes 1920 wide and 3840 high, the arrangement handed
    // to the raw blender with blend type 13.
    cv::vconcat(frame_.colRange(0, kFrameW / 2), frame_.colRange(kFrameW / 2, kFrameW), stacked);
    // The output of mt19937 is fixed by the C++ standard, and plain modulo avoids the
    // library-dependent distributions, so a seed of 7 gives the same hot samples on every
    // platform.
    std::mt19937 random(7);
    for (int code = 0; code < 4; ++code) {
        const cv::Mat clean = vel_testing::Mosaic12(stacked, code);
        // Isolated hot samples, well apart from each other.
        cv::Mat hot = clean.clone();
        // Positions keep 4 samples away from the borders: rows run from 4 to rows - 5. The 3000
        // draws over 7,372,800 samples touch about one in 2,458, and a repeated position merely
        // stores the same value again. 4095 is the largest 12-bit sample.
        for (int n = 0; n < 3000; ++n) {
            const int i = 4 + static_cast<int>(random() % static_cast<unsigned>(hot.rows - 8));
            const int x = 4 + static_cast<int>(random() % static_cast<unsigned>(hot.cols - 8));
            hot.at<uint16_t>(i, x) = 4095;
        }
        // The blender's output is a mosaic as well. Mosaicking the truth with the same code means
        // a blend that broke up the colour pattern would be compared with samples of another
        // colour and fail.
        const cv::Mat truthMosaic = vel_testing::Mosaic12(truthBgr, code);
        for (const TemplateSize t : kTemplates) {
            SCOPED_TRACE(::testing::Message() << "code " << code << ", template " << t.width << " x " << t.height);
            TemplateBlenderRaw blender;
            blender.setBlendType(13);
            blender.setCfaPattern(code);
            setUp(blender, t.width, t.height);
            cv::Mat out(kOutH, kOutW, CV_16UC1, cv::Scalar::all(0));
            ASSERT_EQ(blender.blendImage(clean, out), 0);
            const double cleanPsnr = vel_testing::PictureCompare::Psnr(out, truthMosaic, mask, 4095);
            EXPECT_GE(cleanPsnr, 32.0);
            ASSERT_EQ(blender.blendImage(hot, out), 0);
            // A loss below 0.5 dB means the hot samples raise the mean squared error by less than
            // about 12 percent, as 10 to the power 0.05 is 1.12.
            EXPECT_LT(cleanPsnr - vel_testing::PictureCompare::Psnr(out, truthMosaic, mask, 4095), 0.5);
        }
    }
}

TEST_F(TemplateBlenderTruth, CubeMapAndTurnedPanoramaShowTheScene) {
    for (const TemplateSize t : kTemplates) {
        SCOPED_TRACE(::testing::Message() << "template " << t.width << " x " << t.height);
        {
            constexpr int kFace = 512;
            TemplateBlenderBGR blender;
            blender.setBlendType(0);
            setUp(blender, t.width, t.height, 1);
            cv::Mat out(2 * kFace, 3 * kFace, CV_8UC3, cv::Scalar::all(0));
            EXPECT_EQ(blender.blendImage(frame_, out), 0);
            cv::Mat truthBgr, mask;
            truth(
                out.cols, out.rows, [&](int i, int j) { return cubeDirection(i, j, kFace); }, truthBgr, mask);
            EXPECT_GE(vel_testing::PictureCompare::Psnr(out, truthBgr, mask, 255), 35.0) << "cube";
        }
        {
            TemplateBlenderBGR blender;
            blender.setBlendType(0);
            setUp(blender, t.width, t.height);
            // A quarter turn about Z that takes +X to +Y: turned column 512 shows what column 0
            // shows without it. A blender applying the transpose would shift the picture the other
            // way. The matrix r below repeats the turn in double precision for the truth.
            cv::Mat rotation = cv::Mat::eye(3, 3, CV_32F);
            rotation.at<float>(0, 0) = 0, rotation.at<float>(0, 1) = -1;
            rotation.at<float>(1, 0) = 1, rotation.at<float>(1, 1) = 0;
            blender.setRotation(rotation);
            cv::Mat out(kOutH, kOutW, CV_8UC3, cv::Scalar::all(0));
            EXPECT_EQ(blender.blendImage(frame_, out), 0);
            Eigen::Matrix3d r;
            r << 0, -1, 0, 1, 0, 0, 0, 0, 1;
            cv::Mat truthBgr, mask;
            truth(
                kOutW, kOutH, [&](int i, int j) { return panoDirection(i, j, kOutW, kOutH, r); }, truthBgr, mask);
            EXPECT_GE(vel_testing::PictureCompare::Psnr(out, truthBgr, mask, 255), 35.0) << "turned";
        }
    }
}

TEST_F(TemplateBlenderTruth, GraphCutSeamsCoverTheOverlapAndShowTheScene) {
    constexpr int W = 800, H = 400;
    vel_testing::TemplateBlenderProbe<TemplateBlenderBGR> blender;
    blender.setBlendType(0);
    blender.setSeamFinding(true);
    setUp(blender, W, H);
    ASSERT_NE(blender.seamFinder, nullptr);
    // The blend rewrites the alphas in place, so a deep copy has to be taken after setup and
    // before blendImage; a plain cv::Mat copy would share the pixels and change along with them.
    const cv::Mat base = blender.alphas.clone();  // normalised by the finder's set-up
    cv::Mat out(kOutH, kOutW, CV_8UC3, cv::Scalar::all(0));
    EXPECT_EQ(blender.blendImage(frame_, out), 0);
    const cv::Mat& cut = blender.alphas;
    int overlap = 0, changed = 0;
    for (int i = 0; i < H; ++i)
        for (int j = 0; j < W; ++j) {
            // The alphas of the two lenses are stacked in one image: rows 0 to 399 belong to lens
            // 0 and rows 400 to 799 to lens 1.
            const float b0 = base.at<float>(i, j), b1 = base.at<float>(H + i, j);
            const float a0 = cut.at<float>(i, j), a1 = cut.at<float>(H + i, j);
            for (const auto& [a, b] : {std::pair<float, float>{a0, b0}, std::pair<float, float>{a1, b1}}) {
                // The cut may lower a weight but not raise it. A pixel 30 steps from the edge with
                // a template weight of 0.8 would hold 0.3, and 0.3 * 100 is whole, as the check
                // below asks.
                ASSERT_LE(a, b + 1e-6f) << i << "," << j;
                // Below its template an alpha is the city-block distance to the cut's edge / 100.
                if (a < b - 1e-6f) {
                    ASSERT_NEAR(a * 100, std::round(a * 100), 1e-3) << i << "," << j;
                    ++changed;
                }
            }
            if (b0 > 0 && b1 > 0) {
                ++overlap;
                // With both weights at 0 no lens would supply the pixel and it would come out
                // black.
                ASSERT_GT(a0 + a1, 0.0f) << "uncovered overlap pixel " << i << "," << j;
            }
        }
    // These two counts keep the loop from passing emptily, on a template without overlap or on
    // alphas the finder left alone.
    EXPECT_GT(overlap, 0);
    EXPECT_GT(changed, 0);
    cv::Mat truthBgr, mask;
    truth(
        kOutW, kOutH, [](int i, int j) { return panoDirection(i, j, kOutW, kOutH, Eigen::Matrix3d::Identity()); },
        truthBgr, mask);
    EXPECT_GE(vel_testing::PictureCompare::Psnr(out, truthBgr, mask, 255), 35.0);
    // The scene has black marks of its own; no other pixel of the seam band is black.
    cv::Mat grey, truthGrey;
    cv::cvtColor(out, grey, cv::COLOR_BGR2GRAY);
    cv::cvtColor(truthBgr, truthGrey, cv::COLOR_BGR2GRAY);
    // The comparisons yield images of 0 and 255, so & keeps the pixels where all three hold. The
    // limit of 16 on the truth leaves out the scene's own dark marks.
    EXPECT_EQ(cv::countNonZero((grey == 0) & (mask == 0) & (truthGrey > 16)), 0) << "black pixels in the seam band";
}

TEST_F(TemplateBlenderTruth, SeamFindingLeavesNv12AndMosaicTemplates) {
    constexpr int W = 800, H = 400;
    cv::Mat frameI420;
    cv::cvtColor(frame_, frameI420, cv::COLOR_BGR2YUV_I420);
    {
        vel_testing::TemplateBlenderProbe<TemplateBlenderNV12> blender;
        blender.setSeamFinding(true);
        setUp(blender, W, H);
        // Copied after setup, so the check below covers what the blend does to the alphas, not
        // what setup does. A largest difference of 0.0 means no weight moved at all.
        const cv::Mat before = blender.alphas.clone();
        std::vector<cv::Mat> out{cv::Mat(H, W, CV_8UC1, cv::Scalar::all(0)),
                                 cv::Mat(H / 2, W / 2, CV_8UC2, cv::Scalar::all(0))};
        EXPECT_EQ(
            blender.blendImage(
                std::vector<cv::Mat>{frameI420.rowRange(0, kFrameH), nv12Chroma(frameI420, kFrameW, kFrameH)}, out),
            0);
        EXPECT_EQ(cv::norm(before, blender.alphas, cv::NORM_INF), 0.0);
    }
    {
        vel_testing::TemplateBlenderProbe<TemplateBlenderRaw> blender;
        blender.setBlendType(13);
        blender.setSeamFinding(true);
        setUp(blender, W, H);
        const cv::Mat before = blender.alphas.clone();
        cv::Mat stacked;
        cv::vconcat(frame_.colRange(0, kFrameW / 2), frame_.colRange(kFrameW / 2, kFrameW), stacked);
        cv::Mat out(H, W, CV_16UC1, cv::Scalar::all(0));
        // No CFA pattern is set for the mosaic, since this test looks at the alphas and the return
        // value and not at the picture.
        EXPECT_EQ(blender.blendImage(vel_testing::Mosaic12(stacked, 1), out), 0);
        EXPECT_EQ(cv::norm(before, blender.alphas, cv::NORM_INF), 0.0);
    }
}

}  // namespace
}  // namespace vel
