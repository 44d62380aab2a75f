// The settings and inputs of the utility filters, missing images, and multi-pass drawing.
#include <gtest/gtest.h>

#include "FilterTestSupport.h"
#include "Filters/AlphaBlendFilter.h"
#include "Filters/AlphaMaskBlendFilter.h"
#include "Filters/FilterObjectFactory.h"
#include "Filters/LookFilter.h"
#include "Filters/LookupFilter.h"
#include "Filters/LutFilter.h"
#include "Filters/RoundedRectangleFilter.h"
#include "Filters/WatermarkFilter.h"
#include "Gfx/OffscreenEnv.h"
#include "LogCapture.h"
#include "Source/ImageAsset.h"

namespace kelrender {
namespace {

using vel_testing::Picture;

constexpr int kW = 48;
constexpr int kH = 32;

// Read-back (top row first) turned into input order: texture row 0 is drawn at the bottom.
Picture InInputOrder(const Picture& read) {
    // The copy supplies the size; the loop then overwrites the pixels from the mirrored row. With
    // 32 rows, row 0 takes row 31.
    Picture p = read;
    for (int y = 0; y < read.height; ++y) {
        for (int x = 0; x < read.width; ++x) p.at(x, y) = read.at(x, read.height - 1 - y);
    }
    return p;
}

// The largest channel error, so one bound covers all four channels.
int MaxAbs(glm::ivec4 v) {
    v = glm::abs(v);
    return std::max(std::max(v.x, v.y), std::max(v.z, v.w));
}

// Pixels are paired by index and the sizes are not compared, so b needs at least as many pixels as
// a. The result runs from 0 for equal pictures to 255.
int Difference(const Picture& a, const Picture& b) {
    int worst = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(int(a.pixels[i][c]) - int(b.pixels[i][c])));
    }
    return worst;
}

Picture Filled(glm::u8vec4 colour) { return Picture{kW, kH, std::vector<glm::u8vec4>(size_t(kW) * kH, colour)}; }

std::shared_ptr<ImageAsset> Image(const Picture& picture) {
    return std::make_shared<ImageAsset>(vel_testing::Png(picture));
}

class FilterBehaviourTest : public vel_testing::FilterTest {
protected:
    // A picture with transparent parts, so that alpha is checked too.
    Picture Input() {
        Picture p = vel_testing::PatternPicture(kW, kH);
        for (int y = 0; y < kH; ++y) {
            // Alpha falls from 255 at the left to 20 at x = 47. A picture wider than 52 columns
            // would wrap the byte.
            for (int x = 0; x < kW; ++x) p.at(x, y).a = uint8_t(255 - 5 * x);
        }
        return p;
    }
    // Counts used slots in the context's texture pool. Tests take it before and after a step and
    // compare, since the fixture and the input hold textures too.
    int LiveTextures(Oryol::Gfx* g) { return g->QueryPoolInfo(Oryol::GfxResourceType::Texture).NumUsedSlots; }
};

TEST_F(FilterBehaviourTest, AlphaBlendShowsTheBackgroundAtZeroAndTheInputAtOne) {
    const Picture input = Input();
    const Picture background = vel_testing::SmoothPicture(kW, kH);
    const Oryol::Id texture = CreateTexture(input, true);
    AlphaBlendFilter blend;
    EXPECT_EQ(0.0f, blend.GetAlpha());
    blend.SetBackgroundImage(Image(background));
    // Alpha is still 0 here, so the uploaded background must cover the input. One step of rounding
    // is allowed; the input itself must come back exactly at alpha 1.
    EXPECT_LE(Difference(background, InInputOrder(Run(blend, {texture}, kW, kH))), 1);
    blend.SetAlpha(1.0f);
    EXPECT_EQ(0, Difference(input, InInputOrder(Run(blend, {texture}, kW, kH))));

    // A background texture replaces the uploaded image.
    const Picture other = Filled(glm::u8vec4(20, 200, 90, 255));
    blend.SetAlpha(0.0f);
    // The second texture in the list takes the background's place. The flat colour differs from
    // the image set before, so a stale background would show.
    EXPECT_EQ(0, Difference(other, InInputOrder(Run(blend, {texture, CreateTexture(other, true)}, kW, kH))));

    // A mask's alpha picks input or background.
    AlphaMaskBlendFilter masked;
    Picture mask = Filled(glm::u8vec4(0, 0, 0, 0));
    for (int y = 0; y < kH; ++y) {
        // The right half, from x = 24, is opaque in the mask and selects the input; the left half
        // stays 0 and selects the background.
        for (int x = kW / 2; x < kW; ++x) mask.at(x, y).a = 255;
    }
    masked.SetMaskImage(Image(mask));
    masked.SetBackgroundImage(Image(background));
    const Picture read = InInputOrder(Run(masked, {texture}, kW, kH));
    // The outer columns and the two beside the border, 23 and 24, catch a mask that is shifted or
    // blurred by one pixel.
    for (int x : {0, kW / 2 - 1, kW / 2, kW - 1}) {
        EXPECT_EQ(x < kW / 2 ? background.at(x, 5) : input.at(x, 5), read.at(x, 5)) << x;
    }
    gfx->CommitFrameWithoutPresent();
}

