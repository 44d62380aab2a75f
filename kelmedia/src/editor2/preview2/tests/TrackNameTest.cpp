// Its own program: the names depend on being the first tracks the process makes.
#include <gtest/gtest.h>

#include "editor2/preview2/RenderTrack.h"

TEST(RenderTrackNameTest, FirstTracksOfAProcessShareOneNumbering) {
    vel::RenderTrack video(vel::TrackType::VIDEO);
    vel::RenderTrack audio(vel::TrackType::AUDIO);
    vel::RenderTrack named(vel::TrackType::VIDEO, "cutscene_track");
    vel::RenderTrack next(vel::TrackType::VIDEO);
    EXPECT_EQ(video.GetName(), "vtrack_0");
    EXPECT_EQ(audio.GetName(), "atrack_1");
    EXPECT_EQ(named.GetName(), "cutscene_track");  // a given name takes no number
    EXPECT_EQ(next.GetName(), "vtrack_2");
}
