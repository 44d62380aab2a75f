/*
 * Checks how a RenderFrameGroup derives its timestamp, texture ids and RGB frames from the frames
 * it holds, and how SetFrames swaps in converted ones. Those tests use made-up ids and need no
 * graphics context. The last test draws on the GlTest fixture for real textures and follows a
 * RenderFrame through destruction and the next commit, where the resources under its label are
 * released.
 */
#include "Media/RenderFrameGroup.h"

#include <gtest/gtest.h>

#include "GlTestSupport.h"
#include "editor2/MediaSample.h"

namespace kelrender {
namespace {

// A YUV frame still waiting for its conversion to RGB.
class Nv12Frame : public TextureFrame {
public:
    // Derives from TextureFrame and not from RgbTextureFrame, so a group can't return it in its
    // list of RGB frames and has to put something else in its place.
    Nv12Frame() : TextureFrame(64, 32) {}
    int32_t GetFormat() const override { return NV12_VIDEO_RANGE; }
    int32_t GetColorStandard() const override { return 1; }
    int32_t ConfigConverter(const std::shared_ptr<ColorConverter>&) override { return 0; }
};

// The media time is set 1000 ms apart from the source time, so a group that read the wrong field
// would fail: Meta(40) has to give 40, not 1040.
std::shared_ptr<vel::MediaSampleMeta> Meta(int64_t sourceTimeMs) {
    auto meta = std::make_shared<vel::MediaSampleMeta>();
    meta->sourceTimeMs = sourceTimeMs;
    meta->mediaTimeMs = sourceTimeMs + 1000;
    return meta;
}

std::shared_ptr<RenderFrame> Frame(std::shared_ptr<vel::MediaSampleMeta> meta, std::shared_ptr<TextureFrame> texture) {
    return std::make_shared<RenderFrame>(std::move(meta), std::move(texture));
}

TEST(RenderFrameGroup, TimesTexturesAndIdsFollowTheFirstFrameAndEachFramesKind) {
    const Oryol::Id id(11, 4, 2);
    const auto rgb = std::make_shared<OryolRgbTextureFrame>(id, 64, 32, false);
    const auto nv12 = std::make_shared<Nv12Frame>();
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<RenderFrame>> frames;
        double timestamp;
        std::vector<Oryol::Id> ids;
    };
    // Only the first frame decides the time: 1234 wins over the later 99, and a first frame
    // without meta gives 0 even though the second one carries 500. The ids keep one entry per
    // frame, with a default Id where there is no RGB texture.
    const Case cases[] = {
        {"no frames", {}, 0.0, {}},
        {"first frame without meta", {Frame(nullptr, rgb), Frame(Meta(500), rgb)}, 0.0, {id, id}},
        {"first frame's source time", {Frame(Meta(1234), rgb), Frame(Meta(99), nv12)}, 1234.0, {id, Oryol::Id()}},
        {"one NV12 frame", {Frame(Meta(40), nv12)}, 40.0, {Oryol::Id()}},
        {"frame without picture", {Frame(Meta(7), nullptr)}, 7.0, {Oryol::Id()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RenderFrameGroup group(nullptr, c.frames);
        EXPECT_FALSE(group.IsConverted());
        EXPECT_EQ(c.timestamp, group.GetTimestamp());
        EXPECT_EQ(c.ids, group.GetTextureIds());
        const std::vector<std::shared_ptr<RgbTextureFrame>> textures = group.GetTextureFrames();
        // Stops the test on a size mismatch, since the loop below indexes both lists with the same
        // i.
        ASSERT_EQ(c.frames.size(), textures.size());
        for (size_t i = 0; i < textures.size(); ++i) {
            ASSERT_TRUE(textures[i]);
            if (c.frames[i]->GetTextureFrame() == rgb) {
                EXPECT_EQ(rgb.get(), textures[i].get());
            } else {
                // Not RGB yet: a fresh empty frame stands in.
                EXPECT_EQ(0, textures[i]->GetWidth());
                EXPECT_EQ(0, textures[i]->GetHeight());
                EXPECT_FALSE(textures[i]->GetTextureId().IsValid());
            }
        }
    }
}

TEST(RenderFrameGroup, ConvertedFramesReplaceTheOriginalsAndShareTheirTextures) {
    const auto sampleGroup = std::make_shared<vel::VideoSampleGroup>(std::vector<std::shared_ptr<vel::MediaSample>>{});
    RenderFrameGroup group(sampleGroup, {Frame(Meta(40), std::make_shared<Nv12Frame>())});
    EXPECT_EQ(sampleGroup, group.GetSampleGroup());
    const auto rgb = std::make_shared<OryolRgbTextureFrame>(Oryol::Id(3, 1, 2), 64, 32, false);
    // The new frame takes over the meta of the old one, which is why the timestamp is still 40
    // after the swap.
    group.SetFrames({Frame(group.GetFrames()[0]->GetMeta(), rgb)});
    EXPECT_TRUE(group.IsConverted());
    EXPECT_EQ(40.0, group.GetTimestamp());
    // Counted after SetFrames, so the group's own reference is already included and the one extra
    // owner afterwards is the returned vector.
    const long before = rgb.use_count();
    const std::vector<std::shared_ptr<RgbTextureFrame>> textures = group.GetTextureFrames();
    EXPECT_EQ(rgb.get(), textures[0].get());
    EXPECT_EQ(before + 1, rgb.use_count());
}

class RenderFrameResources : public vel_testing::GlTest {};

// A frame owns the resources of its label only: they go at the first commit after the frame.
TEST_F(RenderFrameResources, LabelledFrameFreesItsResourcesAtTheNextCommitAndUnlabelledNone) {
    const vel_testing::Picture picture = vel_testing::PatternPicture(8, 4);
    const Oryol::Id unlabelled = CreateTexture(picture, false);
    // Only what is created between push and pop belongs to the label, so the first texture stays
    // outside it.
    const Oryol::ResourceLabel label = gfx->PushResourceLabel();
    const Oryol::Id labelled = CreateTexture(picture, false);
    gfx->PopResourceLabel();
    const auto valid = [this](const Oryol::Id& id) {
        return gfx->QueryResourceInfo(id).State == Oryol::ResourceState::Valid;
    };

    // With -1 as the label the frame owns no resources, so its end and a commit leave both
    // textures valid.
    auto frame =
        std::make_shared<RenderFrame>(nullptr, std::make_shared<OryolRgbTextureFrame>(unlabelled, 8, 4, true), ctx, -1);
    frame.reset();
    gfx->CommitFrameWithoutPresent();
    EXPECT_TRUE(valid(unlabelled));
    EXPECT_TRUE(valid(labelled));

    frame = std::make_shared<RenderFrame>(nullptr, std::make_shared<OryolRgbTextureFrame>(labelled, 8, 4, true), ctx,
                                          int32_t(label.Value));
    frame.reset();
    // Destroying the frame isn't enough to free the texture; it stays valid until the commit
    // below.
    EXPECT_TRUE(valid(labelled));
    gfx->CommitFrameWithoutPresent();
    EXPECT_FALSE(valid(labelled));
    EXPECT_TRUE(valid(unlabelled));
}

}  // namespace
}  // namespace kelrender
