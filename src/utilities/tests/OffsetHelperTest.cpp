/*
 * Checks how OffsetHelper rewrites lens offset texts and how it improves them against pictures.
 * The conversion tests run tables of assets and compare each result with what `converted` yields
 * for the row's code, then look at the log. The calibration tests generate footage from a known
 * true offset, start the helper from a misstated one and require the result to lie closer to the
 * truth. Both groups depend on generated footage and scratch folders, and the project test also
 * needs the running application, because the helper finds the project through the picture's path.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <cmath>
#include <opencv2/imgcodecs.hpp>

#include "ShellTestSupport.h"
#include "Source/ImageAsset.h"
#include "Source/VideoAsset.h"
#include "app/StudioApplication.h"
#include "calibration_driver/SeamSimilarity.h"
#include "extra_info/serializer/metadata_keys.h"
#include "footage/CameraTable.h"
#include "footage/RawDng.h"
#include "models/ProjectManager.h"
#include "utilities/helpers.h"
#include "utilities/metadata_cache.h"
#include "utilities/raw_dng_utils.h"
#include "utilities/offset_utils.h"

namespace {

using studio::OffsetHelper;
using vel_testing::converted;
using vel_testing::offsetOf;
using vel_testing::offsetWithLensType;

// A failed load is reported with the footage name but does not stop the test, so the asset is
// returned either way.
std::shared_ptr<kelrender::Asset> video(const std::string& name) {
    auto asset = std::make_shared<kelrender::VideoAsset>(vel_testing::generatedFootage().at(name));
    EXPECT_TRUE(asset->Load(0x10009)) << name;
    return asset;
}

// Takes a plain path rather than a footage name, so the raw photo test can load copies it has made
// itself.
std::shared_ptr<kelrender::Asset> photoAt(const std::string& path) {
    auto asset = std::make_shared<kelrender::ImageAsset>(path);
    EXPECT_TRUE(asset->Load(0x11D)) << path;
    return asset;
}

std::shared_ptr<kelrender::Asset> photo(const std::string& name) {
    return photoAt(vel_testing::generatedFootage().at(name));
}

TEST(OffsetHelperTest, CropWindowsFrameRatesAndFirmware) {
    // One offset text serves all rows, so differences between the results can come only from the
    // footage.
    const std::string arc2 = offsetOf("Velmora Arc2", 640, 320);
    struct Row {
        const char* file;
        int code;
    };
    const Row rows[] = {
        {"arc2_1504_old", 8},   {"arc2_1440_new", 10},  {"arc2_1440_old", -1}, {"arc2_1440_none", -1},
        {"arc2_2880_none", 10}, {"arc2_other_new", 10}, {"arc2_100fps", 8},
    };
    for (const Row& row : rows) {
        // A new capture per row keeps the count at one. The rows arc2_1440_old and arc2_1440_none
        // share code -1 and so expect identical log lines, which a shared capture would count
        // twice.
        vel_testing::LogCapture log;
        const std::string result = OffsetHelper::cropOffset(video(row.file), arc2);
        EXPECT_EQ(result, converted(arc2, row.code)) << row.file;
        // The line is expected for rows with code -1 too: reaching the crop decision is logged
        // whatever conversion follows.
        EXPECT_EQ(log.count("I", "Original offset: " + arc2 + " Cropped offset: " + result), 1) << row.file;
    }

    // These four inputs return the offset as given and log nothing, which separates them from the
    // code -1 rows above. A null asset belongs here as well: it hands back the offset, not an
    // empty text.
    vel_testing::LogCapture quiet;
    EXPECT_EQ(OffsetHelper::cropOffset(video("arc2_100fps_nocrop"), arc2), arc2);
    EXPECT_EQ(OffsetHelper::cropOffset(video("4k"), arc2), arc2);
    EXPECT_EQ(OffsetHelper::cropOffset(photo("photo_arcx"), arc2), arc2);
    EXPECT_EQ(OffsetHelper::cropOffset(nullptr, arc2), arc2);
    EXPECT_EQ(quiet.count("I", "Cropped offset"), 0);
    // Comes after the log count, so the test makes no claim about what an empty offset logs.
    EXPECT_EQ(OffsetHelper::cropOffset(video("arc2_1504_old"), ""), "");
}

TEST(OffsetHelperTest, ProtectiveCasesConvertOnlyOffsetsNotYetMadeForThem) {
    const auto arc = photo("photo_arc");
    const auto arc2 = video("arc2_1440_none");
    const auto mica = photo("photo_mica_s");
    const std::string arcText = offsetOf("Velmora ARC", 640, 320);
    const std::string arc2Text = offsetOf("Velmora Arc2", 640, 320);
    // Builds an offset that already carries a given lens type. With type 17 on the ARC, for
    // example, the text is already made for case 1 and the row expects code -1.
    auto arcType = [](int t) { return offsetWithLensType("Velmora ARC", 640, 320, t); };
    auto arc2Type = [](int t) { return offsetWithLensType("Velmora Arc2", 640, 320, t); };
    const char* waterproof = "use waterproof offset: ";
    const char* water = "use diving water offset: ";
    const char* air = "use diving air offset: ";
    // `code` goes to `converted` for the expected text; `line` is the start of the expected log
    // message, or null where no message may appear.
    struct Row {
        int caseType;
        std::shared_ptr<kelrender::Asset> asset;
        std::string offset;
        int code;
        const char* line;
    };
    // The type numbers match those of `shellLensTypes`: case 1 gives 17 or 27, case 3 gives 24 and
    // case 2 gives 29. So {1, arc2, type 19} would convert with code 5, while the same camera with
    // type 27 is left at code -1. The ARC has a conversion for case 1 only; in cases 2 and 3 it
    // expects -1 but still its log line.
    const Row rows[] = {
        {1, arc, arcText, 4, waterproof},
        {1, arc, arcType(17), -1, waterproof},
        {1, arc2, arc2Text, 5, waterproof},
        {1, arc2, arc2Type(27), -1, waterproof},
        {1, mica, offsetOf("Velmora Mica S", 640, 320), -1, waterproof},
        {3, arc2, arc2Text, 6, water},
        {3, arc2, arc2Type(24), -1, water},
        {3, arc, arcText, -1, water},
        {2, arc2, arc2Text, 7, air},
        {2, arc2, arc2Type(29), -1, air},
        {2, arc, arcText, -1, air},
        {0, arc2, arc2Text, -1, nullptr},
        {7, arc2, arc2Text, -1, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.caseType) + " " + row.offset);
        vel_testing::LogCapture log;
        const std::string result = OffsetHelper::protectionCaseOffset(row.offset, row.caseType, row.asset);
        EXPECT_EQ(result, converted(row.offset, row.code));
        // Cases 1 to 3 log their result even when the row's code is -1. Cases 0 and 7 must log
        // none of the three messages, which all contain "offset: ".
        if (row.line) {
            EXPECT_EQ(log.count("I", row.line + result), 1);
        } else {
            EXPECT_EQ(log.count("I", "offset: "), 0);
        }
    }
    // Without an asset the result is empty, unlike `cropOffset`, which returns the text it was
    // given.
    EXPECT_EQ(OffsetHelper::protectionCaseOffset(arcText, 1, nullptr), "");
    EXPECT_EQ(OffsetHelper::protectionCaseOffset("", 1, arc), "");
    // The file's record is in the cache afterwards.
    EXPECT_TRUE(studio::MetadataCache::instance()->resolveMetadata(QString::fromStdString(arc->GetUri())).hasOffset);
}

TEST(OffsetHelperTest, RawPhotosOfStackedCamerasTurnSideBySide) {
    const std::string dir = vel_testing::scratch("offset_dng");
    // Puts generated photos under a .dng name without changing their bytes, so the conversion can
    // be tested on the name alone.
    auto dng = [&](const std::string& name) {
        const std::string path = dir + "/" + name + ".dng";
        // QFile::copy refuses to overwrite, so a copy left by an earlier run has to go first.
        QFile::remove(QString::fromStdString(path));
        EXPECT_TRUE(QFile::copy(QString::fromStdString(vel_testing::generatedFootage().at(name)),
                                QString::fromStdString(path)));
        return photoAt(path);
    };
    const std::string text = offsetOf("Velmora ARC", 640, 640);
    struct Row {
        const char* label;
        std::shared_ptr<kelrender::Asset> asset;
        int code;
    };
    // photo_arc appears twice with the same content: as a .dng copy it expects code 3, under its
    // own name code -1. The KITE row shows that a .dng name alone is not enough and the camera
    // counts too.
    const Row rows[] = {
        {"ARC raw", dng("photo_arc"), 3},        {"Arc2 raw", dng("photo_arc2"), 13},
        {"Mica S raw", dng("photo_mica_s"), 15}, {"KITE raw", dng("photo_kite"), -1},
        {"ARC jpeg", photo("photo_arc"), -1},
    };
    for (const Row& row : rows) {
        // Stops here if the camera was not recognised, since the conversion codes differ by camera
        // and the comparison below would then mislead.
        ASSERT_NE(row.asset->GetCamera(), nullptr) << row.label;
        EXPECT_EQ(OffsetHelper::convertAssetOffset(text, row.asset), converted(text, row.code)) << row.label;
    }
    EXPECT_EQ(OffsetHelper::convertAssetOffset(text, nullptr), "");
    EXPECT_EQ(OffsetHelper::convertAssetOffset("", rows[0].asset), "");
}

using vel_testing::LensOffset;

// Largest distance of a lens centre from the truth; both in continuous image coordinates.
float centreError(const std::string& text, const LensOffset& truth) {
    // The text is parsed by the program's own class, while the truth is the test library's type of
    // the same name.
    vel::LensOffset offset;
    offset.setOffset(text);
    float worst = 0;
    for (int lens = 0; lens < 2; ++lens) {
        float x = 0, y = 0, r = 0;
        // An unreadable circle counts as an enormous error, so a broken result fails the "less
        // than" checks instead of passing with a distance of zero.
        if (!offset.getScaledLensCircle(x, y, r, lens)) return 1e9f;
        worst =
            std::max(worst, std::hypot(x - float(truth.lenses[lens].centerX), y - float(truth.lenses[lens].centerY)));
    }
    return worst;
}

std::vector<int> lensTypesOf(const std::string& text) {
    vel::LensOffset offset;
    offset.setOffset(text);
    std::vector<int> types;
    offset.getLensTypes(types);
    return types;
}

// `truth` is the offset the picture is rendered with, `stored` the misstated text written to its
// metadata. Calibration starts from `stored` and is judged against `truth`.
struct CalibrationFile {
    std::string path;
    LensOffset truth;
    std::string stored;
};

// The camera's sample offset: its rig's nominal turns, as the automatic calibration gives offsets back.
LensOffset nominalTruth(const std::string& camera, int width, int height) {
    return vel_testing::SampleOffset(vel_testing::CameraByName(camera), width, height).Rounded();
}

// Makes footage whose picture and metadata disagree on purpose: the frames follow the true offset,
// the stated offset is a shifted one. Callers need a different `name` for footage that must not
// share a folder.
CalibrationFile calibrationFile(const std::string& camera, bool video, const std::string& name, int width = 3840,
                                int height = 1920) {
    vel_testing::FootageConfig config = vel_testing::smallConfig(camera, width, height);
    config.duration = 0.1;
    const LensOffset truth = nominalTruth(camera, width, height);
    config.offset = truth;
    CalibrationFile file{std::string(), truth, vel_testing::MisstatedOffset(truth).Rounded().ToText()};
    config.extraMetadata[extra_info::metadata_key::kOffset] = extra_info::MetadataValue(file.stored);
    const std::string folder = vel_testing::scratch(name);
    // Both generators return a list of files; the first is the one to calibrate.
    file.path = (video ? vel_testing::makeVideo(config, folder) : vel_testing::makePhoto(config, folder))[0];
    return file;
}

TEST(OffsetCalibrationTest, SnapshotsOfVideosAndPhotosComeCloserToTheTruth) {
    struct Row {
        const char* camera;
        bool video;
    };
    const Row rows[] = {{"Velmora 4K", true}, {"Velmora 4K", false}, {"Velmora Arc2", true}, {"Velmora Arc2", false}};
    // Numbers the scratch folders calibrate_0 to calibrate_3, so the rows do not write into one
    // another's footage.
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.camera) + (row.video ? " video" : " photo"));
        const CalibrationFile file =
            calibrationFile(row.camera, row.video, "calibrate_" + std::to_string(n++), 3840, 1920);
        OffsetHelper helper(file.stored);
        std::string result;
        helper.calibrateFromSnapshot(0, QString::fromStdString(file.path), result);
        ASSERT_FALSE(result.empty());
        // No project with a protective case is set for these files, so calibration may move the
        // circles but must keep the lens types.
        EXPECT_EQ(lensTypesOf(result), lensTypesOf(file.stored));
        EXPECT_LT(centreError(result, file.truth), centreError(file.stored, file.truth));
        cv::Mat frame;
        studio::util::Helpers::getSnapshot(QString::fromStdString(file.path), frame, 0);
        // A second measure that does not use the truth: on the snapshot at time 0 the seams must
        // match better with the result than with the stored offset.
        EXPECT_GT(vel::seamSimilarity(result, frame), vel::seamSimilarity(file.stored, frame));
    }
}

// A bullet-time clip of the ARC shows the lower halves of its lens circles: the circles are found
// in the frame padded to twice its height.
TEST(OffsetCalibrationTest, BulletTimeArcClipsAreSearchedPadded) {
    vel_testing::FootageConfig config = vel_testing::smallConfig("Velmora ARC", 3840, 960);
    config.duration = 0.1;
    // Computed for the full height of 1920 and then cut down. Taking off 960 moves a centre at row
    // 960 to row 0, so the frame of 960 rows holds the lower half of the circle; the radius stays
    // as it was.
    LensOffset truth = nominalTruth("Velmora ARC", 3840, 1920);
    truth.height = 960;
    for (auto& lens : truth.lenses) lens.centerY -= 960;
    config.offset = truth;
    config.extraMetadata[extra_info::metadata_key::kSubMediaType] = extra_info::MetadataValue(int32_t(1));
    const std::string path = vel_testing::makeVideo(config, vel_testing::scratch("calibrate_bullet"))[0];
    // Checked before calibrating, so a clip whose sub media type was not picked up fails here and
    // not as a puzzling circle position.
    ASSERT_TRUE(studio::MetadataCache::instance()->resolveMetadata(QString::fromStdString(path)).isBulletTime);

    // A stated offset a few pixels off: the truth itself would leave nothing to improve.
    OffsetHelper helper(vel_testing::MisstatedOffset(truth).Rounded().ToText());
    std::string result;
    helper.calibrateFromSnapshot(0, QString::fromStdString(path), result);
    ASSERT_FALSE(result.empty()) << helper.failure();
    vel::LensOffset found;
    found.setOffset(result);
    for (int lens = 0; lens < 2; ++lens) {
        float x = 0, y = 0, r = 0;
        ASSERT_TRUE(found.getScaledLensCircle(x, y, r, lens));
        // Unpadded, the search would put the circles inside the frame, hundreds of rows down.
        EXPECT_NEAR(y, truth.lenses[lens].centerY, 8.0) << lens;
        // The radius has to be that of the whole circle, although only half of it is visible.
        EXPECT_NEAR(r, truth.lenses[lens].radius, 3.0) << lens;
    }
}

TEST(OffsetCalibrationTest, NoOffsetNoLensesOrABlackFrameLeaveTheResult) {
    // The small size is enough, as no calibration is expected to succeed here.
    const CalibrationFile file = calibrationFile("Velmora Arc2", false, "calibrate_nothing", 960, 480);
    const std::string black = vel_testing::scratch("calibrate_nothing") + "/black.jpg";
    ASSERT_TRUE(cv::imwrite(black, cv::Mat(480, 960, CV_8UC3, cv::Scalar::all(0))));
    struct Row {
        std::string offset;
        std::string path;
    };
    // The first two rows fail because of the offset text, the last two because of the picture: one
    // without any structure, one that does not exist.
    const Row rows[] = {{"", file.path},
                        {"not an offset", file.path},
                        {file.stored, black},
                        {file.stored, vel_testing::scratch("calibrate_nothing") + "/missing.jpg"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.offset + " on " + row.path);
        OffsetHelper helper(row.offset);
        // Starting from a marker instead of an empty text shows the difference between a result
        // left alone and one that was cleared.
        std::string result = "kept";
        helper.calibrateFromSnapshot(0, QString::fromStdString(row.path), result);
        EXPECT_EQ(result, "kept");
        // The same rule holds when `calibrate` is called directly with an empty first argument.
        helper.calibrate({}, result, QString::fromStdString(row.path), false);
        EXPECT_EQ(result, "kept");
    }
}

TEST(OffsetCalibrationTest, ProtectiveCaseOfTheProjectChoosesTheLensTypes) {
    struct Row {
        int shellType;
        std::vector<int> types;
        std::vector<int> expected;
    };
    // Type 19 becomes 27, 29 or 24 for shell types 1, 2 and 3, and type 13 becomes 17 for shell
    // type 1 only. Other pairs pass through unchanged, including a list with one entry. Where a
    // mapping applies, the list comes back with two entries: three times 19 gives {24, 24}.
    const Row rows[] = {
        {3, {19, 19, 19}, {24, 24}}, {1, {13, 13}, {17, 17}}, {1, {19, 19}, {27, 27}}, {2, {19, 19}, {29, 29}},
        {2, {13, 13}, {13, 13}},     {3, {16, 16}, {16, 16}}, {1, {4}, {4}},           {0, {19, 19}, {19, 19}},
        {7, {19, 19}, {19, 19}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shellType);
        EXPECT_EQ(OffsetHelper::shellLensTypes(row.types, row.shellType), row.expected);
    }

    // Through a project: an Arc2 photo in a diving case under water is searched as lens type 24.
    const CalibrationFile file = calibrationFile("Velmora Arc2", false, "calibrate_case", 960, 480);
    const QString path = QString::fromStdString(file.path);
    // The test program must run under a StudioApplication; with a plain QCoreApplication the cast
    // gives null and the test stops.
    auto* app = qobject_cast<studio::StudioApplication*>(QCoreApplication::instance());
    ASSERT_TRUE(app);
    auto settings = std::make_shared<studio::ProjectSettings>();
    // Shell type 1 maps the Arc2's lens type 19 to 27, which is what the final check expects.
    settings->stitching().setShellType(1);
    // Must come before the calibration: the helper receives only the path, and the project is
    // registered under that same path.
    app->projectManager()->setProject(path, settings);
    // Stated far off, so that the calibration with the case's lens beats it on a bare lens's picture.
    LensOffset farOff = file.truth;
    for (auto& lens : farOff.lenses) lens.centerX += 25;
    OffsetHelper helper(farOff.Rounded().ToText());
    std::string result;
    helper.calibrateFromSnapshot(0, path, result);
    // Done before the assertions, because a failing ASSERT returns at once and would leave the
    // project behind for later tests.
    app->projectManager()->removeProject(path);
    ASSERT_FALSE(result.empty()) << helper.failure();
    EXPECT_EQ(lensTypesOf(result), (std::vector<int>{27, 27}));
}

TEST(OffsetCalibrationTest, RawDngsAreCalibratedSideBySideAndGivenBackStacked) {
    vel_testing::FootageConfig config = vel_testing::smallConfig("Velmora Arc2", 1920, 960);
    const LensOffset truth = nominalTruth("Velmora Arc2", 1920, 960);
    config.offset = truth;
    vel_testing::FootageGenerator generator(config);
    vel_testing::RawDngOptions options;
    options.pattern = vel_testing::CfaPattern::kBGGR;
    vel_testing::RawDngResult dng;
    std::string error;
    ASSERT_TRUE(vel_testing::MakeRawDngPhoto(generator, vel_testing::scratch("calibrate_dng"), options, &dng, &error))
        << error;
    const QString path = QString::fromStdString(dng.dng);
    // Code 12 turns the side-by-side Arc2 offset into the stacked layout of the raw file; code 13,
    // used below, turns it back.
    const std::string stored = converted(vel_testing::MisstatedOffset(truth).Rounded().ToText(), 12);

    cv::Mat sideBySide;
    OffsetHelper::readDngSideBySide(path, sideBySide);
    // The raw picture has its lenses one above the other, 960 wide and 1920 high; set side by side
    // it becomes 1920 by 960.
    EXPECT_EQ(sideBySide.size(), cv::Size(1920, 960));

    OffsetHelper helper(stored);
    std::string result;
    helper.calibrateFromDng(path, result);
    ASSERT_FALSE(result.empty());
    EXPECT_EQ(lensTypesOf(result), (std::vector<int>{19, 19}));
    vel::LensOffset stacked;
    stacked.setOffset(result);
    std::vector<int> widths, heights;
    stacked.getImageSizes(widths, heights);
    // Sizes of the whole stacked picture, stated once per lens, so the result is in the raw file's
    // layout and not in the one used for the search.
    EXPECT_EQ(widths, (std::vector<int>{960, 960}));
    EXPECT_EQ(heights, (std::vector<int>{1920, 1920}));
    // Both texts are converted back first, because the truth is given in side-by-side coordinates
    // and centres from different layouts cannot be compared.
    EXPECT_LT(centreError(converted(result, 13), truth), centreError(converted(stored, 13), truth));

    // Lens types without a stacked layout and unreadable files fail and leave the result.
    OffsetHelper other(offsetWithLensType("Velmora Arc2", 1920, 960, 4));
    result = "kept";
    other.calibrateFromDng(path, result);
    EXPECT_EQ(result, "kept");
    EXPECT_FALSE(other.failure().empty());
    result = "kept";
    // Reuses the helper that has just succeeded: an earlier success must not leak into the result
    // of a file that cannot be read as a DNG.
    helper.calibrateFromDng(QString::fromStdString(dng.photo), result);
    EXPECT_EQ(result, "kept");
}

TEST(OffsetCalibrationTest, SideBySidePictureOfAnOddHeightDropsTheLastRow) {
    // With 33 rows each half gets 33 / 2 = 16, so row 32 belongs to neither.
    vel_testing::Image picture(64, 33);
    // Varied pixel values, so that swapped or shifted halves would show up in the comparison.
    for (size_t i = 0; i < picture.rgb.size(); ++i) picture.rgb[i] = uint8_t(i * 7 % 251);
    const std::string path = vel_testing::scratch("odd_dng") + "/odd.dng";
    std::string error;
    ASSERT_TRUE(vel_testing::WriteRawDng(path, vel_testing::Mosaic(picture, vel_testing::CfaPattern::kRGGB),
                                         vel_testing::RawDngOptions(), "Velmora Arc2", &error))
        << error;
    std::unique_ptr<vel::DngNegative> negative;
    cv::Mat rendered;
    int width = 0, height = 0;
    ASSERT_EQ(vel::ReadDngImage(negative, path, rendered, 1, width, height), 0);
    // The renderer keeps the odd row, which shows that it is dropped only when the halves are put
    // side by side.
    ASSERT_EQ(height, 33);
    cv::Mat sideBySide;
    OffsetHelper::readDngSideBySide(QString::fromStdString(path), sideBySide);
    // Twice the width of 64 and half the height, rounded down.
    ASSERT_EQ(sideBySide.size(), cv::Size(128, 16));
    // A maximum difference of 0 means equal pixels: rows 0 to 15 land on the left, rows 16 to 31
    // on the right.
    EXPECT_EQ(cv::norm(sideBySide.colRange(0, 64), rendered.rowRange(0, 16), cv::NORM_INF), 0);
    EXPECT_EQ(cv::norm(sideBySide.colRange(64, 128), rendered.rowRange(16, 32), cv::NORM_INF), 0);
}

}  // namespace
