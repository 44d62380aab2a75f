/*
 * Opens test clips as MediaAsset objects and compares their tracks, packets and bit rate with what
 * ffprobe prints for the same files. Open builds the track list, after which ReadSample walks
 * through the packets in file order and Seek moves the position. Failures come back as error
 * objects, while the plain getters answer with an empty list or -1.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/spherical.h>
#include <libavutil/stereo3d.h>
}

#include "TestMedia.h"
#include "av_toolbox/ffmpeg_util.h"
#include "editor2/MediaAsset.h"

namespace {

using vel_testing::Probe;
using vel_testing::TestMedia;
using vel_testing::TestMediaPath;

// The setup runs once, before the first test of the suite, so FFmpeg is initialised before an
// asset is opened.
class MediaAssetTest : public testing::Test {
protected:
    static void SetUpTestSuite() { vel::InitFFmpeg(); }
};

// ffprobe prints N/A for a value it does not have, and that is compared as 0. Other text that does
// not start with a number makes std::stoll throw.
int64_t ToInt(const std::string& text) { return text == "N/A" ? 0 : std::stoll(text); }

TEST_F(MediaAssetTest, TracksDescribeTheStreamsLikeFFprobe) {
    const std::string path = TestMediaPath(TestMedia::kH264);
    auto asset = std::make_shared<vel::MediaAsset>(path);
    ASSERT_EQ(asset->Open(), nullptr);
    auto streams = Probe(path, "stream",
                         "index,codec_type,codec_name,width,height,time_base,duration_ts,nb_frames,sample_rate,"
                         "avg_frame_rate,extradata_size");
    ASSERT_EQ(asset->GetTracks().size(), streams.size());
    for (auto& s : streams) {
        // The stream index is used as the position in the track list, so the list must keep the
        // order of the streams in the file.
        const auto& t = asset->GetTracks()[size_t(ToInt(s["index"]))];
        EXPECT_EQ(t->trackId, ToInt(s["index"]));
        EXPECT_EQ(t->frameCount, ToInt(s["nb_frames"]));
        EXPECT_EQ(t->duration, ToInt(s["duration_ts"]));
        // Compared as text, so the fraction must have the same terms as ffprobe's: 2/60 would not
        // match 1/30.
        EXPECT_EQ(std::to_string(t->timeBase.num) + "/" + std::to_string(t->timeBase.den), s["time_base"]);
        ASSERT_NE(t->codecParameters, nullptr);
        EXPECT_EQ(t->codecParameters->codec_id, t->codecId);
        EXPECT_EQ(t->rotate, 0);
        EXPECT_FALSE(t->hasSpherical);
        if (s["codec_type"] == "video") {
            EXPECT_EQ(t->mediaType, AVMEDIA_TYPE_VIDEO);
            EXPECT_EQ(t->codecId, AV_CODEC_ID_H264);
            EXPECT_EQ(t->width, ToInt(s["width"]));
            EXPECT_EQ(t->height, ToInt(s["height"]));
            EXPECT_EQ(std::to_string(t->frameRate.num) + "/" + std::to_string(t->frameRate.den), s["avg_frame_rate"]);
            EXPECT_EQ(t->format, AV_PIX_FMT_YUV420P);
            // The track describes what the reader hands out: Annex-B parameter sets.
            ASSERT_FALSE(t->extradata.empty());
            // An Annex-B start code begins with a zero byte, whereas the H.264 configuration
            // record stored in an MP4 file begins with 1. This byte therefore tells the two forms
            // apart.
            EXPECT_EQ(t->extradata[0], 0);
        } else {
            EXPECT_EQ(t->mediaType, AVMEDIA_TYPE_AUDIO);
            EXPECT_EQ(t->sampleRate, ToInt(s["sample_rate"]));
            EXPECT_EQ(t->channelLayout, AV_CH_LAYOUT_STEREO);
            // Audio extradata must keep the size ffprobe reports. The video size is not compared,
            // since its parameter sets are in another form.
            EXPECT_EQ(int64_t(t->extradata.size()), ToInt(s["extradata_size"]));
        }
    }
    EXPECT_EQ(asset->GetTracksOfType(AVMEDIA_TYPE_VIDEO).size(), 1u);
    EXPECT_EQ(asset->GetTracksOfType(AVMEDIA_TYPE_AUDIO).size(), 1u);
    EXPECT_TRUE(asset->GetTracksOfType(AVMEDIA_TYPE_SUBTITLE).empty());
    auto format = Probe(path, "format", "bit_rate");
    EXPECT_EQ(asset->GetBitRate(), ToInt(format[0]["bit_rate"]));

    // A second open rebuilds the tracks over a new demuxer.
    auto first = asset->GetTracks()[0];
    ASSERT_EQ(asset->Open(), nullptr);
    EXPECT_EQ(asset->GetTracks().size(), streams.size());
    // The variable first keeps the old track alive, so a new track cannot get the same address and
    // the comparison really shows a rebuilt object.
    EXPECT_NE(asset->GetTracks()[0], first);
}

TEST_F(MediaAssetTest, RotationAndSphericalSideData) {
    auto rotated = std::make_shared<vel::MediaAsset>(TestMediaPath(TestMedia::kRotated));
    ASSERT_EQ(rotated->Open(), nullptr);
    auto video = rotated->GetTracksOfType(AVMEDIA_TYPE_VIDEO);
    ASSERT_EQ(video.size(), 1u);
    // The expected angle is a constant kept with the test media. The ffprobe check below confirms
    // that the file itself carries a rotation.
    EXPECT_DOUBLE_EQ(video[0]->rotate, vel_testing::TestMediaFacts::kRotationDegrees);
    // ffprobe reports the matrix as a counter-clockwise rotation.
    EXPECT_THAT(
        vel_testing::RunProgram({"ffprobe", "-v", "error", "-show_streams", TestMediaPath(TestMedia::kRotated)}),
        testing::HasSubstr("rotation=-90"));

    auto spherical = std::make_shared<vel::MediaAsset>(TestMediaPath(TestMedia::kSpherical));
    ASSERT_EQ(spherical->Open(), nullptr);
    video = spherical->GetTracksOfType(AVMEDIA_TYPE_VIDEO);
    ASSERT_EQ(video.size(), 1u);
    EXPECT_TRUE(video[0]->hasSpherical);
    EXPECT_EQ(video[0]->sphericalProjection, AV_SPHERICAL_EQUIRECTANGULAR);
    EXPECT_TRUE(video[0]->hasStereo3D);
    EXPECT_EQ(video[0]->stereo3DType, AV_STEREO3D_TOPBOTTOM);
    // The spherical data belongs to the video stream and must not spread to the audio track of the
    // same file.
    EXPECT_FALSE(spherical->GetTracksOfType(AVMEDIA_TYPE_AUDIO)[0]->hasSpherical);
}

// Packets of all streams come out interleaved, so each one is matched by position with ffprobe's
// list for both stream and time.
TEST_F(MediaAssetTest, ReadsEveryPacketThenEndOfFile) {
    const std::string path = TestMediaPath(TestMedia::kH264);
    auto asset = std::make_shared<vel::MediaAsset>(path);
    ASSERT_EQ(asset->Open(), nullptr);
    const auto probed = Probe(path, "packet", "stream_index,pts");
    std::shared_ptr<vel::MediaSample> sample;
    std::shared_ptr<vel::Error> error;
    size_t count = 0;
    while (!(error = asset->ReadSample(sample))) {
        // Stops the test before probed is read past its end, should the asset deliver more packets
        // than ffprobe lists.
        ASSERT_LT(count, probed.size());
        auto packet = sample->GetPacket();
        EXPECT_EQ(packet->stream_index, ToInt(probed[count].at("stream_index")));
        EXPECT_EQ(packet->pts, ToInt(probed[count].at("pts")));
        ++count;
    }
    EXPECT_EQ(count, probed.size());
    EXPECT_EQ(error->code, AVERROR_EOF);
    EXPECT_EQ(error->domain, vel::kFFmpegErrorDomain);
    EXPECT_EQ(error->desc, "End of file(read packet)");
    // Another read at the end must fail again and leave the caller's sample as it was. A caller
    // therefore has to check the error, because the sample still holds the last packet.
    auto last = sample;
    EXPECT_TRUE(asset->ReadSample(sample));
    EXPECT_EQ(sample, last);

    // A seek after the end makes the asset readable again, starting here with the first packet of
    // the file.
    EXPECT_EQ(asset->Seek(0, 0, AVSEEK_FLAG_BACKWARD), nullptr);
    EXPECT_EQ(asset->ReadSample(sample), nullptr);
    EXPECT_EQ(sample->GetPacket()->pts, ToInt(probed[0].at("pts")));
}

// Uses a path that does not exist and a file of 2048 letters named as an MP4. Both fail while the
// demuxer is opened, and afterwards the other calls must still answer instead of crashing.
TEST_F(MediaAssetTest, FailedOpensAndDamagedFiles) {
    // Keeps messages written to stderr during the failed opens out of the test output; the
    // captured text is dropped after the loop.
    testing::internal::CaptureStderr();
    for (const std::string& path : {std::string("/nonexistent/clip.mp4"),
                                    vel_testing::WriteCacheFile("asset-not-media.mp4", std::string(2048, 'z'))}) {
        auto asset = std::make_shared<vel::MediaAsset>(path);
        auto error = asset->Open();
        ASSERT_TRUE(error) << path;
        EXPECT_EQ(error->domain, vel::kFFmpegErrorDomain);
        EXPECT_THAT(error->desc, testing::EndsWith("(open demuxer)"));
        EXPECT_TRUE(asset->GetTracks().empty());
        EXPECT_TRUE(asset->GetTracksOfType(AVMEDIA_TYPE_VIDEO).empty());
        EXPECT_EQ(asset->GetBitRate(), -1);
        std::shared_ptr<vel::MediaSample> sample;
        EXPECT_TRUE(asset->ReadSample(sample));
        EXPECT_TRUE(asset->Seek(0, 0, 0));
    }
    testing::internal::GetCapturedStderr();
    auto never = std::make_shared<vel::MediaAsset>("/never/opened.mp4");
    EXPECT_EQ(never->GetBitRate(), -1);

    auto cut = std::make_shared<vel::MediaAsset>(TestMediaPath(TestMedia::kTruncated));
    ASSERT_EQ(cut->Open(), nullptr);
    std::shared_ptr<vel::MediaSample> sample;
    std::shared_ptr<vel::Error> error;
    while (!(error = cut->ReadSample(sample))) {
    }
    // The cut file opens, and reading it must stop at some point. Only the sign is checked, as
    // FFmpeg uses negative codes for read errors and for the end of the file alike.
    EXPECT_LT(error->code, 0);
}

}  // namespace
