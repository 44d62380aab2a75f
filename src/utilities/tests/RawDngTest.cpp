#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cmath>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <random>

#include "BlenderRaw/TemplateBlenderRaw.h"
#include "ShellTestSupport.h"
#include "footage/PanoramaTruth.h"
#include "footage/JpegCodec.h"
#include "footage/RawDng.h"
#include "utilities/metadata_cache.h"
#include "utilities/metadata_writer.h"
#include "utilities/raw_dng_utils.h"

namespace {

using vel::testing::CfaPattern;
using vel::testing::RawDngOptions;
using vel::testing::RawDngResult;

RawDngResult makeDng(const std::string& name, const RawDngOptions& options, const std::string& camera = "Velmora Arc2",
                     int width = 320, int height = 160) {
    vel::testing::FootageGenerator generator(shell_testing::smallConfig(camera, width, height));
    RawDngResult result;
    std::string error;
    EXPECT_TRUE(vel::testing::MakeRawDngPhoto(generator, shell_testing::scratch(name), options, &result, &error))
        << error;
    return result;
}

cv::Mat storedMatrix(const vel::testing::RawMosaic& m) {
    return cv::Mat(m.height, m.width, CV_16UC1, const_cast<uint16_t*>(m.samples.data())).clone();
}

// One read of a file with what it gave.
struct DngRead {
    std::unique_ptr<vel::DngNegative> negative;
    cv::Mat image;
    int width = 0;
    int height = 0;
    int code = -1;
};

DngRead readDng(const std::string& path, int mode) {
    DngRead read;
    read.code = vel::ReadDngImage(read.negative, path, read.image, mode, read.width, read.height);
    return read;
}

bool same(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && cv::countNonZero(a.reshape(1) != b.reshape(1)) == 0;
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Entries of a folder other than the given names.
QStringList leftovers(const std::string& folder) { return QDir(QString::fromStdString(folder)).entryList(QDir::Files); }

TEST(RawDngTest, RawModeGivesTheStoredSamplesOfEveryPattern) {
    struct Row {
        CfaPattern pattern;
        bool stacked;
        int orientation;
        std::vector<uint8_t> cell;
    };
    const Row rows[] = {{CfaPattern::kRGGB, true, 1, {0, 1, 1, 2}},
                        {CfaPattern::kBGGR, false, 1, {2, 1, 1, 0}},
                        {CfaPattern::kGRBG, true, 6, {1, 0, 2, 1}},
                        {CfaPattern::kGBRG, true, 3, {1, 2, 0, 1}}};
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(n);
        RawDngOptions options;
        options.pattern = row.pattern;
        options.stacked = row.stacked;
        options.orientation = row.orientation;
        options.trailer = n % 2 == 0;
        const RawDngResult dng = makeDng("raw_mode_" + std::to_string(n++), options);
        const DngRead read = readDng(dng.dng, 0);
        ASSERT_EQ(read.code, vel::kDngOk);
        EXPECT_EQ(read.image.type(), CV_16UC1);
        EXPECT_EQ(read.width, dng.stored.width);
        EXPECT_EQ(read.height, dng.stored.height);
        EXPECT_TRUE(same(read.image, storedMatrix(dng.stored)));
        ASSERT_TRUE(read.negative);
        EXPECT_EQ(read.negative->sourcePath, dng.dng);
        EXPECT_EQ(read.negative->cfaPattern(), row.cell);
        EXPECT_FALSE(read.negative->exifTags.empty());
    }

    // Packed 12-bit samples are unpacked by LibRaw into the same 16-bit values.
    RawDngOptions packed;
    packed.packed12 = true;
    packed.pattern = CfaPattern::kGBRG;
    const RawDngResult dng = makeDng("raw_mode_packed", packed);
    const DngRead read = readDng(dng.dng, 0);
    ASSERT_EQ(read.code, vel::kDngOk);
    EXPECT_TRUE(same(read.image, storedMatrix(dng.stored)));
    EXPECT_EQ(read.negative->cfaPattern(), (std::vector<uint8_t>{1, 2, 0, 1}));
}

TEST(RawDngTest, RenderedModeIsLibRawsPictureInBgr) {
    RawDngOptions options;
    options.pattern = CfaPattern::kGRBG;
    options.orientation = 6;
    const RawDngResult dng = makeDng("rendered", options);
    const DngRead read = readDng(dng.dng, 1);
    ASSERT_EQ(read.code, vel::kDngOk);
    const cv::Mat& image = read.image;
    const std::string ppm = shell_testing::scratch("rendered") + "/emu.ppm";
    ASSERT_FALSE(shell_testing::run("dcraw_emu -Z '" + ppm + "' '" + dng.dng + "' 2>&1").empty() &&
                 !QFile::exists(QString::fromStdString(ppm)));
    const cv::Mat reference = cv::imread(ppm, cv::IMREAD_COLOR);
    ASSERT_FALSE(reference.empty());
    EXPECT_EQ(image.type(), CV_8UC3);
    // The orientation tag is applied: the picture stands upright, lenses stacked.
    EXPECT_EQ(read.width, dng.picture.width);
    EXPECT_EQ(read.height, dng.picture.height);
    ASSERT_EQ(image.size(), reference.size());
    cv::Mat difference;
    cv::absdiff(image, reference, difference);
    double worst = 0;
    cv::minMaxLoc(difference.reshape(1), nullptr, &worst);
    EXPECT_LE(worst, 1.0);
    // Blue and red in BGR order: the picture's red channel shows in channel 2.
    cv::Scalar mean = cv::mean(image);
    EXPECT_GT(mean[0] + mean[1] + mean[2], 30.0);
}

TEST(RawDngTest, ForeignMissingAndDamagedFilesAreReported) {
    const RawDngResult dng = makeDng("foreign", RawDngOptions());
    const std::string dir = shell_testing::scratch("foreign");
    std::string error;
    vel::testing::Image picture(64, 32);
    ASSERT_TRUE(vel::testing::WritePlainTiff(dir + "/plain.tif", picture, &error)) << error;
    ASSERT_TRUE(vel::testing::WriteTruncatedCopy(dng.dng, dir + "/half.dng", 0.5, &error)) << error;
    ASSERT_TRUE(vel::testing::WriteTruncatedCopy(dng.dng, dir + "/head.dng", 0.002, &error)) << error;
    ASSERT_TRUE(vel::testing::WriteTruncatedCopy(dng.dng, dir + "/empty.dng", 0, &error)) << error;

    struct Row {
        std::string path;
        int code;  // -1: any non-zero code
        bool untouched;
    };
    const Row rows[] = {{dng.photo, vel::kDngBadFormat, true},        {dir + "/plain.tif", vel::kDngBadFormat, true},
                        {dir + "/missing.dng", vel::kDngOpenFileError, true}, {dir, vel::kDngOpenFileError, true},
                        {dir + "/empty.dng", vel::kDngBadFormat, true},   {dir + "/half.dng", -1, false},
                        {dir + "/head.dng", -1, false}};
    for (const Row& row : rows) {
        for (int mode : {0, 1}) {
            SCOPED_TRACE(row.path + " mode " + std::to_string(mode));
            auto negative = std::make_unique<vel::DngNegative>();
            negative->sourcePath = "earlier";
            const vel::DngNegative* earlier = negative.get();
            cv::Mat image(2, 3, CV_8UC1, cv::Scalar(7));
            int width = -5, height = -5;
            const int code = vel::ReadDngImage(negative, row.path, image, mode, width, height);
            if (row.code >= 0) {
                EXPECT_EQ(code, row.code);
            }
            EXPECT_NE(code, 0);
            EXPECT_EQ(width, -5);
            if (row.untouched) {
                EXPECT_EQ(negative.get(), earlier);
                EXPECT_EQ(negative->sourcePath, "earlier");
                EXPECT_TRUE(same(image, cv::Mat(2, 3, CV_8UC1, cv::Scalar(7))));
            }
        }
    }
}

TEST(RawDngTest, WrittenPanoramaKeepsTheSourceTagsAndReadsBackBitForBit) {
    RawDngOptions options;
    options.orientation = 8;
    const RawDngResult dng = makeDng("write", options);
    const DngRead source = readDng(dng.dng, 0);
    ASSERT_EQ(source.code, vel::kDngOk);
    const std::unique_ptr<vel::DngNegative>& negative = source.negative;

    cv::Mat panorama(2880, 5760, CV_16UC1);
    cv::randu(panorama, 0, 4096);
    const std::string out = shell_testing::scratch("write_out") + "/stitched.dng";
    ASSERT_EQ(vel::WriteDngImage(negative, out, panorama), vel::kDngOk);
    EXPECT_EQ(leftovers(shell_testing::scratch("write_out")), QStringList{"stitched.dng"});

    const std::string info = shell_testing::run("tiffinfo '" + out + "' 2>&1");
    for (const char* expected :
         {"Image Width: 5760 Image Length: 2880", "Photometric Interpretation: 32803", "Make: Velmora",
          "Model: Velmora Arc2", "UniqueCameraModel: Velmora Arc2", "DNGVersion: 1,4,0,0", "DNGBackwardVersion: 1,4,0,0",
          "CFAPattern: 0,1,1,2", "WhiteLevel: 4095", "AsShotNeutral: 1.000000,1.000000,1.000000",
          "CalibrationIlluminant1: 21", "DefaultCropOrigin: 0.000000,0.000000",
          "DefaultCropSize: 5760.000000,2880.000000", "ActiveArea: 0,0,2880,5760", "Orientation: row 0 top, col 0 lhs",
          "ExposureTime: 0.008333", "DateTimeOriginal: 2026:01:01 12:00:00",
          // the original sizes, which tiffinfo shows by number
          "Tag 51089: 5760,2880", "Tag 51090: 5760,2880", "Tag 51091: 5760.000000,2880.000000"}) {
        EXPECT_NE(info.find(expected), std::string::npos) << expected << "\n" << info;
    }
    EXPECT_EQ(info.find("Compression Scheme: None"), info.rfind("Compression Scheme: None"));
    const std::string identify = shell_testing::run("raw-identify -v '" + out + "' 2>&1");
    EXPECT_NE(identify.find("Camera: Velmora Arc2"), std::string::npos) << identify;
    EXPECT_NE(identify.find("Full size:   5760 x 2880"), std::string::npos) << identify;

    const DngRead again = readDng(out, 0);
    ASSERT_EQ(again.code, vel::kDngOk);
    EXPECT_EQ(again.width, 5760);
    EXPECT_EQ(again.height, 2880);
    EXPECT_TRUE(same(again.image, panorama));
    EXPECT_EQ(again.negative->cfaPattern(), negative->cfaPattern());

    // Other depths keep their samples: signed 16-bit as its bit pattern, 8-bit, 32-bit signed.
    for (int type : {CV_16SC1, CV_8UC1, CV_32SC1}) {
        cv::Mat m(64, 96, type);
        cv::randu(m, -1000, 1000);
        ASSERT_EQ(vel::WriteDngImage(negative, out, m), vel::kDngOk) << type;
        const DngRead back = readDng(out, 0);
        ASSERT_EQ(back.code, vel::kDngOk) << type;
        cv::Mat expected = m;
        if (type == CV_16SC1) expected = cv::Mat(m.rows, m.cols, CV_16UC1, m.data).clone();
        EXPECT_TRUE(same(back.image, expected)) << type;
    }
}

TEST(RawDngTest, FailedWritesLeaveTheDestinationAsItWas) {
    const RawDngResult dng = makeDng("refused", RawDngOptions());
    const DngRead source = readDng(dng.dng, 0);
    ASSERT_EQ(source.code, vel::kDngOk);
    const std::unique_ptr<vel::DngNegative>& negative = source.negative;
    const std::string dir = shell_testing::scratch("refused_out");
    const std::string earlier = dir + "/earlier.dng";
    {
        std::ofstream out(earlier, std::ios::binary);
        out << "an earlier export";
    }
    const cv::Mat good(32, 64, CV_16UC1, cv::Scalar(100));
    const std::unique_ptr<vel::DngNegative> none;
    struct Row {
        const char* label;
        const std::unique_ptr<vel::DngNegative>& negative;
        std::string path;
        cv::Mat image;
    };
    const Row rows[] = {{"no negative, new name", none, dir + "/new.dng", good},
                        {"no negative, earlier file", none, earlier, good},
                        {"64-bit floats", negative, earlier, cv::Mat(32, 64, CV_64FC1, cv::Scalar(1))},
                        {"two channels", negative, earlier, cv::Mat(32, 64, CV_16UC2, cv::Scalar(1))},
                        {"empty", negative, earlier, cv::Mat()},
                        {"missing folder", negative, dir + "/missing/out.dng", good},
                        {"a folder", negative, dir, good}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_NE(vel::WriteDngImage(row.negative, row.path, row.image), vel::kDngOk);
    }
    EXPECT_EQ(fileBytes(earlier), "an earlier export");
    EXPECT_EQ(leftovers(dir), QStringList{"earlier.dng"});
    EXPECT_FALSE(QDir(QString::fromStdString(dir + "/missing")).exists());
}

}  // namespace

