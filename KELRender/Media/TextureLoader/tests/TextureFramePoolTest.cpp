/*
 * Checks how the pool builds its slots of frames, goes round them and decides to build them anew.
 * LoadGroup plays the part of the pool's user, and most tests run it with fake loaders that need
 * no GL and count the frames they create and release. The last test uses real loaders to show
 * which colour properties of a picture force a rebuild.
 */
#include <gtest/gtest.h>

#include <set>

#include "GlTestSupport.h"
#include "LoaderTestSupport.h"
#include "LogCapture.h"
#include "Media/TextureFramePool.h"
#include "Media/TextureLoader/Nv12TextureLoader.h"
#include "Media/TextureLoader/RgbTextureLoader.h"

namespace {

using kelrender::TextureFrame;
using kelrender::TextureFramePool;
using vel_testing::AllocFrame;
using vel_testing::CaptureAll;
using vel_testing::SampleOf;

// A frame without textures, for tests that look only at identity and size. Its format and colour
// standard are fixed, and it cannot be converted.
class FakeFrame : public TextureFrame {
public:
    using TextureFrame::TextureFrame;
    int32_t GetFormat() const override { return NV12_VIDEO_RANGE; }
    int32_t GetColorStandard() const override { return 2; }
    int32_t ConfigConverter(const std::shared_ptr<kelrender::ColorConverter>&) override { return -1; }
};

// Takes one pixel format; frames fit pictures of their size.
class FakeLoader : public kelrender::TextureLoader {
public:
    // The base gets a null context, which is enough because the overrides here make no GL calls.
    explicit FakeLoader(AVPixelFormat format) : TextureLoader(nullptr), format_(format) {}
    bool CanLoad(const std::shared_ptr<vel::MediaSample>& s) override {
        // Only this method copes with a null sample or picture. Creating a frame and testing it
        // for reuse read the picture directly, so they need a sample that was accepted here.
        return s && s->GetFrame() && s->GetFrame()->format == format_;
    }
    std::shared_ptr<TextureFrame> CreateTextureFrame(const std::shared_ptr<vel::MediaSample>& s) override {
        ++created;
        return std::make_shared<FakeFrame>(s->GetFrame()->width, s->GetFrame()->height);
    }
    void ReleaseTextureFrame(const kelrender::TextureFrameEntry&) override { ++released; }
    bool CanReuse(const std::shared_ptr<TextureFrame>& f, const std::shared_ptr<vel::MediaSample>& s) override {
        return f->GetWidth() == s->GetFrame()->width && f->GetHeight() == s->GetFrame()->height;
    }
    bool LoadFrame(const std::shared_ptr<vel::MediaSample>&, const std::shared_ptr<TextureFrame>&) override {
        return true;
    }
    int created = 0;
    int released = 0;

private:
    AVPixelFormat format_;
};

TextureFramePool::Samples Group(std::initializer_list<AVPixelFormat> formats, int width = 32) {
    TextureFramePool::Samples samples;
    for (AVPixelFormat f : formats) samples.push_back(SampleOf(AllocFrame(f, width, 16)));
    return samples;
}

// What the video texture does with each group: rebuild when needed, take the slot, advance.
std::vector<std::shared_ptr<TextureFrame>> LoadGroup(TextureFramePool& pool, const TextureFramePool::Samples& samples,
                                                     bool* rebuilt = nullptr) {
    // Asked before anything is touched: ResetPool replaces the frames of every slot, so it is
    // called only when the group no longer fits.
    const bool reuse = pool.CanReuse(samples);
    if (!reuse) pool.ResetPool(samples);
    if (rebuilt) *rebuilt = !reuse;
    std::vector<std::shared_ptr<TextureFrame>> frames;
    auto& slot = pool.GetCurrentSlot();
    for (size_t i = 0; i < slot.size(); ++i) {
        // An entry without a loader stands for a sample nobody takes. Its null frame is still
        // added, so results keep the positions of the samples.
        if (slot[i].loader) {
            EXPECT_TRUE(slot[i].loader->LoadFrame(samples[i], slot[i].frame));
        }
        frames.push_back(slot[i].frame);
    }
    // Comes last, since slot refers to the current slot until then; the next group gets the next
    // one.
    pool.Advance();
    return frames;
}

TEST(TextureFramePoolTest, SlotsAreFilledInTurnAndReusedWithoutNewFrames) {
    auto nv12 = std::make_shared<FakeLoader>(AV_PIX_FMT_NV12);
    auto rgb = std::make_shared<FakeLoader>(AV_PIX_FMT_RGB24);
    TextureFramePool::Loaders loaders = {nv12, rgb};
    TextureFramePool pool(3, loaders);
    // A new pool has no frames yet, so even a supported group needs a reset first.
    EXPECT_FALSE(pool.CanReuse(Group({AV_PIX_FMT_NV12})));

    bool rebuilt = false;
    auto first = LoadGroup(pool, Group({AV_PIX_FMT_NV12, AV_PIX_FMT_NV12}), &rebuilt);
    EXPECT_TRUE(rebuilt);
    // The reset fills all slots at once: 3 slots of 2 samples make 6 frames, though only one slot
    // has been loaded.
    EXPECT_EQ(nv12->created, 6);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_NE(first[0], first[1]);
    // Collects the frames handed out so far. An insert that fails below means a slot came round
    // too early.
    std::set<std::shared_ptr<TextureFrame>> seen(first.begin(), first.end());
    for (int i = 0; i < 2; ++i) {
        auto frames = LoadGroup(pool, Group({AV_PIX_FMT_NV12, AV_PIX_FMT_NV12}), &rebuilt);
        EXPECT_FALSE(rebuilt);
        for (auto& f : frames) EXPECT_TRUE(seen.insert(f).second) << "slot " << i + 1 << " repeats a frame";
    }
    // The fourth group wraps round to the first of the 3 slots and gets the very same frames, with
    // none created.
    EXPECT_EQ(LoadGroup(pool, Group({AV_PIX_FMT_NV12, AV_PIX_FMT_NV12})), first);
    EXPECT_EQ(nv12->created, 6);

    // A new size, another format for an entry, one more sample: all slots made again.
    LoadGroup(pool, Group({AV_PIX_FMT_NV12, AV_PIX_FMT_NV12}, 48), &rebuilt);
    EXPECT_TRUE(rebuilt);
    // The 6 frames of the old size went back through their loader when the slots were rebuilt.
    EXPECT_EQ(nv12->released, 6);
    LoadGroup(pool, Group({AV_PIX_FMT_NV12, AV_PIX_FMT_RGB24}, 48), &rebuilt);
    EXPECT_TRUE(rebuilt);
    // One RGB entry in each of the 3 slots.
    EXPECT_EQ(rgb->created, 3);
    LoadGroup(pool, Group({AV_PIX_FMT_NV12, AV_PIX_FMT_RGB24, AV_PIX_FMT_RGB24}, 48), &rebuilt);
    EXPECT_TRUE(rebuilt);
    EXPECT_EQ(pool.GetCurrentIndex(), 1u);
}

TEST(TextureFramePoolTest, UnsupportedSamplesLeaveEmptyEntriesOncePerSlot) {
    auto nv12 = std::make_shared<FakeLoader>(AV_PIX_FMT_NV12);
    TextureFramePool::Loaders loaders = {nv12};
    TextureFramePool pool(3, loaders);
    std::vector<std::shared_ptr<TextureFrame>> frames;
    const std::string log = CaptureAll([&] { frames = LoadGroup(pool, Group({AV_PIX_FMT_NV12, AV_PIX_FMT_YUV444P})); });
    // Pins the number that the log message below is searched for.
    EXPECT_EQ(AV_PIX_FMT_YUV444P, 5);
    // The message comes once per slot while the 3 slots are built, not once per load.
    EXPECT_EQ(vel_testing::Count(log, "Unsupported format 5"), 3);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_TRUE(frames[0]);
    EXPECT_FALSE(frames[1]);
    // The group keeps its slots.
    const std::string later = CaptureAll([&] {
        // Starts as true, so the check below passes only if LoadGroup cleared it.
        bool rebuilt = true;
        LoadGroup(pool, Group({AV_PIX_FMT_NV12, AV_PIX_FMT_YUV444P}), &rebuilt);
        EXPECT_FALSE(rebuilt);
    });
    EXPECT_EQ(later.find("Unsupported format"), std::string::npos);
}

TEST(TextureFramePoolTest, OneSlotHandsOutTheSameFramesEveryTime) {
    auto nv12 = std::make_shared<FakeLoader>(AV_PIX_FMT_NV12);
    TextureFramePool::Loaders loaders = {nv12};
    TextureFramePool pool(1, loaders);
    auto first = LoadGroup(pool, Group({AV_PIX_FMT_NV12}));
    // With a single slot, advancing leads back to it, so each group overwrites the frames of the
    // one before.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(LoadGroup(pool, Group({AV_PIX_FMT_NV12})), first);
    EXPECT_EQ(nv12->created, 1);
}

class TextureFramePoolGlTest : public vel_testing::GlTest {};

TEST_F(TextureFramePoolGlTest, ColourSpaceRebuildsTheSlotsButRangeAloneDoesNot) {
    TextureFramePool::Loaders loaders = {std::make_shared<kelrender::Nv12TextureLoader>(ctx),
                                         std::make_shared<kelrender::RgbTextureLoader>(ctx)};
    TextureFramePool pool(2, loaders);
    // Size and pixel format stay the same, so a rebuild can only come from the range or the colour
    // space.
    auto picture = [](AVColorRange range, AVColorSpace space) {
        auto frame = AllocFrame(AV_PIX_FMT_NV12, 32, 16);
        frame->color_range = range;
        frame->colorspace = space;
        return TextureFramePool::Samples{SampleOf(frame)};
    };
    bool rebuilt = false;
    auto first = LoadGroup(pool, picture(AVCOL_RANGE_MPEG, AVCOL_SPC_BT709), &rebuilt);
    EXPECT_TRUE(rebuilt);
    // Uses up the second of the 2 slots, so the full range group below lands on the first one
    // again and can be compared with its frames.
    LoadGroup(pool, picture(AVCOL_RANGE_MPEG, AVCOL_SPC_BT709));
    auto full = LoadGroup(pool, picture(AVCOL_RANGE_JPEG, AVCOL_SPC_BT709), &rebuilt);
    EXPECT_FALSE(rebuilt);
    EXPECT_EQ(full, first);
    // The reused frame reports the new range because loading sets it again; nothing was created
    // for it.
    EXPECT_EQ(full[0]->GetFormat(), TextureFrame::NV12_FULL_RANGE);
    // BT.709 has code 1 and BT.470BG falls under code 2, so the existing frames no longer match.
    auto other = LoadGroup(pool, picture(AVCOL_RANGE_JPEG, AVCOL_SPC_BT470BG), &rebuilt);
    EXPECT_TRUE(rebuilt);
    EXPECT_EQ(other[0]->GetColorStandard(), 2);
}

}  // namespace
