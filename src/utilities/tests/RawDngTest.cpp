/*
 * Checks reading and writing of raw DNG photos on generated footage whose stored samples and
 * original picture are known. The first tests exercise the reader and writer by themselves; the
 * later ones follow a still export from mosaic through the CPU blender and the DNG writer to the
 * tag copy. Samples that must survive are compared for equality, while developed or stitched
 * pictures, which are resampled, are held to a signal-to-noise floor. Written files are also
 * judged by outside readers and by a small TIFF walker defined here. The tests keep apart by using
 * differently named scratch folders.
 */
#include <gtest/gtest.h>
#include <libraw/libraw.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <set>
#include <sstream>

#include "BlenderRaw/TemplateBlenderRaw.h"
#include "RunProcess.h"
#include "ShellTestSupport.h"
#include "footage/PanoramaTruth.h"
#include "footage/PictureCompare.h"
#include "footage/JpegCodec.h"
#include "footage/RawDng.h"
#include "footage/RawDngStructure.h"
#include "utilities/metadata_cache.h"
#include "utilities/metadata_writer.h"
#include "utilities/raw_dng_utils.h"

namespace {

using vel_testing::CfaPattern;
using vel_testing::RawDngOptions;
using vel_testing::RawDngResult;

// Generation failure is recorded without stopping the test, because the fatal gtest assertions
// need a function that returns void. The caller then gets whatever was filled in, and its own
// ASSERT on the following read ends the test. The files land in scratch(name), so a test can reach
// the same folder again by that name.
RawDngResult makeDng(const std::string& name, const RawDngOptions& options, const std::string& camera = "Velmora Arc2",
                     int width = 320, int height = 160) {
    vel_testing::FootageGenerator generator(vel_testing::smallConfig(camera, width, height));
    RawDngResult result;
    std::string error;
    EXPECT_TRUE(vel_testing::MakeRawDngPhoto(generator, vel_testing::scratch(name), options, &result, &error)) << error;
    return result;
}

// The matrix header only borrows the vector's memory, so the clone is what lets the result outlive
// its argument. The stitching tests depend on this when they pass a temporary mosaic. The cast
// merely satisfies OpenCV's constructor; nothing is written through it.
cv::Mat storedMatrix(const vel_testing::RawMosaic& m) {
    return cv::Mat(m.height, m.width, CV_16UC1, const_cast<uint16_t*>(m.samples.data())).clone();
}

// One read of a file with what it gave.
struct DngRead {
    // Owned by the read and handed on to WriteDngImage, which takes the source's tags from it.
    std::unique_ptr<vel::DngNegative> negative;
    cv::Mat image;
    int width = 0;
    int height = 0;
    int code = -1;
};

// Mode 0 asks for the mosaic as stored, mode 1 for a developed BGR picture. The read starts from a
// null negative and an empty matrix, so whatever they hold afterwards came from this file.
DngRead readDng(const std::string& path, int mode) {
    DngRead read;
    read.code = vel::ReadDngImage(read.negative, path, read.image, mode, read.width, read.height);
    return read;
}

// Size and type come first because comparing matrices that differ in either throws, and && stops
// before that. countNonZero takes a single channel, so reshape(1) spreads the channels over the
// columns: 2 rows of 3 BGR pixels become 2 rows of 9 numbers.
bool same(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && cv::countNonZero(a.reshape(1) != b.reshape(1)) == 0;
}

// A file that can't be opened gives an empty string, which walkTiff then reports as a missing
// header.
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
        // The 2x2 colour cell read left to right and top to bottom, with 0 for red, 1 for green
        // and 2 for blue. GRBG is G R above B G, hence 1, 0, 2, 1.
        std::vector<uint8_t> cell;
    };
    // The rows with orientation 6 and 3 show that raw mode does not turn the mosaic: size and
    // samples are still compared with what was stored.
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
        // Rows 0 and 2 get a trailer. The index is read here before the folder name below
        // increments it.
        options.trailer = n % 2 == 0;
        const RawDngResult dng = makeDng("raw_mode_" + std::to_string(n++), options);
        const DngRead read = readDng(dng.dng, 0);
        ASSERT_EQ(read.code, vel::kDngOk);
        EXPECT_EQ(read.image.type(), CV_16UC1);
        EXPECT_EQ(read.width, dng.stored.width);
        EXPECT_EQ(read.height, dng.stored.height);
        EXPECT_TRUE(same(read.image, storedMatrix(dng.stored)));
        // Fatal, since the next lines dereference the negative.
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

