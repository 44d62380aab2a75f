// The FFmpeg encoder on real codecs: libx264, libx265, FFmpeg's AAC and MPEG-4 encoders, and
// NVIDIA's encoder, which cannot open on a machine without its driver.
#include "editor2/codec/FFmpegEncoder.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/intreadwrite.h>
#include <libavutil/opt.h>
}

#include "EncoderTestUtil.h"
#include "ProcessStatus.h"
#include "av_toolbox/codec_util.h"

namespace vel {

// Reaches the encoder's private state for the extradata level cases.
struct FFmpegEncoderTestPeer {
    // Puts the given bytes in place as the extradata of a libx264 context that is never opened,
    // then runs only the level fix on them. `after` is filled on failure too, so a case can check
    // that rejected input was left unchanged.
    static std::shared_ptr<Error> ForceLevel(FFmpegEncoder& encoder, const std::vector<uint8_t>& bytes,
                                             std::vector<uint8_t>* after) {
        encoder.codecContext_ = NewAVEncodeContextFromName("libx264");
        AVCodecContext* ctx = encoder.codecContext_.get();
        // The context frees its extradata with FFmpeg's allocator, so the buffer has to come from
        // it as well. FFmpeg also requires zeroed padding behind the data; extradata_size leaves
        // that padding out.
        ctx->extradata = static_cast<uint8_t*>(av_mallocz(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!bytes.empty()) std::memcpy(ctx->extradata, bytes.data(), bytes.size());
        ctx->extradata_size = static_cast<int>(bytes.size());
        auto error = encoder.ForceChangeExtradataLevel();
        after->assign(ctx->extradata, ctx->extradata + ctx->extradata_size);
        return error;
    }
};

}  // namespace vel

namespace {

using vel::FFmpegEncoder;
using vel::InputSettingKey;
using vel::InputSettings;
using vel::KELPacket;
using Packets = std::vector<std::shared_ptr<KELPacket>>;

// Both sides are even, as the halved chroma planes of YUV420P need, and make whole 16x16
// macroblocks: 10 across and 6 down.
constexpr int kW = 160;
constexpr int kH = 96;

// Encodes `count` frames with pts i * duration and drains; every packet in order.
Packets EncodeAll(FFmpegEncoder& encoder, int count, int64_t duration) {
    Packets packets;
    for (int i = 0; i < count; ++i) {
        auto error = encoder.EncodeFrame(vel_testing::MakeVideoFrame(kW, kH, i, i * duration), packets);
        // The streamed text is evaluated only when the check fails, so error->desc is not read
        // while error is null. EXPECT is used because the ASSERT macros return without a value and
        // cannot stand in a function that returns packets.
        EXPECT_EQ(error, nullptr) << "frame " << i << ": " << error->desc;
    }
    auto error = encoder.SendEOF(packets);
    EXPECT_EQ(error, nullptr) << error->desc;
    return packets;
}

// One codec at one frame rate. The duration is in ticks of the settings' time base: 30 fps gives
// 30000 / 30 = 1000, and 30000/1001 fps gives 30000 * 1001 / 30000 = 1001.
struct DurationCase {
    AVCodecID codec;
    const char* encoderName;
    AVRational frameRate;
    int64_t duration;          // one frame in 1/30000
    AVRational codecTimeBase;  // after open
};

class PacketDurationTest : public testing::TestWithParam<DurationCase> {};

// The opened codec may count in another time base than the settings, 1/30 against 1/30000 in the
// first row. Packets must still carry durations and timestamps in the ticks the caller used.
TEST_P(PacketDurationTest, EveryPacketLastsOneFrameInTheSettingsTimeBase) {
    const DurationCase& c = GetParam();
    FFmpegEncoder encoder;
    ASSERT_EQ(encoder.Open(vel_testing::VideoSettings(c.codec, kW, kH, c.frameRate, {1, 30000})), nullptr);
    auto ctx = encoder.GetCodecContext();
    EXPECT_STREQ(ctx->codec->name, c.encoderName);
    // av_cmp_q compares values, not fields, so an unreduced fraction of equal value passes too.
    EXPECT_EQ(av_cmp_q(ctx->time_base, c.codecTimeBase), 0) << ctx->time_base.num << "/" << ctx->time_base.den;
    // With the global header flag the parameter sets go to the extradata, where a container writer
    // looks for them, so it must be filled as soon as the encoder is open.
    EXPECT_TRUE(ctx->flags & AV_CODEC_FLAG_GLOBAL_HEADER);
    EXPECT_GT(ctx->extradata_size, 0);

    const Packets packets = EncodeAll(encoder, 12, c.duration);
    ASSERT_EQ(packets.size(), 12u);
    std::vector<int64_t> pts;
    for (const auto& packet : packets) {
        EXPECT_EQ(packet->duration, c.duration);
        pts.push_back(packet->pts);
    }
    // Packets arrive in decoding order, which B-frames make different from display order. Only the
    // sorted timestamps can be compared with i * duration.
    std::sort(pts.begin(), pts.end());
    for (int i = 0; i < 12; ++i) EXPECT_EQ(pts[i], i * c.duration);  // timestamps pass through
}

// The x264 rows expect the codec to run in the inverse of the frame rate, the x265 rows in the
// settings' own 1/30000.
INSTANTIATE_TEST_SUITE_P(Codecs, PacketDurationTest,
                         testing::Values(DurationCase{AV_CODEC_ID_H264, "libx264", {30, 1}, 1000, {1, 30}},
                                         DurationCase{AV_CODEC_ID_H264, "libx264", {30000, 1001}, 1001, {1001, 30000}},
                                         DurationCase{AV_CODEC_ID_HEVC, "libx265", {30, 1}, 1000, {1, 30000}},
                                         DurationCase{AV_CODEC_ID_HEVC, "libx265", {30000, 1001}, 1001, {1, 30000}}));

// The medium preset and two B-frames make x264 hold pictures back, which ultrafast does not. Eight
// frames go in, and the flush has to deliver what is still inside.
TEST(FFmpegEncoderTest, DelayedPacketsComeWithEndOfStream) {
    auto settings = vel_testing::VideoSettings(AV_CODEC_ID_H264, kW, kH, {30, 1}, {1, 30000});
    settings[InputSettingKey::kVideoPreset] = std::string("medium");
    settings[InputSettingKey::kVideoBFrames] = 2;
    FFmpegEncoder encoder;
    ASSERT_EQ(encoder.Open(settings), nullptr);
    EXPECT_EQ(encoder.GetCodecContext()->max_b_frames, 2);
    Packets packets;
    // The look-ahead holds the first frame back: success, nothing appended.
    ASSERT_EQ(encoder.EncodeFrame(vel_testing::MakeVideoFrame(kW, kH, 0, 0), packets), nullptr);
    EXPECT_TRUE(packets.empty());
    for (int i = 1; i < 8; ++i) {
        ASSERT_EQ(encoder.EncodeFrame(vel_testing::MakeVideoFrame(kW, kH, i, i * 1000), packets), nullptr);
    }
    // How many packets are out by now is x264's business. The test asks only that the flush adds
    // at least one and that the total is eight.
    const size_t beforeEof = packets.size();
    ASSERT_EQ(encoder.SendEOF(packets), nullptr);
    EXPECT_GT(packets.size(), beforeEof);
    EXPECT_EQ(packets.size(), 8u);
    // Drained: no more frames are taken.
    auto late = encoder.EncodeFrame(vel_testing::MakeVideoFrame(kW, kH, 9, 9000), packets);
    // FFmpeg refuses frames after a drain with AVERROR_EOF. That code must reach the caller
    // unchanged, and the text names the step that failed.
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->code, AVERROR_EOF);
    EXPECT_NE(late->desc.find("(send frame)"), std::string::npos);
}

// A bitrate must set x264's force-cfr and nothing may be set without one. For HEVC the x264 option
// does not exist, and x265's own parameter string has to stay empty.
TEST(FFmpegEncoderTest, BitrateGivesX264ConstantFrameRateOnly) {
    struct Case {
        AVCodecID codec;
        bool bitrate;
        const char* x264Params;  // null: the codec has no such option
    };
    for (const Case& c : {Case{AV_CODEC_ID_H264, true, "force-cfr=1"}, Case{AV_CODEC_ID_H264, false, ""},
                          Case{AV_CODEC_ID_HEVC, true, nullptr}}) {
        auto settings = vel_testing::VideoSettings(c.codec, kW, kH, {30, 1}, {1, 30000});
        if (c.bitrate) settings[InputSettingKey::kVideoBitrate] = 400000;
        FFmpegEncoder encoder;
        ASSERT_EQ(encoder.Open(settings), nullptr);
        auto ctx = encoder.GetCodecContext();
        EXPECT_EQ(ctx->bit_rate, c.bitrate ? 400000 : 0);
        uint8_t* value = nullptr;
        // av_opt_get hands over an allocated string that the caller frees. When the option is
        // unknown it returns a negative value and the pointer stays null, which av_free accepts.
        const int ret = av_opt_get(ctx->priv_data, "x264-params", 0, &value);
        if (c.x264Params) {
            ASSERT_GE(ret, 0);
            EXPECT_STREQ(value ? reinterpret_cast<char*>(value) : "", c.x264Params);
        } else {
            EXPECT_LT(ret, 0);
        }
        av_free(value);
        uint8_t* x265Params = nullptr;
        // Only libx265 has this option, so the codec is tested first. An unset string may come
        // back as null or as empty, and both count as unset.
        if (c.codec == AV_CODEC_ID_HEVC && av_opt_get(ctx->priv_data, "x265-params", 0, &x265Params) >= 0) {
            EXPECT_EQ(x265Params == nullptr || x265Params[0] == 0, true);
        }
        av_free(x265Params);
    }
}

// A set thread count gives half of it to x264's look-ahead, as the encoder's own option text in
// the stream says; the automatic count stays x264's choice.
TEST(FFmpegEncoderTest, SetX264ThreadsGiveHalfToTheLookAhead) {
    struct Case {
        int threads;
        const char* expected;  // in x264's option text; null: no look-ahead count of ours
    };
    // Half of 8 is 4. Half of 1 would round down to 0, yet one look-ahead thread is expected, so
    // the count never drops below one here. 0 leaves the choice to x264.
    for (const Case& c : {Case{8, "threads=8 lookahead_threads=4"}, Case{1, "threads=1 lookahead_threads=1"},
                          Case{0, nullptr}}) {
        SCOPED_TRACE(c.threads);
        // x264 gives the look-ahead at most a thread per 64 rows.
        constexpr int w = 320, h = 256;
        // 256 rows / 64 = 4, just enough for the 4 look-ahead threads of the first case. The 96
        // rows of kH would cap it at 1 and hide the setting.
        auto settings = vel_testing::VideoSettings(AV_CODEC_ID_H264, w, h, {30, 1}, {1, 30000});
        settings[InputSettingKey::kVideoBitrate] = 400000;
        settings[InputSettingKey::kVideoThreads] = c.threads;
        FFmpegEncoder encoder;
        ASSERT_EQ(encoder.Open(settings), nullptr);
        uint8_t* value = nullptr;
        ASSERT_GE(av_opt_get(encoder.GetCodecContext()->priv_data, "x264opts", 0, &value), 0);
        const std::string set = value ? reinterpret_cast<char*>(value) : "";
        av_free(value);
        Packets packets;
        for (int i = 0; i < 4; ++i) {
            ASSERT_EQ(encoder.EncodeFrame(vel_testing::MakeVideoFrame(w, h, i, i * 1000), packets), nullptr);
        }
        ASSERT_EQ(encoder.SendEOF(packets), nullptr);
        // x264 writes its options as readable text into an SEI message of the stream, so the
        // joined packets can be searched like a string. The explicit size matters because the data
        // contains zero bytes.
        std::string stream;
        for (const auto& packet : packets) {
            stream.append(reinterpret_cast<const char*>(packet->data), size_t(packet->size));
        }
        if (c.expected) {
            EXPECT_NE(stream.find(c.expected), std::string::npos);
        } else {
            // With automatic threads the encoder must pass no options of its own, while x264 still
            // reports the count it picked.
            EXPECT_EQ(set, "");
            EXPECT_NE(stream.find("lookahead_threads="), std::string::npos);
        }
    }
}

TEST(FFmpegEncoderTest, ColourSettingsAndTheHevcLevelReachTheCodec) {
    struct Case {
        AVCodecID codec;
        int level;
        const char* x265Params;  // null: the codec has no such option
    };
    // H.264 counts levels in tenths, so 51 is level 5.1. HEVC counts in thirtieths: 153 / 30 = 5.1
    // and 123 / 30 = 4.1, and libx265 gets the level as that decimal text.
    for (const Case& c : {Case{AV_CODEC_ID_H264, 51, nullptr}, Case{AV_CODEC_ID_HEVC, 153, "level-idc=5.1"},
                          Case{AV_CODEC_ID_HEVC, 123, "level-idc=4.1"}}) {
        SCOPED_TRACE(c.level);
        auto settings = vel_testing::VideoSettings(c.codec, kW, kH, {30, 1}, {1, 30000});
        settings[InputSettingKey::kVideoLevel] = c.level;
        // The matrix differs from the primaries and the transfer, so a colour space filled from
        // one of the other two settings would show.
        settings[InputSettingKey::kVideoColorSpace] = AVCOL_SPC_SMPTE170M;
        settings[InputSettingKey::kVideoColorRange] = AVCOL_RANGE_MPEG;
        settings[InputSettingKey::kVideoColorPrimaries] = AVCOL_PRI_BT709;
        settings[InputSettingKey::kVideoColorTransfer] = AVCOL_TRC_BT709;
        FFmpegEncoder encoder;
        ASSERT_EQ(encoder.Open(settings), nullptr);
        auto ctx = encoder.GetCodecContext();
        EXPECT_EQ(ctx->colorspace, AVCOL_SPC_SMPTE170M);
        EXPECT_EQ(ctx->color_range, AVCOL_RANGE_MPEG);
        EXPECT_EQ(ctx->color_primaries, AVCOL_PRI_BT709);
        EXPECT_EQ(ctx->color_trc, AVCOL_TRC_BT709);
        uint8_t* value = nullptr;
        const int ret = av_opt_get(ctx->priv_data, "x265-params", 0, &value);
        if (c.x265Params) {
            ASSERT_GE(ret, 0);
            EXPECT_STREQ(reinterpret_cast<const char*>(value), c.x265Params);
        } else {
            EXPECT_LT(ret, 0);
        }
        av_free(value);
        // The settings must also survive real encoding. This comes last because draining ends the
        // encoder's use.
        EXPECT_EQ(EncodeAll(encoder, 2, 1000).size(), 2u);
    }
}

TEST(FFmpegEncoderTest, QscaleFixesTheQualityOfEveryFrame) {
    // libx264 rates by CRF and ignores fixed quality; FFmpeg's MPEG-4 encoder follows it, and
    // reports the quality it used with each packet.
    for (AVCodecID codec : {AV_CODEC_ID_H264, AV_CODEC_ID_MPEG4}) {
        auto settings = vel_testing::VideoSettings(codec, kW, kH, {30, 1}, {1, 30000});
        // FFmpeg scales a quantiser by FF_QP2LAMBDA, which is 118, to get its quality value: 4 *
        // 118 = 472.
        settings[InputSettingKey::kVideoQscale] = 4;
        FFmpegEncoder encoder;
        ASSERT_EQ(encoder.Open(settings), nullptr);
        auto ctx = encoder.GetCodecContext();
        EXPECT_EQ(ctx->global_quality, 472);
        // Without this flag the codec would not treat global_quality as a fixed quantiser.
        EXPECT_TRUE(ctx->flags & AV_CODEC_FLAG_QSCALE);
        Packets packets;
        for (int i = 0; i < 5; ++i) {
            // A new frame each time, so a quality of 472 cannot be left over from the round
            // before.
            auto frame = vel_testing::MakeVideoFrame(kW, kH, i, i * 1000);
            ASSERT_EQ(encoder.EncodeFrame(frame, packets), nullptr);
            EXPECT_EQ(frame->quality, 472);  // the caller's frame carries it
        }
        ASSERT_EQ(encoder.SendEOF(packets), nullptr);
        // The x264 round ends here, since its packets do not follow the fixed quality.
        if (codec != AV_CODEC_ID_MPEG4) continue;
        ASSERT_EQ(packets.size(), 5u);
        for (const auto& packet : packets) {
            size_t size = 0;
            // The returned pointer belongs to the packet and is not freed. The side data starts
            // with the quality as a 32-bit little-endian number.
            const uint8_t* stats = av_packet_get_side_data(packet.get(), AV_PKT_DATA_QUALITY_STATS, &size);
            ASSERT_NE(stats, nullptr);
            EXPECT_EQ(AV_RL32(stats), 472u);
        }
    }
}

TEST(FFmpegEncoderTest, AlbumCompatibleClampsTheH264LevelInTheExtradata) {
    struct Case {
        int level;
        bool force;
        int expected;
    };
    // A level above 50 is lowered to 50 only when the setting asks for it, and a lower level such
    // as 41 stays. The setting also takes effect on libx264, although its key speaks of
    // VideoToolbox.
    for (const Case& c : {Case{51, true, 50}, Case{51, false, 51}, Case{41, true, 41}}) {
        auto settings = vel_testing::VideoSettings(AV_CODEC_ID_H264, kW, kH, {30, 1}, {1, 30000});
        settings[InputSettingKey::kVideoLevel] = c.level;
        settings[InputSettingKey::kForceVideotoolbox4KAlbumCompatible] = c.force;
        FFmpegEncoder encoder;
        ASSERT_EQ(encoder.Open(settings), nullptr);
        auto ctx = encoder.GetCodecContext();
        ASSERT_GE(ctx->extradata_size, 8);
        // Offsets with a four-byte start code: the NAL header is byte 4, the profile 5, the
        // constraint flags 6 and the level 7.
        const uint8_t* d = ctx->extradata;
        ASSERT_EQ(d[3], 1);         // 00 00 00 01
        ASSERT_EQ(d[4] & 0x1f, 7);  // sequence parameter set
        EXPECT_EQ(d[7], c.expected) << "level " << c.level;
        // The changed header must not disturb the running encoder: three frames still give three
        // packets.
        Packets packets = EncodeAll(encoder, 3, 1000);
        EXPECT_EQ(packets.size(), 3u);
    }
}

TEST(FFmpegEncoderTest, LevelFixReadsOnlyBytesThatExist) {
    struct Case {
        std::vector<uint8_t> bytes;
        int changedIndex;   // -1: no byte changes
        const char* error;  // null: success
    };
    // The level sits three bytes after the NAL header's place, counted from the end of the
    // splitter: index 4 + 3 = 7 with 00 00 00 01, and 3 + 3 = 6 with 00 00 01. A buffer with a
    // splitter but without that index is too short, even if it is the bare {0, 0, 1}. One that has
    // no room for a splitter, like {0, 0} or an empty one, counts as having none.
    const std::vector<Case> cases = {
        {{0, 0, 0, 1, 0x67, 0x64, 0x00, 0x33, 0xac}, 7, nullptr},  // level 51 -> 50
        {{0, 0, 1, 0x67, 0x64, 0x00, 0x34, 0xac}, 6, nullptr},     // level 52 -> 50
        {{0, 0, 0, 1, 0x67, 0x64, 0x00, 0x32}, -1, nullptr},       // level 50 stays
        {{0, 0, 0, 1, 0x67, 0x64, 0x00, 0x1f}, -1, nullptr},       // level 31 stays
        {{0, 0, 2, 0x67, 0x64, 0x00, 0x33, 0xac}, -1, "extradata not found nalu splitter."},
        {{0, 0, 0, 1, 0x67, 0x64, 0x00}, -1, "extradata too short for sps level."},
        {{0, 0, 1, 0x67, 0x64, 0x00}, -1, "extradata too short for sps level."},
        {{0, 0, 1}, -1, "extradata too short for sps level."},
        {{0, 0}, -1, "extradata not found nalu splitter."},
        {{}, -1, "extradata not found nalu splitter."},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        FFmpegEncoder encoder;
        std::vector<uint8_t> after;
        auto error = vel::FFmpegEncoderTestPeer::ForceLevel(encoder, c.bytes, &after);
        // Either the input with one byte set to 50, or the input exactly as it was. The error
        // cases are held to the second as well.
        std::vector<uint8_t> expected = c.bytes;
        if (c.changedIndex >= 0) expected[c.changedIndex] = 50;
        EXPECT_EQ(after, expected) << "case " << i;
        if (c.error) {
            ASSERT_NE(error, nullptr) << "case " << i;
            EXPECT_EQ(error->code, -1);
            EXPECT_EQ(error->desc, c.error);
            EXPECT_STREQ(error->domain, vel::kFFmpegEncoderErrorDomain);
        } else {
            EXPECT_EQ(error, nullptr) << "case " << i;
        }
    }
}

// With the hardware key erased the default is true, and H.264 then goes to h264_nvenc. Both a
// system memory format and CUDA frames are tried, since the second also has a hardware context to
// configure.
TEST(FFmpegEncoderTest, HardwareIsWantedByDefaultAndNvidiaCannotOpenHere) {
    for (AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_CUDA}) {
        auto settings = vel_testing::VideoSettings(AV_CODEC_ID_H264, kW, kH, {30, 1}, {1, 30000});
        settings.erase(InputSettingKey::kEnableVideoHwaccel);
        settings[InputSettingKey::kVideoPixelFormat] = format;
        FFmpegEncoder encoder;
        // GoogleTest allows one capture per stream at a time. Both are closed right after Open,
        // before an ASSERT could return and leave one running into the next test.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        auto error = encoder.Open(settings);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(out.find("no hwaccel set, use true default."), std::string::npos);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->code, -3);
        // rfind from position 0 is a "starts with" test, as the rest of the message depends on the
        // machine.
        EXPECT_EQ(error->desc.rfind("open encoder failed(", 0), 0u) << error->desc;
        // FFmpeg forgets the codec of a context that failed to open; its log still names it.
        EXPECT_NE(err.find("h264_nvenc @ "), std::string::npos) << err;
        EXPECT_NE(err.find("avcodec open encoder:h264 failed:"), std::string::npos) << err;
        if (format == AV_PIX_FMT_CUDA) {
            EXPECT_NE(out.find("config nvidia enc hwacceltrue ctx"), std::string::npos);
        }
        // Not kept: later calls reach the unopened codec and fail on their own.
        Packets packets;
        auto later = encoder.EncodeFrame(vel_testing::MakeVideoFrame(kW, kH, 0, 0), packets);
        ASSERT_NE(later, nullptr);
        EXPECT_NE(later, error);
        EXPECT_NE(later->desc.find("(send frame)"), std::string::npos);
        EXPECT_NE(encoder.SendEOF(packets), nullptr);
        EXPECT_TRUE(packets.empty());
    }
}

