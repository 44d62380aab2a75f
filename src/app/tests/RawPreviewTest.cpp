// A raw photo in the window: the preview shows it as LibRaw develops it with the file's own tags,
// stitched as the camera's photo of the same shot would be.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <iostream>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "DevelopedDng.h"
#include "EditCommandsFixture.h"
#include "footage/PictureCompare.h"
#include "footage/RawDng.h"

namespace {

// LibRaw's development with the file's own tags, lenses side by side as the camera's photo
// holds them; BGR.
cv::Mat libRawDevelopment(const std::string& path) {
    const cv::Mat rgb = vel_testing::DevelopedDng(path, true);
    if (rgb.empty()) return rgb;
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    if (bgr.rows != 2 * bgr.cols) return bgr;
    cv::Mat sideBySide;
    cv::hconcat(bgr.rowRange(0, bgr.cols), bgr.rowRange(bgr.cols, bgr.rows), sideBySide);
    return sideBySide;
}

// `picture` as a photo carrying the trailer of the camera's photo `photo`: the same camera,
// offset and motion behind another picture.
bool writeWithTrailerOf(const cv::Mat& picture, const QString& photo, const QString& out) {
    QFile in(photo);
    if (!in.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = in.readAll();
    if (bytes.size() < 40) return false;
    const uchar* tail = reinterpret_cast<const uchar*>(bytes.constData()) + bytes.size() - 40;
    const int total = int(tail[0] | tail[1] << 8 | tail[2] << 16 | uint(tail[3]) << 24);
    if (total <= 0 || total >= bytes.size()) return false;
    cv::Mat rgb;
    cv::cvtColor(picture, rgb, cv::COLOR_BGR2RGB);
    if (!QImage(rgb.data, rgb.cols, rgb.rows, int(rgb.step), QImage::Format_RGB888).save(out, "JPG", 100)) return false;
    QFile file(out);
    return file.open(QIODevice::Append) && file.write(bytes.right(total)) == total;
}

// Grab and reference as 8-bit BGR of one size.
cv::Mat bgrOf(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    cv::Mat bgr;
    cv::cvtColor(cv::Mat(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.constBits()), rgb.bytesPerLine()),
                 bgr, cv::COLOR_RGB2BGR);
    return bgr;
}

using RawPreviewTest = vel_testing::EditCommandsTest;

TEST_F(RawPreviewTest, TheRawPhotoShowsAsLibRawDevelopsItWithItsOwnTags) {
    for (const char* camera : {"Velmora 4K", "Velmora Arc2"}) {
        SCOPED_TRACE(camera);
        vel_testing::FootageConfig config;
        config.camera = camera;
        config.width = 1024;
        config.height = 512;
        config.audio = false;
        const QString where = folder.filePath(QString(camera).replace(' ', '_'));
        vel_testing::RawDngResult dng;
        std::string error;
        ASSERT_TRUE(
            vel_testing::MakeRawDngPhoto(vel_testing::FootageGenerator(config), where.toStdString(), {}, &dng, &error))
            << error;

        vel_testing::openInWindow(*window, QString::fromStdString(dng.dng), false);
        const QImage grab = settledGrab();
        ASSERT_FALSE(grab.isNull());
        const std::shared_ptr<studio::ProjectSettings> project = vel_testing::app()->currentProject();

        // The reference: LibRaw's picture stitched by the offscreen render as the camera's photo.
        const cv::Mat developed = libRawDevelopment(dng.dng);
        ASSERT_FALSE(developed.empty());
        const QString reference = where + "/reference.jpg";
        ASSERT_TRUE(writeWithTrailerOf(developed, QString::fromStdString(dng.photo), reference));
        const QString out = where + "/reference.png";
        std::vector<std::string> argv = {VEL_STITCH_FRAME_PATH,
                                         reference.toStdString(),
                                         "--out",
                                         out.toStdString(),
                                         "--size",
                                         std::to_string(grab.width()) + "x" + std::to_string(grab.height())};
        if (project && !project->stitching().stabilization()) argv.push_back("--no-stabilize");
        const vel_testing::ProcessResult tool = vel_testing::RunProcess(argv, std::chrono::seconds(60));
        ASSERT_EQ(tool.exitCode, 0) << tool.describe();
        const QImage stitched(out);
        ASSERT_EQ(stitched.size(), grab.size());

        const cv::Mat mask = vel_testing::PictureCompare::SceneSeamBandMask(grab.width(), grab.height(), 6.0);
        const double psnr = vel_testing::PictureCompare::Psnr(bgrOf(grab), bgrOf(stitched), mask);
        std::cout << "[ raw preview ] " << camera << ": " << psnr << " dB against LibRaw's development\n";
        EXPECT_GE(psnr, 30.0);
    }
}

}  // namespace
