// The raw DNG photos of the fixture, checked with the TIFF and LibRaw command-line tools.
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include <gtest/gtest.h>

#include "RunProcess.h"
#include "footage/FootageGenerator.h"
#include "footage/JpegCodec.h"
#include "footage/RawDng.h"

namespace vel_testing {
namespace {

// What the tool printed, both streams in order; marked when it failed.
std::string Tool(const std::vector<std::string>& argv) {
    // Error text is merged into the output because the tests search one string for what a tool
    // prints, whichever stream it uses.
    ProcessOptions options;
    options.errorsIntoOutput = true;
    const ProcessResult result = RunProcess(argv, options);
    // The "FAILED: " mark stands in for the exit status: callers look for it with find. A check
    // for some other text, such as "not RAW" below, passes whether or not the tool failed.
    return result.ok() ? result.out : "FAILED: " + result.out;
}

// A folder of this process's own, removed when the process ends.
std::string Folder(const std::string& name) {
    // Made on the first call and shared by all later ones, so every test writes under one root.
    // The process id keeps test processes running side by side out of each other's folders.
    static const struct Root {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("footage_raw_dng_" + std::to_string(getpid()));
        ~Root() {
            // The error_code form reports a failed removal without throwing; an exception leaving
            // a destructor would end the process.
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    } root;
    const auto dir = root.path / name;
    std::filesystem::create_directories(dir);
    return dir.string();
}

// Two lenses side by side, each 160x160. The sizes expected in the tool test below are worked out
// from this 320x160, so change them together.
FootageConfig Small(const std::string& camera) {
    FootageConfig c;
    c.camera = camera;
    c.width = 320;
    c.height = 160;
    c.duration = 0.2;
    c.audio = false;
    return c;
}

TEST(FootageRawDng, MosaicFollowsEachPatternAndOrientationTurnsBack) {
    Image picture(4, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            uint8_t* p = picture.Pixel(x, y);
            // Red and blue carry the column and green the row, in separate number ranges, so one
            // sample tells both its channel and the pixel it came from.
            p[0] = uint8_t(10 + x), p[1] = uint8_t(100 + y), p[2] = uint8_t(200 + x);
        }
    // Samples lie row by row, four to a row, so index 5 is pixel (1, 1). An 8-bit value v becomes
    // v * 16 + 8: red 10 gives 168, and 255 would give 4088, still within 12 bits.
    const RawMosaic rggb = Mosaic(picture, CfaPattern::kRGGB);
    EXPECT_EQ(rggb.samples[0], 10 * 16 + 8);         // red
    EXPECT_EQ(rggb.samples[1], 100 * 16 + 8);        // green
    EXPECT_EQ(rggb.samples[5], (200 + 1) * 16 + 8);  // blue at (1, 1)
    // Here the top row starts green, blue and the second row red, green: index 1 is blue at (1, 0)
    // and index 4 is red at (0, 1).
    const RawMosaic gbrg = Mosaic(picture, CfaPattern::kGBRG);
    EXPECT_EQ(gbrg.samples[1], (200 + 1) * 16 + 8);
    EXPECT_EQ(gbrg.samples[4], 10 * 16 + 8);

    // The right half moves below the left one, so 4x2 becomes 2x4. Row 2 of the result starts with
    // what was pixel (2, 0), whose red is 10 + 2 = 12.
    const Image stacked = Stacked(picture);
    EXPECT_EQ(stacked.width, 2);
    EXPECT_EQ(stacked.height, 4);
    EXPECT_EQ(stacked.Pixel(0, 2)[0], 12);
    // 6: the stored top row is shown as the right column; 8: as the left column, bottom up.
    auto same = [](const uint8_t* a, const uint8_t* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; };
    const Image six = StoredForOrientation(picture, 6), eight = StoredForOrientation(picture, 8);
    // Orientation 3 is a half turn: the first stored pixel is the last one of the picture, and
    // width and height stay as they are.
    const Image three = StoredForOrientation(picture, 3);
    EXPECT_EQ(six.width, 2);
    EXPECT_EQ(six.height, 4);
    EXPECT_TRUE(same(six.Pixel(0, 0), picture.Pixel(3, 0)));
    EXPECT_TRUE(same(six.Pixel(1, 0), picture.Pixel(3, 1)));
    EXPECT_TRUE(same(eight.Pixel(0, 0), picture.Pixel(0, 1)));
    EXPECT_TRUE(same(three.Pixel(0, 0), picture.Pixel(3, 1)));
}

TEST(FootageRawDng, ToolsAcceptEveryGoodFileAndRefuseTheOthers) {
    struct Case {
        const char* camera;
        CfaPattern pattern;
        bool stacked;
        int orientation;
        bool trailer;
    };
    // Each pattern appears once, and both quarter turns are paired with a stacked picture. One
    // case leaves the lenses side by side.
    const Case cases[] = {{"Velmora Arc2", CfaPattern::kRGGB, true, 1, true},
                          {"Velmora Arc2", CfaPattern::kBGGR, false, 1, false},
                          {"Velmora ARC", CfaPattern::kGRBG, true, 6, true},
                          {"Velmora Mica S", CfaPattern::kGBRG, true, 8, false}};
    int n = 0;
    std::string good;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.camera);
        const FootageGenerator generator(Small(c.camera));
        RawDngOptions options;
        options.pattern = c.pattern;
        options.stacked = c.stacked;
        options.orientation = c.orientation;
        options.trailer = c.trailer;
        RawDngResult result;
        std::string error;
        // The counter gives each case its own folder; the first two share a camera, so the camera
        // name would not keep them apart. ASSERT is needed because the checks below read result.
        ASSERT_TRUE(MakeRawDngPhoto(generator, Folder("case" + std::to_string(n++)), options, &result, &error))
            << error;
        EXPECT_TRUE(std::filesystem::exists(result.photo));
        EXPECT_EQ(std::filesystem::path(result.dng).stem(), std::filesystem::path(result.photo).stem());
        // Stacking turns 320x160 into 160x320, and a quarter turn swaps the stored sides again:
        // the third case is stacked with orientation 6, so its file is stored as 320x160.
        const int w = c.stacked ? 160 : 320, h = c.stacked ? 320 : 160;
        const bool quarter = c.orientation == 6 || c.orientation == 8;
        EXPECT_EQ(result.stored.width, quarter ? h : w);
        EXPECT_EQ(result.stored.height, quarter ? w : h);

        const std::string info = Tool({"tiffinfo", result.dng});
        EXPECT_EQ(info.find("FAILED"), std::string::npos) << info;
        EXPECT_NE(info.find("Image Width: " + std::to_string(result.stored.width)), std::string::npos) << info;
        const std::string identify = Tool({"raw-identify", "-v", result.dng});
        EXPECT_EQ(identify.find("FAILED"), std::string::npos) << identify;
        // substr(8) drops "Velmora " from the case's name, leaving the model: "Velmora Arc2" must
        // be reported as "Camera: Velmora Arc2", with the case of the letters kept.
        EXPECT_NE(identify.find("Camera: Velmora " + std::string(c.camera).substr(8)), std::string::npos) << identify;
        EXPECT_NE(identify.find("DNG Version: 1.4"), std::string::npos) << identify;
        // The last case's file is kept for the truncated copy made after the loop.
        good = result.dng;
    }

    const std::string dir = Folder("foreign");
    Image picture(64, 32);
    std::string error;
    ASSERT_TRUE(WritePlainTiff(dir + "/plain.tif", picture, &error)) << error;
    ASSERT_TRUE(WriteTruncatedCopy(good, dir + "/cut.dng", 0.5, &error)) << error;
    // Integer division: a file of 1001 bytes must be cut to 500.
    EXPECT_EQ(std::filesystem::file_size(dir + "/cut.dng"), std::filesystem::file_size(good) / 2);
    // The plain file has to pass as a TIFF first, so that the refusal on the next line is about
    // the missing raw data and not about a broken file.
    EXPECT_EQ(Tool({"tiffinfo", dir + "/plain.tif"}).find("FAILED"), std::string::npos);
    EXPECT_NE(Tool({"raw-identify", dir + "/plain.tif"}).find("not RAW"), std::string::npos);
}

}  // namespace
}  // namespace vel_testing