TEST_F(FilterBehaviourTest, WatermarkCoversItsRectangleTopRowUpAndLeavesTheRestBitForBit) {
    const Picture input = Input();
    const Oryol::Id texture = CreateTexture(input, true);
    Picture mark = vel_testing::SmoothPicture(kW, kH);
    WatermarkFilter watermark;
    // Without a rectangle the input passes unchanged.
    EXPECT_EQ(0, Difference(input, InInputOrder(Run(watermark, {texture}, kW, kH))));
    // A rectangle of zero width with a real image takes the pass-through branch, which keeps a
    // zero size out of the program's division.
    watermark.SetWatermark(Image(mark), glm::vec4(0, 0, 0, kH));
    EXPECT_EQ(0, Difference(input, InInputOrder(Run(watermark, {texture}, kW, kH))));

    // The whole viewport: the image's first row at the top of the output, the input's alpha kept.
    watermark.SetWatermark(Image(mark), glm::vec4(0, 0, kW, kH));
    const Picture top = Run(watermark, {texture}, kW, kH);  // top row first
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            // The read-back has its top row first, as the image has, so mark uses y directly. The
            // input is drawn with row 0 at the bottom, so its alpha comes from the mirrored row:
            // output row 0 pairs mark row 0 with input row 31.
            const glm::ivec4 want(mark.at(x, y).r, mark.at(x, y).g, mark.at(x, y).b, input.at(x, kH - 1 - y).a);
            ASSERT_LE(MaxAbs(want - glm::ivec4(top.at(x, y))), 1) << x << ", " << y;
        }
    }

    // A rectangle at the bottom left: outside it the input comes back exactly.
    watermark.SetWatermark(Image(mark), glm::vec4(0, 0, 16, 8));
    // Input order puts the bottom output row at y = 0, the same direction as the rectangle's y.
    // The stamped area is therefore x < 16 and y < 8 in this picture.
    const Picture read = InInputOrder(Run(watermark, {texture}, kW, kH));
    int outside = 0;
    int inside = 0;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            if (x < 16 && y < 8) {
                // Adds 1 for a pixel that changed. Some stamped pixels may happen to equal the
                // input, so they are counted instead of being required to differ.
                inside += read.at(x, y) != input.at(x, y);
            } else {
                EXPECT_EQ(input.at(x, y), read.at(x, y)) << x << ", " << y;
                ++outside;
            }
        }
    }
    // The rectangle holds 16 * 8 = 128 pixels; more than 100 changed ones show that the mark was
    // drawn there.
    EXPECT_GT(inside, 100);
    gfx->CommitFrameWithoutPresent();
}

TEST_F(FilterBehaviourTest, RoundedCornersTurnTransparentWhiteOutsideTheirCircles) {
    const Picture input = Filled(glm::u8vec4(40, 80, 120, 255));
    const Oryol::Id texture = CreateTexture(input, true);
    RoundedRectangleFilter none(0.0f);
    // The input has one colour, so the read-back needs no turning over before the comparison.
    EXPECT_EQ(0, Difference(input, Run(none, {texture}, kW, kH)));

    // The default radius is part of the contract: the pixel positions checked below are worked out
    // for 10.
    RoundedRectangleFilter rounded;
    EXPECT_EQ(10.0f, rounded.GetRadius());
    const Picture read = Run(rounded, {texture}, kW, kH);
    const glm::u8vec4 clear(255, 255, 255, 0);
    for (const glm::ivec2& corner :
         {glm::ivec2(0, 0), glm::ivec2(kW - 1, 0), glm::ivec2(0, kH - 1), glm::ivec2(kW - 1, kH - 1)}) {
        EXPECT_EQ(clear, read.at(corner.x, corner.y)) << corner.x << ", " << corner.y;
    }
    // The circle about (10, 10) crosses pixel (2, 3), whose centre lies inside it, and passes
    // (1, 3), whose centre lies outside.
    EXPECT_EQ(input.at(2, 3), read.at(2, kH - 1 - 3));
    // Pixel centres decide. From (10, 10) to (2.5, 3.5) is about 9.92, inside the radius of 10; to
    // (1.5, 3.5) it is about 10.70, outside.
    EXPECT_EQ(clear, read.at(1, kH - 1 - 3));
    // Column 10 is where the straight bottom edge begins, so its lowest pixel must keep the
    // input's colour.
    EXPECT_EQ(input.at(10, 0), read.at(10, kH - 1));
    EXPECT_EQ(input.at(kW / 2, kH / 2), read.at(kW / 2, kH / 2));
    gfx->CommitFrameWithoutPresent();
}

