/*
 * Checks the factory that turns a loaded asset into a stabilizer and remembers it by file path.
 * The tests cover sharing between assets and threads, eviction from a full cache, the gyro delay
 * and sweep time picked for a camera, and assets that get no stabilizer. They use one factory
 * instance, so entries can outlive the test that made them; where a fresh result matters, a test
 * writes a file under a path of its own.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <thread>

#include "LogCapture.h"
#include "ProjectFootage.h"
#include "Source/ImageAsset.h"
#include "Source/VideoAsset.h"
#include "Stabilization/SequenceStabilizer.h"
#include "Stabilization/SingleGyroStabilizer.h"
#include "extra_info/serializer/metadata_keys.h"
#include "project/StabilizerFactory.h"

namespace {

namespace key = extra_info::metadata_key;
using extra_info::MetadataValue;
using studio::StabilizerFactory;
using vel_testing::MakeClip;
using vel_testing::TinyClip;

// Builds a new asset object on each call, so equal stabilizers from two calls come from the shared
// path and not from a shared asset.
std::shared_ptr<kelrender::VideoAsset> OpenVideo(const std::string& path) {
    auto asset = std::make_shared<kelrender::VideoAsset>(path);
    asset->Load(0x1021D);
    return asset;
}

TEST(StabilizerFactory, OneStabilizerPerPathEvenFromTwoAssets) {
    const std::string path = vel_testing::Footage("mute").toStdString();
    auto first = StabilizerFactory::instance()->Resolve(OpenVideo(path));
    ASSERT_TRUE(first);
    EXPECT_EQ(StabilizerFactory::instance()->Resolve(OpenVideo(path)), first);
    EXPECT_EQ(StabilizerFactory::instance()->Resolve(std::shared_ptr<kelrender::Asset>()), nullptr);

    // Each thread writes its own slot of a vector sized beforehand, so the slots need no lock;
    // joining makes the writes visible to the loop that compares them.
    std::vector<std::shared_ptr<kelrender::Stabilizer>> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i, path] { seen[i] = StabilizerFactory::instance()->Resolve(OpenVideo(path)); });
    }
    for (auto& t : threads) t.join();
    for (const auto& s : seen) EXPECT_EQ(s, first);
}

TEST(StabilizerFactory, FullCacheDropsTheLeastRecentlyUsedPath) {
    const QString source = vel_testing::Footage("mute");
    const QString folder = vel_testing::TempFolder("evict");
    std::vector<std::string> paths;
    // 33 files are one more than the cache holds.
    for (int i = 0; i < 33; ++i) {
        const QString copy = folder + QString("/clip%1.mp4").arg(i, 2, 10, QChar('0'));
        ASSERT_TRUE(QFile::copy(source, copy));
        paths.push_back(copy.toStdString());
    }
    StabilizerFactory* factory = StabilizerFactory::instance();
    // Fill the cache with the first 32 (older entries of other tests go first).
    for (int i = 0; i < 32; ++i) ASSERT_TRUE(factory->Resolve(OpenVideo(paths[size_t(i)])));
    ASSERT_EQ(factory->CachedCount(), 32u);
    // paths[0] is the oldest of these entries until this hit renews it, which leaves paths[1] as
    // the one the 33rd file pushes out.
    const auto kept = factory->Resolve(OpenVideo(paths[0]));  // a recent hit
    ASSERT_TRUE(factory->Resolve(OpenVideo(paths[32])));
    EXPECT_EQ(factory->CachedCount(), 32u);
    EXPECT_TRUE(factory->IsCached(paths[0]));
    EXPECT_FALSE(factory->IsCached(paths[1]));
    EXPECT_TRUE(factory->IsCached(paths[32]));
    // kept still owns its object, so a rebuilt stabilizer could not have the same address:
    // equality proves that the entry survived.
    EXPECT_EQ(factory->Resolve(OpenVideo(paths[0])), kept);
}

// One row of the table below: the first three fields describe the clip to write, the last three
// what resolving it must give.
struct Timing {
    std::string camera;
    int fps;
    bool stated;  // the file carries "gyro_delay_time" and "sweep_time"
    float delay;
    float sweep;
    bool fixed;  // "Use fixed delay time" is logged
};

// A "Velmora Arc2" file's own timing holds, even 0; without it the camera's fixed values by frame
// rate. "Velmora ARC" has fixed values whatever its file says, every other camera none.
TEST(StabilizerFactory, VideoTimingOfEachCameraAndFrameRate) {
    // The generator writes whole frame rates: 30 stands for the 29.97 of the cameras.
    const Timing cases[] = {
        {"Velmora Arc2", 30, false, 34, 23.51f, true}, {"Velmora Arc2", 48, false, 34, 23.51f, true},
        {"Velmora Arc2", 50, false, 23, 16.88f, true}, {"Velmora Arc2", 97, false, 7, 16.33f, true},
        {"Velmora Arc2", 100, false, 14, 7.27f, true}, {"Velmora Arc2", 30, true, 25, 0, false},
        {"Velmora ARC", 40, false, 3, 31, false},      {"Velmora ARC", 50, true, 3, 15.5f, false},
        {"Velmora 4K", 30, true, 0, 0, false},         {"Velmora Mica", 60, false, 0, 0, false},
    };
    int n = 0;
    for (const Timing& c : cases) {
        vel_testing::FootageConfig config = TinyClip(c.camera, c.fps);
        // What a file states is what it was filmed with.
        config.timing = vel_testing::CameraTiming{c.stated ? 25.0 : c.delay, c.stated ? 0.0 : c.sweep, c.stated};
        // The running number gives each row a path of its own; a repeated path could be answered
        // from the cache with the timing of an earlier row.
        const auto files = MakeClip(config, "timing" + QString::number(n++));
        ASSERT_FALSE(files.empty());
        // An assertion that fails inside the lambda leaves only the lambda, so the log check below
        // still runs for that row.
        const vel_testing::Logged logged = vel_testing::CaptureLog([&] {
            auto stabilizer = StabilizerFactory::instance()->Resolve(OpenVideo(files[0]));
            ASSERT_TRUE(stabilizer);
            ASSERT_TRUE(stabilizer->AsSequence());
            EXPECT_FLOAT_EQ(stabilizer->AsSequence()->GetGyroDelay(), c.delay) << c.camera << " " << c.fps;
            EXPECT_FLOAT_EQ(stabilizer->AsSequence()->GetSweepTime(), c.sweep) << c.camera << " " << c.fps;
        });
        // In these rows only an Arc2 clip without timing of its own logs the message; the ARC rows
        // get their fixed values without it.
        EXPECT_EQ(logged.Has("Use fixed delay time"), c.fixed) << c.camera << " " << c.fps;
    }
}

// A lone timing entry is no statement: the fixed values serve.
TEST(StabilizerFactory, VideoTimingNeedsBothEntries) {
    vel_testing::FootageConfig config = TinyClip("Velmora Arc2", 60);
    const auto files = MakeClip(config, "arc2lone");
    ASSERT_FALSE(files.empty());
    auto asset = OpenVideo(files[0]);
    // Removed from the loaded asset, not from the file, and before Resolve, whose result is
    // cached. At 60 frames per second the pair must be 7 and 16.33, as for 97 in the table above.
    asset->RemoveMetadata(key::kSweepTime, kelrender::Asset::kMetadata);
    const vel_testing::Logged logged = vel_testing::CaptureLog([&] {
        auto stabilizer = StabilizerFactory::instance()->Resolve(asset);
        ASSERT_TRUE(stabilizer && stabilizer->AsSequence());
        EXPECT_FLOAT_EQ(stabilizer->AsSequence()->GetGyroDelay(), 7.0f);
        EXPECT_FLOAT_EQ(stabilizer->AsSequence()->GetSweepTime(), 16.33f);
    });
    EXPECT_TRUE(logged.Has("Use fixed delay time"));
}

TEST(StabilizerFactory, PhotoGetsASingleGyroStabilizerAndMissesAreNotRemembered) {
    auto photo = std::make_shared<kelrender::ImageAsset>(vel_testing::Footage("photo").toStdString());
    photo->Load(0x11D);
    auto single = StabilizerFactory::instance()->Resolve(photo);
    ASSERT_TRUE(single);
    EXPECT_TRUE(single->AsSingleGyro());

    // The same photo under another name, its gyro record taken away.
    const QString copy = vel_testing::TempFolder("nogyro") + "/photo.jpg";
    // The new path keeps the factory from answering with the stabilizer cached for the original
    // photo.
    ASSERT_TRUE(QFile::copy(vel_testing::Footage("photo"), copy));
    auto withoutGyro = std::make_shared<kelrender::ImageAsset>(copy.toStdString());
    withoutGyro->Load(0x11D);
    withoutGyro->RemoveMetadata(key::kGyro, kelrender::Asset::kMetadata);
    EXPECT_FALSE(StabilizerFactory::instance()->Resolve(withoutGyro));
    // A miss is not stored, so a later call with this path tries again instead of getting a
    // remembered null.
    EXPECT_FALSE(StabilizerFactory::instance()->IsCached(copy.toStdString()));

    const std::string plain = vel_testing::Footage("long").toStdString();
    EXPECT_FALSE(StabilizerFactory::instance()->Resolve(OpenVideo(plain)));
    EXPECT_FALSE(StabilizerFactory::instance()->IsCached(plain));
}

}  // namespace
