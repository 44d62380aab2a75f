/*
 * Drives the decoder wrapper through its life: open with hardware or software, packets in and
 * frames out, end of stream, flush and reuse. Most tests call the decoder directly, fed by
 * VideoInput or with no input at all, and the last one reaches it through a reader. Which path an
 * open took is read from captured log text, so rewording those messages breaks the tests. The
 * hardware cases expect a machine on which hardware decoding cannot start.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ReaderTestUtil.h"
#include "TempDir.h"
#include "av_toolbox/demuxer.h"
#include "editor2/codec/FFmpegDecoder.h"
#include "editor2/utils/Extradata.h"

namespace {

using testing::HasSubstr;
using vel::OutputSettingKey;
using vel::OutputSettings;
using vel_testing::CaptureAll;
using vel_testing::TestMedia;
using vel_testing::TestMediaPath;

// The video stream of the H.264 test file, as the reader's frame output configures a decoder.
struct VideoInput {
    // FFmpeg is initialised before the demuxer opens the file, and the stream is looked up only
    // after that. The stream pointer belongs to the demuxer's format context, so it must not be
    // used after this struct is gone.
    VideoInput() : demuxer(TestMediaPath(TestMedia::kH264)) {
        vel::InitFFmpeg();
        EXPECT_EQ(demuxer.Open(), 0);
        stream = demuxer.GetVideoStream();
        settings[OutputSettingKey::kCodecID] = stream->codecpar->codec_id;
        settings[OutputSettingKey::kExtradata] =
            vel::Extradata(stream->codecpar->extradata, stream->codecpar->extradata_size);
        settings[OutputSettingKey::kVideoWidth] = stream->codecpar->width;
        settings[OutputSettingKey::kVideoHeight] = stream->codecpar->height;
    }
    // Skips packets of other streams, such as audio. Null stands for the end of the file and for a
    // read error alike, so a loop over this cannot tell the two apart.
    std::shared_ptr<AVPacket> NextVideoPacket() {
        std::shared_ptr<AVPacket> packet;
        while (demuxer.NextPacket(packet) == 0) {
            if (packet->stream_index == stream->index) return packet;
        }
        return nullptr;
    }
    vel::Demuxer demuxer;
    AVStream* stream = nullptr;
    OutputSettings settings;
};

// An empty settings map makes the decoder fall back on its own defaults, and each default leaves a
// line in the log. The final state has to be fully software: neither hardware decoding nor its
// detection may still be on.
TEST(FFmpegDecoderTest, DefaultOpenTriesHardwareThenSettlesInSoftware) {
    vel::InitFFmpeg();
    vel::FFmpegDecoder decoder;
    std::shared_ptr<vel::Error> error;
    const std::string log = CaptureAll([&] { error = decoder.Open({}); });
    EXPECT_EQ(error, nullptr);
    EXPECT_THAT(log, HasSubstr("no codecID set, use H264 default."));
    EXPECT_THAT(log, HasSubstr("no enableHwaccel set, use true default."));
    EXPECT_THAT(log, HasSubstr("no copyHwaccel set, use false default."));
    EXPECT_THAT(log, HasSubstr("hw decode detecting enabled"));
    // No NVIDIA decoder can start on this machine: the open falls back to software.
    EXPECT_THAT(log, HasSubstr("hardware decoder detecting finish, not support resolution: "));
    EXPECT_THAT(log, HasSubstr("switch to software decoding"));
    EXPECT_STREQ(decoder.GetCodecName(), "h264");
    EXPECT_FALSE(decoder.IsHwaccelEnabled());
    EXPECT_FALSE(decoder.IsHwDecodeDetecting());
}

TEST(FFmpegDecoderTest, OpenChoicesByCodecAndSwitch) {
    vel::InitFFmpeg();
    struct Case {
        const char* name;
        OutputSettings settings;
        bool opens;
        // Picks the kind of failure to expect. With -1 the decoder itself refused and its own
        // error domain is checked; with any other value FFmpeg's open failed, and the domain and
        // message are checked but not the number. The 1 below is therefore just a marker.
        int errorCode;
        const char* codecName;
    };
    const Case cases[] = {
        {"audio with hardware left on", {{OutputSettingKey::kCodecID, AV_CODEC_ID_AAC}}, true, 0, "aac"},
        {"no hardware decoder, switch allowed", {{OutputSettingKey::kCodecID, AV_CODEC_ID_MPEG4}}, true, 0, "mpeg4"},
        {"no hardware decoder, switch off",
         {{OutputSettingKey::kCodecID, AV_CODEC_ID_MPEG4}, {OutputSettingKey::kAutoSwitchToSoftware, false}},
         false,
         -1,
         ""},
        {"hardware open fails, switch off",
         {{OutputSettingKey::kCodecID, AV_CODEC_ID_H264}, {OutputSettingKey::kAutoSwitchToSoftware, false}},
         false,
         1,
         ""},
        {"software asked for",
         {{OutputSettingKey::kCodecID, AV_CODEC_ID_HEVC}, {OutputSettingKey::kEnableVideoHwaccel, false}},
         true,
         0,
         "hevc"},
    };
    // A new decoder for each case, so a failed open cannot colour the next one. Cases that open
    // end at the continue; what follows it is for failures alone.
    for (const Case& c : cases) {
        vel::FFmpegDecoder decoder;
        std::shared_ptr<vel::Error> error;
        const std::string log = CaptureAll([&] { error = decoder.Open(c.settings); });
        if (c.opens) {
            EXPECT_EQ(error, nullptr) << c.name;
            EXPECT_STREQ(decoder.GetCodecName(), c.codecName) << c.name;
            EXPECT_FALSE(decoder.IsHwaccelEnabled()) << c.name;
            EXPECT_FALSE(decoder.IsHwDecodeDetecting()) << c.name;
            continue;
        }
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(decoder.GetPixelFormat(), -1);
        if (c.errorCode == -1) {
            EXPECT_EQ(error->code, -1);
            EXPECT_STREQ(error->domain, vel::kFFmpegDecoderErrorDomain);
        } else {
            EXPECT_EQ(error->domain, vel::kFFmpegErrorDomain);
            EXPECT_THAT(error->desc, testing::EndsWith("(Open Decoder)"));
        }
        // A failed decoder keeps answering with its open error.
        decoder.Flush();
        std::vector<std::shared_ptr<vel::MediaSample>> samples;
        // Compares pointers, so the very Error object from Open has to come back, even after a
        // Flush. A caller may thus ignore the result of Open and still meet the failure on its
        // first packet or at the end of the stream.
        EXPECT_EQ(decoder.DecodePacket(nullptr, &samples, 1), error);
        std::shared_ptr<vel::MediaSample> sample;
        EXPECT_EQ(decoder.SendEOF(&sample), error);
    }
}

// Walks one software decoder through the calling pattern the reader depends on: feed a packet,
// collect what is pending, drain at the end, flush, feed again. The frames of all phases go into
// one list, so a frame lost, repeated or out of order at a phase change shows up in the comparison
// with the probe.
TEST(FFmpegDecoderTest, CountLimitsPendingReceiveAndDraining) {
    VideoInput input;
    input.settings[OutputSettingKey::kEnableVideoHwaccel] = false;
    input.settings[OutputSettingKey::kMaxOutputFrameCount] = 0;  // ignored
    vel::FFmpegDecoder decoder;
    std::string log = CaptureAll([&] { ASSERT_EQ(decoder.Open(input.settings), nullptr); });
    EXPECT_THAT(log, testing::Not(HasSubstr("max out frame count")));
    EXPECT_TRUE(decoder.NeedPacket());

    // One frame at most per call; a call that hit the limit leaves the next frame to a call
    // with no packet.
    std::vector<int64_t> pts;
    size_t packets = 0;
    while (auto packet = input.NextVideoPacket()) {
        ++packets;
        std::vector<std::shared_ptr<vel::MediaSample>> out;
        ASSERT_EQ(decoder.DecodePacket(packet, &out, 1), nullptr);
        ASSERT_LE(out.size(), 1u);
        for (auto& s : out) pts.push_back(s->GetFrame()->pts);
        // A null packet here only asks for pending output. It does not begin draining as it would
        // in avcodec_send_packet: more packets follow in the outer loop, and SendEOF alone ends
        // the stream. Feeding resumes once NeedPacket is true again.
        while (!decoder.NeedPacket()) {
            out.clear();
            ASSERT_EQ(decoder.DecodePacket(nullptr, &out, 1), nullptr);
            for (auto& s : out) pts.push_back(s->GetFrame()->pts);
        }
    }
    // The shortfall at this point is the codec's reordering delay. If 100 packets had given 98
    // frames, the loop below would have to bring out the other 2.
    const size_t beforeEof = pts.size();
    EXPECT_LT(beforeEof, packets);  // B-frames keep frames inside the codec until the end

    // End of stream: the remaining frames one per call, then null for good.
    std::shared_ptr<vel::MediaSample> sample;
    int drained = 0;
    for (;;) {
        ASSERT_EQ(decoder.SendEOF(&sample), nullptr);
        // Null without an error marks the end of draining, so the loop needs no frame count.
        if (!sample) break;
        pts.push_back(sample->GetFrame()->pts);
        ++drained;
    }
    EXPECT_GT(drained, 0);
    EXPECT_EQ(pts, vel_testing::ProbedFramePts(TestMediaPath(TestMedia::kH264), "v:0"));
    ASSERT_EQ(decoder.SendEOF(&sample), nullptr);
    EXPECT_FALSE(sample);

    std::vector<std::shared_ptr<vel::MediaSample>> more;
    ASSERT_EQ(input.demuxer.Seek(input.stream->index, 0, AVSEEK_FLAG_BACKWARD), 0);
    // After the end of the stream a packet is refused with code -3 until Flush resets the decoder;
    // rewinding the demuxer alone is not enough. The refused call has used up the first packet
    // after the seek, so the call after Flush gets the second, and only the lack of an error is
    // checked there.
    auto error = decoder.DecodePacket(input.NextVideoPacket(), &more, 1);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, -3);
    decoder.Flush();
    EXPECT_EQ(decoder.DecodePacket(input.NextVideoPacket(), &more, 1), nullptr);
    EXPECT_EQ(decoder.GetPixelFormat(), AV_PIX_FMT_YUV420P);
}

}  // namespace

namespace {

// The clip is made at 176x144 so that its resolution can be told from others in the list of
// results, which outlives a single decoder.
TEST(FFmpegDecoderTest, HighFpsProbeOnTheFirstPacketRecordsTheResolutionOnceAndDecodesEveryFrame) {
    vel_testing::TempDir dir;
    const std::string path =
        vel_testing::MakeWithFFmpeg(dir.File("small.mp4"), {"-f", "lavfi", "-i", "testsrc=size=176x144:rate=60", "-t",
                                                            "1", "-c:v", "libx264", "-pix_fmt", "yuv420p"});
    const std::vector<int64_t> probed = vel_testing::ProbedFramePts(path, "v:0");
    // Counts the entries for this clip's size and checks that each says supported. A count, rather
    // than a yes or no, is what exposes a duplicate entry.
    auto recorded = [] {
        int n = 0;
        for (const vel::HighFpsResolution& r : vel::HighFpsResolutions()) {
            if (r.width == 176 && r.height == 144) {
                EXPECT_TRUE(r.supported);
                ++n;
            }
        }
        return n;
    };
    // Holds only while nothing else in the same process has probed 176x144 before this test.
    EXPECT_EQ(recorded(), 0);
    // The second run meets a size that is already listed. It still probes and logs its result
    // once, but the list must stay at one entry.
    for (int run = 0; run < 2; ++run) {
        std::vector<int64_t> pts;
        std::string log = CaptureAll([&] {
            // In software: a hardware decoder that cannot open ends the probe at the open.
            vel_testing::Reading r(
                path, {{vel::kHighFpsModeDetectKey, true}, {OutputSettingKey::kEnableVideoHwaccel, false}});
            r.Start(false);
            // The probe is pending once reading has started and has to be settled by the time the
            // track is drained. The frames are compared as well, because a probe that swallowed
            // the first packet would lose pictures.
            EXPECT_TRUE(r.videoOut->GetDecoder()->IsHighFpsModeDetecting());
            EXPECT_EQ(vel_testing::PullAll(*r.videoOut, pts), nullptr);
            EXPECT_FALSE(r.videoOut->GetDecoder()->IsHighFpsModeDetecting());
        });
        EXPECT_EQ(vel_testing::CountOf(log, "high fps mode for resolution: 176x144 can work"), 1) << log;
        // No hardware probation while the probe runs.
        EXPECT_THAT(log, testing::Not(HasSubstr("hw decode detecting enabled")));
        EXPECT_EQ(pts, probed);
        EXPECT_EQ(recorded(), 1);
    }
}

}  // namespace
