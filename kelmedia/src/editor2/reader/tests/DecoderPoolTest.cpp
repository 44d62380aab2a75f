/*
 * Checks the pool that hands a frame output, with its already opened decoder, from one reader to
 * the next. Put files an output under a path and a track key, Take removes the matching output
 * that was put first, and Retain releases the outputs a given list has no place for. The first two
 * tests only compare pointers and pull no frames; the last runs the whole handover between two
 * readers of one file.
 */
#include <gtest/gtest.h>

#include "ReaderTestUtil.h"
#include "editor2/reader/DecoderPool.h"

namespace {

using vel_testing::TestMedia;
using vel_testing::TestMediaPath;

using OutputPtr = std::shared_ptr<vel::MediaAssetReaderFrameOutput>;

// The asset is static, so the file is opened once, while each call builds a new output. The
// distinct pointers let the tests tell apart two entries with the same path and key.
OutputPtr MakeOutput() {
    static auto asset = vel_testing::OpenAsset(TestMediaPath(TestMedia::kLens0));
    return std::make_shared<vel::MediaAssetReaderFrameOutput>(vel_testing::TrackOf(asset, AVMEDIA_TYPE_VIDEO),
                                                              vel::OutputSettings{});
}

TEST(DecoderPoolTest, TakeMatchesPathAndKeyExactlyInPutOrder) {
    vel::DecoderPool pool;
    EXPECT_EQ(pool.Take("p", "v:0"), nullptr);
    OutputPtr a = MakeOutput();
    OutputPtr b = MakeOutput();
    pool.Put("/m/clip.mp4", "v:0", a);
    pool.Put("/m/clip.mp4", "v:0", b);
    // A miss must leave the pool as it was: after a wrong key and a path differing only in case,
    // the next two takes still find a and then b.
    EXPECT_EQ(pool.Take("/m/clip.mp4", "a:0"), nullptr);
    EXPECT_EQ(pool.Take("/m/CLIP.mp4", "v:0"), nullptr);
    EXPECT_EQ(pool.Take("/m/clip.mp4", "v:0"), a);
    EXPECT_EQ(pool.Take("/m/clip.mp4", "v:0"), b);
    EXPECT_EQ(pool.Size(), 0u);
}

TEST(DecoderPoolTest, RetainKeepsOnePerPairInListOrderAndReleasesTheRest) {
    vel::DecoderPool pool;
    OutputPtr p1 = MakeOutput();
    OutputPtr q = MakeOutput();
    // Watches the second output without owning it. Once the scope below ends, the pool is its sole
    // owner, so an expired pointer means that the pool let go of it.
    std::weak_ptr<vel::MediaAssetReaderFrameOutput> p2;
    {
        OutputPtr second = MakeOutput();
        p2 = second;
        pool.Put("p", "v:0", p1);
        pool.Put("q", "v:0", q);
        pool.Put("p", "v:0", second);
    }
    // The list names p once, so there is one place for two outputs: p1, put first, stays and the
    // second goes, leaving 2 of 3.
    pool.Retain({{"q", "v:0"}, {"p", "v:0"}});
    EXPECT_TRUE(p2.expired());
    EXPECT_EQ(pool.Size(), 2u);
    EXPECT_EQ(pool.Take("q", "v:0"), q);
    EXPECT_EQ(pool.Take("p", "v:0"), p1);

    std::weak_ptr<vel::MediaAssetReaderFrameOutput> gone;
    {
        OutputPtr only = MakeOutput();
        gone = only;
        pool.Put("p", "v:0", only);
    }
    pool.Retain({});
    EXPECT_EQ(pool.Size(), 0u);
    EXPECT_TRUE(gone.expired());
}

TEST(DecoderPoolTest, APooledOutputKeepsItsDecoderForTheNextReader) {
    const std::string path = TestMediaPath(TestMedia::kLens0);
    const std::vector<int64_t> frames = vel_testing::ProbedFramePts(path, "v:0");
    vel::DecoderPool pool;
    auto asset = vel_testing::OpenAsset(path);
    auto track = vel_testing::TrackOf(asset, AVMEDIA_TYPE_VIDEO);
    {
        auto reader = std::make_shared<vel::MediaAssetReader>(asset);
        auto output = std::make_shared<vel::MediaAssetReaderFrameOutput>(track, vel::OutputSettings{});
        vel_testing::CaptureAll([&] { reader->AddOutput(output); });
        ASSERT_EQ(reader->StartReading(), nullptr);
        std::shared_ptr<vel::MediaSample> sample;
        ASSERT_EQ(output->NextSample(sample), nullptr);
        // What a clip reader does when it disconnects.
        reader->RemoveOutput(output);
        output->Flush();
        output->ResetReader();
        pool.Put(path, "v:0", output);
    }
    auto reused = pool.Take(path, "v:0");
    ASSERT_TRUE(reused);
    const vel::FFmpegDecoder* decoder = reused->GetDecoder();
    auto second = vel_testing::OpenAsset(path);
    auto reader = std::make_shared<vel::MediaAssetReader>(second);
    std::string log = vel_testing::CaptureAll([&] { reader->AddOutput(reused); });
    EXPECT_EQ(log.find("Open FFmpegDecoder"), std::string::npos);  // no new decoder opened
    ASSERT_EQ(reader->StartReading(), nullptr);
    // Backward seeking lands on a key frame at or before frame 20, and NextSampleToTime then
    // decodes forward to the target.
    ASSERT_EQ(reader->SeekTo(track->trackId, frames[20], AVSEEK_FLAG_BACKWARD), nullptr);
    std::shared_ptr<vel::MediaSample> sample;
    vel_testing::CaptureAll([&] { ASSERT_EQ(reused->NextSampleToTime(sample, frames[20], vel::kNextOnly), nullptr); });
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->GetFrame()->pts, frames[20]);
    EXPECT_EQ(reused->GetDecoder(), decoder);
}

}  // namespace
