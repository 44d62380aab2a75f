/*
 * Runs demuxed files through the decoder, the scaler and the screenshot parser, and compares the
 * results with ffprobe and ffmpeg or with flat grey pictures whose values are known. Decoding
 * follows FFmpeg's send and receive pattern: frames are drained after each packet and once more
 * after the end is signalled. The helpers below turn a stream into a decoder context and a frame
 * into plain bytes that can be compared.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

extern "C" {
#include <libswscale/swscale.h>
}

#include "TestMedia.h"
#include "av_toolbox/codec_util.h"
#include "av_toolbox/decoder.h"
#include "av_toolbox/demuxer.h"
#include "av_toolbox/ffmpeg_util.h"
#include "av_toolbox/frame_util.h"
#include "av_toolbox/scaler.h"
#include "av_toolbox/video_parser.h"

namespace {

using vel_testing::TestMedia;
using vel_testing::TestMediaPath;

class DecoderTest : public testing::Test {
protected:
    static void SetUpTestSuite() { vel::InitFFmpeg(); }
};

// Copying the stream's parameters hands the decoder its extradata, such as the H.264 parameter
// sets. The check is an EXPECT because ASSERT macros cannot be used in a function that returns a
// value.
std::shared_ptr<AVCodecContext> ContextFor(const AVStream* st) {
    auto ctx = vel::NewAVDecodeContextFromID(st->codecpar->codec_id);
    EXPECT_EQ(avcodec_parameters_to_context(ctx.get(), st->codecpar), 0);
    return ctx;
}

TEST_F(DecoderTest, DecodesEveryFrameInPresentationOrder) {
    const std::string path = TestMediaPath(TestMedia::kH264);
    vel::Demuxer demuxer(path);
    ASSERT_EQ(demuxer.Open(), 0);
    AVStream* video = demuxer.GetVideoStream();
    vel::Decoder decoder(ContextFor(video));
    ASSERT_EQ(decoder.Open(), 0);

    std::shared_ptr<AVFrame> frame;
    // Nothing has been sent yet, so the decoder asks for input and the frame pointer stays empty.
    EXPECT_EQ(decoder.ReceiveFrame(frame), AVERROR(EAGAIN));
    EXPECT_FALSE(frame);

    std::vector<int64_t> pts;
    auto drain = [&] {
        while (decoder.ReceiveFrame(frame) == 0) pts.push_back(frame->pts);
    };
    std::shared_ptr<AVPacket> packet;
    while (demuxer.NextPacket(packet) == 0) {
        if (packet->stream_index != video->index) continue;
        ASSERT_EQ(decoder.SendPacket(packet), 0);
        // Taking out every ready frame before the next send keeps the decoder from refusing a
        // packet because its output is full.
        drain();
    }
    // Frames held back for reordering only come out after the end is signalled, so without this
    // and the second drain the last ones would be missing.
    ASSERT_EQ(decoder.SendEOF(), 0);
    drain();
    EXPECT_EQ(decoder.ReceiveFrame(frame), AVERROR_EOF);

    std::vector<int64_t> expected;
    for (auto& r : vel_testing::Probe(path, "frame", "pts", "v:0")) expected.push_back(std::stoll(r["pts"]));
    EXPECT_EQ(pts, expected);
    // Multiplying first keeps the whole-number division exact: 30 fps over 1500 ms gives 45,
    // whereas dividing first would give 30.
    EXPECT_EQ(int(pts.size()), vel_testing::TestMediaFacts::kFps * vel_testing::TestMediaFacts::kDurationMs / 1000);

    decoder.Flush();
    decoder.Close();
}

TEST_F(DecoderTest, HevcKeepsThePixelFormatSetBeforeOpen) {
    vel::Demuxer demuxer(TestMediaPath(TestMedia::kHevc));
    ASSERT_EQ(demuxer.Open(), 0);
    auto ctx = ContextFor(demuxer.GetVideoStream());
    ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    vel::Decoder decoder(ctx);
    ASSERT_EQ(decoder.Open(), 0);
    EXPECT_EQ(ctx->pix_fmt, AV_PIX_FMT_YUV420P);
}

TEST_F(DecoderTest, ScalerConvertsAndFollowsAChangedInput) {
    auto uhd = vel::NewVideoAVFrame(3840, 1920, AV_PIX_FMT_YUV420P, 32);
    // Fills whole rows including their padding, hence linesize and not width. Chroma at 128 is
    // neutral, so the picture is plain grey.
    std::memset(uhd->data[0], 200, size_t(uhd->linesize[0]) * 1920);
    std::memset(uhd->data[1], 128, size_t(uhd->linesize[1]) * 960);
    std::memset(uhd->data[2], 128, size_t(uhd->linesize[2]) * 960);
    uhd->pts = 4242;
    vel::Scaler scaler(960, 480, AV_PIX_FMT_BGR24, SWS_FAST_BILINEAR);
    ASSERT_TRUE(scaler.Init(uhd));
    std::shared_ptr<AVFrame> out;
    EXPECT_EQ(scaler.ScaleFrame(uhd, out), 480);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->width, 960);
    EXPECT_EQ(out->height, 480);
    EXPECT_EQ(out->format, AV_PIX_FMT_BGR24);
    EXPECT_EQ(out->pts, 4242);
    // Untagged YUV is read as limited range, so luma 200 becomes about (200 - 16) * 255 / 219 =
    // 214, which the tolerance of 30 allows.
    EXPECT_NEAR(out->data[0][0], 200, 30);

    // Init keeps the first context; a frame of another size still scales correctly.
    auto small = vel::NewVideoAVFrame(320, 240, AV_PIX_FMT_YUV420P, 32);
    std::memset(small->data[0], 50, size_t(small->linesize[0]) * 240);
    std::memset(small->data[1], 128, size_t(small->linesize[1]) * 120);
    std::memset(small->data[2], 128, size_t(small->linesize[2]) * 120);
    EXPECT_TRUE(scaler.Init(small));
    EXPECT_EQ(scaler.ScaleFrame(small, out), 480);
    ASSERT_TRUE(out);
    // Checks the blue byte of the bottom right pixel, so the whole picture must have been written.
    // Luma 50 becomes about 40, far from the first frame's grey.
    EXPECT_NEAR(out->data[0][out->linesize[0] * 479 + 3 * 959], 50, 30);
}

// The key frame ffmpeg decodes as picture number `index`, as packed YUV 4:2:0 bytes.
std::string FFmpegPicture(const std::string& path, int index) {
    int code = 0;
    // The comma inside eq() is escaped because a bare comma separates filters in a filter graph.
    std::string out = vel_testing::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-vf",
                                               "select=eq(n\\," + std::to_string(index) + ")", "-frames:v", "1", "-f",
                                               "rawvideo", "-pix_fmt", "yuv420p", "-"},
                                              &code);
    EXPECT_EQ(code, 0);
    return out;
}

// Copies row by row to drop the padding between rows. Chroma planes have half the width and
// height, so 320x240 gives 76800 + 2 * 19200 = 115200 bytes.
std::string Packed(const AVFrame& f) {
    std::string bytes;
    for (int p = 0; p < 3; ++p) {
        const int w = p ? f.width / 2 : f.width;
        const int h = p ? f.height / 2 : f.height;
        for (int y = 0; y < h; ++y)
            bytes.append(reinterpret_cast<const char*>(f.data[p] + y * f.linesize[p]), size_t(w));
    }
    return bytes;
}

TEST_F(DecoderTest, ScreenshotIsTheKeyFrameBeforeTheTime) {
    const std::string path = TestMediaPath(TestMedia::kH264);
    vel::VideoParser parser(path);
    ASSERT_TRUE(parser.Open());
    std::shared_ptr<AVFrame> frame;
    ASSERT_EQ(parser.ScreenshotAt(1100, frame), 0);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->pts, 1000);  // keys every 15 frames at 30 fps: 0, 500, 1000, 1500 ms
    // Picture 30 is the one at 1000 ms, at 30 fps. Comparing inside EXPECT_TRUE keeps a mismatch
    // from printing both pictures.
    EXPECT_TRUE(Packed(*frame) == FFmpegPicture(path, 30));
    // One millisecond before the second key frame, the first one must still be chosen.
    ASSERT_EQ(parser.ScreenshotAt(499, frame), 0);
    EXPECT_EQ(frame->pts, 0);

    vel::VideoParser audio(TestMediaPath(TestMedia::kMonoAudio));
    ASSERT_TRUE(audio.Open());
    EXPECT_EQ(audio.ScreenshotAt(0, frame), -1);

    // Past the cut of a damaged file there is no frame, and no crash.
    vel::VideoParser cut(TestMediaPath(TestMedia::kTruncated));
    ASSERT_TRUE(cut.Open());
    std::shared_ptr<AVFrame> none;
    const int ret = cut.ScreenshotAt(3900, none);
    EXPECT_TRUE(ret == -3 || ret == -2) << ret;
    EXPECT_FALSE(none);

    testing::internal::CaptureStderr();
    vel::VideoParser missing("/nonexistent.mp4");
    EXPECT_FALSE(missing.Open());
    // Ends the capture, which also keeps the expected error text out of the test output.
    testing::internal::GetCapturedStderr();
}

}  // namespace
