/*
 * Sends small generated pictures through CutscenesEncoder into packet files and back through
 * ParsePacketFile and CutscenesDecoder, then compares pictures, tags and header fields with what
 * went in. The usual path is MakeFrame, Encode with a file path per frame, CloseEncoder, then
 * DecodeFile and the decoder's Flush. CloseEncoder has to come before the files are read, and
 * Flush before frames are counted, because a codec may hold frames back. One test takes its frames
 * from a clip and finds the files again through CutscenesCacher; others cover errors, damaged
 * headers and a size change in mid-stream.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "ReaderFixtures.h"
#include "TempDir.h"
#include "av_toolbox/ffmpeg_util.h"
#include "av_toolbox/frame_util.h"
#include "av_toolbox/packet_util.h"
#include "editor2/preview2/cutscenes/CutscenesCacher.h"
#include "editor2/preview2/cutscenes/CutscenesDecoder.h"
#include "editor2/preview2/cutscenes/CutscenesEncoder.h"
#include "knife/FileUtils.h"
#include "knife/Random.h"

namespace {

using vel::CutscenesDecoder;
using vel::CutscenesEncoder;
using vel::MediaSample;

struct Written {
    int64_t pts;
    std::string path;
    int32_t width;
    int32_t height;
};

// A smooth picture (what JPEG keeps well) that moves with the seed; RGBA and NV12 are filled
// through their own layouts.
std::shared_ptr<MediaSample> MakeFrame(AVPixelFormat format, int width, int height, int seed,
                                       AVColorRange range = AVCOL_RANGE_UNSPECIFIED) {
    auto frame = vel::NewVideoAVFrame(width, height, format, 32);
    frame->color_range = range;
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    // The remainder is at most 169, so values lie between 40 and 209 and fit video range as well
    // as full range. For x=10, y=5, seed=2 and plane 0 the sum is 30+10+10=50 and the value 90;
    // plane 1 gives 120 at the same spot. Where the sum reaches 170 the ramp drops back to 40.
    auto value = [&](int x, int y, int plane) { return 40 + (x * 3 + y * 2 + seed * 5 + plane * 30) % 170; };
    if (desc->flags & AV_PIX_FMT_FLAG_RGB) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                uint8_t* p = frame->data[0] + y * frame->linesize[0] + x * 4;
                p[0] = value(x, y, 0);
                p[1] = value(x, y, 1);
                p[2] = value(x, y, 2);
                p[3] = 255;
            }
        }
    } else if (format == AV_PIX_FMT_NV12) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) frame->data[0][y * frame->linesize[0] + x] = value(x, y, 0);
        }
        // NV12 keeps one U and one V byte for each 2x2 block, interleaved in plane 1, so pair x
        // sits at bytes 2x and 2x+1. The halved loops expect an even width and height.
        for (int y = 0; y < height / 2; ++y) {
            for (int x = 0; x < width / 2; ++x) {
                frame->data[1][y * frame->linesize[1] + 2 * x] = value(x, y, 1);
                frame->data[1][y * frame->linesize[1] + 2 * x + 1] = value(x, y, 2);
            }
        }
    } else {
        // The descriptor's shifts make this loop fit 4:2:0, 4:2:2 and 4:4:4 alike: at 96x64 the
        // chroma planes are 48x32, 48x64 and 96x64. AV_CEIL_RSHIFT rounds up, so a width of 5
        // halves to 3 and keeps its last column.
        for (int plane = 0; plane < 3; ++plane) {
            const int w = plane == 0 ? width : AV_CEIL_RSHIFT(width, desc->log2_chroma_w);
            const int h = plane == 0 ? height : AV_CEIL_RSHIFT(height, desc->log2_chroma_h);
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) frame->data[plane][y * frame->linesize[plane] + x] = value(x, y, plane);
            }
        }
    }
    return std::make_shared<MediaSample>(frame);
}

double PlanePsnr(const AVFrame& a, const AVFrame& b, int plane, int w, int h) {
    double sum = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double d =
                double(a.data[plane][y * a.linesize[plane] + x]) - b.data[plane][y * b.linesize[plane] + x];
            sum += d * d;
        }
    }
    const double mse = sum / (double(w) * h);
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Lowest PSNR over the three planes of two planar YUV frames of one layout.
double Psnr(const AVFrame& a, const AVFrame& b) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(a.format));
    double lowest = 99;
    for (int plane = 0; plane < 3; ++plane) {
        const int w = plane == 0 ? a.width : AV_CEIL_RSHIFT(a.width, desc->log2_chroma_w);
        const int h = plane == 0 ? a.height : AV_CEIL_RSHIFT(a.height, desc->log2_chroma_h);
        // The minimum keeps a spoiled chroma plane from hiding behind a good luma plane. Sizes
        // come from a alone, so b must be at least as large.
        lowest = std::min(lowest, PlanePsnr(a, b, plane, w, h));
    }
    return lowest;
}

// Reads a packet file back as the reading stage does and decodes it.
std::vector<std::shared_ptr<MediaSample>> DecodeFile(CutscenesDecoder& decoder, const std::string& path,
                                                     std::shared_ptr<vel::Error>* error = nullptr) {
    std::vector<uint8_t> bytes;
    // The checks here are EXPECT because ASSERT needs a function that returns void; the early
    // return after a failed parse does the stopping instead.
    EXPECT_TRUE(knife::ReadFile(path, &bytes)) << path;
    vel::PacketFileHeader header;
    auto parsed = vel::ParsePacketFile(bytes, path, &header);
    EXPECT_EQ(parsed, nullptr);
    std::vector<std::shared_ptr<MediaSample>> out;
    if (parsed) return out;
    // The payload is what follows the fixed-size header. Picture size, range and extradata travel
    // in that header and are handed to the decoder beside the packet.
    auto packet = vel::NewPacketFromBuf(bytes.data() + vel::kPacketHeaderSize,
                                        int(bytes.size()) - vel::kPacketHeaderSize, 0, 0, true, 0);
    auto sample = std::make_shared<MediaSample>(std::shared_ptr<AVPacket>(packet));
    auto result = decoder.Decode(sample, header.width, header.height, header.fullRange != 0, header.extradata.data(),
                                 int32_t(header.extradata.size()), out);
    // A caller that passes error judges the decode result itself; without it a decode error fails
    // the test. The vector can be empty without an error when the decoder holds the frame back, so
    // callers flush into their own vector afterwards.
    if (error) *error = result;
    EXPECT_TRUE(error || !result);
    return out;
}

// GoogleTest builds a new fixture for each test, so written_ starts empty and file numbers can
// repeat between tests.
class CutscenesCodecTest : public testing::Test {
protected:
    static void SetUpTestSuite() { vel::InitFFmpeg(); }

    // Call it before the first Encode that should be recorded. The callback points at the fixture,
    // which outlives the encoder local to the test body, and written_ keeps the order of the
    // writes.
    void Watch(CutscenesEncoder& encoder) {
        encoder.SetWriteObserver([this](int64_t pts, const std::string& path, int32_t w, int32_t h) {
            written_.push_back({pts, path, w, h});
        });
    }
    std::string PathOf(int i) const { return dir_.File("packet" + std::to_string(i)); }

    vel_testing::TempDir dir_;
    std::vector<Written> written_;
};

TEST_F(CutscenesCodecTest, EachFormatComesBackWithItsRangeAndCloseToTheSource) {
    // One row gives the source's format and range, the range flag expected in the file header (1
    // for full), and what the decoder should return. Full range comes back as the YUVJ variant of
    // a layout, video range as the plain one; NV12 and the RGB formats come back as planar 4:2:0.
    struct Case {
        AVPixelFormat source;
        AVColorRange range;
        uint8_t storedFullRange;
        AVPixelFormat decoded;
        AVColorRange decodedRange;
    };
    const Case cases[] = {
        {AV_PIX_FMT_YUV420P, AVCOL_RANGE_MPEG, 0, AV_PIX_FMT_YUV420P, AVCOL_RANGE_MPEG},
        {AV_PIX_FMT_YUVJ420P, AVCOL_RANGE_JPEG, 1, AV_PIX_FMT_YUVJ420P, AVCOL_RANGE_JPEG},
        {AV_PIX_FMT_YUV422P, AVCOL_RANGE_MPEG, 0, AV_PIX_FMT_YUV422P, AVCOL_RANGE_MPEG},
        {AV_PIX_FMT_YUVJ444P, AVCOL_RANGE_JPEG, 1, AV_PIX_FMT_YUVJ444P, AVCOL_RANGE_JPEG},
        {AV_PIX_FMT_NV12, AVCOL_RANGE_JPEG, 1, AV_PIX_FMT_YUVJ420P, AVCOL_RANGE_JPEG},
        {AV_PIX_FMT_NV12, AVCOL_RANGE_MPEG, 0, AV_PIX_FMT_YUV420P, AVCOL_RANGE_MPEG},
        {AV_PIX_FMT_RGBA, AVCOL_RANGE_UNSPECIFIED, 0, AV_PIX_FMT_YUV420P, AVCOL_RANGE_MPEG},
        {AV_PIX_FMT_BGRA, AVCOL_RANGE_UNSPECIFIED, 0, AV_PIX_FMT_YUV420P, AVCOL_RANGE_MPEG},
    };
    // Serves as both file number and picture seed, so no two rows share a file.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(av_get_pix_fmt_name(c.source) + std::string(" range ") + std::to_string(c.range));
        CutscenesEncoder encoder("mjpeg", 0);
        const auto source = MakeFrame(c.source, 96, 64, n);
        source->GetFrame()->color_range = c.range;
        const uint8_t firstByteBefore = source->GetFrame()->data[0][0];
        // This gets the picture as the codec receives it, while Encode below is still given the
        // unconverted source. Measuring the decoded frame against this one keeps conversion loss
        // out of the PSNR.
        auto [converted, fullRange] = encoder.ConvertSample(source);
        ASSERT_EQ(encoder.Encode(source, PathOf(n)), nullptr);
        ASSERT_EQ(encoder.CloseEncoder(), nullptr);
        EXPECT_EQ(source->GetFrame()->format, c.source);  // the caller's frame is left alone
        EXPECT_EQ(source->GetFrame()->data[0][0], firstByteBefore);

        std::vector<uint8_t> bytes;
        ASSERT_TRUE(knife::ReadFile(PathOf(n), &bytes));
        EXPECT_FALSE(std::filesystem::exists(PathOf(n) + ".temp"));
        vel::PacketFileHeader header;
        ASSERT_EQ(vel::ParsePacketFile(bytes, PathOf(n), &header), nullptr);
        EXPECT_EQ(header.fullRange, c.storedFullRange);
        EXPECT_EQ(fullRange, c.storedFullRange != 0);
        EXPECT_EQ(header.width, 96);
        EXPECT_EQ(header.height, 64);

        CutscenesDecoder decoder("mjpeg");
        auto decoded = DecodeFile(decoder, PathOf(n));
        // The frame may come out only when the decoder is drained. Flush appends to the same
        // vector, so the count of one holds whichever call delivered it.
        if (decoded.empty()) {
            ASSERT_EQ(decoder.Flush(decoded), nullptr);
        }
        ASSERT_EQ(decoded.size(), 1u);
        const AVFrame& out = *decoded[0]->GetFrame();
        EXPECT_EQ(out.format, c.decoded);
        EXPECT_EQ(out.color_range, c.decodedRange);
        // Against what went into the codec (RGB and NV12 are compared in the converted layout).
        const AVFrame& in = *converted->GetFrame();
        EXPECT_GT(Psnr(in, out), 35.0);
        ++n;
    }
}

// Cached frames come back saying what their values mean, so that they are shown as the source's.
TEST_F(CutscenesCodecTest, FramesComeBackWithTheirColourTags) {
    // Source tags and expected tags are listed apart because they differ for RGBA: its matrix goes
    // in unspecified and comes back as SMPTE 170M, since the conversion to YUV settles the matrix
    // but not primaries or transfer. In the other rows what goes in comes out, unspecified
    // included.
    struct Case {
        const char* codec;
        AVPixelFormat source;
        AVColorSpace space;
        AVColorPrimaries primaries;
        AVColorTransferCharacteristic transfer;
        AVColorSpace decodedSpace;
        AVColorPrimaries decodedPrimaries;
        AVColorTransferCharacteristic decodedTransfer;
    };
    const Case cases[] = {
        {"mjpeg", AV_PIX_FMT_YUV420P, AVCOL_SPC_BT709, AVCOL_PRI_BT709, AVCOL_TRC_BT709, AVCOL_SPC_BT709,
         AVCOL_PRI_BT709, AVCOL_TRC_BT709},
        {"mjpeg", AV_PIX_FMT_YUV420P, AVCOL_SPC_UNSPECIFIED, AVCOL_PRI_UNSPECIFIED, AVCOL_TRC_UNSPECIFIED,
         AVCOL_SPC_UNSPECIFIED, AVCOL_PRI_UNSPECIFIED, AVCOL_TRC_UNSPECIFIED},
        {"mjpeg", AV_PIX_FMT_NV12, AVCOL_SPC_BT2020_NCL, AVCOL_PRI_BT2020, AVCOL_TRC_ARIB_STD_B67, AVCOL_SPC_BT2020_NCL,
         AVCOL_PRI_BT2020, AVCOL_TRC_ARIB_STD_B67},
        // libyuv's conversion of RGB is BT.601.
        {"mjpeg", AV_PIX_FMT_RGBA, AVCOL_SPC_UNSPECIFIED, AVCOL_PRI_UNSPECIFIED, AVCOL_TRC_UNSPECIFIED,
         AVCOL_SPC_SMPTE170M, AVCOL_PRI_UNSPECIFIED, AVCOL_TRC_UNSPECIFIED},
        {"libx264", AV_PIX_FMT_YUV420P, AVCOL_SPC_BT709, AVCOL_PRI_BT709, AVCOL_TRC_BT709, AVCOL_SPC_BT709,
         AVCOL_PRI_BT709, AVCOL_TRC_BT709},
        {"libx264", AV_PIX_FMT_YUV420P, AVCOL_SPC_UNSPECIFIED, AVCOL_PRI_UNSPECIFIED, AVCOL_TRC_UNSPECIFIED,
         AVCOL_SPC_UNSPECIFIED, AVCOL_PRI_UNSPECIFIED, AVCOL_TRC_UNSPECIFIED},
    };
    int n = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.codec) + " " + av_get_pix_fmt_name(c.source) + " space " + std::to_string(c.space));
        CutscenesEncoder encoder(c.codec, 0);
        const auto source = MakeFrame(c.source, 64, 48, n, AVCOL_RANGE_MPEG);
        source->GetFrame()->colorspace = c.space;
        source->GetFrame()->color_primaries = c.primaries;
        source->GetFrame()->color_trc = c.transfer;
        ASSERT_EQ(encoder.Encode(source, PathOf(n)), nullptr);
        ASSERT_EQ(encoder.CloseEncoder(), nullptr);
        CutscenesDecoder decoder(c.codec);
        auto decoded = DecodeFile(decoder, PathOf(n));
        // An H.264 picture may wait in the decoder until the display order is settled, so the
        // frame is counted only after draining.
        ASSERT_EQ(decoder.Flush(decoded), nullptr);
        ASSERT_EQ(decoded.size(), 1u);
        const AVFrame& out = *decoded[0]->GetFrame();
        EXPECT_EQ(out.colorspace, c.decodedSpace);
        EXPECT_EQ(out.color_primaries, c.decodedPrimaries);
        EXPECT_EQ(out.color_trc, c.decodedTransfer);
        if (std::string(c.codec) == "mjpeg") {
            EXPECT_EQ(out.color_range, AVCOL_RANGE_MPEG);
        }
        ++n;
    }
    // A file written before the tag existed (no extradata) decodes as before.
    AVColorSpace space;
    AVColorPrimaries primaries;
    AVColorTransferCharacteristic transfer;
    EXPECT_FALSE(vel::ReadMjpegColourTag(nullptr, 0, &space, &primaries, &transfer));
    const auto tag = vel::MjpegColourTag(AVCOL_SPC_BT709, AVCOL_PRI_BT709, AVCOL_TRC_BT709);
    // A tag that is one byte short is turned down as a whole, not read in part.
    EXPECT_FALSE(vel::ReadMjpegColourTag(tag.data(), int32_t(tag.size()) - 1, &space, &primaries, &transfer));
}

TEST_F(CutscenesCodecTest, AClipTailRoundTripsThroughTheCacheOfALaterRun) {
    // The tail of a generated clip, as the file reader hands it out (YUV 4:2:0, video range).
    vel_testing::SoloReader tail(
        vel_testing::MakeClip(vel_testing::TestMedia::kCoded30, 1000, 1300, vel::TrackType::VIDEO));
    ASSERT_EQ(tail.prepareError, nullptr);
    const auto source = tail.ReadAll();
    ASSERT_GE(source.size(), 9u);
    const std::string root = dir_.File("root");
    auto item = std::make_shared<vel::CacheItem>();
    item->uriGroup = {vel_testing::TestMediaPath(vel_testing::TestMedia::kCoded30)};
    item->srcStartTimeMs = 1000;
    item->srcEndTimeMs = 1300;
    {
        // The enclosing block ends this cacher and the encoder before a second cacher opens the
        // same root, so the lookup has to work from what Save put on disk.
        vel::CutscenesCacher cacher(root);
        CutscenesEncoder encoder("mjpeg", 0);
        for (const auto& sample : source) {
            // A fresh UUID gives each sample its own file. The same path goes to Encode and into
            // the item's group, in source order, which later lets decoded frame i be compared with
            // source frame i.
            const std::string path = knife::JoinPath(cacher.GetCacheDir(), knife::NewUuidString());
            ASSERT_EQ(encoder.Encode(sample, path), nullptr);
            item->sampleGroupList.push_back({sample->GetMeta()->sourceTimeMs, 0, {path}});
        }
        // Closing first brings held-back packets into their files before the item that names those
        // files is saved.
        ASSERT_EQ(encoder.CloseEncoder(), nullptr);
        cacher.AddItem(item);
        cacher.Save();
    }
    vel::CutscenesCacher later(root);
    auto query = std::make_shared<vel::CacheItem>();
    query->uriGroup = item->uriGroup;
    query->srcStartTimeMs = 1000;
    query->srcEndTimeMs = 1300;
    ASSERT_TRUE(later.FindItem(query));
    // Groups up to the query's end (the frame at 1300 ms itself stays out).
    ASSERT_EQ(query->sampleGroupList.size(), source.size() - 1);
    CutscenesDecoder decoder("mjpeg");
    std::vector<std::shared_ptr<MediaSample>> decoded;
    for (const auto& group : query->sampleGroupList) {
        for (auto& frame : DecodeFile(decoder, group.pathList[0])) decoded.push_back(frame);
    }
    ASSERT_EQ(decoder.Flush(decoded), nullptr);
    ASSERT_EQ(decoded.size(), query->sampleGroupList.size());
    for (size_t i = 0; i < decoded.size(); ++i) {
        const AVFrame& in = *source[i]->GetFrame();
        const AVFrame& out = *decoded[i]->GetFrame();
        ASSERT_EQ(in.format, AV_PIX_FMT_YUV420P);
        EXPECT_EQ(out.format, AV_PIX_FMT_YUV420P);
        EXPECT_EQ(out.color_range, AVCOL_RANGE_MPEG);
        EXPECT_GT(Psnr(in, out), 35.0) << i;
        // PSNR alone might also pass for a neighbouring frame that looks much the same; the index
        // shows that the order was kept.
        EXPECT_EQ(vel_testing::FrameIndexOf(decoded[i]), vel_testing::FrameIndexOf(source[i]));
    }
}

TEST_F(CutscenesCodecTest, FramesAreTimedAtThirtyPerSecondAndASizeChangeRestartsWithTheOldHeadersWrittenFirst) {
    CutscenesEncoder encoder("mjpeg", 0);
    Watch(encoder);
    // Times are the frame number times 1000 / 30, cut to whole milliseconds: frame 2 is at 66, not
    // 67. Frame 30 falls on exactly 1000, where adding up steps of 33 would have drifted to 990.
    for (int i = 0; i < 31; ++i)
        ASSERT_EQ(encoder.Encode(MakeFrame(AV_PIX_FMT_YUV420P, 64, 48, i), PathOf(i)), nullptr);
    // Nothing closes the encoder between the two sizes, so Encode itself has to finish the 64x48
    // stream first. Otherwise packets still held back could be lost or get the new size in their
    // header.
    ASSERT_EQ(encoder.Encode(MakeFrame(AV_PIX_FMT_YUV420P, 32, 32, 0), PathOf(31)), nullptr);
    ASSERT_EQ(encoder.Encode(MakeFrame(AV_PIX_FMT_YUV420P, 32, 32, 1), PathOf(32)), nullptr);
    ASSERT_EQ(encoder.CloseEncoder(), nullptr);
    ASSERT_EQ(written_.size(), 33u);
    EXPECT_EQ(written_[0].pts, 0);
    EXPECT_EQ(written_[1].pts, 33);
    EXPECT_EQ(written_[2].pts, 66);
    EXPECT_EQ(written_[30].pts, 1000);
    for (int i = 0; i < 31; ++i) {
        EXPECT_EQ(written_[i].path, PathOf(i));
        EXPECT_EQ(written_[i].width, 64);
        EXPECT_EQ(written_[i].height, 48);
    }
    // The clock starts over with the new size: files 31 and 32 are at 0 and 33 instead of 1033 and
    // 1066.
    EXPECT_EQ(written_[31].pts, 0);
    EXPECT_EQ(written_[32].pts, 33);
    EXPECT_EQ(written_[31].width, 32);
    // The header of every file names the size it was encoded at.
    CutscenesDecoder decoder("mjpeg");
    std::vector<uint8_t> bytes;
    vel::PacketFileHeader header;
    ASSERT_TRUE(knife::ReadFile(PathOf(30), &bytes));
    ASSERT_EQ(vel::ParsePacketFile(bytes, PathOf(30), &header), nullptr);
    EXPECT_EQ(header.width, 64);
    ASSERT_TRUE(knife::ReadFile(PathOf(31), &bytes));
    ASSERT_EQ(vel::ParsePacketFile(bytes, PathOf(31), &header), nullptr);
    EXPECT_EQ(header.width, 32);
}

TEST_F(CutscenesCodecTest, WriteFailuresAreKeptAndNoFileIsLeft) {
    // The codec may hold a few frames back: the error comes with the packet of the first one.
    auto encodeUntilError = [](CutscenesEncoder& encoder, const std::string& path) {
        std::shared_ptr<vel::Error> error;
        // Stops at the first error; if 16 frames bring none, closing drains the codec and has to
        // bring it out. One path can serve for all the frames because no write to it succeeds.
        for (int i = 0; i < 16 && !error; ++i) error = encoder.Encode(MakeFrame(AV_PIX_FMT_YUV420P, 32, 32, i), path);
        return error ? error : encoder.CloseEncoder();
    };
    CutscenesEncoder encoder("mjpeg", 0);
    auto empty = encodeUntilError(encoder, "");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->code, -6);
    EXPECT_EQ(empty->desc, "cache filename empty");
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
    // The first error stays: neither a good path nor closing replaces it.
    EXPECT_EQ(encoder.Encode(MakeFrame(AV_PIX_FMT_YUV420P, 32, 32, 1), PathOf(1)), empty);
    // This compares shared pointers, so it must be the very same error object and not just an
    // equal message.
    EXPECT_EQ(encoder.CloseEncoder(), empty);
    EXPECT_FALSE(std::filesystem::exists(PathOf(1)));

    CutscenesEncoder other("mjpeg", 0);
    auto unwritable = encodeUntilError(other, dir_.File("missing/dir/file"));
    ASSERT_NE(unwritable, nullptr);
    EXPECT_EQ(unwritable->code, -4);
    EXPECT_NE(unwritable->desc.find("can't open file for writing: " + dir_.File("missing/dir/file")),
              std::string::npos);
    EXPECT_EQ(other.Encode(MakeFrame(AV_PIX_FMT_YUV420P, 32, 32, 1), PathOf(2)), unwritable);
    EXPECT_EQ(other.CloseEncoder(), unwritable);
}

// A constructor has no result to return, so the missing codec shows as the error of the first
// Encode or Decode.
TEST_F(CutscenesCodecTest, UnknownCodecsFailAtConstruction) {
    CutscenesEncoder encoder("no-such-codec", 0);
    auto error = encoder.Encode(MakeFrame(AV_PIX_FMT_YUV420P, 32, 32, 0), PathOf(0));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code, -3);
    EXPECT_EQ(error->desc, "CutscenesPreloader: no codec no-such-codec");
    CutscenesDecoder decoder("no-such-codec");
    std::vector<std::shared_ptr<MediaSample>> out;
    auto decodeError = decoder.Decode(MakeFrame(AV_PIX_FMT_YUV420P, 32, 32, 0), 32, 32, false, nullptr, 0, out);
    ASSERT_NE(decodeError, nullptr);
    EXPECT_EQ(decodeError->desc, "CutscenesDecoder: codec no-such-codec not found");
    CutscenesDecoder h264("libx264");  // FFmpeg's h264 decoder exists
    // Flush before any packet returns no error. It also shows that libx264, the name of an encoder
    // in FFmpeg, was resolved to a decoder.
    EXPECT_EQ(h264.Flush(out), nullptr);
}

TEST_F(CutscenesCodecTest, DecoderOpensOnceForOneHeaderAndAgainForAnother) {
    CutscenesEncoder encoder("mjpeg", 0);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(encoder.Encode(MakeFrame(AV_PIX_FMT_YUV420P, 64, 48, i), PathOf(i)), nullptr);
    ASSERT_EQ(encoder.Encode(MakeFrame(AV_PIX_FMT_YUV420P, 48, 32, 3), PathOf(3)), nullptr);
    ASSERT_EQ(encoder.CloseEncoder(), nullptr);
    CutscenesDecoder decoder("mjpeg");
    std::vector<std::shared_ptr<MediaSample>> frames;
    for (int i = 0; i < 3; ++i) {
        for (auto& f : DecodeFile(decoder, PathOf(i))) frames.push_back(f);
    }
    // Files 0 to 2 have the same size, so the decoder stays open across them; file 3 is 48x32 and
    // brings the count to 2.
    EXPECT_EQ(decoder.OpenCount(), 1);
    for (auto& f : DecodeFile(decoder, PathOf(3))) frames.push_back(f);
    EXPECT_EQ(decoder.OpenCount(), 2);
    ASSERT_EQ(decoder.Flush(frames), nullptr);
    // Frames that the first opening still held have to be handed out before those of the new size,
    // or the count or the order would be wrong.
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[2]->GetFrame()->width, 64);
    EXPECT_EQ(frames[3]->GetFrame()->width, 48);
}

TEST_F(CutscenesCodecTest, DamagedPacketFilesAreRefused) {
    CutscenesEncoder encoder("mjpeg", 0);
    ASSERT_EQ(encoder.Encode(MakeFrame(AV_PIX_FMT_YUV420P, 32, 32, 0), PathOf(0)), nullptr);
    ASSERT_EQ(encoder.CloseEncoder(), nullptr);
    std::vector<uint8_t> good;
    ASSERT_TRUE(knife::ReadFile(PathOf(0), &good));
    // Works on a copy, so good stays intact and calls can be nested to change two fields. The
    // lowest byte goes first: 5000 is 0x1388 and becomes 88 13 00 00, and -1 becomes four ff
    // bytes.
    auto put32 = [](std::vector<uint8_t> bytes, size_t at, int32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(uint32_t(value) >> (8 * i));
        return bytes;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> shortFile(good.begin(), good.begin() + 1000);
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    // The patched fields are four-byte integers: version at 0, width at 4, height at 8, file size
    // at 13 and extradata size at 1041. The stored file size has to match the real length, so one
    // extra byte in the file is refused just as a number 10 too high is.
    const Case cases[] = {
        {"empty", {}},
        {"shorter than a header", shortFile},
        {"version 2", put32(good, 0, 2)},
        {"one byte more than its size", longer},
        {"size below the header", put32(put32(good, 13, 1000), 0, 1)},
        {"size of another file", put32(good, 13, int32_t(good.size()) + 10)},
        {"extradata size 5000", put32(good, 1041, 5000)},
        {"extradata size -1", put32(good, 1041, -1)},
        {"width 0", put32(good, 4, 0)},
        {"height -4", put32(good, 8, -4)},
    };
    for (const Case& c : cases) {
        vel::PacketFileHeader header;
        auto error = vel::ParsePacketFile(c.bytes, "p", &header);
        ASSERT_NE(error, nullptr) << c.name;
        EXPECT_EQ(error->code, -5) << c.name;
    }
    vel::PacketFileHeader header;
    // The undamaged bytes still parse, so the refusals above come from the damage and not from the
    // starting file.
    EXPECT_EQ(vel::ParsePacketFile(good, "p", &header), nullptr);
}

}  // namespace
