#include <gtest/gtest.h>

#include <QFile>

#include "ShellTestSupport.h"
#include "Source/ImageAsset.h"
#include "Source/VideoAsset.h"
#include "utilities/metadata_cache.h"
#include "utilities/offset_utils.h"

namespace {

using shell_testing::converted;
using shell_testing::offsetOf;
using shell_testing::offsetWithLensType;
using studio::OffsetHelper;

std::shared_ptr<kelrender::Asset> video(const std::string& name) {
    auto asset = std::make_shared<kelrender::VideoAsset>(shell_testing::generatedFootage().at(name));
    EXPECT_TRUE(asset->Load(0x10009)) << name;
    return asset;
}

std::shared_ptr<kelrender::Asset> photoAt(const std::string& path) {
    auto asset = std::make_shared<kelrender::ImageAsset>(path);
    EXPECT_TRUE(asset->Load(0x11D)) << path;
    return asset;
}

std::shared_ptr<kelrender::Asset> photo(const std::string& name) {
    return photoAt(shell_testing::generatedFootage().at(name));
}

TEST(OffsetHelperTest, CropWindowsFrameRatesAndFirmware) {
    const std::string arc2 = offsetOf("Velmora Arc2", 640, 320);
    struct Row {
        const char* file;
        int code;
    };
    const Row rows[] = {
        {"arc2_1504_old", 8},   {"arc2_1440_new", 10},  {"arc2_1440_old", -1},       {"arc2_1440_none", -1},
        {"arc2_2880_none", 10}, {"arc2_other_new", 10}, {"arc2_100fps", 8},
    };
    for (const Row& row : rows) {
        shell_testing::LogCapture log;
        const std::string result = OffsetHelper::cropOffset(video(row.file), arc2);
        EXPECT_EQ(result, converted(arc2, row.code)) << row.file;
        EXPECT_EQ(log.count("I", "Original offset: " + arc2 + " Cropped offset: " + result), 1) << row.file;
    }

    shell_testing::LogCapture quiet;
    EXPECT_EQ(OffsetHelper::cropOffset(video("arc2_100fps_nocrop"), arc2), arc2);
    EXPECT_EQ(OffsetHelper::cropOffset(video("4k"), arc2), arc2);
    EXPECT_EQ(OffsetHelper::cropOffset(photo("photo_arcx"), arc2), arc2);
    EXPECT_EQ(OffsetHelper::cropOffset(nullptr, arc2), arc2);
    EXPECT_EQ(quiet.count("I", "Cropped offset"), 0);
    EXPECT_EQ(OffsetHelper::cropOffset(video("arc2_1504_old"), ""), "");
}

TEST(OffsetHelperTest, ProtectiveCasesConvertOnlyOffsetsNotYetMadeForThem) {
    const auto arc = photo("photo_arc");
    const auto arc2 = video("arc2_1440_none");
    const auto mica = photo("photo_mica_s");
    const std::string arcText = offsetOf("Velmora ARC", 640, 320);
    const std::string arc2Text = offsetOf("Velmora Arc2", 640, 320);
    auto arcType = [](int t) { return offsetWithLensType("Velmora ARC", 640, 320, t); };
    auto arc2Type = [](int t) { return offsetWithLensType("Velmora Arc2", 640, 320, t); };
    const char* waterproof = "use waterproof offset: ";
    const char* water = "use diving water offset: ";
    const char* air = "use diving air offset: ";
    struct Row {
        int caseType;
        std::shared_ptr<kelrender::Asset> asset;
        std::string offset;
        int code;
        const char* line;
    };
    const Row rows[] = {
        {1, arc, arcText, 4, waterproof},         {1, arc, arcType(17), -1, waterproof},
        {1, arc2, arc2Text, 5, waterproof},       {1, arc2, arc2Type(27), -1, waterproof},
        {1, mica, offsetOf("Velmora Mica S", 640, 320), -1, waterproof},
        {3, arc2, arc2Text, 6, water},            {3, arc2, arc2Type(24), -1, water},
        {3, arc, arcText, -1, water},             {2, arc2, arc2Text, 7, air},
        {2, arc2, arc2Type(29), -1, air},         {2, arc, arcText, -1, air},
        {0, arc2, arc2Text, -1, nullptr},         {7, arc2, arc2Text, -1, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.caseType) + " " + row.offset);
        shell_testing::LogCapture log;
        const std::string result = OffsetHelper::protectionCaseOffset(row.offset, row.caseType, row.asset);
        EXPECT_EQ(result, converted(row.offset, row.code));
        if (row.line) {
            EXPECT_EQ(log.count("I", row.line + result), 1);
        } else {
            EXPECT_EQ(log.count("I", "offset: "), 0);
        }
    }
    EXPECT_EQ(OffsetHelper::protectionCaseOffset(arcText, 1, nullptr), "");
    EXPECT_EQ(OffsetHelper::protectionCaseOffset("", 1, arc), "");
    // The file's record is in the cache afterwards.
    EXPECT_TRUE(studio::MetadataCache::instance()
                    ->resolveMetadata(QString::fromStdString(arc->GetUri()))
                    .hasOffset);
}

TEST(OffsetHelperTest, RawPhotosOfStackedCamerasTurnSideBySide) {
    const std::string dir = shell_testing::scratch("offset_dng");
    auto dng = [&](const std::string& name) {
        const std::string path = dir + "/" + name + ".dng";
        QFile::remove(QString::fromStdString(path));
        EXPECT_TRUE(QFile::copy(QString::fromStdString(shell_testing::generatedFootage().at(name)),
                                QString::fromStdString(path)));
        return photoAt(path);
    };
    const std::string text = offsetOf("Velmora ARC", 640, 640);
    struct Row {
        const char* label;
        std::shared_ptr<kelrender::Asset> asset;
        int code;
    };
    const Row rows[] = {
        {"ARC raw", dng("photo_arc"), 3},       {"Arc2 raw", dng("photo_arc2"), 13},
        {"Mica S raw", dng("photo_mica_s"), 15}, {"KITE raw", dng("photo_kite"), -1},
        {"ARC jpeg", photo("photo_arc"), -1},
    };
    for (const Row& row : rows) {
        ASSERT_NE(row.asset->GetCamera(), nullptr) << row.label;
        EXPECT_EQ(OffsetHelper::convertAssetOffset(text, row.asset), converted(text, row.code)) << row.label;
    }
    EXPECT_EQ(OffsetHelper::convertAssetOffset(text, nullptr), "");
    EXPECT_EQ(OffsetHelper::convertAssetOffset("", rows[0].asset), "");
}

}  // namespace