// There is no hardware encoder choice for MPEG-4 here, so Open fails while setting up the context,
// before any codec is opened. Unlike a failure to open the codec, this one is stored.
TEST(FFmpegEncoderTest, HardwareForAnotherVideoCodecFailsAndTheErrorSticks) {
    auto settings = vel_testing::VideoSettings(AV_CODEC_ID_MPEG4, kW, kH, {30, 1}, {1, 30000});
    settings[InputSettingKey::kEnableVideoHwaccel] = true;
    FFmpegEncoder encoder;
    auto error = encoder.Open(settings);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code, -3);
    EXPECT_EQ(error->desc, "open encoder failed while init context()");
    EXPECT_STREQ(error->domain, vel::kFFmpegEncoderErrorDomain);
    Packets packets;
    // Shared pointers are compared, so the same error object has to come back and not merely an
    // equal text.
    EXPECT_EQ(encoder.EncodeFrame(vel_testing::MakeVideoFrame(kW, kH, 0, 0), packets), error);
    EXPECT_EQ(encoder.SendEOF(packets), error);
}

TEST(FFmpegEncoderTest, AudioIgnoresTheHardwareDefaultAndKeepsCodecDurations) {
    FFmpegEncoder encoder;
    ASSERT_EQ(encoder.Open(vel_testing::AudioSettings()), nullptr);
    auto ctx = encoder.GetCodecContext();
    EXPECT_STREQ(ctx->codec->name, "aac");
    EXPECT_EQ(ctx->ch_layout.nb_channels, 2);
    // The AAC encoder takes 1024 samples at a time, which is why the loop below feeds exactly that
    // many. In a time base of 1/48000 one tick is one sample, so a packet lasts 1024.
    EXPECT_EQ(ctx->frame_size, 1024);
    Packets packets;
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(encoder.EncodeFrame(vel_testing::MakeAudioFrame(1024, 48000, i * 1024, i * 1024), packets), nullptr);
    }
    ASSERT_EQ(encoder.SendEOF(packets), nullptr);
    // The encoder's delay can add a packet at the end, so ten frames may yield more than ten
    // packets.
    ASSERT_GE(packets.size(), 10u);
    for (const auto& packet : packets) EXPECT_EQ(packet->duration, 1024);
}