TEST_F(FilterBehaviourTest, LutTableIsUploadedOnceAndBadTablesAreRefused) {
    Oryol::OffscreenEnv second(ctx);  // outlives the filter bound to it
    ASSERT_TRUE(second.IsValid());
    const Picture input = vel_testing::SmoothPicture(kW, kH);
    const Oryol::Id texture = CreateTexture(input, true);
    // Inverts every channel.
    std::vector<uint8_t> invert;
    // Red varies fastest: bit 0 of i is red, bit 1 green and bit 2 blue. Entry 0 (black) maps to
    // white, and entry 1 (full red) maps to (0, 255, 255).
    for (int i = 0; i < 8; ++i)
        invert.insert(invert.end(),
                      {uint8_t((i & 1) ? 0 : 255), uint8_t((i & 2) ? 0 : 255), uint8_t((i & 4) ? 0 : 255)});
    LutFilter lut(glm::ivec3(2), std::move(invert));
    // Taken after the input texture is made, so the difference after binding is the table alone.
    const int before = LiveTextures(gfx);
    // Bound here by hand, so that the upload can be counted before Run draws.
    lut.SetAppContext(ctx);
    EXPECT_EQ(before + 1, LiveTextures(gfx));
    const Picture inverted = InInputOrder(Run(lut, {texture}, kW, kH));
    const glm::u8vec4 in = input.at(7, 9);
    EXPECT_LE(MaxAbs(glm::ivec4(inverted.at(7, 9)) - glm::ivec4(255 - in.r, 255 - in.g, 255 - in.b, 255)), 1);

    // A table of 2 * 2 * 2 RGB entries needs 24 bytes; 23 is one short.
    const vel_testing::Logged refused =
        vel_testing::CaptureLog([&] { lut.SetLut(glm::ivec3(2), std::vector<uint8_t>(23)); });
    EXPECT_TRUE(refused.Has("refused")) << refused.err;
    // A zero side makes the expected size 0 as well, which the empty list would match. The size
    // itself must therefore be refused, not just a wrong byte count.
    EXPECT_TRUE(vel_testing::CaptureLog([&] { lut.SetLut(glm::ivec3(0, 2, 2), {}); }).Has("refused"));
    // Both refusals must leave the earlier table in use, so the drawing repeats bit for bit.
    EXPECT_EQ(0, Difference(inverted, InInputOrder(Run(lut, {texture}, kW, kH))));

    // Moving the filter to the second context is expected to add no texture there: the table went
    // up once, in the first context.
    const int secondBefore = LiveTextures(second.gfx());
    lut.SetAppContext(second.appContext);
    EXPECT_EQ(secondBefore, LiveTextures(second.gfx()));
    gfx->CommitFrameWithoutPresent();
}

TEST_F(FilterBehaviourTest, LookupMixesByIntensityAndReadsTheLastTileForFullBlue) {
    // A table black everywhere but tile (7, 7), which keeps red and green and sets blue to 200.
    Picture table{512, 512, std::vector<glm::u8vec4>(512 * 512, glm::u8vec4(0, 0, 0, 255))};
    // Tiles are 64 pixels wide, so tile 7 starts at 7 * 64 = 448. Within it 63 steps span the byte
    // range: x = 448 gives red 0 and x = 511 gives red 255.
    for (int y = 448; y < 512; ++y) {
        for (int x = 448; x < 512; ++x) {
            table.at(x, y) = glm::u8vec4(uint8_t(std::lround((x - 448) * 255.0 / 63)),
                                         uint8_t(std::lround((y - 448) * 255.0 / 63)), 200, 255);
        }
    }
    vel_testing::WriteFileBytes(graded->File("tiles.png"), vel_testing::Png(table));
    Picture input = vel_testing::SmoothPicture(kW, kH);
    // Full blue selects the last tile. A lookup that picked another tile would return black.
    for (glm::u8vec4& p : input.pixels) p.b = 255;
    const Oryol::Id texture = CreateTexture(input, true);

    LookupFilter lookup;
    EXPECT_EQ(1.0f, lookup.GetIntensity());
    // The image is named without a folder; the file was written above through graded.
    lookup.SetLookupImage("tiles.png");
    const Picture full = InInputOrder(Run(lookup, {texture}, kW, kH));
    EXPECT_LE(Difference(full,
                         [&] {
                             Picture want = input;
                             // Red and green go through the tile unchanged, so blue alone moves,
                             // from 255 to the tile's 200.
                             for (glm::u8vec4& p : want.pixels) p.b = 200;
                             return want;
                         }()),
              1);
    // At intensity 0 the table must have no effect at all, hence the exact comparison.
    lookup.SetIntensity(0.0f);
    EXPECT_EQ(0, Difference(input, InInputOrder(Run(lookup, {texture}, kW, kH))));
    gfx->CommitFrameWithoutPresent();
}

