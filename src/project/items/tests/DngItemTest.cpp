/*
 * Checks that raw photos are developed upright, with stacked lenses laid side by side, and that a
 * DNG item plays its own pixels. The layout tests draw a synthetic field, write it as a raw mosaic
 * and read it back through ReadDngPicture. Since development may change the levels, they compare
 * grey values at chosen points instead of expecting exact ones. The last test goes through the
 * item itself, without and then with a camera photo beside the DNG.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <cstring>

extern "C" {
#include <libavutil/frame.h>
}

#include "LogCapture.h"
#include "ProjectFootage.h"
#include "Source/Asset.h"
#include "editor2/preview2/ImageClip.h"
#include "footage/RawDng.h"
#include "project/items/SingleImageSequenceItem.h"

namespace {

using vel_testing::TempFolder;

// The picture as the camera's raw mosaic in a DNG; orientation is the Exif orientation the file
// is shown with (1 upright, 6 turned a quarter clockwise), the mosaic stored as given.
bool WriteDng(const QString& path, const QImage& picture, int orientation = 1) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    vel_testing::Image image(rgb.width(), rgb.height());
    // Rows are copied singly because QImage pads each to a multiple of four bytes.
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(image.Pixel(0, y), rgb.constScanLine(y), size_t(rgb.width()) * 3);
    vel_testing::RawDngOptions options;
    options.orientation = orientation;
    std::string error;
    // Mosaic and writer share the same options, so that the layout of the samples agrees with the
    // pattern the writer is given.
    const bool written = vel_testing::WriteRawDng(path.toStdString(), vel_testing::Mosaic(image, options.pattern),
                                                  options, "Velmora Arc2", &error);
    EXPECT_TRUE(written) << error;
    return written;
}

bool LoadDngPicture(const std::string& path, cv::Mat& picture, int& width, int& height) {
    // On false the sizes keep the caller's values.
    if (!studio::SingleImageSequenceItem::ReadDngPicture(path, picture)) return false;
    width = picture.cols;
    height = picture.rows;
    return true;
}

// Grey levels: a dark field with a bright marker in its top-left corner over a mid-grey field.
QImage Stacked(int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(QColor(40, 40, 40));
    QPainter painter(&image);
    // For 200 x 400 the lower field starts at row 200 and the marker covers 40 x 40 pixels.
    painter.fillRect(0, height / 2, width, height - height / 2, QColor(120, 120, 120));
    painter.fillRect(0, 0, width / 5, width / 5, QColor(250, 250, 250));
    return image;
}

// Green sits at index 1 in both RGB and BGR; cv::Mat takes the row before the column.
int Grey(const cv::Mat& picture, int x, int y) { return picture.at<cv::Vec3b>(y, x)[1]; }

QString Dng(const QString& name, const QImage& image, int orientation = 1) {
    const QString path = TempFolder("dng") + "/" + name;
    EXPECT_TRUE(WriteDng(path, image, orientation));
    return path;
}

TEST(DngDevelopment, LensesStackedInAPortraitAreLaidSideBySide) {
    cv::Mat picture;
    int width = 0, height = 0;
    ASSERT_TRUE(LoadDngPicture(Dng("stacked.dng", Stacked(200, 400)).toStdString(), picture, width, height));
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 200);
    ASSERT_EQ(picture.cols, 400);
    ASSERT_EQ(picture.rows, 200);
    // The upper lens on the left with its marker, the lower one on the right.
    EXPECT_GT(Grey(picture, 10, 10), Grey(picture, 100, 100) + 60);
    // Column 300 of the result is column 100 of the lower lens, which was stored at row 300.
    EXPECT_GT(Grey(picture, 300, 100), Grey(picture, 100, 100) + 30);
}

TEST(DngDevelopment, OtherShapesStayAsTheyAre) {
    struct Case {
        const char* name;
        int width, height;
    };
    // Neither height is twice the width: 300 would need 600, and 400 x 200 has the ratio the other
    // way round.
    for (const Case& c : {Case{"portrait34.dng", 300, 400}, Case{"wide.dng", 400, 200}}) {
        cv::Mat picture;
        int width = 0, height = 0;
        ASSERT_TRUE(LoadDngPicture(Dng(c.name, Stacked(c.width, c.height)).toStdString(), picture, width, height))
            << c.name;
        EXPECT_EQ(width, c.width) << c.name;
        EXPECT_EQ(height, c.height) << c.name;
        EXPECT_EQ(picture.cols, c.width) << c.name;
        EXPECT_GT(Grey(picture, 5, 5), Grey(picture, c.width - 5, 5) + 60) << c.name;
    }
}

TEST(DngDevelopment, TurnedDngComesOutUpright) {
    // Stored 300 x 200 with the marker top left; shown turned a quarter clockwise.
    cv::Mat picture;
    int width = 0, height = 0;
    ASSERT_TRUE(LoadDngPicture(Dng("turned.dng", Stacked(300, 200), 6).toStdString(), picture, width, height));
    EXPECT_EQ(width, 200);
    EXPECT_EQ(height, 300);
    ASSERT_EQ(picture.cols, 200);
    ASSERT_EQ(picture.rows, 300);
    // A stored point (x, y) is shown at (199 - y, x): the marker's (5, 4) lands on (195, 5), and
    // (150, 150) comes from (150, 49) in the dark field.
    EXPECT_GT(Grey(picture, 195, 5), Grey(picture, 150, 150) + 60);
    // The stored lower (mid-grey) field is now on the left, the dark one on the right.
    EXPECT_GT(Grey(picture, 5, 150), Grey(picture, 150, 150) + 30);
}

TEST(DngDevelopment, UnreadableFileIsRefusedWithItsReason) {
    const QString path = TempFolder("dng") + "/broken.dng";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a raw photo at all");
    file.close();
    cv::Mat picture;
    int width = 0, height = 0;
    const vel_testing::Logged logged =
        vel_testing::CaptureLog([&] { EXPECT_FALSE(LoadDngPicture(path.toStdString(), picture, width, height)); });
    // The log text is matched up to the code, whose value is left open.
    EXPECT_TRUE(logged.Has("Cannot develop the DNG " + path.toStdString() + ", code "));
    // Construction accepts the broken file; the refusal shows when a clip is asked for.
    studio::SingleImageSequenceItem item(path, 1000, 30.0f);
    EXPECT_FALSE(item.CreateMediaClip(0));
}

TEST(SingleImageSequenceItem, DngPlaysItsOwnPixelsWithThePhotoBesideItOrAlone) {
    const QString folder = TempFolder("dngpair");
    const QString dng = folder + "/IMG_0001.dng";
    ASSERT_TRUE(WriteDng(dng, Stacked(200, 400)));
    {
        studio::SingleImageSequenceItem alone(dng, 3000, 30.0f);
        EXPECT_TRUE(alone.GetImage().isNull());
        ASSERT_TRUE(alone.GetAsset());
        EXPECT_EQ(alone.GetAsset()->GetUri(), dng.toStdString());
        EXPECT_FALSE(alone.CreateMediaClip(1));
    }
    ASSERT_TRUE(QFile::copy(vel_testing::Footage("photo"), folder + "/IMG_0001.velp"));
    // The sibling photo is looked for at construction, so a new item is needed after the copy.
    studio::SingleImageSequenceItem item(dng, 3000, 30.0f);
    EXPECT_FALSE(item.GetImage().isNull());
    ASSERT_TRUE(item.GetAsset());
    EXPECT_NE(item.GetAsset()->GetCamera(), nullptr);
    EXPECT_EQ(item.GetFiles(), std::vector<std::string>{dng.toStdString()});
    auto clip = std::dynamic_pointer_cast<vel::ImageClip>(item.CreateMediaClip(0));
    ASSERT_TRUE(clip);
    ASSERT_TRUE(clip->IsFromFrame());
    const std::shared_ptr<AVFrame> frame = clip->GetFrame();
    // A size of 400 x 200 shows that the DNG was used: the copied photo is 768 x 384.
    ASSERT_EQ(frame->width, 400);
    ASSERT_EQ(frame->height, 200);
    ASSERT_EQ(frame->format, AV_PIX_FMT_RGB24);
    const auto grey = [&](int x, int y) { return int(frame->data[0][y * frame->linesize[0] + x * 3 + 1]); };
    EXPECT_GT(grey(10, 10), grey(100, 100) + 60);
    EXPECT_GT(grey(300, 100), grey(100, 100) + 30);
}

}  // namespace
