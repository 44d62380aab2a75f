// The render core's flat stitch (through vel_stitch_frame) and the CPU template blend of one
// generated photo show the same panorama: each against the scene, and against each other.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <QImage>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "BlenderBGR/TemplateBlenderBGR.h"
#include "TempDir.h"
#include "TestMedia.h"
#include "footage/FootageGenerator.h"
#include "footage/JpegCodec.h"
#include "footage/PictureCompare.h"

namespace {

using vel_testing::PictureCompare;
using vel_testing::RunProgram;

constexpr double kPi = 3.14159265358979323846;
constexpr double kSeamMargin = 7.0;  // degrees: half the blend band and then some

// The scene as the panorama of the photo shows it, laid out as the scene's own picture (pixel
// centres at (x + 0.5) / width and (y + 0.5) / height), and the mask of pixels away from the seam.
cv::Mat ScenePanorama(const vel_testing::FootageGenerator& generator, int width, int height, cv::Mat* mask) {
    const Eigen::Matrix3d orientation = generator.Rig().Orientation();
    const Eigen::Matrix3d back = (orientation.transpose() * generator.PhotoRotation() * orientation).transpose();
    cv::Mat picture(height, width, CV_8UC3);
    *mask = cv::Mat(height, width, CV_8UC1);
    cv::parallel_for_(cv::Range(0, height), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y)
            for (int x = 0; x < width; ++x) {
                const Eigen::Vector3d shown = vel_testing::Scene::DirectionAt((x + 0.5) / width, (y + 0.5) / height);
                float c[3];
                generator.GetScene().Sample(back * shown, 0.0, c);
                for (int k = 0; k < 3; ++k) picture.at<cv::Vec3b>(y, x)[k] = cv::saturate_cast<uint8_t>(c[k]);
                mask->at<uint8_t>(y, x) =
                    std::abs(vel_testing::LensRig::SeamAngle(orientation * shown)) > kSeamMargin ? 1 : 0;
            }
    });
    return picture;
}

cv::Mat Grey(const cv::Mat& picture) {
    cv::Mat grey, f;
    cv::cvtColor(picture, grey, cv::COLOR_RGB2GRAY);
    grey.convertTo(f, CV_64F);
    return f;
}

// The shift of b against a by phase correlation over the middle rows of two column windows, each
// a quarter of the width around a lens axis.
cv::Point2d Shift(const cv::Mat& a, const cv::Mat& b, int window) {
    const int w = a.cols, h = a.rows;
    const auto crop = [&](const cv::Mat& m) {
        const cv::Mat rows = m.rowRange(h / 4, 3 * h / 4);
        if (window == 0) return cv::Mat(rows.colRange(3 * w / 8, 5 * w / 8).clone());
        cv::Mat joined;
        cv::hconcat(rows.colRange(7 * w / 8, w), rows.colRange(0, w / 8), joined);
        return joined;
    };
    const cv::Mat ga = crop(Grey(a)), gb = crop(Grey(b));
    cv::Mat hann;
    cv::createHanningWindow(hann, ga.size(), CV_64F);
    return cv::phaseCorrelate(ga, gb, hann);
}

TEST(StitchAgreement, FlatStitchAndTemplateBlendOfAPhotoShowTheSameScene) {
    // Lens pictures (about 2 samples per degree) and panorama (1.4) of like density: neither side
    // minifies much, so both bilinear reads see the same detail.
    constexpr int frameW = 768, frameH = 384, panoW = 512, panoH = 256;
    vel_testing::TempDir dir;
    vel_testing::FootageConfig config;
    config.width = frameW;
    config.height = frameH;
    config.audio = false;
    config.jpegQuality = 100;
    vel_testing::FootageGenerator generator(config);
    vel_testing::FootageResult result;
    std::string error;
    ASSERT_TRUE(generator.MakePhoto(dir.File(""), &result, &error)) << error;
    ASSERT_EQ(result.files.size(), 1u);

    const std::string out = dir.File("flat.png");
    int code = -1;
    const std::string line =
        RunProgram({VEL_STITCH_FRAME_PATH, result.files[0], "--no-stabilize", "--size",
                    std::to_string(panoW) + "x" + std::to_string(panoH), "--offset", result.offsetText, "--out", out},
                   &code);
    ASSERT_EQ(code, 0) << line;
    const QImage flatImage = QImage(QString::fromStdString(out)).convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(flatImage.width(), panoW);
    cv::Mat flat(panoH, panoW, CV_8UC3);
    for (int y = 0; y < panoH; ++y) std::memcpy(flat.ptr(y), flatImage.constScanLine(y), size_t(panoW) * 3);

    vel_testing::Image picture;
    ASSERT_TRUE(vel_testing::ReadPictureFile(result.files[0], &picture));
    const cv::Mat frame(frameH, frameW, CV_8UC3, picture.rgb.data());
    vel::TemplateBlenderBGR blender;
    blender.setBlendType(0);
    blender.setPanoramaSize(panoW, panoH);
    ASSERT_EQ(blender.setup(result.offsetText), 0);
    cv::Mat blend(panoH, panoW, CV_8UC3, cv::Scalar::all(0));
    ASSERT_EQ(blender.blendImage(frame, blend), 0);

    cv::Mat mask;
    const cv::Mat truth = ScenePanorama(generator, panoW, panoH, &mask);
    const double flatPsnr = PictureCompare::Psnr(flat, truth, mask);
    const double blendPsnr = PictureCompare::Psnr(blend, truth, mask);
    const double agreement = PictureCompare::Psnr(flat, blend, mask);
    const cv::Point2d shift0 = Shift(flat, blend, 0), shift1 = Shift(flat, blend, 1);
    const cv::Point2d flatShift0 = Shift(truth, flat, 0), flatShift1 = Shift(truth, flat, 1);
    const cv::Point2d blendShift0 = Shift(truth, blend, 0), blendShift1 = Shift(truth, blend, 1);
    std::cout << "[ figures ] flat vs scene " << flatPsnr << " dB, blend vs scene " << blendPsnr
              << " dB, flat vs blend " << agreement << " dB; shift flat->blend " << shift0 << " " << shift1
              << "; scene->flat " << flatShift0 << " " << flatShift1 << "; scene->blend " << blendShift0 << " "
              << blendShift1 << std::endl;
    EXPECT_GE(agreement, 45.0);
    EXPECT_NEAR(blendPsnr, flatPsnr, 1.0);
    for (const cv::Point2d& s : {shift0, shift1, flatShift0, flatShift1, blendShift0, blendShift1}) {
        EXPECT_LE(std::abs(s.x), 0.1) << s;
        EXPECT_LE(std::abs(s.y), 0.1) << s;
    }
}

}  // namespace
