/*
 * Tests the frame output of the reader: plain pulls to the end, timed pulls after a seek, pulls
 * from two threads, and errors from the source or the decoder open. Most tests build a Reading,
 * start it, pull samples and compare their timestamps with those ffprobe lists for the same file.
 * A seek goes through the reader, and the output learns of it from a discontinuity marker among
 * its packets, which makes it flush the decoder. The last test needs no file and checks only the
 * colour range correction.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <thread>

#include "CutOffHttpServer.h"
#include "ReaderTestUtil.h"
#include "editor2/codec/FFmpegDecoder.h"
#include "editor2/utils/Extradata.h"

namespace {

using testing::HasSubstr;
using vel::OutputSettingKey;
using vel_testing::CaptureAll;
using vel_testing::OpenAsset;
using vel_testing::ProbedFramePts;
using vel_testing::Reading;
using vel_testing::TestMedia;
using vel_testing::TestMediaPath;
using vel_testing::TrackOf;

TEST(FrameOutputTest, FramesAndTimesInOrderLikeFFprobe) {
    for (TestMedia media : {TestMedia::kH264, TestMedia::kHevc}) {
        const std::string path = TestMediaPath(media);
        Reading r(path);
        r.Start(true);
        std::vector<int64_t> videoPts;
        std::vector<int64_t> audioPts;
        ASSERT_EQ(vel_testing::PullAll(*r.videoOut, videoPts), nullptr);
        // Audio is pulled only after the video has been drained, so the audio packets met on the
        // way must still be there for it.
        ASSERT_EQ(vel_testing::PullAll(*r.audioOut, audioPts), nullptr);
        EXPECT_EQ(videoPts, ProbedFramePts(path, "v:0"));
        EXPECT_EQ(audioPts, ProbedFramePts(path, "a:0"));
        EXPECT_EQ(r.videoOut->GetFormat(), AV_PIX_FMT_YUV420P);

        // Drained: every further pull is the end, without an error.
        std::shared_ptr<vel::MediaSample> sample;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(r.videoOut->NextSample(sample), nullptr);
            EXPECT_FALSE(sample);
        }
        EXPECT_TRUE(r.videoOut->IsEnd());
    }
}

TEST(FrameOutputTest, SettingsComeFromTheTrack) {
    // The codec ID passed in is wrong on purpose: the track's own value has to replace it, or an
    // MPEG-4 decoder would get H.264 data. The frame rate passed in has to survive.
    Reading r(TestMediaPath(TestMedia::kH264), {{OutputSettingKey::kCodecID, AV_CODEC_ID_MPEG4},
                                                {OutputSettingKey::kVideoFrameRate, AVRational{25, 1}}});
    const auto& s = r.videoOut->GetSettings();
    EXPECT_EQ(vel::any_cast<AVCodecID>(s.at(OutputSettingKey::kCodecID)), AV_CODEC_ID_H264);
    EXPECT_EQ(vel::any_cast<AVRational>(s.at(OutputSettingKey::kVideoFrameRate)).num, 25);
    EXPECT_EQ(vel::any_cast<int>(s.at(OutputSettingKey::kVideoWidth)), vel_testing::TestMediaFacts::kWidth);
    EXPECT_EQ(vel::any_cast<vel::Extradata>(s.at(OutputSettingKey::kExtradata)).size,
              int32_t(r.video->extradata.size()));
    EXPECT_EQ(s.count(OutputSettingKey::kVideoWidth), 1u);
    // Picture size belongs to video tracks alone, so the audio output must not have the key at
    // all, not even with a zero.
    EXPECT_EQ(r.audioOut->GetSettings().count(OutputSettingKey::kVideoWidth), 0u);
}

// One output is used for all cases in turn, so each seek also starts from whatever state the
// previous case left: an ended track, a frame held back, or a decoder part way through a group.
TEST(FrameOutputTest, SeekThenNextSampleToTimeInEachMode) {
    const std::string path = TestMediaPath(TestMedia::kH264);
    const std::vector<int64_t> frames = ProbedFramePts(path, "v:0");
    ASSERT_GT(frames.size(), 40u);
    const int64_t step = frames[1] - frames[0];
    struct Case {
        const char* name;
        int64_t target;
        vel::SampleSearchMode mode;
        int64_t expected;  // -1: no sample
    };
    // Strictly between frames 37 and 38, given evenly spaced frames. If frames were 512 ticks
    // apart and frame 37 stood at 18944, this would be 19200, with frame 38 at 19456.
    const int64_t between = frames[37] + step / 2;
    // Far enough past the last frame that no later one exists: next-only then yields no sample,
    // while next-or-previous falls back to the last frame.
    const int64_t afterEnd = frames.back() + 10 * step;
    const Case cases[] = {
        {"exact", frames[37], vel::kPreviousOnly, frames[37]},
        {"between next-or-previous", between, vel::kNextOrPrevious, frames[38]},
        {"between next-only", between, vel::kNextOnly, frames[38]},
        {"between previous-or-next", between, vel::kPreviousOrNext, frames[37]},
        {"between previous-only", between, vel::kPreviousOnly, frames[37]},
        {"after end next-only", afterEnd, vel::kNextOnly, -1},
        {"after end next-or-previous", afterEnd, vel::kNextOrPrevious, frames.back()},
    };
    Reading r(path);
    r.Start(false);
    // First read to the end, so the first seek also starts from an ended track.
    std::vector<int64_t> all;
    ASSERT_EQ(vel_testing::PullAll(*r.videoOut, all), nullptr);
    for (const Case& c : cases) {
        ASSERT_EQ(r.reader->SeekTo(r.video->trackId, c.target, AVSEEK_FLAG_BACKWARD), nullptr) << c.name;
        // Starts out non-null, so the case that expects no sample proves that the call clears the
        // pointer rather than leaving it untouched.
        std::shared_ptr<vel::MediaSample> sample = std::make_shared<vel::MediaSample>(std::shared_ptr<AVFrame>());
        std::shared_ptr<vel::Error> error;
        const std::string log = CaptureAll([&] { error = r.videoOut->NextSampleToTime(sample, c.target, c.mode); });
        // Both lines must appear after each seek: the marker was seen, and the decoder was
        // flushed. Without the flush, frames from before the seek could come out as if they
        // belonged to the new position.
        EXPECT_THAT(log, HasSubstr("NextSampleToTime: met discontinous packet")) << c.name;
        EXPECT_THAT(log, HasSubstr("NextSampleToTime, flush decoder")) << c.name;
        EXPECT_EQ(error, nullptr) << c.name;
        if (c.expected < 0) {
            EXPECT_FALSE(sample) << c.name;
        } else {
            ASSERT_TRUE(sample) << c.name;
            EXPECT_EQ(sample->GetFrame()->pts, c.expected) << c.name;
        }
    }

    // Positioning a fresh output before its first frame.
    for (vel::SampleSearchMode mode : {vel::kPreviousOnly, vel::kPreviousOrNext}) {
        Reading fresh(path);
        fresh.Start(false);
        std::shared_ptr<vel::MediaSample> sample;
        // The target lies one step before the first frame, so no earlier frame exists.
        // Previous-only has to report that as an error, unlike next-only past the end, which gives
        // null without one; previous-or-next settles for frame 0.
        auto error = fresh.videoOut->NextSampleToTime(sample, frames[0] - step, mode);
        if (mode == vel::kPreviousOnly) {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->desc, "no sample timestamp smaller than target");
            EXPECT_STREQ(error->domain, vel::kMediaAssetReaderFrameOutputErrorDomain);
            EXPECT_FALSE(sample);
        } else {
            EXPECT_EQ(error, nullptr);
            ASSERT_TRUE(sample);
            EXPECT_EQ(sample->GetFrame()->pts, frames[0]);
        }
    }

    // Continuing forward without a seek: nothing dropped, no flush, the frames between skipped.
    ASSERT_EQ(r.reader->SeekTo(r.video->trackId, frames[30], AVSEEK_FLAG_BACKWARD), nullptr);
    std::shared_ptr<vel::MediaSample> sample;
    CaptureAll([&] { ASSERT_EQ(r.videoOut->NextSampleToTime(sample, frames[31], vel::kNextOnly), nullptr); });
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->GetFrame()->pts, frames[31]);
    // Frames 32 to 39 still have to be decoded, since later frames may refer to them, but they are
    // not returned. A flush here would throw away those references.
    const std::string log =
        CaptureAll([&] { ASSERT_EQ(r.videoOut->NextSampleToTime(sample, frames[40], vel::kNextOnly), nullptr); });
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->GetFrame()->pts, frames[40]);
    EXPECT_THAT(log, testing::Not(HasSubstr("flush decoder")));
    // The pull after the timed one must give frame 41, which shows that positioning took nothing
    // beyond its target.
    ASSERT_EQ(r.videoOut->NextSample(sample), nullptr);
    EXPECT_EQ(sample->GetFrame()->pts, frames[41]);
}

// To know that a target lies between two frames, the output has to decode the later one. In the
// previous modes that frame is not returned, so it must be kept for the next pull.
TEST(FrameOutputTest, PositioningBetweenTwoFramesLosesNoFrameAfterTheReturnedOne) {
    const std::string path = TestMediaPath(TestMedia::kH264);
    const std::vector<int64_t> frames = ProbedFramePts(path, "v:0");
    ASSERT_GT(frames.size(), 40u);
    const int64_t half = (frames[1] - frames[0]) / 2;
    Reading r(path);
    r.Start(false);
    // Between frames in the middle, and between the last two (where the last frame was lost).
    for (size_t before : {size_t(37), frames.size() - 2}) {
        for (vel::SampleSearchMode mode :
             {vel::kNextOrPrevious, vel::kNextOnly, vel::kPreviousOrNext, vel::kPreviousOnly}) {
            const int64_t target = frames[before] + half;
            ASSERT_EQ(r.reader->SeekTo(r.video->trackId, target, AVSEEK_FLAG_BACKWARD), nullptr);
            std::shared_ptr<vel::MediaSample> sample;
            CaptureAll([&] { ASSERT_EQ(r.videoOut->NextSampleToTime(sample, target, mode), nullptr); });
            ASSERT_TRUE(sample) << "mode " << mode;
            const bool previous = mode == vel::kPreviousOrNext || mode == vel::kPreviousOnly;
            // With before at 37, the previous modes return frame 37 and the rest begins at 38,
            // while the next modes return 38 and the rest begins at 39. With before at the second
            // to last frame, the next modes return the last one and the rest is empty.
            const size_t returned = previous ? before : before + 1;
            EXPECT_EQ(sample->GetFrame()->pts, frames[returned]) << "mode " << mode;
            std::vector<int64_t> rest;
            ASSERT_EQ(vel_testing::PullAll(*r.videoOut, rest), nullptr);
            EXPECT_EQ(rest, std::vector<int64_t>(frames.begin() + long(returned) + 1, frames.end()))
                << "mode " << mode << " after frame " << returned;
        }
    }
}

// NextSample has to deal with the marker by itself: it flushes and goes on to the first frame
// after the seek, so the caller sees neither an error nor an empty sample.
TEST(FrameOutputTest, PlainPullAcrossADiscontinuityFlushesAndGoesOn) {
    const std::string path = TestMediaPath(TestMedia::kH264);
    const std::vector<int64_t> frames = ProbedFramePts(path, "v:0");
    Reading r(path);
    r.Start(false);
    std::shared_ptr<vel::MediaSample> sample;
    // Leaves the decoder in the middle of a group, with its references still loaded, when the seek
    // comes.
    for (int i = 0; i < 5; ++i) ASSERT_EQ(r.videoOut->NextSample(sample), nullptr);
    ASSERT_EQ(r.reader->SeekTo(r.video->trackId, 0, AVSEEK_FLAG_BACKWARD), nullptr);
    std::shared_ptr<vel::Error> error;
    const std::string log = CaptureAll([&] { error = r.videoOut->NextSample(sample); });
    ASSERT_EQ(error, nullptr);
    EXPECT_THAT(log, HasSubstr("met discontinuity sample, flush decoder"));
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->GetFrame()->pts, frames[0]);
}

TEST(FrameOutputTest, VideoAndAudioPulledFromTwoThreads) {
    const std::string path = TestMediaPath(TestMedia::kH264);
    Reading r(path);
    r.Start(true);
    std::promise<void> go;
    std::shared_future<void> start = go.get_future().share();
    // Uses EXPECT because the lambda returns a value, and a gtest ASSERT works only in functions
    // returning void. Both threads wait on the shared future, so neither gets far ahead before the
    // other has started.
    auto pull = [start](std::shared_ptr<vel::MediaAssetReaderFrameOutput> out) {
        start.wait();
        std::vector<int64_t> pts;
        EXPECT_EQ(vel_testing::PullAll(*out, pts), nullptr);
        return pts;
    };
    auto videoPts = std::async(std::launch::async, pull, r.videoOut);
    auto audioPts = std::async(std::launch::async, pull, r.audioOut);
    go.set_value();
    // Each output must deliver its full list in order although both draw on the same reader,
    // whichever thread happens to read the packets of the other.
    EXPECT_EQ(videoPts.get(), ProbedFramePts(path, "v:0"));
    EXPECT_EQ(audioPts.get(), ProbedFramePts(path, "a:0"));
}

TEST(FrameOutputTest, MidFileReadErrorIsReportedAfterTheDecodedFrames) {
    const std::string path = TestMediaPath(TestMedia::kH264);
    const std::vector<int64_t> frames = ProbedFramePts(path, "v:0");
    const size_t size = vel_testing::RunProgram({"cat", path}).size();
    // The server stops after six tenths of the file: a file of 1,000,000 bytes would be cut at
    // 600,000.
    vel_testing::CutOffHttpServer server(path, size * 6 / 10);
    std::shared_ptr<vel::Error> error;
    std::vector<int64_t> pts;
    std::string log = CaptureAll([&] {
        Reading r(server.Url());
        r.Start(false);
        error = vel_testing::PullAll(*r.videoOut, pts);
        EXPECT_EQ(r.reader->GetStatus(), vel::MediaAssetReader::kFailed);
        // It stays an error; it never turns into a clean end.
        std::shared_ptr<vel::MediaSample> sample;
        // Compares pointers: the same Error object comes back on a further pull, so a caller that
        // tries again cannot mistake the failure for a finished track.
        EXPECT_EQ(r.videoOut->NextSample(sample), error);
    });
    ASSERT_TRUE(error) << "a cut-off read must not look like the end of the track";
    EXPECT_NE(error->code, AVERROR_EOF);
    EXPECT_THAT(error->desc, HasSubstr("(read packet)"));
    // The frames decodable before the cut came out first, in order (B-frames whose later
    // reference lies past the cut cannot be among them).
    ASSERT_GT(pts.size(), frames.size() / 3);
    ASSERT_LT(pts.size(), frames.size());
    EXPECT_TRUE(std::is_sorted(pts.begin(), pts.end()));
    EXPECT_TRUE(std::includes(frames.begin(), frames.end(), pts.begin(), pts.end()));
    // The first group lies well before the cut, so it must be complete. The subset check above
    // would accept gaps; this one does not.
    EXPECT_TRUE(std::equal(frames.begin(), frames.begin() + vel_testing::TestMediaFacts::kGop, pts.begin()));
}

TEST(FrameOutputTest, DecoderOpenErrorReachesStartReading) {
    // With the switch to software off, a hardware decoder that cannot start leaves nothing to fall
    // back on, so the open fails.
    Reading r(TestMediaPath(TestMedia::kH264), {{OutputSettingKey::kAutoSwitchToSoftware, false}});
    CaptureAll([&] { r.reader->AddOutput(r.videoOut); });
    auto error = r.reader->StartReading();
    ASSERT_TRUE(error);
    EXPECT_THAT(error->desc, HasSubstr("(Open Decoder)"));
    EXPECT_EQ(r.videoOut->GetFormat(), -1);
    // Flush must do no harm without a working decoder and must not clear the stored error: both
    // kinds of pull below return the same object that StartReading gave.
    r.videoOut->Flush();
    std::shared_ptr<vel::MediaSample> sample;
    EXPECT_EQ(r.videoOut->NextSample(sample), error);
    EXPECT_EQ(r.videoOut->NextSampleToTime(sample, 0, vel::kNextOnly), error);
}

}  // namespace

namespace {

// YUVJ420P is the full range form of YUV420P, so the track says full range while the frames below
// claim limited range, which FFmpeg calls MPEG. The correction sets them to JPEG, its name for
// full range.
TEST(FrameOutputTest, CudaFramesOfAFullRangeTrackAreMarkedFullRangeOnce) {
    AVFormatContext* fc = avformat_alloc_context();
    AVStream* st = avformat_new_stream(fc, nullptr);
    st->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    st->codecpar->codec_id = AV_CODEC_ID_H264;
    st->codecpar->format = AV_PIX_FMT_YUVJ420P;
    auto track = std::make_shared<vel::MediaAssetTrack>(st);
    // Frees the stream along with its context, so st must not be touched from here on.
    avformat_free_context(fc);
    vel::MediaAssetReaderFrameOutput output(track, {});

    // Builds a frame that merely carries the CUDA format label, with no picture data or hardware
    // context, so the test runs without a GPU. The deleter is a lambda because av_frame_free takes
    // the address of the pointer.
    auto cudaFrame = [](AVColorRange range) {
        std::shared_ptr<AVFrame> frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
        frame->format = AV_PIX_FMT_CUDA;
        frame->color_range = range;
        return std::make_shared<vel::MediaSample>(frame);
    };
    auto first = cudaFrame(AVCOL_RANGE_MPEG);
    auto second = cudaFrame(AVCOL_RANGE_MPEG);
    auto unspecified = cudaFrame(AVCOL_RANGE_UNSPECIFIED);
    const std::string log = CaptureAll([&] {
        output.PostProcessOutSample(first);
        output.PostProcessOutSample(second);
        output.PostProcessOutSample(unspecified);
        // A null sample is what a pull gives at the end of a track, so it has to be accepted here.
        output.PostProcessOutSample(nullptr);
    });
    EXPECT_EQ(first->GetFrame()->color_range, AVCOL_RANGE_JPEG);
    EXPECT_EQ(second->GetFrame()->color_range, AVCOL_RANGE_JPEG);
    EXPECT_EQ(unspecified->GetFrame()->color_range, AVCOL_RANGE_UNSPECIFIED);
    // Two frames were corrected but the message appears once: the output remembers that it has
    // logged, while it goes on correcting later frames.
    EXPECT_EQ(vel_testing::CountOf(log, "fix cuda frame color range to AVCOL_RANGE_JPEG"), 1);
}

}  // namespace
