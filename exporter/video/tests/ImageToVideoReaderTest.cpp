/*
 * Checks the reader that makes up a clip's timeline from a size, a frame rate and a length, with
 * no source file. Its units carry a time and no samples, and its track is there only after Init.
 */
#include "ReaderTestUtil.h"
#include "exporter/video/ImageToVideoReader.h"

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/pixfmt.h>
}

namespace vel_testing {
namespace {

using vel::ImageToVideoReader;
using vel::MediaUnit;

TEST(ImageToVideoReaderTest, GivesEmptyVideoUnitsAtTheFrameRateThenAStickyEnd) {
    ImageToVideoReader reader(640, 320, 30, 1000);
    EXPECT_EQ(reader.GetVideoTrack(), nullptr);
    ASSERT_EQ(reader.Init(false), nullptr);
    std::vector<int64_t> times;
    // The cap ends the loop if the reader never does.
    for (int i = 0; i < 100; ++i) {
        std::shared_ptr<MediaUnit> unit;
        ASSERT_EQ(reader.NextUnit(unit), nullptr);
        if (!unit) break;
        EXPECT_EQ(unit->type, MediaUnit::kVideo);
        EXPECT_TRUE(unit->samples.empty());
        times.push_back(unit->time);
    }
    // Frames 0 to 30 make 31: the one exactly at 1000 is included. Times are cut, not rounded, so
    // frame 2 at 66.67 ms gives 66.
    ASSERT_EQ(times.size(), 31u);
    EXPECT_EQ(times[0], 0);
    EXPECT_EQ(times[1], 33);
    EXPECT_EQ(times[2], 66);
    EXPECT_EQ(times[3], 100);
    EXPECT_EQ(times.back(), 1000);
    for (int i = 0; i < 3; ++i) {
        // Passing a filled unit shows that this reader clears it at the end.
        auto unit = std::make_shared<MediaUnit>(MediaUnit::kVideo, 5);
        ASSERT_EQ(reader.NextUnit(unit), nullptr);
        EXPECT_EQ(unit, nullptr);
    }
}

TEST(ImageToVideoReaderTest, TrackDescribesTheExportStream) {
    ImageToVideoReader reader(3840, 1920, 24, 500);
    ASSERT_EQ(reader.Init(true), nullptr);
    auto track = reader.GetVideoTrack();
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(reader.GetAudioTrack(), nullptr);
    EXPECT_EQ(track->mediaType, AVMEDIA_TYPE_VIDEO);
    EXPECT_EQ(track->width, 3840);
    EXPECT_EQ(track->height, 1920);
    EXPECT_EQ(track->frameRate.num, 24);
    EXPECT_EQ(track->frameRate.den, 1);
    EXPECT_EQ(track->timeBase.num, 1);
    EXPECT_EQ(track->timeBase.den, 30000);
    EXPECT_EQ(track->codecId, AV_CODEC_ID_H264);
    EXPECT_EQ(track->format, AV_PIX_FMT_VIDEOTOOLBOX);
}

TEST(ImageToVideoReaderTest, RejectsAFrameRateBelowOne) {
    for (int rate : {0, -30}) {
        ImageToVideoReader reader(640, 320, rate, 1000);
        auto error = reader.Init(true);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->code, 222);
        std::shared_ptr<MediaUnit> unit;
        // After the failed Init the reader reports an end at once, not a second error.
        EXPECT_EQ(reader.NextUnit(unit), nullptr);
        EXPECT_EQ(unit, nullptr);
    }
}

}  // namespace
}  // namespace vel_testing
