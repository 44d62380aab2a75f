/*
 * Compares the demuxer with the ffprobe and ffmpeg commands run on the same files. DemuxAll reads
 * a demuxer to its first non-zero code and gathers packet data, video bytes and the code, which
 * the tests then hold against ProbedPackets and FFmpegAnnexB. Other tests cover stream lookup,
 * metadata, side data and seeking. The last ones expect error codes, not crashes, from damaged,
 * missing, network-bound and interrupted input.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

extern "C" {
#include <libavutil/spherical.h>
#include <libavutil/stereo3d.h>
}

#include "TestMedia.h"
#include "av_toolbox/demuxer.h"
#include "av_toolbox/ffmpeg_util.h"

namespace {

using testing::HasSubstr;
using vel_testing::Probe;
using vel_testing::TestMedia;
using vel_testing::TestMediaPath;

// The packet properties that both the demuxer and ffprobe report, so two whole lists can be
// compared with one EXPECT_EQ.
struct PacketInfo {
    int stream;
    int64_t pts;
    int64_t dts;
    bool key;
    bool operator==(const PacketInfo& o) const {
        return stream == o.stream && pts == o.pts && dts == o.dts && key == o.key;
    }
};

// Lets GoogleTest print readable packets when a comparison fails; it has to live in the namespace
// of PacketInfo to be found.
std::ostream& operator<<(std::ostream& os, const PacketInfo& p) {
    return os << "{" << p.stream << " " << p.pts << " " << p.dts << " " << p.key << "}";
}

// ffprobe prints N/A for an unset timestamp, which FFmpeg itself holds as AV_NOPTS_VALUE.
int64_t ToInt(const std::string& text) { return text == "N/A" ? AV_NOPTS_VALUE : std::stoll(text); }

std::vector<PacketInfo> ProbedPackets(const std::string& path) {
    std::vector<PacketInfo> packets;
    for (auto& r : Probe(path, "packet", "stream_index,pts,dts,flags")) {
        // ffprobe starts the flags text with K for a key packet, so the first character decides.
        packets.push_back({int(ToInt(r["stream_index"])), ToInt(r["pts"]), ToInt(r["dts"]), r["flags"][0] == 'K'});
    }
    return packets;
}

struct Demuxed {
    std::vector<PacketInfo> packets;
    std::string videoBytes;
    int videoPacketsWithoutStartCode = 0;
    int endCode = 0;
};

Demuxed DemuxAll(vel::Demuxer& demuxer) {
    Demuxed d;
    // Stream indexes start at 0, so -1 matches no packet and a file without video collects no
    // video bytes.
    const int video = demuxer.GetVideoStream() ? demuxer.GetVideoStream()->index : -1;
    std::shared_ptr<AVPacket> packet;
    while ((d.endCode = demuxer.NextPacket(packet)) == 0) {
        d.packets.push_back({packet->stream_index, packet->pts, packet->dts, (packet->flags & AV_PKT_FLAG_KEY) != 0});
        if (packet->stream_index != video) continue;
        const uint8_t* p = packet->data;
        // Accepts 00 00 01 and 00 00 00 01. The size test comes first so that the four bytes
        // looked at lie inside the packet.
        const bool startCode = packet->size > 4 && p[0] == 0 && p[1] == 0 && (p[2] == 1 || (p[2] == 0 && p[3] == 1));
        if (!startCode) ++d.videoPacketsWithoutStartCode;
        d.videoBytes.append(reinterpret_cast<const char*>(packet->data), size_t(packet->size));
    }
    return d;
}

// What the ffmpeg command's own mp4-to-Annex-B conversion makes of the first video stream.
std::string FFmpegAnnexB(const std::string& path, const char* format) {
    int code = 0;
    // With -c copy the video is not encoded again; only its packaging changes, so the bytes can be
    // compared with the demuxer's output exactly.
    std::string out = vel_testing::RunProgram(
        {"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:v:0", "-c", "copy", "-f", format, "-"}, &code);
    EXPECT_EQ(code, 0);
    return out;
}

class DemuxerTest : public testing::Test {
protected:
    static void SetUpTestSuite() { vel::InitFFmpeg(); }
};

TEST_F(DemuxerTest, FilteredFilesMatchFFprobeAndTheFFmpegAnnexBStream) {
    struct Case {
        TestMedia media;
        const char* rawFormat;
        AVCodecID codec;
    };
    for (const Case& c :
         {Case{TestMedia::kH264, "h264", AV_CODEC_ID_H264}, Case{TestMedia::kHevc, "hevc", AV_CODEC_ID_HEVC}}) {
        const std::string path = TestMediaPath(c.media);
        vel::Demuxer demuxer(path);
        ASSERT_EQ(demuxer.Open(), 0);
        ASSERT_NE(demuxer.GetVideoStream(), nullptr);
        EXPECT_EQ(demuxer.GetVideoStream()->codecpar->codec_id, c.codec);
        // The stream now describes the filter's output: Annex-B parameter sets, not a record.
        ASSERT_GT(demuxer.GetVideoStream()->codecpar->extradata_size, 4);
        // Annex-B data opens with the zero byte of a start code, while an MP4 configuration record
        // opens with its version number, 1.
        EXPECT_EQ(demuxer.GetVideoStream()->codecpar->extradata[0], 0);

        // The end-of-file message is expected on stdout, unlike the error texts that other tests
        // capture from stderr.
        testing::internal::CaptureStdout();
        const Demuxed d = DemuxAll(demuxer);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(d.endCode, AVERROR_EOF);
        EXPECT_THAT(log, HasSubstr("ReadPacket eof."));
        EXPECT_EQ(d.packets, ProbedPackets(path)) << c.rawFormat;
        EXPECT_EQ(d.videoPacketsWithoutStartCode, 0);
        // Compared as a bool so that a mismatch does not print two whole video streams.
        EXPECT_TRUE(d.videoBytes == FFmpegAnnexB(path, c.rawFormat)) << c.rawFormat;

        // Later calls stay at the end without logging again; a seek starts over.
        std::shared_ptr<AVPacket> packet;
        testing::internal::CaptureStdout();
        EXPECT_EQ(demuxer.NextPacket(packet), AVERROR_EOF);
        EXPECT_THAT(testing::internal::GetCapturedStdout(), testing::Not(HasSubstr("ReadPacket eof.")));
        ASSERT_GE(demuxer.Seek(demuxer.GetVideoStream()->index, 0, AVSEEK_FLAG_BACKWARD), 0);
        // The seek must clear the remembered end, and a second pass must deliver as many packets
        // as the first.
        EXPECT_EQ(DemuxAll(demuxer).packets.size(), d.packets.size());
    }
}

TEST_F(DemuxerTest, AnnexBStreamPassesUnfiltered) {
    const std::string path = TestMediaPath(TestMedia::kAnnexB);
    vel::Demuxer demuxer(path);
    ASSERT_EQ(demuxer.Open(), 0);
    const Demuxed d = DemuxAll(demuxer);
    EXPECT_EQ(d.endCode, AVERROR_EOF);
    EXPECT_EQ(d.packets.size(), ProbedPackets(path).size());
    EXPECT_EQ(d.videoPacketsWithoutStartCode, 0);
    std::string raw = vel_testing::RunProgram({"cat", path});
    // The file holds nothing but the video stream, so the packets joined together must give back
    // each of its bytes in order.
    EXPECT_TRUE(d.videoBytes == raw);
}

TEST_F(DemuxerTest, PicksStreamsAndAnswersQuestionsLikeFFprobe) {
    const std::string path = TestMediaPath(TestMedia::kH264);
    vel::Demuxer demuxer(path);
    ASSERT_EQ(demuxer.Open(), 0);
    auto streams = Probe(path, "stream", "index,codec_type,duration_ts");
    ASSERT_EQ(demuxer.GetStreamCount(), int(streams.size()));
    for (auto& s : streams) {
        AVStream* st = demuxer.GetStream(unsigned(ToInt(s["index"])));
        ASSERT_NE(st, nullptr);
        EXPECT_EQ(st->duration, ToInt(s["duration_ts"]));
        if (s["codec_type"] == "video") {
            EXPECT_EQ(demuxer.GetVideoStream(), st);
        } else {
            EXPECT_EQ(demuxer.GetAudioStream(), st);
        }
    }
    // Valid indexes run from 0 to the count minus one, so the count itself is the first one that
    // must give null.
    EXPECT_EQ(demuxer.GetStream(unsigned(streams.size())), nullptr);
    EXPECT_EQ(demuxer.GetDataStream(), nullptr);
    EXPECT_EQ(demuxer.FindBestStream(AVMEDIA_TYPE_AUDIO), demuxer.GetAudioStream());
    // The tolerance of 40 ms is a little more than one picture at 30 fps, which lasts about 33 ms.
    EXPECT_NEAR(double(demuxer.GetVideoDurationMs()), vel_testing::TestMediaFacts::kDurationMs, 40);
    EXPECT_NEAR(double(demuxer.GetAudioDurationMs()), vel_testing::TestMediaFacts::kDurationMs, 40);
    auto format = Probe(path, "format", "duration,bit_rate");
    ASSERT_EQ(format.size(), 1u);
    // ffprobe prints seconds with decimals; the cast drops any fraction of a millisecond, so 1.5
    // becomes 1500.
    EXPECT_EQ(demuxer.GetDurationMs(), int64_t(std::stod(format[0]["duration"]) * 1000));
    EXPECT_EQ(demuxer.GetBitRate(), ToInt(format[0]["bit_rate"]));

    std::string value = "keep";
    EXPECT_FALSE(demuxer.GetMetadata("no-such-key", value));
    EXPECT_EQ(value, "keep");
    EXPECT_TRUE(demuxer.GetMetadata("major_brand", value));
    // GetMetadata appends to the string it is given and does not replace it: "keep" and "isom"
    // become "keepisom". A caller that reuses a string has to clear it first.
    EXPECT_EQ(value, "keepisom");
    EXPECT_EQ(demuxer.GetAllMetadata().at("major_brand"), "isom");
    EXPECT_FALSE(demuxer.HasSphericalSideData());
    EXPECT_FALSE(demuxer.GetStereo3DType(nullptr));

    vel::Demuxer audioOnly(TestMediaPath(TestMedia::kMonoAudio));
    ASSERT_EQ(audioOnly.Open(), 0);
    EXPECT_EQ(audioOnly.GetVideoStream(), nullptr);
    // Without a video stream the duration is -1, which a caller must tell apart from a real length
    // of 0.
    EXPECT_EQ(audioOnly.GetVideoDurationMs(), -1);
    ASSERT_NE(audioOnly.GetAudioStream(), nullptr);
    EXPECT_EQ(audioOnly.GetAudioStream()->codecpar->sample_rate, 44100);
}

TEST_F(DemuxerTest, SphericalAndStereoSideData) {
    const std::string path = TestMediaPath(TestMedia::kSpherical);
    vel::Demuxer demuxer(path);
    ASSERT_EQ(demuxer.Open(), 0);
    // Both start at -1 because AV_SPHERICAL_EQUIRECTANGULAR is 0; starting at 0 would let the
    // check pass even if nothing had been written.
    int projection = -1;
    int stereo = -1;
    EXPECT_TRUE(demuxer.HasSphericalSideData());
    EXPECT_TRUE(demuxer.HasStereo3DSideData());
    EXPECT_TRUE(demuxer.GetSphericalProjection(&projection));
    EXPECT_TRUE(demuxer.GetStereo3DType(&stereo));
    EXPECT_EQ(projection, AV_SPHERICAL_EQUIRECTANGULAR);
    EXPECT_EQ(stereo, AV_STEREO3D_TOPBOTTOM);
    // ffprobe reads the same marks.
    const std::string probe = vel_testing::RunProgram({"ffprobe", "-v", "error", "-show_streams", path});
    EXPECT_THAT(probe, HasSubstr("projection=equirectangular"));
    EXPECT_THAT(probe, HasSubstr("type=top and bottom"));
}

TEST_F(DemuxerTest, SeekLandsOnTheKeyFrameFFprobeReports) {
    const std::string path = TestMediaPath(TestMedia::kH264);
    vel::Demuxer demuxer(path);
    ASSERT_EQ(demuxer.Open(), 0);
    AVStream* video = demuxer.GetVideoStream();
    std::vector<int64_t> keys;
    for (auto& p : ProbedPackets(path)) {
        if (p.stream == video->index && p.key) keys.push_back(p.pts);
    }
    ASSERT_GE(keys.size(), 3u);
    for (int64_t targetMs : {0, 700, 1100, 3990}) {
        // Seek takes the target in the stream's own time base. With 1/15360, for example, 700 ms
        // becomes 10752.
        const int64_t target = av_rescale_q(targetMs, AVRational{1, 1000}, video->time_base);
        ASSERT_GE(demuxer.Seek(video->index, target, AVSEEK_FLAG_BACKWARD), 0);
        std::shared_ptr<AVPacket> packet;
        // After a seek the first packet may belong to the audio stream, so reading goes on to the
        // first video packet.
        do {
            ASSERT_EQ(demuxer.NextPacket(packet), 0);
        } while (packet->stream_index != video->index);
        // Finds the last key frame at or before the target, relying on the keys being in rising
        // order. With keys every 500 ms, a target of 700 ms expects the one at 500.
        int64_t expected = keys.front();
        for (int64_t k : keys) {
            if (k <= target) expected = k;
        }
        EXPECT_EQ(packet->pts, expected) << targetMs;
        EXPECT_TRUE(packet->flags & AV_PKT_FLAG_KEY);
    }
    // A stream that does not exist is an error, not a crash.
    EXPECT_EQ(demuxer.Seek(demuxer.GetStreamCount(), 0, 0), AVERROR(EINVAL));
    // FFmpeg takes -1 to mean that it may pick a stream itself, so -2 is used here as an index
    // that is plainly invalid.
    EXPECT_EQ(demuxer.Seek(-2, 0, 0), AVERROR(EINVAL));
}

TEST_F(DemuxerTest, DamagedAndNonMediaFilesGiveErrors) {
    // The cut-off file opens (its index is whole) and ends in an error, not a crash.
    vel::Demuxer cut(TestMediaPath(TestMedia::kTruncated));
    ASSERT_EQ(cut.Open(), 0);
    const Demuxed d = DemuxAll(cut);
    EXPECT_LT(d.endCode, 0);
    // The cut file has to deliver fewer packets than the H.264 test file.
    EXPECT_LT(d.packets.size(), ProbedPackets(TestMediaPath(TestMedia::kH264)).size());

    struct Case {
        std::string path;
    };
    testing::internal::CaptureStderr();
    // One file exists but holds no media despite its name, and the other does not exist. After the
    // failed Open, the calls below must still answer with null, 0 or a negative value.
    for (const std::string& path :
         {vel_testing::WriteCacheFile("not-media.mp4", std::string(4096, 'x')), std::string("/nonexistent/file.mp4")}) {
        vel::Demuxer bad(path);
        EXPECT_LT(bad.Open(), 0) << path;
        EXPECT_EQ(bad.GetFormatContext(), nullptr);
        std::shared_ptr<AVPacket> packet;
        EXPECT_LT(bad.NextPacket(packet), 0);
        EXPECT_LT(bad.Seek(0, 0, 0), 0);
        EXPECT_EQ(bad.GetVideoStream(), nullptr);
        EXPECT_EQ(bad.GetStreamCount(), 0);
        EXPECT_EQ(bad.GetBitRate(), -1);
        bad.Close();
        // Closing twice, even after an Open that failed, must do no harm.
        bad.Close();
    }
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("avformat open input error:"));
}

TEST_F(DemuxerTest, AFileCannotReachTheNetworkThroughAPlaylist) {
    // The playlist is a local file, but its only segment has an http address.
    const std::string playlist = vel_testing::WriteCacheFile(
        "remote.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nhttp://127.0.0.1:9/segment.ts\n#EXT-X-ENDLIST\n");
    testing::internal::CaptureStderr();
    vel::Demuxer demuxer(playlist);
    const int ret = demuxer.Open();
    std::shared_ptr<AVPacket> packet;
    // Open may fail at once or succeed and leave the failure to the first read; the test accepts
    // both.
    if (ret == 0) {
        EXPECT_LT(demuxer.NextPacket(packet), 0);
    }
    // This text shows that FFmpeg's protocol list refused the segment; a connection that merely
    // failed would not print it.
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("not on whitelist 'file'"));
}

TEST_F(DemuxerTest, InterruptStopsReading) {
    vel::Demuxer demuxer(TestMediaPath(TestMedia::kH264));
    ASSERT_EQ(demuxer.Open(), 0);
    demuxer.Interrupt();
    std::shared_ptr<AVPacket> packet;
    int ret = 0;
    int packets = 0;
    while ((ret = demuxer.NextPacket(packet)) == 0) ++packets;
    // The MP4 reader reports the refused read as damaged data.
    EXPECT_TRUE(ret == AVERROR_EXIT || ret == AVERROR_INVALIDDATA) << ret;
    // The bound allows for such buffered packets while still showing that reading stopped early.
    EXPECT_LT(packets, 60);
}

}  // namespace