TEST_F(FilterBehaviourTest, EdgeFiltersDrawTheGreyPassIntoTheFirstTargetAlsoBeforeTheWindow) {
    const Picture input = vel_testing::PatternPicture(kW, kH);
    const Oryol::Id texture = CreateTexture(input, true);
    for (const char* name : {"SketchFilter", "SobelEdgeFilter"}) {
        SCOPED_TRACE(name);
        const std::shared_ptr<FilterObject> filter = FilterObjectFactory::Find(name);
        filter->SetAppContext(ctx);
        filter->SetInputTextures({texture});
        const auto grey = Target(kW, kH);
        // The first pass goes to grey.pass, and the invalid id sends the last one to the window.
        // This lets the intermediate grey picture be read.
        filter->Render(glm::vec4(0, 0, kW, kH), {grey.pass, Oryol::Id::InvalidId()});
        const Picture read = InInputOrder(ReadPass(grey.pass, kW, kH));
        // Every fifth pixel in both directions is enough of a sample, because the grey pass treats
        // pixels alone, without neighbours.
        for (int y = 0; y < kH; y += 5) {
            for (int x = 0; x < kW; x += 5) {
                const glm::vec3 c = glm::vec3(input.at(x, y)) / 255.0f;
                // The weighted sum is rounded to a byte: pure red (255, 0, 0) gives 0.2125 * 255 =
                // 54.19, so 54.
                const int l = int(std::lround(glm::dot(c, glm::vec3(0.2125f, 0.7154f, 0.0721f)) * 255.0f));
                EXPECT_NEAR(l, read.at(x, y).r, 1);
                EXPECT_EQ(read.at(x, y).r, read.at(x, y).b);
            }
        }
        // The edges went to the window.
        glm::u8vec4 window;
        gfx->ReadPixels(0, 0, 1, 1, Oryol::PixelFormat::RGBA8, &window);
        EXPECT_EQ(255, window.a);
        gfx->CommitFrameWithoutPresent();
    }
}

TEST_F(FilterBehaviourTest, MissingImagesAreLoggedAndDrawnWithAPlaceholder) {
    // The empty folder becomes the asset root, so none of the filter's images can be found.
    vel_testing::TempDir empty;
    FilterObject::SetAssetRoot(empty.path().string());
    const Picture input = vel_testing::PatternPicture(kW, kH);
    const Oryol::Id texture = CreateTexture(input, true);
    AmaroFilter amaro;
    Picture read;
    // Run is inside the capture because binding the filter is what loads its images and logs the
    // failures.
    const vel_testing::Logged logged = vel_testing::CaptureLog([&] { read = Run(amaro, {texture}, kW, kH); });
    for (const char* file : {"blackboard1024.png", "overlayMap.png", "amaroMap.png"}) {
        // One mention per file: a missing image must not be reported again.
        EXPECT_EQ(1u, vel_testing::CountOf(logged.err, file)) << logged.err;
    }
    EXPECT_TRUE(logged.Has(" W FilterObject")) << logged.err;  // at WARNING
    // Every sampler read the transparent placeholder: black, as the program sets alpha to 1.
    EXPECT_EQ(0, Difference(Filled(glm::u8vec4(0, 0, 0, 255)), read));

    // A background that does not decode.
    AlphaBlendFilter blend;
    // Three bytes are no image, so the decode fails although the asset itself exists.
    blend.SetBackgroundImage(std::make_shared<ImageAsset>(std::vector<uint8_t>{1, 2, 3}));
    const vel_testing::Logged bad = vel_testing::CaptureLog([&] { read = Run(blend, {texture}, kW, kH); });
    EXPECT_TRUE(bad.Has("placeholder")) << bad.err;
    // The blend's alpha starts at 0 and shows just the background, here the transparent
    // placeholder.
    EXPECT_EQ(0, Difference(Filled(glm::u8vec4(0, 0, 0, 0)), read));
    gfx->CommitFrameWithoutPresent();
}

}  // namespace
}  // namespace kelrender
