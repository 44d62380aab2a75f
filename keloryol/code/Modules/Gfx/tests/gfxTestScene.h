#pragma once
//------------------------------------------------------------------------------
//  The scene the graphics tests and benchmarks draw: a full-screen quad whose
//  shader samples a 2x2 texture (red, green / blue, white from the bottom
//  row up) and scales and offsets the colour with a uniform block of two
//  vec4 values. With the default tint the quadrants come out red, green
//  (half green), blue and white (half green), bottom-left first.
//------------------------------------------------------------------------------
#include <cstdint>
#include "Gfx/Gfx.h"

namespace gfxTest {

struct Rgba {
    int r, g, b, a;
};

class TestScene {
public:
    /// the uniform block: colour = texel * scale + offset
    struct Params {
        float scale[4] = {1.0f, 0.5f, 1.0f, 1.0f};
        float offset[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    };

    /// make the resources under a label of their own; sampleCount goes into the pipeline
    bool Create(Oryol::Gfx* gfx, int sampleCount = 1);
    /// apply the draw state and the uniform block, and draw the quad
    void Draw(Oryol::Gfx* gfx) const;
    void Destroy(Oryol::Gfx* gfx);

    /// the expected colour of a quadrant (0 bottom-left, 1 bottom-right, 2 top-left, 3 top-right)
    static Rgba Expected(int quadrant);
    /// the shader setup of the scene (also used to make further pipelines)
    static Oryol::ShaderSetup ShaderSetup();

    Oryol::ResourceLabel label;
    Oryol::Id shader;
    Oryol::Id pipeline;
    Oryol::Id quad;
    Oryol::Id texture;
    Params params;
};

/// colour of the pixel at (x, y) of an RGBA8 image with rows bottom-up
Rgba PixelAt(const uint8_t* rgba, int width, int x, int y);
/// whether two colours differ by at most tolerance per channel
bool Near(const Rgba& a, const Rgba& b, int tolerance = 1);

} // namespace gfxTest