// The camera's samples hold its picture (8 bits widened to 12): developed with the file's own
// levels, white and colour matrix, the picture comes back, neither brightened nor fringed, and
// LibRaw's own development with those tags agrees.
TEST(RawDngTest, RenderedModeIsThePictureTheCameraTookInBgr) {
    // A GRBG cell and a quarter-turn orientation make mistakes visible: a wrong colour phase would
    // swap or fringe colours, and an ignored orientation would exchange width and height.
    RawDngOptions options;
    options.pattern = CfaPattern::kGRBG;
    options.orientation = 6;
    // Large enough that most of the scene's lines are wider than a mosaic cell.
    const RawDngResult dng = makeDng("rendered", options, "Velmora Arc2", 960, 480);
    const DngRead read = readDng(dng.dng, 1);
    ASSERT_EQ(read.code, vel::kDngOk);
    const cv::Mat& image = read.image;
    EXPECT_EQ(image.type(), CV_8UC3);
    // The orientation tag is applied: the picture stands upright, lenses stacked.
    EXPECT_EQ(read.width, dng.picture.width);
    EXPECT_EQ(read.height, dng.picture.height);
    // The comparisons below go pixel by pixel, so a size mismatch has to end the test here.
    ASSERT_EQ(image.size(), cv::Size(dng.picture.width, dng.picture.height));
    cv::Mat truth;
    cv::cvtColor(cv::Mat(dng.picture.height, dng.picture.width, CV_8UC3, const_cast<uint8_t*>(dng.picture.rgb.data())),
                 truth, cv::COLOR_RGB2BGR);
    // The generator keeps its picture as RGB while the reader returns BGR, so the truth was
    // reordered first; otherwise red and blue would be compared with each other.
    const double againstTruth = vel_testing::PictureCompare::Psnr(image, truth);
    EXPECT_GE(againstTruth, 30.0);
    // Brightness and colour as taken: the means of each channel within two levels.
    const cv::Scalar mean = cv::mean(image), truthMean = cv::mean(truth);
    // The ratio alone would let a slight tint through: on a peak of 255, 30 dB allows a root mean
    // square error of about 8 levels, so a whole channel could be off by that much. The means
    // narrow this to 2.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(mean[c], truthMean[c], 2.0) << "channel " << c;

    const std::string ppm = vel_testing::scratch("rendered") + "/emu.ppm";
    // The options ask for the camera's white balance, no automatic brightening, a linear curve and
    // sRGB primaries, to match what the reader is expected to do. run() returns an empty string
    // both for a failure and for a silent success, so this fails only when there is no output and
    // no picture file either.
    ASSERT_FALSE(vel_testing::run({"dcraw_emu", "-w", "-W", "-g", "1", "1", "-o", "1", "-Z", ppm, dng.dng}).empty() &&
                 !QFile::exists(QString::fromStdString(ppm)));
    // imread also delivers BGR, so the reference can be compared without reordering.
    const cv::Mat reference = cv::imread(ppm, cv::IMREAD_COLOR);
    ASSERT_EQ(image.size(), reference.size());
    EXPECT_GE(vel_testing::PictureCompare::Psnr(image, reference), 30.0);
    std::cout << "[ developed ] " << againstTruth << " dB against the picture taken\n";
}

