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
    for (int i = 0; i < 33; ++i) {
        const QString copy = folder + QString("/clip%1.mp4").arg(i, 2, 10, QChar('0'));
        ASSERT_TRUE(QFile::copy(source, copy));
        paths.push_back(copy.toStdString());
    }
    StabilizerFactory* factory = StabilizerFactory::instance();
    // Fill the cache with the first 32 (older entries of other tests go first).
    for (int i = 0; i < 32; ++i) ASSERT_TRUE(factory->Resolve(OpenVideo(paths[size_t(i)])));
    ASSERT_EQ(factory->CachedCount(), 32u);
    const auto kept = factory->Resolve(OpenVideo(paths[0]));  // a recent hit
    ASSERT_TRUE(factory->Resolve(OpenVideo(paths[32])));
    EXPECT_EQ(factory->CachedCount(), 32u);
    EXPECT_TRUE(factory->IsCached(paths[0]));
    EXPECT_FALSE(factory->IsCached(paths[1]));
    EXPECT_TRUE(factory->IsCached(paths[32]));
    EXPECT_EQ(factory->Resolve(OpenVideo(paths[0])), kept);
}

struct Timing {
    std::string camera;
    int fps;
    float delay;
    float sweep;
};

// No camera or frame rate gets fixed timing values: a file without timing of its own is
// stabilised at its frames' times, as the media library does it.
TEST(StabilizerFactory, VideoTimingIsNotMadeUpForAnyCameraOrFrameRate) {
    // The generator writes whole frame rates: 30 stands for the 29.97 of the cameras.
    const Timing cases[] = {
        {"Velmora Arc2", 30, 0, 0}, {"Velmora Arc2", 50, 0, 0}, {"Velmora Arc2", 100, 0, 0},
        {"Velmora ARC", 40, 0, 0},  {"Velmora 4K", 30, 0, 0},   {"Velmora Mica", 60, 0, 0},
    };
    for (const Timing& c : cases) {
        const auto files =
            MakeClip(TinyClip(c.camera, c.fps), QString::fromStdString(c.camera) + QString::number(c.fps));
        ASSERT_FALSE(files.empty());
        const vel_testing::Logged logged = vel_testing::CaptureLog([&] {
            auto stabilizer = StabilizerFactory::instance()->Resolve(OpenVideo(files[0]));
            ASSERT_TRUE(stabilizer);
            ASSERT_TRUE(stabilizer->AsSequence());
            EXPECT_FLOAT_EQ(stabilizer->AsSequence()->GetGyroDelay(), c.delay) << c.camera << " " << c.fps;
            EXPECT_FLOAT_EQ(stabilizer->AsSequence()->GetSweepTime(), c.sweep) << c.camera << " " << c.fps;
        });
        EXPECT_FALSE(logged.Has("Use fixed delay time")) << c.camera << " " << c.fps;
    }
}

TEST(StabilizerFactory, VideoTimingIsTheFilesOwnWhenItStatesIt) {
    vel_testing::FootageConfig stated = TinyClip("Velmora Arc2", 30);
    stated.extraMetadata[key::kGyroDelayTime] = MetadataValue(12.5);
    stated.extraMetadata[key::kSweepTime] = MetadataValue(9.25);
    const auto files = MakeClip(stated, "arc2stated");
    ASSERT_FALSE(files.empty());
    auto fromFile = StabilizerFactory::instance()->Resolve(OpenVideo(files[0]));
    ASSERT_TRUE(fromFile && fromFile->AsSequence());
    EXPECT_FLOAT_EQ(fromFile->AsSequence()->GetGyroDelay(), 12.5f);
    EXPECT_FLOAT_EQ(fromFile->AsSequence()->GetSweepTime(), 9.25f);
}

TEST(StabilizerFactory, PhotoGetsASingleGyroStabilizerAndMissesAreNotRemembered) {
    auto photo = std::make_shared<kelrender::ImageAsset>(vel_testing::Footage("photo").toStdString());
    photo->Load(0x11D);
    auto single = StabilizerFactory::instance()->Resolve(photo);
    ASSERT_TRUE(single);
    EXPECT_TRUE(single->AsSingleGyro());

    // The same photo under another name, its gyro record taken away.
    const QString copy = vel_testing::TempFolder("nogyro") + "/photo.jpg";
    ASSERT_TRUE(QFile::copy(vel_testing::Footage("photo"), copy));
    auto withoutGyro = std::make_shared<kelrender::ImageAsset>(copy.toStdString());
    withoutGyro->Load(0x11D);
    withoutGyro->RemoveMetadata(key::kGyro, kelrender::Asset::kMetadata);
    EXPECT_FALSE(StabilizerFactory::instance()->Resolve(withoutGyro));
    EXPECT_FALSE(StabilizerFactory::instance()->IsCached(copy.toStdString()));

    const std::string plain = vel_testing::Footage("long").toStdString();
    EXPECT_FALSE(StabilizerFactory::instance()->Resolve(OpenVideo(plain)));
    EXPECT_FALSE(StabilizerFactory::instance()->IsCached(plain));
}

}  // namespace
