// The muxer over FFmpeg's MP4 muxer: panorama and spatial-audio marks, the output protocols, a
// caller's byte sink, timestamp rescaling, and calls on an output that is not open.
#include "editor2/writer/Muxer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

extern "C" {
#include <libavutil/spherical.h>
#include <libavutil/stereo3d.h>
}

#include "EncoderTestUtil.h"
#include "TempDir.h"
#include "TestMedia.h"
#include "WriterTestUtil.h"
#include "editor2/codec/FFmpegEncoder.h"

namespace {

using vel::Muxer;

std::string Tag(const AVStream* st, const char* key) {
    const AVDictionaryEntry* entry = av_dict_get(st->metadata, key, nullptr, 0);
    return entry ? entry->value : "<none>";
}

// A muxer over a new MP4 context with one stream of the given media type.
struct MuxerWithStream {
    // The stream comes from the muxer, which needs the context, so the three are built in that
    // order. The codec type is filled in by hand because the mark methods check it and
    // GetStreamByType searches by it.
    explicit MuxerWithStream(AVMediaType type, const std::string& path = "/tmp/unused.mp4")
        : context(vel::NewOutputAVFormatContext("mp4", path)), muxer(std::make_shared<Muxer>(context)) {
        stream = muxer->NewStream();
        stream->codecpar->codec_type = type;
    }
    // Declared before muxer on purpose: members are initialised in declaration order, and the
    // muxer's initialiser reads context.
    std::shared_ptr<AVFormatContext> context;
    std::shared_ptr<Muxer> muxer;
    std::shared_ptr<AVStream> stream;
};

// One row of the mark test. The stereo text serves as both the input and the expected "stereo_3d"
// tag, since that text is stored unchanged even when it is not recognised, while the projection
// has a separate expected tag because it can be renamed.
struct PanoramaCase {
    const char* projection;
    const char* stereo;
    const char* mappingTag;
    int sphericalProjection;  // -1: no spherical side data
    // AVSphericalMapping bounds are 0.32 fixed-point fractions of the frame. 0x40000000 / 2^32 =
    // 0.25, so a quarter is cropped on the left and on the right, leaving the middle half: 180 of
    // 360 degrees.
    uint32_t boundLeftRight;
    int stereoType;         // -1: no stereo side data
    const char* errorLine;  // null: nothing logged at ERROR
};

class PanoramaMarkTest : public testing::TestWithParam<PanoramaCase> {};

TEST_P(PanoramaMarkTest, TagsAndSideDataFollowTheTexts) {
    const PanoramaCase& c = GetParam();
    MuxerWithStream m(AVMEDIA_TYPE_VIDEO);
    testing::internal::CaptureStderr();
    m.muxer->set_panorama_video_metadata(m.stream, c.projection, c.stereo);
    const std::string err = testing::internal::GetCapturedStderr();
    // FFmpeg's MP4 muxer writes the spherical and stereo boxes only at this compliance level or a
    // looser one. At the default level the side data checked below would be set on the stream but
    // not reach the file.
    EXPECT_EQ(m.context->strict_std_compliance, FF_COMPLIANCE_UNOFFICIAL);
    EXPECT_EQ(Tag(m.stream.get(), "spherical_mapping"), c.mappingTag);
    EXPECT_EQ(Tag(m.stream.get(), "stereo_3d"), c.stereo);

    size_t size = 0;
    const auto* mapping = reinterpret_cast<const AVSphericalMapping*>(
        av_stream_get_side_data(m.stream.get(), AV_PKT_DATA_SPHERICAL, &size));
    // An unknown projection still gets its text tag, checked above, but must leave no side data
    // behind, not even a zeroed mapping, which would read as a valid equirectangular one.
    if (c.sphericalProjection < 0) {
        EXPECT_EQ(mapping, nullptr);
    } else {
        ASSERT_NE(mapping, nullptr);
        EXPECT_EQ(mapping->projection, c.sphericalProjection);
        EXPECT_EQ(mapping->yaw, 0);
        EXPECT_EQ(mapping->pitch, 0);
        EXPECT_EQ(mapping->roll, 0);
        EXPECT_EQ(mapping->bound_left, c.boundLeftRight);
        EXPECT_EQ(mapping->bound_right, c.boundLeftRight);
        EXPECT_EQ(mapping->bound_top, 0u);
        EXPECT_EQ(mapping->bound_bottom, 0u);
    }
    const auto* stereo =
        reinterpret_cast<const AVStereo3D*>(av_stream_get_side_data(m.stream.get(), AV_PKT_DATA_STEREO3D, &size));
    if (c.stereoType < 0) {
        EXPECT_EQ(stereo, nullptr);
    } else {
        ASSERT_NE(stereo, nullptr);
        // AVStereo3D here is three four-byte fields: type, flags and view. Building against an
        // FFmpeg whose struct is larger would fail this line even with the right type.
        EXPECT_EQ(size, 12u);
        EXPECT_EQ(stereo->type, c.stereoType);
    }
    // An expected message is searched as a substring, so the log prefix does not matter. Rows
    // without one look for the " E " level mark instead, which catches an error whatever its
    // wording.
    if (c.errorLine) {
        EXPECT_NE(err.find(c.errorLine), std::string::npos) << err;
    } else {
        EXPECT_EQ(err.find(" E "), std::string::npos) << err;
    }
}

// The two texts are judged independently: "fisheye" loses the spherical data but keeps the stereo
// data, and a bad stereo text does the reverse. "mono " with its trailing space pins exact
// matching, so trimming the input would break that row. The tiled projection is the one whose tag
// differs from its text.
INSTANTIATE_TEST_SUITE_P(
    Marks, PanoramaMarkTest,
    testing::Values(
        PanoramaCase{"equirectangular", "mono", "equirectangular", AV_SPHERICAL_EQUIRECTANGULAR, 0, AV_STEREO3D_2D,
                     nullptr},
        PanoramaCase{"tiled equirectangular", "left-right", "half_equirectangular", AV_SPHERICAL_EQUIRECTANGULAR_TILE,
                     0x40000000u, AV_STEREO3D_SIDEBYSIDE, nullptr},
        PanoramaCase{"cubemap", "top-bottom", "cubemap", AV_SPHERICAL_CUBEMAP, 0, AV_STEREO3D_TOPBOTTOM, nullptr},
        PanoramaCase{"fisheye", "mono", "fisheye", -1, 0, AV_STEREO3D_2D, "unknown spherical type: fisheye"},
        PanoramaCase{"equirectangular", "", "equirectangular", AV_SPHERICAL_EQUIRECTANGULAR, 0, -1,
                     "unknown stereo type:"},
        PanoramaCase{"equirectangular", "mono ", "equirectangular", AV_SPHERICAL_EQUIRECTANGULAR, 0, -1,
                     "unknown stereo type:mono "}));

TEST(MuxerTest, SpatialAudioTagAndStreamLookup) {
    MuxerWithStream m(AVMEDIA_TYPE_AUDIO);
    m.muxer->set_spatial_audio(m.stream);
    EXPECT_EQ(Tag(m.stream.get(), "spatial_audio"), "1");
    auto video = m.muxer->NewStream();
    video->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    // Indexes follow creation order: the audio stream made by the helper is 0 and this one is 1.
    // With two streams, index 2 is the first invalid one, which is why the last check uses it.
    EXPECT_EQ(video->index, 1);
    EXPECT_EQ(m.muxer->GetStream(1), video);
    // The type was assigned after NewStream returned, so the lookup has to read codecpar when
    // called; a type remembered at creation would miss this stream. A type with no stream gives
    // null, whereas a bad index throws.
    EXPECT_EQ(m.muxer->GetStreamByType(AVMEDIA_TYPE_VIDEO), video);
    EXPECT_EQ(m.muxer->GetStreamByType(AVMEDIA_TYPE_AUDIO), m.stream);
    EXPECT_EQ(m.muxer->GetStreamByType(AVMEDIA_TYPE_SUBTITLE), nullptr);
    EXPECT_THROW(m.muxer->GetStream(2), std::out_of_range);
}

TEST(MuxerTest, StandaloneStreamDescriptions) {
    const uint8_t extradata[] = {0, 0, 0, 1, 0x67, 0x64};
    auto video = vel::NewVideoAVStream(3840, 1920, {30, 1}, {1, 30000}, AV_CODEC_ID_H264, AV_PIX_FMT_YUV420P, extradata,
                                       sizeof extradata);
    EXPECT_EQ(video->codecpar->codec_type, AVMEDIA_TYPE_VIDEO);
    EXPECT_EQ(video->codecpar->width, 3840);
    EXPECT_EQ(video->codecpar->format, AV_PIX_FMT_YUV420P);
    EXPECT_EQ(video->time_base.den, 30000);
    EXPECT_EQ(video->avg_frame_rate.num, 30);
    ASSERT_EQ(video->codecpar->extradata_size, 6);
    EXPECT_EQ(std::memcmp(video->codecpar->extradata, extradata, 6), 0);
    // The bytes must be a copy. The source is an array on the stack, and FFmpeg frees codecpar's
    // extradata together with the parameters, so sharing the pointer would free memory that was
    // never allocated.
    EXPECT_NE(video->codecpar->extradata, extradata);
    auto audio = vel::NewAudioAVStream(AV_SAMPLE_FMT_FLTP, AV_CH_LAYOUT_STEREO, 2, 48000, nullptr, 0, {1, 48000});
    // Neither the codec nor the frame size is passed in: the helper itself settles on AAC and its
    // 1024 samples per frame.
    EXPECT_EQ(audio->codecpar->codec_id, AV_CODEC_ID_AAC);
    EXPECT_EQ(audio->codecpar->ch_layout.nb_channels, 2);
    EXPECT_EQ(audio->codecpar->frame_size, 1024);
    EXPECT_EQ(audio->codecpar->sample_rate, 48000);
}

// An encoded H.264 stream of two frames for muxing tests.
struct EncodedClip {
    // GoogleTest's ASSERT macros cannot be used in a constructor, so failures here are recorded
    // and construction goes on. A test that depends on the packet count has to check it itself.
    EncodedClip() {
        vel::FFmpegEncoder encoder;
        EXPECT_EQ(encoder.Open(vel_testing::VideoSettings(AV_CODEC_ID_H264, 160, 96, {30000, 1001}, {1, 30000})),
                  nullptr);
        // Kept beyond the local encoder's lifetime, because the tests later copy the stream
        // parameters from this context.
        codec = encoder.GetCodecContext();
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(encoder.EncodeFrame(vel_testing::MakeVideoFrame(160, 96, i, i * 1001), packets), nullptr);
        }
        // An encoder may hold frames back, so the packet list is complete only after the
        // end-of-stream flush.
        EXPECT_EQ(encoder.SendEOF(packets), nullptr);
    }
    std::shared_ptr<AVCodecContext> codec;
    std::vector<std::shared_ptr<vel::KELPacket>> packets;
};