TEST(RawDngTest, ForeignMissingAndDamagedFilesAreReported) {
    const RawDngResult dng = makeDng("foreign", RawDngOptions());
    const std::string dir = vel_testing::scratch("foreign");
    std::string error;
    vel_testing::Image picture(64, 32);
    ASSERT_TRUE(vel_testing::WritePlainTiff(dir + "/plain.tif", picture, &error)) << error;
    // Three cuts of one valid DNG: about half of it, a small piece of its beginning, and nothing
    // at all. They reach the reader at different depths of parsing.
    ASSERT_TRUE(vel_testing::WriteTruncatedCopy(dng.dng, dir + "/half.dng", 0.5, &error)) << error;
    ASSERT_TRUE(vel_testing::WriteTruncatedCopy(dng.dng, dir + "/head.dng", 0.002, &error)) << error;
    ASSERT_TRUE(vel_testing::WriteTruncatedCopy(dng.dng, dir + "/empty.dng", 0, &error)) << error;

    struct Row {
        std::string path;
        int code;  // -1: any non-zero code
        // Whether the negative and the image must come back exactly as passed in. For the two
        // partly cut files this is not asked, just a non-zero code and an unchanged width.
        bool untouched;
    };
    // The JPEG photo and the plain TIFF exist and can be opened but are not raw DNGs, so they
    // count as a bad format, as does the empty file. A missing path and a folder count as open
    // errors.
    const Row rows[] = {{dng.photo, vel::kDngBadFormat, true},
                        {dir + "/plain.tif", vel::kDngBadFormat, true},
                        {dir + "/missing.dng", vel::kDngOpenFileError, true},
                        {dir, vel::kDngOpenFileError, true},
                        {dir + "/empty.dng", vel::kDngBadFormat, true},
                        {dir + "/half.dng", -1, false},
                        {dir + "/head.dng", -1, false}};
    for (const Row& row : rows) {
        for (int mode : {0, 1}) {
            SCOPED_TRACE(row.path + " mode " + std::to_string(mode));
            auto negative = std::make_unique<vel::DngNegative>();
            // The outputs are filled with recognisable values before the call, so that a change by
            // a failed read shows.
            negative->sourcePath = "earlier";
            // The address reveals a negative that was replaced, the string one that was altered in
            // place; both are compared below.
            const vel::DngNegative* earlier = negative.get();
            cv::Mat image(2, 3, CV_8UC1, cv::Scalar(7));
            int width = -5, height = -5;
            const int code = vel::ReadDngImage(negative, row.path, image, mode, width, height);
            // Rows with -1 skip the exact comparison and rely on the non-zero check that follows.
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
    // The source is tagged as turned, while the panorama is expected to say row 0 top, column 0
    // left. This shows that the writer sets the orientation for its own upright image instead of
    // carrying the old one over.
    options.orientation = 8;
    const RawDngResult dng = makeDng("write", options);
    const DngRead source = readDng(dng.dng, 0);
    ASSERT_EQ(source.code, vel::kDngOk);
    const std::unique_ptr<vel::DngNegative>& negative = source.negative;

    // The panorama is far larger than the 320 by 160 source, so a size tag copied from the source
    // could not pass for the right one.
    cv::Mat panorama(2880, 5760, CV_16UC1);
    // The upper bound is exclusive, so samples run from 0 to 4095, the white level expected below.
    // With random values, a shifted row or swapped bytes can't go unnoticed.
    cv::randu(panorama, 0, 4096);
    const std::string out = vel_testing::scratch("write_out") + "/stitched.dng";
    ASSERT_EQ(vel::WriteDngImage(negative, out, panorama), vel::kDngOk);
    // The output has to be the folder's sole file, so a temporary file left by the writer would
    // fail here.
    EXPECT_EQ(leftovers(vel_testing::scratch("write_out")), QStringList{"stitched.dng"});

    const std::string info = vel_testing::run({"tiffinfo", out});
    // The texts follow tiffinfo's own print format. ActiveArea is top, left, bottom, right and so
    // puts the height before the width, while DefaultCropSize puts the width first. An exposure of
    // 0.008333 is 1/120 of a second.
    for (const char* expected :
         {"Image Width: 5760 Image Length: 2880", "Photometric Interpretation: 32803", "Make: Velmora",
          "Model: Velmora Arc2", "UniqueCameraModel: Velmora Arc2", "DNGVersion: 1,4,0,0",
          "DNGBackwardVersion: 1,4,0,0", "CFAPattern: 0,1,1,2", "WhiteLevel: 4095",
          "AsShotNeutral: 1.000000,1.000000,1.000000", "CalibrationIlluminant1: 21",
          "DefaultCropOrigin: 0.000000,0.000000", "DefaultCropSize: 5760.000000,2880.000000",
          "ActiveArea: 0,0,2880,5760", "Orientation: row 0 top, col 0 lhs", "ExposureTime: 0.008333",
          "DateTimeOriginal: 2026:01:01 12:00:00",
          // the original sizes, which tiffinfo shows by number
          "Tag 51089: 5760,2880", "Tag 51090: 5760,2880", "Tag 51091: 5760.000000,2880.000000"}) {
        EXPECT_NE(info.find(expected), std::string::npos) << expected << "\n" << info;
    }
    // If the first and last occurrence are at the same position, the line does not appear twice,
    // as it would with a second uncompressed image in the file. The check also holds when the line
    // is absent.
    EXPECT_EQ(info.find("Compression Scheme: None"), info.rfind("Compression Scheme: None"));
    const std::string identify = vel_testing::run({"raw-identify", "-v", out});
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
        // For 8-bit samples OpenCV clamps the drawn values to 0 through 255. The signed types keep
        // the negative ones, which is what the comparison below is about.
        cv::randu(m, -1000, 1000);
        // The same path is written again on each pass, so replacing an existing export is covered
        // too.
        ASSERT_EQ(vel::WriteDngImage(negative, out, m), vel::kDngOk) << type;
        const DngRead back = readDng(out, 0);
        ASSERT_EQ(back.code, vel::kDngOk) << type;
        cv::Mat expected = m;
        // The reader returns 16-bit samples as unsigned, so the expected matrix is the same memory
        // viewed that way, without converting values: -1 is expected back as 65535. The other two
        // types are expected back in their own type.
        if (type == CV_16SC1) expected = cv::Mat(m.rows, m.cols, CV_16UC1, m.data).clone();
        EXPECT_TRUE(same(back.image, expected)) << type;
    }
}

TEST(RawDngTest, FailedWritesLeaveTheDestinationAsItWas) {
    const RawDngResult dng = makeDng("refused", RawDngOptions());
    const DngRead source = readDng(dng.dng, 0);
    ASSERT_EQ(source.code, vel::kDngOk);
    const std::unique_ptr<vel::DngNegative>& negative = source.negative;
    const std::string dir = vel_testing::scratch("refused_out");
    const std::string earlier = dir + "/earlier.dng";
    {
        // The inner scope closes the stream, so the text is on disk before the first write is
        // attempted.
        std::ofstream out(earlier, std::ios::binary);
        out << "an earlier export";
    }
    const cv::Mat good(32, 64, CV_16UC1, cv::Scalar(100));
    const std::unique_ptr<vel::DngNegative> none;
    struct Row {
        const char* label;
        // A reference, because a unique_ptr can't be copied into the table. Both negatives it may
        // refer to are declared earlier and outlive the rows.
        const std::unique_ptr<vel::DngNegative>& negative;
        std::string path;
        cv::Mat image;
    };
    // The first two rows lack a negative, the next three have an image the writer must refuse, and
    // the last two have a path that can't be written as a file.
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
    // The earlier file is not restored between rows, so one check after the loop covers them all:
    // had a single refused write truncated or replaced it, the text would differ.
    EXPECT_EQ(fileBytes(earlier), "an earlier export");
    EXPECT_EQ(leftovers(dir), QStringList{"earlier.dng"});
    // A refused write must not create the missing folder on its way to failing.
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

// The mask needs one byte per pixel, row after row, in the size of the pictures; the header
// borrows it just for the call. The peak is passed in because these samples are 12-bit values in
// 16-bit storage, so the callers use 4095 instead of the type's maximum.
double maskedPsnr(const cv::Mat& a, const cv::Mat& b, const std::vector<uint8_t>& mask, double peak) {
    return vel_testing::PictureCompare::Psnr(a, b, cv::Mat(a.rows, a.cols, CV_8UC1, const_cast<uint8_t*>(mask.data())),
                                             peak);
}

// The raw still export's road on the landed CPU template blender for raw mosaics: read raw,
// stitch with the DNG's own offset turned side by side, write, tag.
TEST(RawStillPathTest, ArcTwoRawPhotoStitchesWritesAndKeepsItsTags) {
    for (CfaPattern pattern : {CfaPattern::kGBRG, CfaPattern::kRGGB}) {
        SCOPED_TRACE(int(pattern));
        vel_testing::FootageConfig config = vel_testing::smallConfig("Velmora Arc2", 3840, 1920);
        // A scene no finer than the panorama, which samples it once per pixel.
        config.scene.width = 1024;
        config.scene.height = 512;
        // The truth below is requested without a time, so the scene must not change with one.
        config.scene.movingElement = false;
        vel_testing::FootageGenerator generator(config);
        RawDngOptions options;
        options.pattern = pattern;
        RawDngResult dng;
        std::string error;
        const std::string dir = vel_testing::scratch("still_path_" + std::to_string(int(pattern)));
        ASSERT_TRUE(vel_testing::MakeRawDngPhoto(generator, dir, options, &dng, &error)) << error;

        const DngRead source = readDng(dng.dng, 0);
        ASSERT_EQ(source.code, vel::kDngOk);
        const std::unique_ptr<vel::DngNegative>& negative = source.negative;
        const cv::Mat& raw = source.image;
        const studio::MediaMetadata meta =
            studio::MetadataCache::instance()->resolveMetadata(QString::fromStdString(dng.dng));
        // The offset found by the application's metadata lookup has to be the text the generator
        // wrote; otherwise a poor stitch could come from wrong calibration and not from the
        // blender.
        ASSERT_EQ(meta.offset, dng.offsetText);
        const std::string offset = vel_testing::converted(meta.offset, 13);

        // Blend type, colour pattern and panorama size are given before setup(), which takes the
        // offset; both stitching tests keep this order. Zero means success for setup() and
        // blendImage().
        vel::TemplateBlenderRaw blender;
        blender.setBlendType(13);
        blender.setCfaPattern(blenderPattern(negative->cfaPattern()));
        blender.setPanoramaSize(2048, 1024);
        ASSERT_EQ(blender.setup(offset), 0);
        // Starts at zero, so a pixel the blender doesn't write is black and not leftover memory.
        cv::Mat stitched = cv::Mat::zeros(1024, 2048, CV_16UC1);
        ASSERT_EQ(blender.blendImage(raw, stitched), 0);

        const std::string out = dir + "/stitched.dng";
        ASSERT_EQ(vel::WriteDngImage(negative, out, stitched), vel::kDngOk);
        // The tag copy works on the finished file, so it must follow the write. The read further
        // down comes after it and thereby also shows that adding tags left the samples intact.
        EXPECT_TRUE(ImageMetadata().copyExifInfo(dng.dng, out));

        std::vector<uint8_t> mask;
        // The truth is a full-colour panorama. Mosaic() then reduces it to one colour per pixel in
        // the source's pattern, so it can be compared with the raw panorama without developing
        // either. The mask filled here limits the comparison to selected pixels.
        const vel_testing::Image truth = vel_testing::BlenderPanoramaTruth(
            generator.Rig(), generator.GetScene(), generator.PhotoRotation(), 2048, 1024, 7.0, &mask);
        const DngRead back = readDng(out, 0);
        ASSERT_EQ(back.code, vel::kDngOk);
        // With lens 1 on the Arc2's rig (half a turn about its axis) the picture scores about 31.7 dB.
        EXPECT_GE(maskedPsnr(back.image, storedMatrix(vel_testing::Mosaic(truth, pattern)), mask, 4095), 31.5);
        const std::string tags = vel_testing::run({"exiv2", "-pa", out});
        for (const char* expected : {"Exif.Photo.ExposureTime", "Exif.Photo.FNumber", "Exif.Photo.DateTimeOriginal",
                                     "Exif.Image.Model", "Xmp.GPano.ProjectionType"}) {
            EXPECT_NE(tags.find(expected), std::string::npos) << expected << "\n" << tags;
        }
        const std::string identify = vel_testing::run({"raw-identify", out});
        EXPECT_NE(identify.find(" is a Velmora"), std::string::npos) << identify;
    }
}


// Every directory of a little-endian TIFF file, followed from the header through the IFD chain
// and the sub-IFD, Exif, GPS and interoperability pointers, with what a reader would trip on.
struct TiffWalk {
    struct Directory {
        uint64_t offset = 0;
        // An entry of another type is present with an empty list, so count() answers whether a tag
        // exists whatever its type.
        std::map<uint16_t, std::vector<uint64_t>> numbers;  // integer entries (up to 64 values)
        // The fallback stands in for an absent tag as well as for one without integer values.
        // Otherwise the first value is returned.
        uint32_t value(uint16_t tag, uint32_t fallback = 0) const {
            auto i = numbers.find(tag);
            return i == numbers.end() || i->second.empty() ? fallback : uint32_t(i->second[0]);
        }
        // Tag 256 is the image width, which image directories carry and Exif or GPS directories do
        // not.
        bool isImage() const { return numbers.count(256) != 0; }
    };
    std::vector<Directory> directories;
    // Descriptions of what is inconsistent. Apart from a missing header, a fault does not end the
    // walk, so one pass can gather several.
    std::vector<std::string> faults;
};

// Works through a queue of directory offsets, starting with the header's and adding each child and
// successor found. A readable first directory is therefore directories.front(), which the tests
// use as IFD0.
TiffWalk walkTiff(const std::string& path) {
    TiffWalk walk;
    const std::string bytes = fileBytes(path);
    const uint64_t size = bytes.size();
    // The cast to uint8_t keeps bytes from 0x80 up from being sign-extended where char is signed.
    // Neither helper checks bounds, so callers must make sure the bytes exist.
    auto u16 = [&](uint64_t at) { return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8); };
    auto u32 = [&](uint64_t at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
    // The size is tested first so that the byte order mark and the number 42 are read only from a
    // file that has a whole header.
    if (size < 8 || bytes.compare(0, 2, "II") != 0 || u16(2) != 42) {
        walk.faults.push_back("no little-endian TIFF header");
        return walk;
    }
    std::vector<uint64_t> queue{u32(4)};
    // Offsets already visited, so a chain that loops back or two pointers to one directory can't
    // make the walk endless or count an image twice.
    std::set<uint64_t> seen;
    // Bytes per value for each TIFF field type. An unknown type gives 0, so its entry counts as
    // having no data and passes the bounds check.
    const auto typeSize = [](uint16_t type) -> uint64_t {
        switch (type) {
            case 1:
            case 2:
            case 6:
            case 7: return 1;
            case 3:
            case 8: return 2;
            case 4:
            case 9:
            case 11:
            case 13: return 4;
            case 5:
            case 10:
            case 12: return 8;
            default: return 0;
        }
    };
    // Goes by index because the body appends to the queue, which may move its storage and would
    // invalidate iterators.
    for (size_t q = 0; q < queue.size(); ++q) {
        const uint64_t at = queue[q];
        if (at == 0 || !seen.insert(at).second) continue;
        // A directory takes 2 bytes for the entry count, 12 per entry and 4 for the next pointer:
        // 20 entries make 246 bytes. The first half of the test ensures that the count itself can
        // be read before the second half uses it.
        if (at + 2 > size || at + 2 + 12ull * u16(at) + 4 > size) {
            walk.faults.push_back("directory at " + std::to_string(at) + " outside the file");
            continue;
        }
        TiffWalk::Directory dir;
        dir.offset = at;
        const uint16_t n = u16(at);
        for (uint16_t k = 0; k < n; ++k) {
            const uint64_t e = at + 2 + 12ull * k;
            const uint16_t tag = u16(e), type = u16(e + 2);
            const uint64_t count = u32(e + 4), bytesOf = count * typeSize(type);
            // Values of up to 4 bytes in total sit in the entry itself, larger ones at the offset
            // stored there. Two 16-bit numbers fit inside; three need 6 bytes and live elsewhere.
            const uint64_t data = bytesOf <= 4 ? e + 8 : u32(e + 8);
            if (data + bytesOf > size) {
                walk.faults.push_back("entry " + std::to_string(tag) + " points outside the file");
                continue;
            }
            if (type == 3 || type == 4 || type == 13) {
                std::vector<uint64_t>& values = dir.numbers[tag];
                // At most 64 values are kept, so for longer strip tables the checks below cover
                // the first 64.
                for (uint64_t i = 0; i < count && i < 64; ++i)
                    values.push_back(type == 3 ? u16(data + 2 * i) : u32(data + 4 * i));
            } else {
                // Naming the tag is enough to create its empty list, which marks it as present.
                dir.numbers[tag];
            }
        }
        // In this order the pointers to sub-images, Exif, GPS and interoperability data.
        for (uint16_t pointer : {330, 34665, 34853, 40965})
            if (dir.numbers.count(pointer))
                for (uint64_t child : dir.numbers[pointer]) queue.push_back(child);
        // Offsets paired with byte counts, first for strips and then for tiles.
        for (const auto& pair : {std::make_pair(273, 279), std::make_pair(324, 325)}) {
            const bool offsets = dir.numbers.count(uint16_t(pair.first)),
                       counts = dir.numbers.count(uint16_t(pair.second));
            if (!offsets && !counts) continue;
            // If one of the pair is absent, the lookup adds it as an empty list, so the sizes
            // differ and the fault is reported. References into a std::map stay valid when the
            // second lookup inserts.
            const std::vector<uint64_t>& o = dir.numbers[uint16_t(pair.first)];
            const std::vector<uint64_t>& c = dir.numbers[uint16_t(pair.second)];
            if (o.size() != c.size() || o.empty()) {
                walk.faults.push_back("directory at " + std::to_string(at) + ": " + std::to_string(o.size()) +
                                      " offsets against " + std::to_string(c.size()) + " byte counts");
                continue;
            }
            for (size_t i = 0; i < o.size(); ++i)
                if (o[i] + c[i] > size)
                    walk.faults.push_back("strip or tile " + std::to_string(i) + " outside the file");
        }
        // A directory with faulty strips is still recorded, whereas one that doesn't fit in the
        // file was skipped above.
        walk.directories.push_back(dir);
        // Every directory's next pointer is followed: a chain may hang off any of them.
        const uint64_t next = u32(at + 2 + 12ull * n);
        if (next) queue.push_back(next);
    }
    return walk;
}

// One source layout of the table.
struct SourceRow {
    CfaPattern pattern;
    bool stacked;
    bool packed12;
    vel_testing::RawDngStructure structure;
};

std::string rowName(const SourceRow& r) {
    // Indexed by the enum's numeric value, so the names must stay in the enum's order.
    static const char* patterns[] = {"RGGB", "BGGR", "GRBG", "GBRG"};
    return std::string(patterns[int(r.pattern)]) + (r.stacked ? " stacked" : " side by side") +
           (r.packed12 ? " 12-bit" : " 16-bit") + (r.structure.subImages ? " sub-images" : " raw IFD0") +
           (r.structure.thumbnail ? " thumbnail" : "") + (r.structure.makerData ? " maker data" : "");
}

// The export's road over raw DNGs of every layout: whatever the source holds besides its raw
// image, the exported DNG is one raw image with its tags that every reader takes.
TEST(RawStillPathTest, ExportedDngIsOneConsistentRawImageWhateverTheSourceHeld) {
    // Each pattern appears twice, once stacked and once side by side, and once packed to 12 bits
    // and once not. Over the table, every combination of lens layout and packing occurs twice.
    const SourceRow rows[] = {
        {CfaPattern::kRGGB, true, false, {true, true, true}},
        {CfaPattern::kBGGR, false, false, {false, false, false}},
        {CfaPattern::kGRBG, true, true, {false, true, true}},
        {CfaPattern::kGBRG, false, true, {true, false, true}},
        {CfaPattern::kRGGB, false, true, {true, true, false}},
        {CfaPattern::kBGGR, true, true, {true, false, true}},
        {CfaPattern::kGRBG, false, false, {true, true, false}},
        {CfaPattern::kGBRG, true, false, {false, true, true}},
    };
    const int panoramaWidth = 768, panoramaHeight = 384;
    int n = 0;
    for (const SourceRow& row : rows) {
        SCOPED_TRACE(rowName(row));
        vel_testing::FootageConfig config = vel_testing::smallConfig("Velmora Arc2", 1280, 640);
        config.scene.width = 384;
        config.scene.height = 192;
        config.scene.movingElement = false;
        vel_testing::FootageGenerator generator(config);
        RawDngOptions options;
        options.pattern = row.pattern;
        options.stacked = row.stacked;
        options.packed12 = row.packed12;
        RawDngResult dng;
        std::string error;
        const std::string dir = vel_testing::scratch("consistent_" + std::to_string(n++));
        ASSERT_TRUE(vel_testing::MakeStructuredRawDngPhoto(generator, dir, options, row.structure, &dng, &error))
            << error;

        // The source is laid out as asked: its raw image, the preview with the half-size one
        // beside it and the thumbnail.
        const TiffWalk sourceWalk = walkTiff(dng.dng);
        // gtest evaluates the message only on failure, so front() is not called on an empty list.
        ASSERT_TRUE(sourceWalk.faults.empty()) << sourceWalk.faults.front();
        int sourceImages = 0;
        for (const TiffWalk::Directory& d : sourceWalk.directories) sourceImages += d.isImage();
        // The count runs from 1 for a bare raw image to 4 when two sub-images and a thumbnail are
        // added.
        EXPECT_EQ(sourceImages, 1 + (row.structure.subImages ? 2 : 0) + (row.structure.thumbnail ? 1 : 0));
        EXPECT_EQ(sourceWalk.directories.front().numbers.count(330), row.structure.subImages ? 1u : 0u);
        EXPECT_EQ(sourceWalk.directories.front().numbers.count(50740), row.structure.makerData ? 1u : 0u);

        const DngRead source = readDng(dng.dng, 0);
        ASSERT_EQ(source.code, vel::kDngOk);
        // The raw blender takes the lenses one above the other with a side-by-side offset.
        cv::Mat raw = source.image;
        std::string offset = dng.offsetText;
        // Either the offset or the picture has to give way. Stacked lenses already suit the
        // blender, so only the offset is converted; with lenses side by side the offset fits and
        // the picture is restacked.
        if (row.stacked) {
            offset = vel_testing::converted(offset, 13);
        } else {
            // Puts the right half below the left, so 1280 by 640 becomes 640 by 1280. The halves
            // keep the old buffer alive while raw receives a new one of another shape. Each half
            // starts on an even column, so the colour pattern keeps its phase.
            cv::vconcat(raw.colRange(0, raw.cols / 2), raw.colRange(raw.cols / 2, raw.cols), raw);
        }
        vel::TemplateBlenderRaw blender;
        blender.setBlendType(13);
        blender.setCfaPattern(blenderPattern(source.negative->cfaPattern()));
        blender.setPanoramaSize(panoramaWidth, panoramaHeight);
        ASSERT_EQ(blender.setup(offset), 0);
        cv::Mat stitched = cv::Mat::zeros(panoramaHeight, panoramaWidth, CV_16UC1);
        ASSERT_EQ(blender.blendImage(raw, stitched), 0);
        const std::string out = dir + "/stitched.dng";
        ASSERT_EQ(vel::WriteDngImage(source.negative, out, stitched), vel::kDngOk);
        // The writer carries the GPS IFD over; the tag copy then keeps or drops the position by
        // camera.
        const std::string written = vel_testing::run({"exiv2", "-pa", out});
        // The space after the name keeps GPSLatitudeRef from satisfying the search.
        EXPECT_NE(written.find("Exif.GPSInfo.GPSLatitude "), std::string::npos) << written;
        // run() merges the error stream into the text, so complaints from exiv2 are caught by the
        // last two words.
        for (const char* absent : {"MakerNote", "PixelXDimension", "RawDataUniqueID", "Warning", "Error"})
            EXPECT_EQ(written.find(absent), std::string::npos) << absent << "\n" << written;
        EXPECT_TRUE(ImageMetadata().copyExifInfo(dng.dng, out));

        // One image directory, consistent, with nothing of the source's structure.
        const TiffWalk walk = walkTiff(out);
        EXPECT_TRUE(walk.faults.empty()) << walk.faults.front();
        int images = 0;
        for (const TiffWalk::Directory& d : walk.directories) images += d.isImage();
        EXPECT_EQ(images, 1);
        ASSERT_FALSE(walk.directories.empty());
        const TiffWalk::Directory& ifd0 = walk.directories.front();
        // Zero marks the main full-resolution image. The fallbacks here and for orientation are
        // the TIFF defaults, so leaving those tags out is accepted as well.
        EXPECT_EQ(ifd0.value(254, 0), 0u);
        EXPECT_EQ(ifd0.value(256), uint32_t(panoramaWidth));
        EXPECT_EQ(ifd0.value(257), uint32_t(panoramaHeight));
        EXPECT_EQ(ifd0.value(277), 1u);
        EXPECT_EQ(ifd0.value(258), 16u);
        EXPECT_EQ(ifd0.value(274, 1), 1u);
        // Sub-image and embedded JPEG pointers, private maker data with its safety flag, and the
        // raw data identifier all describe the source's contents and would be wrong for a new
        // image.
        for (int gone : {330, 513, 514, 50740, 50741, 50781, vel_testing::kPrivateOffsetTag})
            EXPECT_EQ(ifd0.numbers.count(uint16_t(gone)), 0u) << gone;
        // The active area is top, left, bottom, right, here 0, 0, 384, 768. Its presence is fatal
        // because at() would throw without it.
        ASSERT_EQ(ifd0.numbers.count(50829), 1u);
        EXPECT_EQ(ifd0.numbers.at(50829),
                  (std::vector<uint64_t>{0, 0, uint64_t(panoramaHeight), uint64_t(panoramaWidth)}));

        // libtiff reads every strip; it only names the DNG tags it does not know.
        const vel_testing::ProcessResult tiffinfo = vel_testing::RunProcess({"tiffinfo", "-D", out});
        std::istringstream lines(tiffinfo.err);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_NE(line.find("Warning, Unknown field with tag"), std::string::npos) << line;
        }
        EXPECT_EQ(tiffinfo.exitCode, 0) << tiffinfo.describe();
        const std::string info = vel_testing::run({"tiffinfo", out});
        const std::vector<uint8_t> cell = source.negative->cfaPattern();
        const std::string cfa = "CFAPattern: " + std::to_string(cell[0]) + "," + std::to_string(cell[1]) + "," +
                                std::to_string(cell[2]) + "," + std::to_string(cell[3]);
        EXPECT_NE(info.find(cfa), std::string::npos) << info;
        // The numbers are written out here, so they must follow panoramaWidth and panoramaHeight
        // if those change.
        EXPECT_NE(info.find("DefaultCropSize: 768.000000,384.000000"), std::string::npos) << info;

        const std::string exiv2 = vel_testing::run({"exiv2", "-pa", out});
        EXPECT_EQ(exiv2.find("Warning"), std::string::npos) << exiv2;
        EXPECT_EQ(exiv2.find("Error"), std::string::npos) << exiv2;
        for (const char* expected : {"Exif.Photo.ExposureTime", "Exif.Photo.DateTimeOriginal",
                                     "Exif.Image.UniqueCameraModel", "Xmp.GPano.ProjectionType"})
            EXPECT_NE(exiv2.find(expected), std::string::npos) << expected << "\n" << exiv2;
        for (const char* absent : {"SubImage", "Thumbnail", "MakerNote", "DNGPrivateData", "PixelXDimension"})
            EXPECT_EQ(exiv2.find(absent), std::string::npos) << absent << "\n" << exiv2;

        // LibRaw opens every full-resolution image of the file, and the one it finds is the panorama.
        LibRaw reader;
        ASSERT_EQ(reader.open_file(out.c_str()), LIBRAW_SUCCESS);
        EXPECT_EQ(reader.imgdata.idata.raw_count, 1u);
        for (unsigned shot = 0; shot < reader.imgdata.idata.raw_count; ++shot) {
            LibRaw each;
            // The image to decode has to be chosen before the file is opened, hence a fresh reader
            // for each one.
            each.imgdata.params.shot_select = shot;
            ASSERT_EQ(each.open_file(out.c_str()), LIBRAW_SUCCESS) << shot;
            ASSERT_EQ(each.unpack(), LIBRAW_SUCCESS) << shot;
            EXPECT_EQ(each.imgdata.sizes.raw_width, panoramaWidth);
            EXPECT_EQ(each.imgdata.sizes.raw_height, panoramaHeight);
        }
        ASSERT_EQ(reader.unpack(), LIBRAW_SUCCESS);
        ASSERT_TRUE(reader.imgdata.rawdata.raw_image);
        // Borrows LibRaw's buffer, so it is valid only while reader lives and keeps its data. The
        // pitch is the row length in bytes, which may exceed the visible width.
        const cv::Mat decoded(panoramaHeight, panoramaWidth, CV_16UC1, reader.imgdata.rawdata.raw_image,
                              reader.imgdata.sizes.raw_pitch);
        std::vector<uint8_t> mask;
        const vel_testing::Image truth =
            vel_testing::BlenderPanoramaTruth(generator.Rig(), generator.GetScene(), generator.PhotoRotation(),
                                              panoramaWidth, panoramaHeight, 7.0, &mask);
        // Exact equality proves that writing, tagging and decoding lost nothing, so the ratio
        // below measures the stitch alone.
        EXPECT_TRUE(same(decoded, stitched));
        // At this size the stitch reaches about 32 dB against the truth in its own colour phase;
        // any other phase stays near 15.
        const double psnr = maskedPsnr(decoded, storedMatrix(vel_testing::Mosaic(truth, row.pattern)), mask, 4095);
        EXPECT_GE(psnr, 30.0);
        for (CfaPattern other : {CfaPattern::kRGGB, CfaPattern::kBGGR, CfaPattern::kGRBG, CfaPattern::kGBRG}) {
            if (other != row.pattern) {
                // The same truth laid out in each other pattern must score at least 10 dB lower,
                // which proves that the colours sit in the right cells and not merely that the
                // brightness is similar.
                EXPECT_LT(maskedPsnr(decoded, storedMatrix(vel_testing::Mosaic(truth, other)), mask, 4095), psnr - 10);
            }
        }
    }
}

}  // namespace
