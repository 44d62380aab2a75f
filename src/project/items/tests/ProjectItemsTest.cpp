/*
 * Checks how both item kinds turn files into trim ranges, frame counts and clips. Each test builds
 * an item from generated footage, or from a missing path, and reads the results back from it;
 * several also cast the clips it makes to their concrete type to look inside. Expected figures
 * follow from the known length, rate and size of the footage.
 */
#include <gtest/gtest.h>

#include "ProjectFootage.h"
#include "Source/Asset.h"
#include "editor2/preview2/FileClip.h"
#include "editor2/preview2/ImageClip.h"
#include "project/items/SingleImageSequenceItem.h"
#include "project/items/VideoClipItem.h"

namespace {

using studio::SingleImageSequenceItem;
using studio::VideoClipItem;
using vel_testing::Footage;
using vel_testing::FootageFiles;

std::vector<std::string> One(const QString& name) { return {Footage(name).toStdString()}; }

TEST(VideoClipItem, TrimPointsAreBroughtIntoTheFile) {
    struct Case {
        int64_t in, out, wantIn, wantOut;
    };
    // The file lasts 12.5 s.
    const Case cases[] = {
        {-50, 0, 0, 12500}, {3000, 2000, 3000, 12500}, {1000, 99999, 1000, 12500}, {1000, 4000, 1000, 4000}};
    // In the first case -50 is raised to 0 and a trimOut of 0 then counts as unset; 2000 lies
    // before 3000, and 99999 past the end. These three therefore run to 12500.
    for (const Case& c : cases) {
        VideoClipItem item(One("long"), c.in, c.out);
        EXPECT_EQ(item.GetTrimIn(), c.wantIn) << c.in << "/" << c.out;
        EXPECT_EQ(item.GetTrimOut(), c.wantOut) << c.in << "/" << c.out;
        EXPECT_EQ(item.GetDuration(), c.wantOut - c.wantIn) << c.in << "/" << c.out;
        // This footage has no camera metadata and so no bullet time.
        EXPECT_TRUE(item.GetTimeScales().empty());
    }
}

TEST(VideoClipItem, BulletTimeHoldsOneQuarterSpeedScaleOverTheTrimRange) {
    VideoClipItem item(One("bullet"), 100, 400);
    ASSERT_TRUE(item.GetAsset()->IsBulletTime());
    const std::vector<vel::TimeScale> scales = item.GetTimeScales();
    ASSERT_EQ(scales.size(), 1u);
    // Exact comparison works because whole milliseconds of this size convert to double without
    // loss.
    EXPECT_EQ(scales[0].scaleStartTimeMs, 100.0);
    EXPECT_EQ(scales[0].scaleEndTimeMs, 400.0);
    EXPECT_EQ(scales[0].scale, 4.0);
    EXPECT_EQ(scales[0].repeatFps, 0.0);
    // The same trim on an ordinary clip shows that the scale depends on the asset's bullet-time
    // state.
    VideoClipItem plain(One("video"), 100, 400);
    EXPECT_TRUE(plain.GetTimeScales().empty());
}

TEST(VideoClipItem, TwoFileRecordingPlaysPictureFromBothAndSoundFromTheFirst) {
    const std::vector<std::string> files = FootageFiles("pair");
    ASSERT_EQ(files.size(), 2u);
    VideoClipItem item(files, 0, 0);
    EXPECT_EQ(item.GetFiles(), files);
    auto video = std::dynamic_pointer_cast<vel::FileClip>(item.CreateMediaClip(0));
    ASSERT_TRUE(video);
    EXPECT_EQ(video->GetUris(), files);
    EXPECT_EQ(video->GetTrackType(), vel::TrackType::VIDEO);
    // The trim points 0, 0 were resolved to the whole file, and the clip must carry that settled
    // end, not the 0 passed in.
    EXPECT_EQ(video->GetSrcEndTimeMs(), item.GetTrimOut());
    auto audio = std::dynamic_pointer_cast<vel::FileClip>(item.CreateMediaClip(1));
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->GetUris(), std::vector<std::string>{files[0]});
    EXPECT_EQ(audio->GetTrackType(), vel::TrackType::AUDIO);
}

TEST(VideoClipItem, FileWithoutSoundGivesNoAudioClip) {
    VideoClipItem item(One("mute"), 0, 0);
    // The file opens and has a picture, so it is the search for audio tracks that refuses the
    // second clip.
    EXPECT_TRUE(item.CreateMediaClip(0));
    EXPECT_FALSE(item.CreateMediaClip(1));
}

TEST(VideoClipItem, FrameCountTruncatesTheTrimmedLengthAtTheFileRate) {
    VideoClipItem item(One("ntsc"), 0, 2500);
    EXPECT_NEAR(item.GetFrameRate(), 29.97f, 0.001f);
    // 2.5 s at 30000/1001 fps is about 74.9 frames, cut to 74.
    EXPECT_EQ(item.GetFrameCount(), 74);
    EXPECT_EQ(item.GetWidth(), 64);
    EXPECT_EQ(item.GetHeight(), 32);
}

TEST(VideoClipItem, UnopenableFileGivesNoClipAndAnEmptyRange) {
    // TempFolder creates the folder, so only the file itself is absent.
    const std::string missing = vel_testing::TempFolder("missing").toStdString() + "/none.mp4";
    VideoClipItem item({missing}, 0, 0);
    EXPECT_EQ(item.GetDuration(), 0);
    EXPECT_FALSE(item.CreateMediaClip(0));
    EXPECT_FALSE(item.CreateMediaClip(1));
}

TEST(SingleImageSequenceItem, StillGivesAPictureClipAndNoSound) {
    SingleImageSequenceItem item(Footage("flatphoto"), 30000, 30.0f);
    EXPECT_EQ(item.GetWidth(), 320);
    EXPECT_EQ(item.GetHeight(), 240);
    EXPECT_EQ(item.GetFrameCount(), 900);
    EXPECT_FALSE(item.GetImage().isNull());
    EXPECT_FALSE(item.CreateMediaClip(1));
    auto clip = std::dynamic_pointer_cast<vel::ImageClip>(item.CreateMediaClip(0));
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->GetUri(), Footage("flatphoto").toStdString());
    EXPECT_EQ(item.GetFiles(), std::vector<std::string>{Footage("flatphoto").toStdString()});

    std::shared_ptr<studio::ProjectItem> first, second;
    item.Split(10000, first, second);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetDuration(), 10000);
    EXPECT_EQ(second->GetDuration(), 20000);
    EXPECT_EQ(first->GetFrameRate(), 30.0f);
    // The halves get the picture alone, hence no asset and a width of 0.
    EXPECT_FALSE(first->GetAsset());
    EXPECT_EQ(first->GetWidth(), 0);
}

TEST(SingleImageSequenceItem, CameraPhotoCarriesItsMetadata) {
    SingleImageSequenceItem item(Footage("photo"), 5000, 30.0f);
    ASSERT_TRUE(item.GetAsset());
    EXPECT_NE(item.GetAsset()->GetCamera(), nullptr);
    // 768 is the width the generator was given, read back through the asset.
    EXPECT_EQ(item.GetWidth(), 768);
}

}  // namespace