// The clip's frames are 1001 ticks apart at 1/30000 s. In the stream's 1/90000 s base that is 1001
// * 90000 / 30000 = 3003, the value expected for both the second pts and its duration.
TEST(MuxerTest, PacketsAreRescaledToTheStreamTimeBase) {
    const vel_testing::TempDir dir;
    const std::string path = dir.File("rescale.mp4");
    EncodedClip clip;
    ASSERT_EQ(clip.packets.size(), 2u);
    MuxerWithStream m(AVMEDIA_TYPE_VIDEO, path);
    avcodec_parameters_from_context(m.stream->codecpar, clip.codec.get());
    // Set before Open, since the MP4 muxer picks the track's timescale from the stream time base
    // when it is initialised.
    m.stream->time_base = {1, 90000};
    ASSERT_EQ(m.muxer->Open(nullptr), 0);
    for (auto& packet : clip.packets) {
        packet->stream_index = 0;
        EXPECT_EQ(m.muxer->WritePacket(packet, {1, 30000}), 0);
    }
    EXPECT_EQ(m.muxer->Close(), 0);
    EXPECT_EQ(m.muxer->Close(), 0);  // a second close does nothing

    const auto packets = vel_testing::Probe(path, "packet", "pts,duration", "v:0");
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0].at("pts"), "0");
    EXPECT_EQ(packets[1].at("pts"), "3003");
    EXPECT_EQ(packets[1].at("duration"), "3003");
}

