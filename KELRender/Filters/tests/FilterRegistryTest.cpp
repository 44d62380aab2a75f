// The built-in filters in the registry: the table of keys and names, and every registered filter
// made by name, bound and drawn.
#include <gtest/gtest.h>

#include <set>

#include "FilterTestSupport.h"
#include "Filters/FilterObjectFactory.h"

namespace kelrender {
namespace {

// Find takes the key, GetClassName returns className and Create takes shortName. They need not
// agree: the row for LomoFilter has class LomofiFilter and short name Lomofi. Rows marked
// kNeedsSettings are drawn, but their picture is not checked.
struct Row {
    const char* key;
    const char* className;
    const char* shortName;
    // What drawing it on a fresh filter does to the picture.
    enum { kChanges, kPasses, kNeedsSettings } draw;
};

// The order is part of the test, since it is compared with the order of GetNames. A new built-in
// filter needs its row at the matching place.
const Row kTable[] = {
    {"AlphaBlendFilter", "AlphaBlendFilter", "AlphaBlend", Row::kNeedsSettings},
    {"AlphaMaskBlendFilter", "AlphaMaskBlendFilter", "AlphaMaskBlend", Row::kNeedsSettings},
    {"WatermarkFilter", "WatermarkFilter", "Watermark", Row::kPasses},
    {"Transform3DFilter", "Transform3DFilter", "Transform3D", Row::kPasses},
    {"RoundedRectangleFilter", "RoundedRectangleFilter", "RoundedRectangle", Row::kChanges},
    {"LutFilter", "LutFilter", "Lut", Row::kNeedsSettings},
    {"GrayScaleFilter", "GrayScaleFilter", "Gray", Row::kChanges},
    {"SharpenFilter", "SharpenFilter", "Sharpen", Row::kChanges},
    {"RosewashFilter", "RosewashFilter", "Rosewas", Row::kChanges},
    {"SobelEdgeFilter", "SobelEdgeFilter", "SobelEdge", Row::kChanges},
    {"SketchFilter", "SketchFilter", "Sketch", Row::kChanges},
    {"AmaroFilter", "AmaroFilter", "Amaro", Row::kChanges},
    {"BrannanFilter", "BrannanFilter", "Brannan", Row::kChanges},
    {"EarlybirdFilter", "EarlybirdFilter", "Earlybird", Row::kChanges},
    {"F1977Filter", "F1977Filter", "1977", Row::kChanges},
    {"HefeFilter", "HefeFilter", "Hefe", Row::kChanges},
    {"HudsonFilter", "HudsonFilter", "Hudson", Row::kChanges},
    {"InkwellFilter", "InkwellFilter", "Inkwell", Row::kChanges},
    {"LomoFilter", "LomofiFilter", "Lomofi", Row::kChanges},
    {"FrostlineFilter", "FrostlineFilter", "Frostli", Row::kChanges},
    {"NashvilleFilter", "NashvilleFilter", "Nashville", Row::kChanges},
    {"RiseFilter", "RiseFilter", "Rise", Row::kChanges},
    {"SierraFilter", "SierraFilter", "Sierra", Row::kChanges},
    {"SutroFilter", "SutroFilter", "Sutro", Row::kChanges},
    {"ToasterFilter", "ToasterFilter", "Toaster", Row::kChanges},
    {"ValenciaFilter", "ValenciaFilter", "Valencia", Row::kChanges},
    {"WaldenFilter", "WaldenFilter", "Walden", Row::kChanges},
    {"XproIIFilter", "XproIIFilter", "XproII", Row::kChanges},
    {"BeautifyLevel1Filter", "BeautifyLevel1Filter", "Beautify1", Row::kChanges},
    {"BeautifyLevel2Filter", "BeautifyLevel2Filter", "Beautify2", Row::kChanges},
    {"BeautifyLevel3Filter", "BeautifyLevel3Filter", "Beautify3", Row::kChanges},
    {"BeautifyLevel4Filter", "BeautifyLevel4Filter", "Beautify4", Row::kChanges},
    {"BeautifyLevel5Filter", "BeautifyLevel5Filter", "Beautify5", Row::kChanges},
};

// Keys the registry tests of this program register besides the built-in filters.
const std::set<std::string> kTestKeys = {"ZuluFilter", "AlphaFilter", "MikeFilter"};

TEST(FilterRegistry, ListsTheBuiltInFiltersInTableOrderUnderTheirNames) {
    std::vector<std::string> builtIn;
    // The registry is shared by the whole test program, so keys added by other tests are left out
    // before comparing. Without this the result would depend on what else had been registered.
    for (const std::string& key : FilterObjectFactory::GetNames()) {
        if (kTestKeys.count(key) == 0) builtIn.push_back(key);
    }
    std::vector<std::string> expected;
    for (const Row& row : kTable) expected.push_back(row.key);
    // Comparing whole vectors also catches a key that is listed twice, missing or out of order.
    EXPECT_EQ(expected, builtIn);

    for (const Row& row : kTable) {
        SCOPED_TRACE(row.key);
        const std::shared_ptr<FilterObject> byKey = FilterObjectFactory::Find(row.key);
        ASSERT_NE(nullptr, byKey);
        EXPECT_EQ(row.className, byKey->GetClassName());
        EXPECT_EQ(row.shortName, byKey->GetShortName());
        // Nothing has been drawn with the object yet, so it must not be ready; the drawing test
        // below expects the opposite after Run.
        EXPECT_FALSE(byKey->IsReady());
        const std::shared_ptr<FilterObject> byShortName = FilterObjectFactory::Create(row.shortName);
        ASSERT_NE(nullptr, byShortName);
        EXPECT_EQ(row.className, byShortName->GetClassName());
        EXPECT_EQ(byKey->GetPassCount(), byShortName->GetPassCount());
    }
    // The lookup filter is made only by the rose-wash look; the key is not the class name.
    EXPECT_EQ(nullptr, FilterObjectFactory::Create("Lookup"));
    EXPECT_EQ(nullptr, FilterObjectFactory::Find("LookupFilter"));
    EXPECT_EQ(nullptr, FilterObjectFactory::Find("LomofiFilter"));
    EXPECT_EQ(2, FilterObjectFactory::Find("SketchFilter")->GetPassCount());
    EXPECT_EQ(2, FilterObjectFactory::Find("SobelEdgeFilter")->GetPassCount());
}

// googletest wants one fixture class per suite. FilterRegistry uses plain TEST and runs without
// the GL fixture, so the drawing test has a suite of its own.
class FilterRegistryDrawTest : public vel_testing::FilterTest {};

TEST_F(FilterRegistryDrawTest, EveryRegisteredFilterBindsAndDraws) {
    constexpr int kW = 48;
    constexpr int kH = 32;
    const vel_testing::Picture input = vel_testing::PatternPicture(kW, kH);
    const Oryol::Id texture = CreateTexture(input, false);
    for (const Row& row : kTable) {
        SCOPED_TRACE(row.key);
        const std::shared_ptr<FilterObject> filter = FilterObjectFactory::Find(row.key);
        ASSERT_NE(nullptr, filter);
        // Every filter gets the same single input and no settings, which is the state the draw
        // column of the table describes.
        const vel_testing::Picture read = Run(*filter, {texture}, kW, kH);
        EXPECT_TRUE(filter->IsReady());
        int changed = 0;
        for (int y = 0; y < kH; ++y) {
            // Input row 0 is drawn at the bottom of the pass while read has the top row first, so
            // input row y is found at kH - 1 - y: row 0 at row 31. Each differing pixel adds 1.
            for (int x = 0; x < kW; ++x) changed += read.at(x, kH - 1 - y) != input.at(x, y);
        }
        if (row.draw == Row::kChanges) {
            // For 48 x 32 pixels the limit is 1536 / 20 = 76, so at least 77 must differ; a filter
            // that alters only a few stray pixels fails.
            EXPECT_GT(changed, kW * kH / 20);
        } else if (row.draw == Row::kPasses) {
            // Exact equality: without settings, the watermark and the transform must leave every
            // pixel alone, with no allowance for rounding.
            EXPECT_EQ(0, changed);
        }
        gfx->CommitFrameWithoutPresent();
    }
}

}  // namespace
}  // namespace kelrender
