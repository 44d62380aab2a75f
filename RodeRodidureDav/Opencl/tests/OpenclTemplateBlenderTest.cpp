// The OpenCL template blenders against their CPU twins on the generator's frames: plain, logo,
// cube, side-by-side stereo and turned blends of BGR, NV12, YUV 4:2:0 and 16-bit planes, the
// logo entries of each variant, and the refusals.
#include <cmath>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "BlenderBGR/TemplateBlenderBGR.h"
#include "BlenderNV12/TemplateBlenderNV12.h"
#include "BlenderProbe.h"
#include "BlenderYUV420P/TemplateBlenderYUV420P.h"
#include "LogCapture.h"
#include "OpenclFixtures.h"
#include "TemplateBlender/BlenderBGR/OpenclTemplateBlenderBGR.h"
#include "TemplateBlender/BlenderBase/OpenclTemplateBlends.h"
#include "TemplateBlender/BlenderNV12/OpenclTemplateBlenderNV12.h"
#include "TemplateBlender/BlenderYUV420P/OpenclTemplateBlenderYUV420P.h"
#include "calibration/Geometry.h"

namespace vel {
namespace {

using namespace vel_testing;
using vel_testing::CaptureAll;

// Blends the same generated frame with a CPU blender and its OpenCL twin and requires the results
// to agree, in the direct comparisons, within one level per channel. YuvPlanes and Outputs keep
// host and device copies of the planes side by side here, so one set of inputs feeds both blenders
// and both outputs start from the same fill. Some tests go through blendImage, while others call a
// blend variant directly with the maps that the probes expose after Configure. The remaining tests
// cover stored logo entries, settings changed after setup, and calls that must fail and leave the
// output as it was.
struct Planes {
    std::vector<cv::Mat> host;
    std::vector<cv::UMat> device;
};

// The frame's Y, U and V planes (4:2:0), or Y and interleaved UV for NV12.
Planes YuvPlanes(const cv::Mat& bgr, bool nv12) {
    cv::Mat i420;
    cv::cvtColor(bgr, i420, cv::COLOR_BGR2YUV_I420);
    const int w = bgr.cols, h = bgr.rows;
    const cv::Mat y = i420.rowRange(0, h).clone();
    // The I420 image is one block of bytes: Y, then U, then V. For an 8 by 4 frame U starts at
    // byte 32 and V at byte 40. The temporary Mat only wraps those bytes, and clone gives the
    // plane memory of its own.
    const cv::Mat u = cv::Mat(h / 2, w / 2, CV_8UC1, i420.ptr<uint8_t>(h)).clone();
    const cv::Mat v = cv::Mat(h / 2, w / 2, CV_8UC1, i420.ptr<uint8_t>(h) + (w / 2) * (h / 2)).clone();
    Planes p;
    if (nv12) {
        cv::Mat uv;
        // The merge order puts U before V in each pair, as NV12 lays them out.
        cv::merge(std::vector<cv::Mat>{u, v}, uv);
        p.host = {y, uv};
    } else {
        p.host = {y, u, v};
    }
    for (const cv::Mat& m : p.host) p.device.push_back(Device(m));
    return p;
}

// Output planes of half the input planes' size, filled with 77.
Planes Outputs(const std::vector<cv::Mat>& inputs) {
    Planes p;
    for (const cv::Mat& m : inputs) {
        // Integer arithmetic takes two thirds of the rows and of the columns: a luma plane of 192
        // rows gives 128, and its chroma plane of 96 rows gives 64, so the planes stay in the
        // 4:2:0 ratio.
        p.host.emplace_back(m.rows * 2 / 3, m.cols * 2 / 3, m.type(), cv::Scalar::all(77));
        // The device plane copies the filled host plane, so pixels that neither blender writes
        // compare equal.
        p.device.push_back(Device(p.host.back()));
    }
    return p;
}

void ExpectWithinOneLevel(const std::vector<cv::UMat>& device, const std::vector<cv::Mat>& host) {
    // The plane counts must match first, because the loop indexes both vectors by the host's
    // count.
    ASSERT_EQ(device.size(), host.size());
    for (size_t i = 0; i < host.size(); ++i) EXPECT_LE(MaxDifference(Host(device[i]), host[i]), 1.0) << "plane " << i;
}

// A smooth BGR logo patch of the bottom cap (its height a quarter of half its width), continuous
// across its left and right edges, where the samplers wrap.
cv::Mat SmoothLogo() {
    cv::Mat logo(32, 256, CV_8UC3);
    // Blue runs from 72 at column 0 down to 40 at column 128 and back up to 71 at column 255, so
    // the two edges differ by a single level. Green falls from 200 to 169 down the rows. Red stays
    // at 120, which gives a test one known value to look for under the logo.
    for (int i = 0; i < logo.rows; ++i)
        for (int j = 0; j < logo.cols; ++j)
            logo.at<cv::Vec3b>(i, j) = cv::Vec3b(static_cast<uint8_t>(40 + std::abs(j - 128) / 4),
                                                 static_cast<uint8_t>(200 - i), static_cast<uint8_t>(120));
    return logo;
}

cv::Mat Turn() {
    float r[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // The order of the two turns is part of the result, since rotations about different axes do
    // not commute.
    rotateMatY(20.0f, r);
    rotateMatZ(-35.0f, r);
    // The Mat built on r only points at the local array, so the clone is needed for the matrix to
    // outlive this function.
    return cv::Mat(3, 3, CV_32F, r).clone();
}

TEST(OpenclTemplateBlender, PlainBlendsOfEveryFormatMatchTheCpuBlenders) {
    VEL_REQUIRE_OPENCL();
    const GeneratedFrame& frame = Frame();
    for (const bool turned : {false, true}) {
        SCOPED_TRACE(turned ? "turned" : "not turned");
        {
            TemplateBlenderBGR cpu;
            OpenclTemplateBlenderBGR gpu;
            Configure(cpu, gpu, frame.offset, 0, 2);
            if (turned) {
                cpu.setRotation(Turn());
                gpu.setRotation(Turn());
            }
            cv::Mat expected(128, 256, CV_8UC3, cv::Scalar::all(77));
            // The device output is copied before the CPU blend runs. Copied afterwards, it would
            // already hold the CPU's answer, and a device blend that did nothing would pass.
            cv::UMat out = Device(expected);
            ASSERT_EQ(cpu.blendImage(frame.bgr, expected), 0);
            ASSERT_EQ(gpu.blendImage(Device(frame.bgr), out), 0);
            EXPECT_LE(MaxDifference(Host(out), expected), 1.0) << "BGR";
        }
        for (const bool nv12 : {true, false}) {
            SCOPED_TRACE(nv12 ? "NV12" : "YUV420P");
            const Planes in = YuvPlanes(frame.bgr, nv12);
            Planes out = Outputs(in.host);
            // Holding both blenders by their base classes lets one sequence of setup, rotation and
            // blending serve the NV12 and the three-plane case.
            std::unique_ptr<TemplateBlenderImpl> cpu;
            std::unique_ptr<OpenclTemplateBlenderImpl> gpu;
            if (nv12) {
                cpu = std::make_unique<TemplateBlenderNV12>();
                gpu = std::make_unique<OpenclTemplateBlenderNV12>();
            } else {
                cpu = std::make_unique<TemplateBlenderYUV420P>();
                gpu = std::make_unique<OpenclTemplateBlenderYUV420P>();
            }
            // Each format has its own pair of type codes, and the CPU and device codes differ: 4
            // and 7 for NV12, 9 and 11 for YUV420P.
            Configure(*cpu, *gpu, frame.offset, nv12 ? 4 : 9, nv12 ? 7 : 11);
            if (turned) {
                cpu->setRotation(Turn());
                gpu->setRotation(Turn());
            }
            ASSERT_EQ(cpu->blendImage(in.host, out.host), 0);
            ASSERT_EQ(gpu->blendImage(in.device, out.device), 0);
            ExpectWithinOneLevel(out.device, out.host);
        }
    }
}

TEST(OpenclTemplateBlender, SixteenBitPlaneMatchesTheCpuBlend) {
    VEL_REQUIRE_OPENCL();
    const GeneratedFrame& frame = Frame();
    cv::Mat grey, plane;
    cv::cvtColor(frame.bgr, grey, cv::COLOR_BGR2GRAY);
    // Each 8-bit grey value g becomes 16 * g + 8, so 100 turns into 1608 and 255 into 4088. The
    // values exceed 8 bits, so a path that narrowed them would miss the tolerance of one 16-bit
    // level.
    grey.convertTo(plane, CV_16UC1, 16, 8);
    TemplateBlenderBGR cpu;
    OpenclTemplateBlenderBGR gpu;
    Configure(cpu, gpu, frame.offset, 13, 15);
    cv::Mat expected(96, 192, CV_16UC1, cv::Scalar::all(3));
    cv::UMat out = Device(expected);
    // The two sides have differently named entry points for a single plane; both take the source,
    // the output and the same last argument.
    ASSERT_EQ(cpu.blendPlane(plane, expected, 0), 0);
    ASSERT_EQ(gpu.blendSingleImage(Device(plane), out, 0), 0);
    EXPECT_LE(MaxDifference(Host(out), expected), 1.0);
}

TEST(OpenclTemplateBlender, LogoBlendMatchesTheCpuLogoVariantWithUnitGains) {
    VEL_REQUIRE_OPENCL();
    const GeneratedFrame& frame = Frame();
    vel_testing::TemplateBlenderProbe<TemplateBlenderBGR> cpu;
    OpenclTemplateBlenderBGR gpu;
    Configure(cpu, gpu, frame.offset, 0, 2);
    const cv::Mat logo = SmoothLogo();
    // Only the device blender gets the logo through its setter. The CPU side receives it below as
    // an argument of the blend variant, together with an opaque alpha.
    gpu.setLogoImage(logo);
    cv::Mat expected(128, 256, CV_8UC3, cv::Scalar::all(77));
    // One block of 64 rows for each lens, all ones, so the CPU variant's gains leave the colours
    // unchanged and the result can be compared with a device blend that is given no gains.
    const cv::Mat gains(2 * 64, 128, CV_32FC3, cv::Scalar::all(1.0));
    const cv::Mat logoAlpha(logo.size(), CV_8UC1, cv::Scalar::all(255));
    // The same frame is passed twice, once for each lens, since one image holds both fisheye
    // circles.
    cpu.alphaBlendLogo({frame.bgr, frame.bgr}, expected, cpu.fisheyeMap, cpu.alphas, gains, cpu.lensMask,
                       cpu.directionMap, cv::Mat(), logo, logoAlpha, 128, 64, 2, 4);
    cv::UMat out = Device(cv::Mat(128, 256, CV_8UC3, cv::Scalar::all(77)));
    ASSERT_EQ(gpu.blendImage(Device(frame.bgr), out), 0);
    const cv::Mat result = Host(out);
    EXPECT_LE(MaxDifference(result, expected), 1.0);
    // The bottom row lies under the logo.
    EXPECT_NEAR(result.at<cv::Vec3b>(127, 0)[2], 120, 2);
}

TEST(OpenclTemplateBlender, GainAndTopBottomBlendsMatchTheCpuVariants) {
    VEL_REQUIRE_OPENCL();
    const GeneratedFrame& frame = Frame();
    vel_testing::TemplateBlenderProbe<TemplateBlenderBGR> cpu;
    GpuProbe<OpenclTemplateBlenderBGR> gpu;
    Configure(cpu, gpu, frame.offset, 0, 2);
    // Per-lens gains that vary over the template.
    cv::Mat gains(2 * 64, 128, CV_32FC3);
    // Rows 0 to 63 hold lens 0's gains, with blue rising from 0.8 to about 1.0 across the columns.
    // Rows 64 to 127 hold lens 1's, with green rising from 0.95 to about 1.0 down the rows.
    // Swapped lenses, channels or axes would therefore change the picture.
    for (int i = 0; i < gains.rows; ++i)
        for (int j = 0; j < gains.cols; ++j)
            gains.at<cv::Vec3f>(i, j) =
                i < 64 ? cv::Vec3f(0.8f + j / 640.0f, 1.0f, 1.1f) : cv::Vec3f(1.2f, 0.9f + i / 1280.0f, 1.0f);
    const std::vector<cv::UMat> images{Device(frame.bgr), Device(frame.bgr)};
    cv::Mat expected(128, 256, CV_8UC3, cv::Scalar::all(77));
    // The empty matrices leave out the logo and its alpha, so the gains alone set this blend apart
    // from a plain one.
    cpu.alphaBlendLogo({frame.bgr, frame.bgr}, expected, cpu.fisheyeMap, cpu.alphas, gains, cpu.lensMask,
                       cpu.directionMap, cv::Mat(), cv::Mat(), cv::Mat(), 128, 64, 2, 4);
    // This is a fresh fill and not a copy of the expected image, which already holds the CPU
    // result by now.
    cv::UMat out = Device(cv::Mat(128, 256, CV_8UC3, cv::Scalar::all(77)));
    // The device call takes an identity matrix for its rotation where the CPU call takes an empty
    // one; neither turns the view.
    ASSERT_EQ(opencl_template::alphaBlendLogo(images, out, gpu.fisheyeMap_, gpu.alphaStack_, Device(gains),
                                              gpu.alphaIndex_, gpu.sphereMap_, Device(cv::Mat::eye(3, 3, CV_32F)),
                                              cv::UMat(), cv::UMat(), false, 128, 64, 2, 0),
              0);
    EXPECT_LE(MaxDifference(Host(out), expected), 1.0) << "gains";

    // Two panoramas one above the other; pixels a lens does not cover keep their value.
    cv::Mat stacked(2 * 96, 192, CV_8UC3, cv::Scalar::all(77));
    cpu.alphaBlend3d({frame.bgr, frame.bgr}, stacked, cpu.fisheyeMap, cpu.alphas, cpu.lensMask, cpu.directionMap,
                     cv::Mat(), 128, 64, 2, 4, 0);
    // Filled anew for the same reason as the output above: the host image has been blended into
    // already. The shared fill of 77 also makes uncovered pixels comparable.
    cv::UMat deviceStacked = Device(cv::Mat(2 * 96, 192, CV_8UC3, cv::Scalar::all(77)));
    ASSERT_EQ(opencl_template::alphaBlend3d(images, deviceStacked, gpu.fisheyeMap_, gpu.alphaStack_, gpu.alphaIndex_,
                                            gpu.sphereMap_, Device(cv::Mat::eye(3, 3, CV_32F)), false, 128, 64, 2, 0),
              0);
    EXPECT_LE(MaxDifference(Host(deviceStacked), stacked), 1.0) << "top-bottom";
}

TEST(OpenclTemplateBlender, CubeWithLogoMatchesTheCpuCube) {
    VEL_REQUIRE_OPENCL();
    const GeneratedFrame& frame = Frame();
    TemplateBlenderBGR cpu;
    OpenclTemplateBlenderBGR gpu;
    Configure(cpu, gpu, frame.offset, 0, 2, 128, 64, 0, 1);
    // Here the CPU blender takes the logo through its setter as well, so both sides run their
    // whole blendImage path.
    cpu.setLogoImage(SmoothLogo());
    gpu.setLogoImage(SmoothLogo());
    // The cube output is 144 by 96, a ratio of 3:2 in place of the panorama's 2:1.
    cv::Mat expected(96, 144, CV_8UC3, cv::Scalar::all(77));
    cv::UMat out = Device(expected);
    ASSERT_EQ(cpu.blendImage(frame.bgr, expected), 0);
    ASSERT_EQ(gpu.blendImage(Device(frame.bgr), out), 0);
    EXPECT_LE(MaxDifference(Host(out), expected), 1.0);
}

TEST(OpenclTemplateBlender, SideBySideStereoFadesLumaToZeroAndChromaTo128) {
    VEL_REQUIRE_OPENCL();
    const GeneratedFrame& frame = Frame();
    for (const bool turned : {false, true}) {
        SCOPED_TRACE(turned ? "turned" : "not turned");
        TemplateBlenderYUV420P cpu;
        OpenclTemplateBlenderYUV420P gpu;
        // The mode is passed to Configure and not set afterwards, because the side-by-side blend
        // needs a mask that is prepared during setup.
        Configure(cpu, gpu, frame.offset, 9, 11, 128, 64, 7);
        if (turned) {
            cpu.setRotation(Turn());
            gpu.setRotation(Turn());
        }
        const Planes in = YuvPlanes(frame.bgr, false);
        Planes out = Outputs(in.host);
        ASSERT_EQ(cpu.blendImage(in.host, out.host), 0);
        ASSERT_EQ(gpu.blendImage(in.device, out.device), 0);
        ExpectWithinOneLevel(out.device, out.host);
        // The outer columns of each half fade to the plane's black: their centres lie half a
        // pixel inside the fade's end.
        const cv::Mat y = Host(out.device[0]), u = Host(out.device[1]);
        // The absolute values are checked only without a rotation; the turned case rests on the
        // comparison with the CPU. The outputs started at 77, so values near 0 and 128 must have
        // been written by the blend. 128 is the neutral value of 8-bit chroma.
        if (!turned) {
            EXPECT_LE(y.at<uint8_t>(y.rows / 2, 0), 2);
            EXPECT_NEAR(u.at<uint8_t>(u.rows / 2, 0), 128, 2);
        }
    }
}

TEST(OpenclTemplateBlender, LogoEntriesOfEachVariant) {
    VEL_REQUIRE_OPENCL();
    cv::Mat bgra(8, 16, CV_8UC4, cv::Scalar(10, 20, 30, 255));
    // A single transparent pixel off the diagonal shows whether the alpha keeps its position and
    // is not transposed.
    bgra.at<cv::Vec4b>(2, 3)[3] = 0;
    GpuProbe<OpenclTemplateBlenderBGR> bgr;
    GpuProbe<OpenclTemplateBlenderNV12> nv12;
    GpuProbe<OpenclTemplateBlenderYUV420P> yuv;
    bgr.setLogoImage(bgra);
    // This logo comes from device memory while the other two come from the host, so both kinds of
    // input are exercised.
    nv12.setLogoImage(Device(bgra));
    yuv.setLogoImage(bgra);
    // One entry is stored for each plane of the format: one for BGR, two for NV12 and three for
    // YUV420P.
    ASSERT_EQ(bgr.logoImages.size(), 1u);
    ASSERT_EQ(nv12.logoImages.size(), 2u);
    ASSERT_EQ(yuv.logoImages.size(), 3u);
    EXPECT_EQ(Host(bgr.logoImages[0]).at<cv::Vec3b>(0, 0), cv::Vec3b(10, 20, 30));
    EXPECT_EQ(Host(nv12.logoImages[1]).type(), CV_8UC2);
    for (const auto* alphas : {&bgr.logoAlphas, &nv12.logoAlphas, &yuv.logoAlphas}) {
        for (const cv::UMat& a : *alphas) {
            const cv::Mat h = Host(a);
            // The same position is read in the chroma entries too. If their alphas were halved,
            // the transparent pixel of row 2, column 3 would no longer be found there.
            EXPECT_EQ(h.at<uint8_t>(2, 3), 0);
            EXPECT_EQ(h.at<uint8_t>(0, 0), 255);
        }
    }
    // A grey logo: Y is the grey value, U and V 128, full size.
    const cv::Mat grey(6, 10, CV_8UC1, cv::Scalar::all(90));
    yuv.setLogoImage(grey);
    // Still three, not six: a new logo replaces the earlier entries and is not appended to them.
    ASSERT_EQ(yuv.logoImages.size(), 3u);
    EXPECT_EQ(MaxDifference(Host(yuv.logoImages[0]), grey), 0.0);
    EXPECT_EQ(MaxDifference(Host(yuv.logoImages[1]), cv::Mat(6, 10, CV_8UC1, cv::Scalar::all(128))), 0.0);
    EXPECT_EQ(MaxDifference(Host(yuv.logoImages[2]), cv::Mat(6, 10, CV_8UC1, cv::Scalar::all(128))), 0.0);
    // Two channels are refused; BGR and NV12 say so, YUV420P quietly; the entries stay.
    const cv::Mat two(4, 4, CV_8UC2, cv::Scalar::all(1));
    EXPECT_NE(CaptureAll([&] { bgr.setLogoImage(two); }).find("setLogoImage channels = 2, not supported!"),
              std::string::npos);
    EXPECT_NE(CaptureAll([&] { nv12.setLogoImage(two); }).find("setLogoImage channels = 2, not supported!"),
              std::string::npos);
    EXPECT_EQ(CaptureAll([&] { yuv.setLogoImage(two); }).find("setLogoImage"), std::string::npos);
    EXPECT_EQ(bgr.logoImages.size(), 1u);
    EXPECT_EQ(yuv.logoImages.size(), 3u);
    // Six rows identify the grey logo as the one kept, since the refused image has only four.
    EXPECT_EQ(Host(yuv.logoImages[0]).rows, 6);
}

TEST(OpenclTemplateBlender, LogoWithoutAlphaIsNotDrawn) {
    VEL_REQUIRE_OPENCL();
    const GeneratedFrame& frame = Frame();
    OpenclTemplateBlenderBGR plain, withLogo;
    for (OpenclTemplateBlenderBGR* b : {&plain, &withLogo}) {
        b->setBlendType(2);
        b->setPanoramaSize(128, 64);
        ASSERT_EQ(b->setup(frame.offset), 0);
    }
    // Storing the image directly leaves it without an alpha, unlike setLogoImage, which stores
    // both. A value of 900 lies far above the 8-bit range, so a logo drawn by mistake would be
    // easy to tell from the plain blend.
    withLogo.storeLogoImages({Device(cv::Mat(16, 64, CV_16UC3, cv::Scalar::all(900)))});
    cv::UMat a(64, 128, CV_8UC3, cv::Scalar::all(0)), b(64, 128, CV_8UC3, cv::Scalar::all(0));
    ASSERT_EQ(plain.blendImage(Device(frame.bgr), a), 0);
    ASSERT_EQ(withLogo.blendImage(Device(frame.bgr), b), 0);
    // Both images come from the same device code with the same settings, so the comparison allows
    // no difference at all.
    EXPECT_EQ(MaxDifference(Host(a), Host(b)), 0.0);
}

TEST(OpenclTemplateBlender, SettingsChangedAfterSetupAndHostileMapsStayInsideTheImages) {
    VEL_REQUIRE_OPENCL();
    const GeneratedFrame& frame = Frame();
    OpenclTemplateBlenderBGR gpu;
    gpu.setBlendType(2);
    gpu.setPanoramaSize(128, 64);
    ASSERT_EQ(gpu.setup(frame.offset), 0);
    cv::UMat reference(64, 128, CV_8UC3, cv::Scalar::all(0));
    ASSERT_EQ(gpu.blendImage(Device(frame.bgr), reference), 0);
    // A new panorama size takes effect at the next setup; the templates keep theirs until then.
    gpu.setPanoramaSize(640, 320);
    cv::UMat out(64, 128, CV_8UC3, cv::Scalar::all(0));
    // The output is still 128 by 64 although the requested panorama is now 640 by 320; the result
    // must equal the reference exactly.
    ASSERT_EQ(gpu.blendImage(Device(frame.bgr), out), 0);
    EXPECT_EQ(MaxDifference(Host(out), Host(reference)), 0.0);
    // The side-by-side mode without its mask (set up in mode 0): nothing runs.
    gpu.setBlendMode(7);
    cv::UMat stereo(64, 128, CV_8UC3, cv::Scalar::all(77));
    EXPECT_EQ(CaptureAll([&] { EXPECT_EQ(gpu.blendImage(Device(frame.bgr), stereo), -3); }).empty(), false);
    // countNonZero accepts one channel only, so the three-channel image is viewed as one wide
    // single-channel image first.
    EXPECT_EQ(cv::countNonZero(Host(stereo).reshape(1) != 77), 0);
    // Mode 0 has to be restored, otherwise the blend below would be turned away with -3 before it
    // sampled the new map.
    gpu.setBlendMode(0);
    // Maps of not-a-number and far-off positions are sampled inside the images.
    cv::Mat hostile(2 * 64, 128, CV_32FC2, cv::Scalar(1e9, -1e9));
    // Every third row holds a not-a-number and an infinity, the others plus and minus 1e9. Only
    // the return code of the blend that follows is checked, as no particular pixel value is
    // expected.
    for (int i = 0; i < hostile.rows; i += 3) hostile.row(i).setTo(cv::Scalar(NAN, INFINITY));
    gpu.setFisheye2SphereMap(Device(hostile));
    ASSERT_EQ(gpu.blendImage(Device(frame.bgr), out), 0);
}

TEST(OpenclTemplateBlender, RefusalsWriteNothing) {
    VEL_REQUIRE_OPENCL();
    const GeneratedFrame& frame = Frame();
    GpuProbe<OpenclTemplateBlenderBGR> gpu;
    // The same call is refused here and accepted after setBlendType(2), so the blend type has to
    // be chosen before colour adjustment is switched on.
    gpu.setColorAdjustment(true);
    EXPECT_FALSE(gpu.colorAdjustment) << "blend type 4 is a CPU code";
    gpu.setBlendType(2);
    gpu.setColorAdjustment(true);
    EXPECT_TRUE(gpu.colorAdjustment);
    gpu.setPanoramaSize(64, 32);
    cv::UMat out(32, 64, CV_8UC3, cv::Scalar::all(77));
    EXPECT_EQ(gpu.blendImage(Device(frame.bgr), out), -1) << "before setup";
    const std::string oneLens = "1_90_96_96_0_0_0_192_192_4";
    // A setup that fails leaves the blender unready: the blend after it still returns -1, just as
    // before any setup.
    EXPECT_EQ(gpu.setup(oneLens), -1);
    EXPECT_EQ(gpu.blendImage(Device(frame.bgr), out), -1);
    ASSERT_EQ(gpu.setup(frame.offset), 0);
    // The 5 at the end of the logged message is OpenCV's number for CV_32FC1. The fill value of 5
    // is merely a marker to show that the image was not written.
    cv::UMat wrongType(32, 64, CV_32FC1, cv::Scalar::all(5));
    int code = 0;
    // CaptureAll returns the log text, so the blend's return code leaves the lambda through a
    // captured variable.
    const std::string log = CaptureAll([&] { code = gpu.blendImage(Device(frame.bgr), wrongType); });
    EXPECT_EQ(code, -5);
    EXPECT_NE(log.find("Not Support kernel_alphaBlendLogoTexture type :5"), std::string::npos) << log;
    EXPECT_EQ(cv::countNonZero(Host(wrongType) != 5), 0);
    // This image went through both refused blends above and must still hold its fill value in each
    // channel.
    EXPECT_EQ(cv::countNonZero(Host(out).reshape(1) != 77), 0);
}

}  // namespace
}  // namespace vel