TEST(MuxerTest, NothingIsWrittenWhenTheOutputIsNotOpen) {
    EncodedClip clip;
    MuxerWithStream m(AVMEDIA_TYPE_VIDEO, "/nonexistent-folder/out.mp4");
    avcodec_parameters_from_context(m.stream->codecpar, clip.codec.get());
    clip.packets[0]->stream_index = 0;
    // Before the header: refused, not handed to FFmpeg.
    EXPECT_EQ(m.muxer->WritePacket(clip.packets[0], {1, 30000}), AVERROR(EINVAL));
    EXPECT_EQ(m.muxer->WriteNewFragment(), AVERROR(EINVAL));
    testing::internal::CaptureStderr();
    EXPECT_LT(m.muxer->Open(nullptr), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("avio open error:"), std::string::npos);
    // Closing after a failed Open still returns 0, so a caller can close without tracking whether
    // opening worked. The write that follows shows that the failed attempt left the muxer refusing
    // packets.
    EXPECT_EQ(m.muxer->Close(), 0);
    EXPECT_EQ(m.muxer->WritePacket(clip.packets[0], {1, 30000}), AVERROR(EINVAL));
}

// The error code carries the proof: a refused address must give EINVAL, while a connection attempt
// to a port without a listener would fail with a network error. A "file:" prefix and a bare path
// both resolve to the file protocol.
TEST(MuxerTest, OutputGoesOnlyThroughTheFileProtocol) {
    EncodedClip clip;
    const vel_testing::TempDir dir;
    struct Case {
        std::string url;
        bool opens;
    };
    for (const Case& c : {Case{"http://127.0.0.1:9/out.mp4", false}, Case{"tcp://127.0.0.1:9", false},
                          Case{"file:" + dir.File("prefixed.mp4"), true}, Case{dir.File("plain.mp4"), true}}) {
        MuxerWithStream m(AVMEDIA_TYPE_VIDEO, c.url);
        avcodec_parameters_from_context(m.stream->codecpar, clip.codec.get());
        const int ret = m.muxer->Open(nullptr);
        if (c.opens) {
            EXPECT_EQ(ret, 0) << c.url;
        } else {
            // Refused by the white list before any connection is tried.
            EXPECT_EQ(ret, AVERROR(EINVAL)) << c.url;
        }
        EXPECT_EQ(m.muxer->Close(), 0);
    }
}