namespace {

// The raw blender's code of a DNG CFA cell.
int blenderPattern(const std::vector<uint8_t>& cell) {
    if (cell == std::vector<uint8_t>{0, 1, 1, 2}) return 2;
    if (cell == std::vector<uint8_t>{2, 1, 1, 0}) return 1;
    if (cell == std::vector<uint8_t>{1, 0, 2, 1}) return 3;
    return 0;
}

double maskedPsnr(const cv::Mat& a, const cv::Mat& b, const std::vector<uint8_t>& mask, double peak) {
    cv::Mat da, db;
    a.convertTo(da, CV_64F);
    b.convertTo(db, CV_64F);
    const cv::Mat m(a.rows, a.cols, CV_8UC1, const_cast<uint8_t*>(mask.data()));
    const cv::Mat diff = da - db;
    const double mse = cv::mean(diff.mul(diff), m)[0];
    return mse == 0 ? 200.0 : 10.0 * std::log10(peak * peak / mse);
}

// The raw still export's road on the landed CPU template blender for raw mosaics: read raw,
// stitch with the DNG's own offset turned side by side, write, tag.
TEST(RawStillPathTest, ArcTwoRawPhotoStitchesWritesAndKeepsItsTags) {
    for (CfaPattern pattern : {CfaPattern::kGBRG, CfaPattern::kRGGB}) {
        SCOPED_TRACE(int(pattern));
        vel::testing::FootageConfig config = shell_testing::smallConfig("Velmora Arc2", 3840, 1920);
        // A scene no finer than the panorama, which samples it once per pixel.
        config.scene.width = 1024;
        config.scene.height = 512;
        config.scene.movingElement = false;
        vel::testing::FootageGenerator generator(config);
        RawDngOptions options;
        options.pattern = pattern;
        RawDngResult dng;
        std::string error;
        const std::string dir = shell_testing::scratch("still_path_" + std::to_string(int(pattern)));
        ASSERT_TRUE(vel::testing::MakeRawDngPhoto(generator, dir, options, &dng, &error)) << error;

        const DngRead source = readDng(dng.dng, 0);
        ASSERT_EQ(source.code, vel::kDngOk);
        const std::unique_ptr<vel::DngNegative>& negative = source.negative;
        const cv::Mat& raw = source.image;
        const studio::MediaMetadata meta =
            studio::MetadataCache::instance()->resolveMetadata(QString::fromStdString(dng.dng));
        ASSERT_EQ(meta.offset, dng.offsetText);
        const std::string offset = shell_testing::converted(meta.offset, 13);

        vel::TemplateBlenderRaw blender;
        blender.setBlendType(13);
        blender.setCfaPattern(blenderPattern(negative->cfaPattern()));
        blender.setPanoramaSize(2048, 1024);
        ASSERT_EQ(blender.setup(offset), 0);
        cv::Mat stitched = cv::Mat::zeros(1024, 2048, CV_16UC1);
        ASSERT_EQ(blender.blendImage(raw, stitched), 0);

        const std::string out = dir + "/stitched.dng";
        ASSERT_EQ(vel::WriteDngImage(negative, out, stitched), vel::kDngOk);
        EXPECT_TRUE(ImageMetadata().copyExifInfo(dng.dng, out));

        std::vector<uint8_t> mask;
        const vel::testing::Image truth = vel::testing::BlenderPanoramaTruth(
            generator.Rig(), generator.GetScene(), generator.PhotoRotation(), 2048, 1024, 7.0, &mask);
        const DngRead back = readDng(out, 0);
        ASSERT_EQ(back.code, vel::kDngOk);
        // With lens 1 on the Arc2's rig (half a turn about its axis) the picture scores about 31.7 dB.
        EXPECT_GE(maskedPsnr(back.image, storedMatrix(vel::testing::Mosaic(truth, pattern)), mask, 4095), 31.5);
        const std::string tags = shell_testing::run("exiv2 -pa '" + out + "' 2>&1");
        for (const char* expected : {"Exif.Photo.ExposureTime", "Exif.Photo.FNumber", "Exif.Photo.DateTimeOriginal",
                                     "Exif.Image.Model", "Xmp.GPano.ProjectionType"}) {
            EXPECT_NE(tags.find(expected), std::string::npos) << expected << "\n" << tags;
        }
        const std::string identify = shell_testing::run("raw-identify '" + out + "' 2>&1");
        EXPECT_NE(identify.find(" is a Velmora"), std::string::npos) << identify;
    }
}

}  // namespace