// Without an Open there is no codec to call. Both entry points must report an error and leave the
// packet list alone.
TEST(FFmpegEncoderTest, CallsBeforeOpenReturnAnError) {
    FFmpegEncoder encoder;
    Packets packets;
    auto error = encoder.SendEOF(packets);
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error->domain, vel::kFFmpegEncoderErrorDomain);
    EXPECT_NE(encoder.EncodeFrame(vel_testing::MakeVideoFrame(kW, kH, 0, 0), packets), nullptr);
    EXPECT_TRUE(packets.empty());
}

TEST(HwaccelContextTest, HoldsOneReferenceOfItsOwn) {
    // A plain 16-byte buffer is enough, since only the reference counting matters and no device is
    // touched.
    AVBufferRef* ref = av_buffer_alloc(16);
    ASSERT_NE(ref, nullptr);
    {
        auto shared = std::make_shared<vel::HwaccelContext>(ref);
        // The context took a second reference to the same data and left the caller's in place.
        // Destroying it must give back just its own, and the caller still has to release the
        // first.
        EXPECT_EQ(av_buffer_get_ref_count(ref), 2);
        EXPECT_EQ(shared->GetContextRef()->data, ref->data);
        EXPECT_NE(shared->GetContextRef(), ref);
    }
    EXPECT_EQ(av_buffer_get_ref_count(ref), 1);
    av_buffer_unref(&ref);
    EXPECT_EQ(vel::HwaccelContext(nullptr).GetContextRef(), nullptr);
}