// Bytes kept in memory, seekable.
class MemorySink : public vel::AVIOSource {
public:
    // A regular MP4 needs seeking: the muxer returns to fill in the media data size once the
    // samples are written.
    bool IsSeekable() override { return true; }
    bool IsWritable() override { return true; }
    int Read(uint8_t*, int) override { return AVERROR(ENOSYS); }
    // Writes land at the current position and overwrite what is there; the buffer grows only when
    // they run past its end. With 100 bytes stored, 8 bytes at 40 leave the size at 100, while 8
    // bytes at 96 make it 104.
    int Write(const uint8_t* buffer, int size) override {
        if (bytes.size() < position + size) bytes.resize(position + size);
        std::memcpy(&bytes[position], buffer, size);
        position += size;
        return size;
    }
    int64_t Seek(int64_t offset, int whence) override {
        // AVSEEK_SIZE is a query by FFmpeg, not a move, so it must return before position is
        // touched.
        if (whence == AVSEEK_SIZE) return static_cast<int64_t>(bytes.size());
        if (whence == SEEK_SET) position = offset;
        if (whence == SEEK_CUR) position += offset;
        if (whence == SEEK_END) position = bytes.size() + offset;
        return static_cast<int64_t>(position);
    }
    void Abort() override {}
    std::vector<uint8_t> bytes;
    size_t position = 0;
};

TEST(MuxerTest, CallersByteSinkReceivesTheWholeFile) {
    EncodedClip clip;
    auto sink = std::make_shared<MemorySink>();
    MuxerWithStream m(AVMEDIA_TYPE_VIDEO, "memory.mp4");
    avcodec_parameters_from_context(m.stream->codecpar, clip.codec.get());
    testing::internal::CaptureStdout();
    ASSERT_EQ(m.muxer->Open(sink), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("use custom iosource mux."), std::string::npos);
    for (auto& packet : clip.packets) {
        packet->stream_index = 0;
        EXPECT_EQ(m.muxer->WritePacket(packet, {1, 30000}), 0);
    }
    EXPECT_EQ(m.muxer->Close(), 0);
    // Guards the read of bytes 4 to 7 on the next line. An MP4 box starts with a four-byte size
    // followed by its four-character type, hence the offset.
    ASSERT_GT(sink->bytes.size(), 16u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&sink->bytes[4]), 4), "ftyp");

    const vel_testing::TempDir dir;
    const std::string path = dir.File("sink.mp4");
    vel_testing::WriteFileBytes(path, sink->bytes);
    const auto streams = vel_testing::Probe(path, "stream", "codec_name,nb_frames");
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].at("codec_name"), "h264");
    // The frame count comes from the index that is written on closing, so this also shows that
    // Close finished the file through the sink.
    EXPECT_EQ(streams[0].at("nb_frames"), "2");
}

TEST(MuxerDeathTest, WrongStreamTypesAndUnknownFormatsEndTheProcess) {
    // The threadsafe style runs the test binary again for each death check instead of continuing
    // in a forked copy, which matters once other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            MuxerWithStream m(AVMEDIA_TYPE_AUDIO);
            m.muxer->set_panorama_video_metadata(m.stream, "equirectangular", "mono");
        },
        vel_testing::RegexLiteral(
            "CHECK_MSG(st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) failed: panorama video metadata must be "
            "injected into video type stream"));
    EXPECT_DEATH(
        {
            MuxerWithStream m(AVMEDIA_TYPE_VIDEO);
            m.muxer->set_spatial_audio(m.stream);
        },
        vel_testing::RegexLiteral(
            "CHECK_MSG(st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) failed: spatial audio metadata must be "
            "injected into audio type stream"));
    EXPECT_DEATH(vel::NewOutputAVFormatContext("no-such-format", "/tmp/x.bin"),
                 vel_testing::RegexLiteral("CHECK_MSG(ret >= 0) failed"));
}

}  // namespace
