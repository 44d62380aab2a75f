/*
 * Draws a filter into pooled offscreen targets, reads the last one back, and makes the pictures,
 * tables and CPU samples to compare it with. The graded and identity images are written to
 * temporary folders once per suite, and each test starts with the asset root on the graded one.
 * Run hands a filter its context and inputs before rendering, and the targets it acquires stay
 * held until TearDown returns them to the pool.
 */
#include "FilterTestSupport.h"

#include <stb/stb_image_write.h>

#include <cmath>

namespace vel_testing {

CpuTexture CpuTexture::From(const Picture& picture) {
    CpuTexture t{picture.width, picture.height, {}};
    t.texels.reserve(picture.pixels.size());
    for (const glm::u8vec4& p : picture.pixels) t.texels.push_back(glm::vec4(p) / 255.0f);
    return t;
}

CpuTexture CpuTexture::From(const kelrender::FilterAssetImage& image) {
    CpuTexture t{image.width, image.height, {}};
    t.texels.reserve(size_t(image.width) * size_t(image.height));
    // Stops before a trailing group of fewer than four bytes, which would be read past the end.
    for (size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
        t.texels.push_back(glm::vec4(image.rgba[i], image.rgba[i + 1], image.rgba[i + 2], image.rgba[i + 3]) / 255.0f);
    }
    return t;
}

glm::vec4 CpuTexture::Texel(int x, int y) const {
    // Clamping repeats the edge texels outwards, so column -1 reads column 0. The texture must
    // have at least one texel.
    x = std::min(std::max(x, 0), width - 1);
    y = std::min(std::max(y, 0), height - 1);
    return texels[size_t(y) * size_t(width) + size_t(x)];
}

glm::vec4 CpuTexture::Sample(glm::vec2 uv) const {
    // Texel centres lie at half coordinates. With width 4, u = 0 gives x = -0.5, x0 = -1 and fx =
    // 0.5, and both columns clamp to 0. The floor below is needed because a plain cast would turn
    // -0.5 into 0.
    const float x = uv.x * width - 0.5f;
    const float y = uv.y * height - 0.5f;
    const int x0 = int(std::floor(x));
    const int y0 = int(std::floor(y));
    const float fx = x - x0;
    const float fy = y - y0;
    const glm::vec4 top = glm::mix(Texel(x0, y0), Texel(x0 + 1, y0), fx);
    const glm::vec4 bottom = glm::mix(Texel(x0, y0 + 1), Texel(x0 + 1, y0 + 1), fx);
    return glm::mix(top, bottom, fy);
}

Picture SmoothPicture(int width, int height) {
    Picture p{width, height, std::vector<glm::u8vec4>(size_t(width) * size_t(height))};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double u = (x + 0.5) / width;
            const double v = (y + 0.5) / height;
            // The channels stay within 10 to 245, 20 to 240 and 28 to 228, so none of them wraps
            // or flattens at the ends of a byte.
            p.at(x, y) = glm::u8vec4(uint8_t(std::lround(10 + 235 * u)), uint8_t(std::lround(240 - 220 * v)),
                                     uint8_t(std::lround(128 + 100 * std::sin(3.0 * u + 2.0 * v))), 255);
        }
    }
    return p;
}

std::vector<uint8_t> GradedTable(int n, bool identity) {
    std::vector<uint8_t> data;
    for (int b = 0; b < n; ++b) {
        for (int g = 0; g < n; ++g) {
            for (int r = 0; r < n; ++r) {
                const glm::vec3 c = glm::vec3(r, g, b) / float(n - 1);
                // The grade treats each channel differently and mixes blue into green and red into
                // blue, so a table read with swapped axes gives other colours. n must be at least
                // 2, as n - 1 is the divisor.
                const glm::vec3 graded =
                    identity ? c
                             : glm::clamp(glm::vec3(std::pow(c.r, 0.8f), 0.1f + 0.85f * c.g * c.g + 0.05f * c.b,
                                                    0.9f * c.b + 0.1f * c.r),
                                          0.0f, 1.0f);
                for (int k = 0; k < 3; ++k) data.push_back(uint8_t(std::lround(graded[k] * 255.0f)));
            }
        }
    }
    return data;
}

std::vector<uint8_t> Png(const Picture& picture) {
    std::vector<uint8_t> bytes;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<std::vector<uint8_t>*>(context);
            // Appends, because the writer may deliver the file in several pieces.
            out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &bytes, picture.width, picture.height, 4, picture.pixels.data(), picture.width * 4);
    return bytes;
}

vel_testing::TempDir* FilterTest::graded = nullptr;
vel_testing::TempDir* FilterTest::identity = nullptr;

void FilterTest::SetUpTestSuite() {
    graded = new vel_testing::TempDir();
    identity = new vel_testing::TempDir();
    ASSERT_TRUE(kelrender::FilterAssetMaker::WriteAll(graded->path().string(), false));
    ASSERT_TRUE(kelrender::FilterAssetMaker::WriteAll(identity->path().string(), true));
}

void FilterTest::TearDownTestSuite() {
    delete graded;
    delete identity;
    graded = nullptr;
    identity = nullptr;
}

void FilterTest::SetUp() {
    GlTest::SetUp();
    targets = std::make_unique<Oryol::RenderPassPool>(ctx, 8);
    kelrender::FilterObject::SetAssetRoot(graded->path().string());
}

void FilterTest::TearDown() {
    kelrender::FilterObject::SetAssetRoot("");
    // Passes go back before their pool is destroyed, and the base class is torn down last, the
    // reverse of SetUp.
    for (const auto& pass : held) targets->Release(pass);
    held.clear();
    targets.reset();
    GlTest::TearDown();
}

Oryol::RenderPassPool::PassInfo FilterTest::Target(int width, int height) {
    held.push_back(targets->Acquire(width, height, false, false));
    return held.back();
}

Picture FilterTest::Run(kelrender::FilterObject& filter, const std::vector<Oryol::Id>& inputs, int width, int height) {
    filter.SetAppContext(ctx);
    filter.SetInputTextures(inputs);
    std::vector<Oryol::Id> passes;
    // One target per pass, in drawing order; the read-back below takes the last, so a filter must
    // ask for at least one.
    for (int i = 0; i < filter.GetPassCount(); ++i) passes.push_back(Target(width, height).pass);
    filter.Render(glm::vec4(0, 0, width, height), passes);
    return ReadPass(passes.back(), width, height);
}

}  // namespace vel_testing
