// A camera's raw photo exported from the window as the user does it: opened, Ctrl+B, OK.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QTest>
#include <iostream>

#include <opencv2/imgproc.hpp>

#include "DevelopedDng.h"
#include "ExportQueueFixture.h"
#include "OpenInWindow.h"
#include "footage/PictureCompare.h"
#include "footage/RawDng.h"

namespace vel_testing {
namespace {

cv::Mat readRgb(const QString& path) {
    QImage image(path);
    if (image.isNull()) return cv::Mat();
    image = image.convertToFormat(QImage::Format_RGB888);
    return cv::Mat(image.height(), image.width(), CV_8UC3, image.bits(), image.bytesPerLine()).clone();
}

class ExportQueueRawStillTest : public ExportQueueTest {
protected:
    // Opens the file, presses Ctrl+B, accepts the export settings as they come and waits for the
    // task's end; the destination, empty on failure.
    QString exportAsOffered(const QString& file, const QString& suffix) {
        openInWindow(window(), file, false);
        if (::testing::Test::HasFatalFailure()) return QString();
        // The task list beside it must not hold the keys: the shortcut is the window's. Tests
        // beside this one share the display and take its focus when they like, so the window is
        // made the application's active window without asking the X server.
        QApplication::setActiveWindow(&window());
        EXPECT_TRUE(window().isActiveWindow());
        DialogScript script({click("OK")});
        QTest::keyClick(&window(), Qt::Key_B, Qt::ControlModifier);
        EXPECT_EQ(script.failure(), "");
        if (script.seen().empty() || script.seen()[0].className != "studio::ImageExportDialog") {
            ADD_FAILURE() << "no image export dialog for " << file.toStdString();
            return QString();
        }
        const QString dest = out_ + "/" + QFileInfo(file).completeBaseName() + suffix;
        EXPECT_TRUE(waitFinished({dest})) << dest.toStdString() << ": " << statusOf(dest).toStdString();
        return statusOf(dest) == "Finished" ? dest : QString();
    }
};

TEST_F(ExportQueueRawStillTest, TheExportedDngHoldsTheStitchedPanoramaOfThePhoto) {
    studio::WorkspaceSettings::instance()->setDefaultLogoEnabled(false);
    vel_testing::FootageGenerator generator(clipConfig("Velmora 4K", 3840, 0.5, 30));
    vel_testing::RawDngResult dng;
    std::string error;
    ASSERT_TRUE(
        vel_testing::MakeRawDngPhoto(generator, folder_->filePath("rawstill").toStdString(), {}, &dng, &error))
        << error;
    showTaskList();

    const QString raw = exportAsOffered(QString::fromStdString(dng.dng), ".dng");
    ASSERT_FALSE(raw.isEmpty());
    const QString jpeg = exportAsOffered(QString::fromStdString(dng.photo), ".jpg");
    ASSERT_FALSE(jpeg.isEmpty());

    const cv::Mat developed = vel_testing::DevelopedDng(raw.toLocal8Bit().toStdString());
    const cv::Mat panorama = readRgb(jpeg);
    ASSERT_EQ(developed.size(), cv::Size(3840, 1920));
    ASSERT_EQ(panorama.size(), developed.size());
    const double psnr = vel_testing::PictureCompare::Psnr(
        developed, panorama, vel_testing::PictureCompare::SceneSeamBandMask(3840, 1920, 15, 30));
    std::cout << "[ raw still ] " << psnr << " dB against the JPEG export\n";
    EXPECT_GE(psnr, 30.0);
}

}  // namespace
}  // namespace vel_testing
