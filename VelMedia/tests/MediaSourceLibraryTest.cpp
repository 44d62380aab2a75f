// The media library through its exported interface only, loaded as a host loads it: what it says
// about each kind of file, and its options records.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>

#include "LogCapture.h"
#include "HostedLibrary.h"

namespace vel_testing {
namespace {


// Survival is part of this test: destroy is called with nullptr and nothing is checked afterwards,
// so passing means that the call returned.
TEST(MediaSourceLibrary, ExportsExactlyItsFourNamesAndSetsTheGuiLibraryPath) {
    const VelMediaLibrary& lib = VelMediaLibrary::Get();
    ASSERT_NE(lib.handle, nullptr);
    for (const char* name :
         {"mediaSourceAllocator", "mediaSourceDeleter", "setGuiLibraryPath", "NvOptimusEnablementCuda"}) {
        EXPECT_NE(dlsym(lib.handle, name), nullptr) << name;
    }
    // This name is a data symbol, not a function, so the address from dlsym is read as an int32_t
    // and the stored value must be 1.
    EXPECT_EQ(*static_cast<int32_t*>(dlsym(lib.handle, "NvOptimusEnablementCuda")), 1);
    // The linked libraries stay inside: the logger, the engine, the render core.
    for (const char* name : {"_ZN4llog7LogSink8InstanceEv", "_ZN5Oryol3Gfx5SetupERKNS_8GfxSetupE",
                             "_ZN8velmedia15MediaSourceImpl7PrepareEv"}) {
        // dlsym on a handle also searches the libraries loaded as dependencies of it, so null here
        // means that neither the library nor those dependencies export the name.
        EXPECT_EQ(dlsym(lib.handle, name), nullptr) << name;
    }

    lib.destroy(nullptr);

    // The Qt library paths belong to the whole process, so they are saved here and put back at the
    // end; otherwise later tests would look for Qt plugins in the directory set below.
    const QStringList before = QCoreApplication::libraryPaths();
    lib.setGuiLibraryPath("/opt/velmora/plugins");
    // Equality with a one-element list shows that the setter replaces the paths and does not add
    // to them.
    EXPECT_EQ(QCoreApplication::libraryPaths(), QStringList{"/opt/velmora/plugins"});
    QCoreApplication::setLibraryPaths(before);
}

// One row of the table below. When prepares is false the loop stops after the HasVideo check, so
// height and the fields after it are not compared in those rows and hold mere fillers.
struct Expected {
    const char* name;
    std::string path;
    bool prepares;
    const char* errorLine;  // logged text, or nullptr for none
    int height;
    // Denominator first: {1, 30} means 30 / 1 = 30 frames a second, and {1, 10} means 10.
    RatioPair rate;
    bool audio;
    // Expected in the options after Prepare, whereas before it the value is 0 for each row. The
    // photo of lens type 27 must turn it into 1, the one of lens type 24 into 3.
    int32_t mediaCase;
    bool stabiliser;
    int32_t cameraModel;
    bool video;
};

TEST(MediaSourceLibrary, DescribesEachKindOfFileBeforeAndAfterPrepare) {
    const Expected cases[] = {
        {"merged video", FixturePath("merged"), true, nullptr, 192, {1, 30}, true, 0, true, 0, true},
        {"two-file video", FixturePath("twocut"), true, nullptr, 192, {1, 30}, true, 0, true, 0, true},
        {"photo", FixturePath("photo"), true, nullptr, 192, {1, 1}, false, 0, true, 0, false},
        {"photo of lens type 27", FixturePath("photo27"), true, nullptr, 192, {1, 1}, false, 1, true, 0, false},
        {"photo of lens type 24", FixturePath("photo24"), true, nullptr, 192, {1, 1}, false, 3, true, 0, false},
        {"video without camera metadata", FixturePath("odd"), true, nullptr, 201, {1, 10}, false, 0, false, 5, true},
        {"mp4 without video", FixturePath("sound"), false, nullptr, 0, {0, 0}, false, 0, true, 5, true},
        {"missing file",
         FixturePath("missing"),
         false,
         "Failed to parse video info: ",
         0,
         {0, 0},
         false,
         0,
         true,
         5,
         true},
        {"damaged file",
         FixturePath("damaged"),
         false,
         "Failed to parse video info: ",
         0,
         {0, 0},
         false,
         0,
         true,
         5,
         true},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.name);
        SourceHandle source = Allocate(c.path);
        ASSERT_NE(source, nullptr);
        // Copied by value, so that these checks see the state before Prepare whatever the pointer
        // shows later. The expected values are the same for each row, even for a photo or a
        // missing file, so they are defaults and say nothing about the file yet.
        const SourceInfo before = *source->GetSourceInfo();
        EXPECT_TRUE(before.stabilizationAvailable);
        EXPECT_TRUE(before.isVideo);
        EXPECT_EQ(before.cameraModel, 5);
        EXPECT_EQ(source->GetOptions()->stabilizationOn, 1);
        EXPECT_EQ(source->GetOptions()->mediaCase, 0);

        bool prepared = false;
        const std::string log = CaptureAll([&] { prepared = source->Prepare(); });
        // An ASSERT leaves the whole test, so rows after a failing one are not run; the trace
        // above names the row.
        ASSERT_EQ(prepared, c.prepares) << log;
        EXPECT_EQ(source->GetUrl(), c.path);
        if (c.errorLine) {
            // The path must follow the message directly, and the pair must occur exactly once, so
            // a failure logged twice breaks the test too.
            EXPECT_EQ(CountOf(log, std::string(c.errorLine) + c.path), 1u) << log;
        } else {
            EXPECT_EQ(log.find("Failed to"), std::string::npos) << log;
        }
        if (!prepared) {
            EXPECT_FALSE(source->HasVideo());
            continue;
        }
        EXPECT_TRUE(source->HasVideo());
        EXPECT_EQ(source->GetHeight(), c.height);
        // The picture is twice as wide as high: height 192 means width 384, and height 201 means
        // 402.
        EXPECT_EQ(source->GetWidth(), 2 * source->GetHeight());
        EXPECT_EQ(source->GetFrameRateRatio(), c.rate);
        EXPECT_DOUBLE_EQ(source->GetFrameRate(), double(c.rate.second) / c.rate.first);
        EXPECT_EQ(source->HasAudio(), c.audio);
        const SourceInfo after = *source->GetSourceInfo();
        EXPECT_EQ(after.stabilizationAvailable, c.stabiliser);
        EXPECT_EQ(after.isVideo, c.video);
        EXPECT_EQ(after.cameraModel, c.cameraModel);
        // The option follows what the file allows: it was 1 before Prepare and must fall to 0
        // where the file has no stabiliser, as in the row without camera metadata.
        EXPECT_EQ(source->GetOptions()->stabilizationOn, c.stabiliser ? 1 : 0);
        EXPECT_EQ(source->GetOptions()->mediaCase, c.mediaCase);
        if (c.video) {
            // Denominator first: 1/90000 style time bases.
            EXPECT_GT(source->GetTimeBase().first, 1);
            EXPECT_EQ(source->GetTimeBase().second, 1);
            EXPECT_GT(source->GetDuration(), 0.4);
        } else {
            // A photo has a time base of (0, 0), so code using the library must look at isVideo
            // before it divides by either half.
            EXPECT_EQ(source->GetTimeBase(), RatioPair(0, 0));
            EXPECT_EQ(source->GetDuration(), 0.0);
        }
        if (c.audio) {
            EXPECT_EQ(source->GetAudioSampleRate(), 48000.0);
            EXPECT_GT(source->GetAudioChannels(), 0);
            // AAC frames of 1024 samples cover the second of sound.
            EXPECT_GE(source->GetAudioSampleCount(), 48000);
            // Whole frames can overshoot the second of sound, so up to four of them are allowed:
            // the count must stay below 48000 + 4096 = 52096.
            EXPECT_LT(source->GetAudioSampleCount(), 48000 + 4 * 1024);
        } else {
            EXPECT_EQ(source->GetAudioSampleCount(), 0);
            float sample = 0;
            // One channel with room for one sample matches the request. The call must answer -1
            // and log its reason once.
            float* channels[1] = {&sample};
            const std::string audioLog = CaptureAll([&] { EXPECT_EQ(source->GetAudioFrame(0, 1, channels), -1); });
            EXPECT_EQ(CountOf(audioLog, "failed to get audio,no audio in the media source"), 1u);
        }
    }
}

TEST(MediaSourceLibrary, DurationIsTheShorterLensFileWithBothLogged) {
    const std::vector<std::string>& files = Fixture("twocut");
    for (const std::string& opened : files) {
        SourceHandle source = Allocate(opened);
        bool prepared = false;
        const std::string log = CaptureAll([&] { prepared = source->Prepare(); });
        ASSERT_TRUE(prepared) << log;
        // Whichever lens file is opened, lens 0 comes first.
        EXPECT_EQ(source->GetUrl(), files[0]);
        // The two lens files differ in length, and the source takes the shorter: about 0.5 s,
        // whichever of the two was opened.
        EXPECT_NEAR(source->GetDuration(), 0.5, 0.05);
        EXPECT_EQ(CountOf(log, "v0 duration: "), 1u) << log;
        // The 0.5 is logged under v1 in both rounds, so the lens numbers in the log follow the
        // order of the files and not the one that was opened.
        EXPECT_EQ(CountOf(log, " v1 duration: 0.5"), 1u) << log;
    }
    // A single merged file serves as the contrast: its duration is its own length of about 1 s.
    SourceHandle merged = Allocate(FixturePath("merged"));
    ASSERT_TRUE(merged->Prepare());
    EXPECT_NEAR(merged->GetDuration(), 1.0, 0.05);
    // A second Prepare finds the source prepared.
    EXPECT_TRUE(merged->Prepare());
    EXPECT_NEAR(merged->GetDuration(), 1.0, 0.05);
}

TEST(MediaSourceLibrary, SetOptionsKeepsTheChangedByteAndGetOptionsStaysCurrentUntilApplied) {
    SourceHandle source = Allocate(FixturePath("photo"));
    ASSERT_TRUE(source->Prepare());
    MediaOptions options;
    options.stabilizationOn = 0;
    options.mediaCase = 2;
    options.changed = 1;
    // SetOptions leaves a request behind and does not act on it. The three checks below still see
    // the old record: stabilisation 1, case 0 and changed 0, not the 0, 2 and 1 just passed in.
    source->SetOptions(options);
    EXPECT_EQ(source->GetOptions()->stabilizationOn, 1);
    EXPECT_EQ(source->GetOptions()->mediaCase, 0);
    EXPECT_EQ(source->GetOptions()->changed, 0);

    // Four bytes a pixel. The cast comes first so that the whole product is computed as size_t.
    std::vector<uint8_t> pixels(size_t(source->GetWidth()) * source->GetHeight() * 4);
    // Asking for a frame is what puts the waiting options into effect, so the checks after this
    // line depend on the request having succeeded.
    ASSERT_EQ(source->GetVideoFrameBGRA(0, pixels.data()), 0);
    // The worker applied the switch; a 4K file has no conversion for case 2, which is still taken.
    EXPECT_EQ(source->GetOptions()->stabilizationOn, 0);
    EXPECT_EQ(source->GetOptions()->mediaCase, 2);
    EXPECT_EQ(source->GetOptions()->changed, 0);

    // Unlike SetOptions, these two setters show in GetOptions at once, with no frame requested in
    // between.
    source->SetMediaCase(3);
    source->SetStabilizationEnabled(true);
    EXPECT_EQ(source->GetOptions()->mediaCase, 3);
    EXPECT_EQ(source->GetOptions()->stabilizationOn, 1);
}

}  // namespace
}  // namespace vel_testing