// Opens x264 on 5.7K pictures, then leaves the address space a little past what the open mapped,
// so that the first pictures outgrow it. 0 when the encode failed and every later call, the
// flush among them, handed back that failure.
int EncodeUntilMemoryRunsOut() {
    constexpr int w = 5760, h = 2880;
    auto settings = vel_testing::VideoSettings(AV_CODEC_ID_H264, w, h, {30, 1}, {1, 30000});
    settings[InputSettingKey::kVideoBitrate] = 50000000;
    settings[InputSettingKey::kVideoThreads] = 4;
    settings[InputSettingKey::kVideoPreset] = std::string("veryfast");
    FFmpegEncoder encoder;
    // The code returned tells which step went wrong: 2 the open, 3 the limit, 4 no failure within
    // 90 frames, 5 the flush and 6 a later frame gave back something other than the stored
    // failure.
    if (encoder.Open(settings)) return 2;
    std::shared_ptr<AVFrame> frame = vel_testing::MakeVideoFrame(w, h, 0, 0);
    // The picture is made before the limit is set, so its own allocation cannot fail. VmSize is in
    // kB, hence the 1024, and 256 MiB are added on top. One picture takes 5760 * 2880 * 1.5 bytes,
    // about 25 MB, so roughly ten fit. Only the soft limit is lowered.
    const rlimit limit{rlim_t(vel_testing::ProcessStatusKb("VmSize") * 1024 + (int64_t(256) << 20)), RLIM_INFINITY};
    if (setrlimit(RLIMIT_AS, &limit) != 0) return 3;
    Packets packets;
    std::shared_ptr<vel::Error> failure;
    // The same picture is sent again with a later timestamp, so the test's own frames use up no
    // memory. The loop ends with the first failure.
    for (int i = 0; i < 90 && !failure; ++i) {
        frame->pts = i * 1000;
        failure = encoder.EncodeFrame(frame, packets);
    }
    if (!failure) return 4;
    if (encoder.SendEOF(packets) != failure) return 5;
    if (encoder.EncodeFrame(frame, packets) != failure) return 6;
    return 0;
}

