// What the render-object tests share on a real GL context: one Qt application per test program,
// the engine's offscreen fixture, RGBA pictures made into engine textures and render passes read
// back top row first.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "Gfx/Gfx.h"
#include "RenderTestEnv.h"

namespace vel_testing {

// Width x height RGBA pixels, top row first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<glm::u8vec4> pixels;

    glm::u8vec4& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    const glm::u8vec4& at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// A picture whose every pixel differs from its neighbours in every channel.
Picture PatternPicture(int width, int height);
// A 1024 x 1024 picture whose texels spell their own position and a marker (1 to 15) of the
// picture, so that a read-back pixel tells which texel was sampled.
constexpr int kCoordinateSize = 1024;
Picture CoordinatePicture(uint8_t marker);
struct SampledTexel {
    int x = 0;
    int y = 0;
    int marker = 0;  // 0: not from a coordinate picture (black, for one)
};
SampledTexel DecodeTexel(const glm::u8vec4& pixel);

class GlTest : public RenderTest::GfxFixture {
protected:
    // Defined beside the Qt application's registration, so that every program with a GL test has one.
    void SetUp() override;
    // An RGBA8 texture holding the picture, rows in picture order (texture row 0 = top row).
    Oryol::Id CreateTexture(const Picture& picture, bool nearest);
    // The colour attachment of a pass, top row first.
    Picture ReadPass(const Oryol::Id& pass, int width, int height);
};

}  // namespace vel_testing
