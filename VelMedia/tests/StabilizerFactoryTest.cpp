/*
 * Checks which stabiliser and timing values StabilizerFactory gives for an asset, and when it
 * hands back an object it built before. Short clips are encoded once for the suite; a test then
 * copies a clip or a still photo under a new name with a trailer of camera metadata and gyro
 * records, loads it as an asset and resolves it. Tests that resolve assets build a factory of
 * their own, so cached entries do not pass between them; the process-wide instance appears in one
 * test. Captured log text shows which source the timing values came from.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SourceTestFiles.h"
#include "Source/ImageAsset.h"
#include "Source/VideoAsset.h"
#include "Stabilization/SequenceStabilizer.h"
#include "Stabilization/SingleGyroStabilizer.h"
#include "TempDir.h"
#include "TestMedia.h"
#include "VelMediaTestUtil.h"
#include "extra_info/serializer/metadata_keys.h"
#include "extra_info/serializer/metadata_value.h"
#include "stabilizer_factory.h"

namespace velmedia {
namespace {

namespace key = extra_info::metadata_key;
using extra_info::MetadataValue;
using vel_testing::CaptureAll;
using vel_testing::CountOf;

class Factory : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new vel_testing::TempDir();
        // Make() finds its source as "c" + fps + ".mp4", so a rate used in a FileSpec must also be
        // listed here; "97" is served by c97.mp4.
        for (const char* fps : {"30", "40", "48", "97", "98"}) {
            vel_testing::MakeClip(dir_->File(std::string("c") + fps + ".mp4"), fps, 0.2);
        }
    }
    static void TearDownTestSuite() {
        // Static raw pointers are not cleaned up by themselves. With the pointer cleared, the
        // suite can be set up again in one process, as under --gtest_repeat.
        delete dir_;
        dir_ = nullptr;
    }

    struct FileSpec {
        std::string camera = "Velmora Arc2";
        std::string fps = "30";
        int gyroRecords = 60;
        // Null means the entry is absent, which a plain double could not tell from a stated 0.
        // Neither pointer is owned: the numbers need to live only until Make() returns.
        const double* delay = nullptr;  // "gyro_delay_time"
        const double* sweep = nullptr;  // "sweep_time"
        // When set, fps is ignored, because the still picture is copied instead of a clip.
        bool photo = false;
    };

    // A camera file as described; returns its asset, loaded as the media source loads it.
    static std::shared_ptr<kelrender::Asset> Make(const std::string& name, const FileSpec& wanted) {
        vel_testing::TrailerContent t;
        t.metadata[key::kCameraType] = MetadataValue(wanted.camera);
        // The gyro records below run from 1000 in steps of 5, so 1010 equals the time of the third
        // one, and the default 60 records reach 1295.
        t.metadata[key::kFirstFrameTimestamp] = MetadataValue(int64_t{1010});
        // The file's record holds both timing entries or neither: a lone entry is left in the
        // loaded store only (below).
        if (wanted.delay || wanted.sweep) {
            t.metadata[key::kGyroDelayTime] = MetadataValue(wanted.delay ? *wanted.delay : 0.0);
            t.metadata[key::kSweepTime] = MetadataValue(wanted.sweep ? *wanted.sweep : 0.0);
        }
        for (int i = 0; i < wanted.gyroRecords; ++i) {
            // The remainder makes the first rate climb from 0 to 0.06 and start over, so
            // neighbouring records differ.
            t.gyro.push_back({1000 + 5 * i, {0.0, -1.0, 0.05}, {0.01 * (i % 7), 0.02, -0.01}});
        }
        const std::string path = dir_->File(name);
        const std::string from = wanted.photo ? vel_testing::TestMediaPath(vel_testing::TestMedia::kStillJpeg)
                                              : dir_->File("c" + wanted.fps + ".mp4");
        vel_testing::CopyWithTrailer(from, path, t, 3);
        std::shared_ptr<kelrender::Asset> asset;
        if (wanted.photo) {
            asset = std::make_shared<kelrender::ImageAsset>(path);
            // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used
            // in a function that returns one.
            EXPECT_TRUE(asset->Load(0x11D));
        } else {
            asset = std::make_shared<kelrender::VideoAsset>(path);
            EXPECT_TRUE(asset->Load(0x1021D));
        }
        // With only sweep = 9.25 wanted, the file holds a delay of 0.0 and a sweep of 9.25; taking
        // the delay out here leaves the asset with the sweep alone.
        if (!wanted.delay) asset->RemoveMetadata(key::kGyroDelayTime, kelrender::Asset::kMetadata);
        if (!wanted.sweep) asset->RemoveMetadata(key::kSweepTime, kelrender::Asset::kMetadata);
        return asset;
    }

    static inline vel_testing::TempDir* dir_ = nullptr;
};

// What a "Velmora Arc2" file states, both entries together; else the fixed values of the camera
// and frame rate, and 0 for a camera without them, whatever its file says.
TEST_F(Factory, TimingCorrectionsOfEachCameraAndFrameRate) {
    // Both numbers are exact as float, so EXPECT_EQ holds after the conversion, and they differ
    // from every fixed value in the table, so a row shows which source won.
    const double delay = 12.5;
    const double sweep = 9.25;
    struct Case {
        std::string camera;
        std::string fps;
        bool withDelay;
        bool withSweep;
        float gyroDelay;
        float sweepTime;
        // 1 where an Arc2 falls back on its fixed values; the Velmora ARC rows expect 0 although
        // their values are fixed too.
        int fixedLogLines;
    };
    // Rates 97 and 98 pin the edge between two Arc2 groups: 7.0 and 16.33 below it, 14.0 and 7.27
    // from it on. The rows with a lone entry expect the same result as the row with none.
    const std::vector<Case> cases = {
        {"Velmora Arc2", "98", false, false, 14.0f, 7.27f, 1},  {"Velmora Arc2", "97", false, false, 7.0f, 16.33f, 1},
        {"Velmora Arc2", "48", false, false, 34.0f, 23.51f, 1}, {"Velmora Arc2", "30", false, false, 34.0f, 23.51f, 1},
        {"Velmora ARC", "40", false, false, 3.0f, 31.0f, 0},    {"Velmora ARC", "48", true, true, 3.0f, 15.5f, 0},
        {"Velmora Arc2", "97", true, false, 7.0f, 16.33f, 1},   {"Velmora Arc2", "97", false, true, 7.0f, 16.33f, 1},
        {"Velmora Arc2", "97", true, true, 12.5f, 9.25f, 0},    {"Velmora 4K", "97", true, true, 0.0f, 0.0f, 0},
        {"Velmora Mica", "30", false, false, 0.0f, 0.0f, 0},
    };
    StabilizerFactory factory(5);
    int n = 0;
    for (const Case& c : cases) {
        FileSpec wanted;
        wanted.camera = c.camera;
        wanted.fps = c.fps;
        wanted.delay = c.withDelay ? &delay : nullptr;
        wanted.sweep = c.withSweep ? &sweep : nullptr;
        // The counter gives each row its own path. A repeated path would be answered from the
        // cache, with the values of an earlier row.
        auto asset = Make("timing" + std::to_string(n++) + ".velv", wanted);
        std::shared_ptr<kelrender::Stabilizer> stabilizer;
        const std::string log = CaptureAll([&] { stabilizer = factory.Resolve(asset); });
        ASSERT_NE(stabilizer, nullptr) << c.camera << " " << c.fps;
        kelrender::SequenceStabilizer* sequence = stabilizer->AsSequence();
        ASSERT_NE(sequence, nullptr);
        // n has already moved on, so n - 1 is this row's index and the number in its file name.
        EXPECT_EQ(sequence->GetGyroDelay(), c.gyroDelay) << c.camera << " " << c.fps << " row " << n - 1;
        EXPECT_EQ(sequence->GetSweepTime(), c.sweepTime) << c.camera << " " << c.fps << " row " << n - 1;
        EXPECT_EQ(CountOf(log, "Use fixed delay time"), c.fixedLogLines) << "row " << n - 1;
    }
}

// The camera is the default Arc2, whose 30 fps video without entries gets 34.0 and 23.51; zeros
// here show that being a photo outweighs the camera.
TEST_F(Factory, PhotosGetNoCorrectionsWhicheverStabiliserIsMade) {
    StabilizerFactory factory(5);
    FileSpec wanted;
    wanted.photo = true;
    auto sequencePhoto = Make("sequence.velp", wanted);
    auto stabilizer = factory.Resolve(sequencePhoto);
    ASSERT_NE(stabilizer, nullptr);
    ASSERT_NE(stabilizer->AsSequence(), nullptr);
    EXPECT_EQ(stabilizer->AsSequence()->GetGyroDelay(), 0.0f);
    EXPECT_EQ(stabilizer->AsSequence()->GetSweepTime(), 0.0f);

    // One gyro record is no sequence: the photo's single orientation serves.
    wanted.gyroRecords = 1;
    auto singlePhoto = Make("single.velp", wanted);
    stabilizer = factory.Resolve(singlePhoto);
    ASSERT_NE(stabilizer, nullptr);
    EXPECT_NE(stabilizer->AsSingleGyro(), nullptr);
}

TEST_F(Factory, SamePathGivesTheSameObjectAndFilesWithoutGyroAreNotCached) {
    StabilizerFactory factory(5);
    const auto first = factory.Resolve(Make("same.velv", FileSpec{}));
    ASSERT_NE(first, nullptr);
    // A second asset object over the same file: getting the same stabiliser back shows that the
    // path decides, not the asset's address.
    auto reopened = std::make_shared<kelrender::VideoAsset>(dir_->File("same.velv"));
    ASSERT_TRUE(reopened->Load(0x1021D));
    EXPECT_EQ(factory.Resolve(reopened), first);
    EXPECT_EQ(factory.Resolve(nullptr), nullptr);

    FileSpec none;
    none.gyroRecords = 0;
    auto noGyro = Make("nogyro.velv", none);
    EXPECT_EQ(factory.Resolve(noGyro), nullptr);
    EXPECT_EQ(factory.Resolve(noGyro), nullptr);

    // The process-wide factory serves the same way.
    const auto global = GetStabilizer(reopened);
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(GetStabilizer(reopened), global);
    EXPECT_EQ(&StabilizerFactory::Instance(), &StabilizerFactory::Instance());
}

TEST_F(Factory, SevenFilesLeaveSixEntriesDroppingTheLeastRecentlyUsed) {
    StabilizerFactory factory(5);
    std::vector<std::shared_ptr<kelrender::Asset>> assets;
    // Holding every stabiliser keeps the dropped one alive, so the rebuilt one cannot land on its
    // address and pass for the same object.
    std::vector<std::shared_ptr<kelrender::Stabilizer>> made;
    for (int i = 0; i < 7; ++i) assets.push_back(Make("lru" + std::to_string(i) + ".velv", FileSpec{}));
    for (int i = 0; i < 6; ++i) made.push_back(factory.Resolve(assets[i]));
    // File 0 is used again, so file 1 is now the least recently used.
    EXPECT_EQ(factory.Resolve(assets[0]), made[0]);
    made.push_back(factory.Resolve(assets[6]));
    // Hits change nothing in the cache: the six kept files answer with their objects...
    for (int i : {0, 2, 3, 4, 5, 6}) EXPECT_EQ(factory.Resolve(assets[i]), made[i]) << i;
    // ...and file 1 was dropped: it is built anew.
    const auto rebuilt = factory.Resolve(assets[1]);
    // File 1 is asked for last, since building it again adds an entry and could push out one of
    // the files checked above.
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_NE(rebuilt, made[1]);
}

TEST(StabilizerDelays, EmptyAssetIsLoggedAndLeavesTheValues) {
    // Non-zero starting values, so that a reset to 0 would be noticed.
    float delay = 1.5f;
    float sweep = 2.5f;
    const std::string log = CaptureAll([&] { StabilizerFactory::GetStabilizerDelays(nullptr, delay, sweep); });
    EXPECT_EQ(CountOf(log, "Failed to read delay times because empty asset."), 1);
    EXPECT_EQ(delay, 1.5f);
    EXPECT_EQ(sweep, 2.5f);
}

}  // namespace
}  // namespace velmedia
