/*
 * Builds test pictures, uploads them as textures and reads render passes back, all in Picture's
 * top-row-first order. CoordinatePicture and DecodeTexel are a pair: the first packs a texel's
 * position and marker into its colour, the second unpacks them, so their bit layouts must change
 * together. Linking this code also registers the Qt environment, because the namespace-scope
 * pointer calls AddQtTestEnvironment during static initialisation.
 */
#include "GlTestSupport.h"

#include "QtTestEnvironment.h"

namespace vel_testing {
namespace {
::testing::Environment* const qtEnvironment = vel_testing::AddQtTestEnvironment("kelrender_gl_tests");
}  // namespace

Picture PatternPicture(int width, int height) {
    Picture p{width, height, std::vector<glm::u8vec4>(size_t(width) * size_t(height))};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            p.at(x, y) =
                glm::u8vec4(uint8_t(x * 7 + y * 3), uint8_t(x * 5 + y * 11 + 40), uint8_t((x ^ y) * 13 + 90), 255);
        }
    }
    return p;
}

Picture CoordinatePicture(uint8_t marker) {
    const int n = kCoordinateSize;
    Picture p{n, n, std::vector<glm::u8vec4>(size_t(n) * size_t(n))};
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // Red and green hold the low eight bits of x and y, blue the top two bits of each and
            // then the marker: x 700, y 300, marker 2 gives 188, 44 and 2 + 4 + 32 = 38.
            p.at(x, y) = glm::u8vec4(uint8_t(x & 255), uint8_t(y & 255),
                                     uint8_t((x >> 8) | ((y >> 8) << 2) | (marker << 4)), 255);
        }
    }
    return p;
}

SampledTexel DecodeTexel(const glm::u8vec4& pixel) {
    return SampledTexel{pixel.r + 256 * (pixel.b & 3), pixel.g + 256 * ((pixel.b >> 2) & 3), pixel.b >> 4};
}

void GlTest::SetUp() { RenderTest::GfxFixture::SetUp(); }

Oryol::Id GlTest::CreateTexture(const Picture& picture, bool nearest) {
    Oryol::TextureSetup ts =
        Oryol::TextureSetup::FromPixelData2D(picture.width, picture.height, 1, Oryol::PixelFormat::RGBA8);
    ts.Sampler.WrapU = Oryol::TextureWrapMode::ClampToEdge;
    ts.Sampler.WrapV = Oryol::TextureWrapMode::ClampToEdge;
    const Oryol::TextureFilterMode::Code filter =
        nearest ? Oryol::TextureFilterMode::Nearest : Oryol::TextureFilterMode::Linear;
    ts.Sampler.MinFilter = filter;
    ts.Sampler.MagFilter = filter;
    ts.ImageData.Offsets[0][0] = 0;
    // In bytes, four per RGBA8 pixel.
    ts.ImageData.Sizes[0][0] = int(picture.pixels.size() * 4);
    return gfx->CreateTexture(ts, picture.pixels.data(), ts.ImageData.Sizes[0][0]);
}

Picture GlTest::ReadPass(const Oryol::Id& pass, int width, int height) {
    std::vector<glm::u8vec4> rows(size_t(width) * size_t(height));
    gfx->ReadPixels(0, 0, width, height, Oryol::PixelFormat::RGBA8, rows.data(), pass, 0);
    Picture p{width, height, std::vector<glm::u8vec4>(rows.size())};
    // GL rows run bottom-up.
    for (int y = 0; y < height; ++y) {
        // With height 3, row 0 as read goes to row 2 of the picture.
        std::copy_n(rows.begin() + ptrdiff_t(y) * width, width, p.pixels.begin() + ptrdiff_t(height - 1 - y) * width);
    }
    return p;
}

}  // namespace vel_testing