// x264 crashes when flushed after an encode whose frame thread ran out of memory: the encoder
// keeps that failure and hands it back without calling the codec again.
TEST(FFmpegEncoderDeathTest, AnEncoderThatRanOutOfMemoryIsNotFlushed) {
#ifdef VEL_SANITIZED
    GTEST_SKIP() << "a sanitizer's shadow memory takes terabytes of address space";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The limit applies to the child process alone. std::_Exit skips static destructors and exit
    // handlers, so the child's status is exactly the value returned.
    EXPECT_EXIT(std::_Exit(EncodeUntilMemoryRunsOut()), testing::ExitedWithCode(0), "");
}

TEST(FFmpegEncoderDeathTest, MissingSettingsAndNullFramesEndTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        InputSettingKey key;
        const char* condition;
        const char* message;
    };
    // The process prints the failed condition as it is spelled in the encoder's source, so
    // renaming a variable there changes the text expected here.
    const Case cases[] = {
        {InputSettingKey::kTimebase, "inputSettings.find(InputSettingKey::kTimebase) != inputSettings.end()",
         "FFmpegEncoder: timebase must be set in setting."},
        {InputSettingKey::kVideoFramerate,
         "inputSettings.find(InputSettingKey::kVideoFramerate) != inputSettings.end()",
         "FFmpegEncoder: framerate must be set."},
        {InputSettingKey::kVideoHeight, "inputSettings.find(InputSettingKey::kVideoHeight) != inputSettings.end()",
         "FFmpegEncoder: height must be set."},
    };
    for (const Case& c : cases) {
        // Each case starts from complete settings and lacks a single key, so no other check can
        // fire first.
        auto settings = vel_testing::VideoSettings(AV_CODEC_ID_H264, kW, kH, {30, 1}, {1, 30000});
        settings.erase(c.key);
        // The statement runs in the child process. The expected text is escaped because its
        // parentheses and dots would otherwise act as regular expression operators.
        EXPECT_DEATH(
            {
                FFmpegEncoder encoder;
                encoder.Open(settings);
            },
            vel_testing::RegexLiteral(std::string("CHECK_MSG(") + c.condition + ") failed: " + c.message));
    }
    // An empty map: H.264 on NVIDIA's encoder is chosen, then the missing time base ends it.
    EXPECT_DEATH(
        {
            FFmpegEncoder encoder;
            encoder.Open(InputSettings{});
        },
        vel_testing::RegexLiteral(
            "CHECK_MSG(inputSettings.find(InputSettingKey::kTimebase) != inputSettings.end()) failed"));
    // A null frame is not an end marker here: the stream is ended with SendEOF, and null stops the
    // process even on an open encoder.
    EXPECT_DEATH(
        {
            FFmpegEncoder encoder;
            encoder.Open(vel_testing::VideoSettings(AV_CODEC_ID_H264, kW, kH, {30, 1}, {1, 30000}));
            Packets packets;
            encoder.EncodeFrame(nullptr, packets);
        },
        vel_testing::RegexLiteral("CHECK_MSG(in_frame != nullptr) failed"));
}

}  // namespace
