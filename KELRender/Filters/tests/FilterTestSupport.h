// What the colour-filter tests share: the generated look-up images in temporary asset folders,
// filters drawn into an offscreen pass and read back, and a CPU sampler that filters like the GPU
// (bilinear, clamped to the edge, texture row 0 = first row) for reference renderings.
#pragma once

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "Engine/Render/RenderPassPool.h"
#include "Filters/FilterAssetMaker.h"
#include "Filters/FilterObject.h"
#include "GlTestSupport.h"
#include "TempDir.h"

namespace vel_testing {

// An RGBA picture as float texels in [0, 1], sampled as the GPU samples a linear texture.
struct CpuTexture {
    int width = 0;
    int height = 0;
    std::vector<glm::vec4> texels;  // first row first

    static CpuTexture From(const Picture& picture);
    static CpuTexture From(const kelrender::FilterAssetImage& image);
    glm::vec4 Texel(int x, int y) const;
    // Bilinear at texture coordinate (u, v), v = 0 at row 0.
    glm::vec4 Sample(glm::vec2 uv) const;
};

// Output pixel (x, y) of a width x height pass, y counted from the bottom row as GL counts it.
struct Fragment {
    int x;
    int y;
    int width;
    int height;
    glm::vec2 Uv() const { return glm::vec2((x + 0.5f) / width, (y + 0.5f) / height); }
};

// A picture with smooth, independent gradients in every channel (so that linear filtering
// between texels stays close to its CPU rendering) and full alpha.
Picture SmoothPicture(int width, int height);
// A 3D colour table of n entries a side, red index fastest: a colour grade, or the identity.
std::vector<uint8_t> GradedTable(int n, bool identity);

// An encoded PNG of the picture (rows in picture order).
std::vector<uint8_t> Png(const Picture& picture);

// Largest per-channel difference between a read-back pass (top row first) and a reference
// given per fragment; `skip` pixels from every border are left out.
template <typename Reference>
int WorstDifference(const Picture& read, Reference&& reference, int skip = 0, int* worstX = nullptr,
                    int* worstY = nullptr) {
    int worst = 0;
    for (int y = skip; y < read.height - skip; ++y) {
        for (int x = skip; x < read.width - skip; ++x) {
            const glm::vec4 want = glm::clamp(reference(Fragment{x, y, read.width, read.height}), 0.0f, 1.0f) * 255.0f;
            const glm::u8vec4 got = read.at(x, read.height - 1 - y);
            for (int c = 0; c < 4; ++c) {
                const int d = std::abs(int(std::lround(want[c])) - int(got[c]));
                if (d > worst) {
                    worst = d;
                    if (worstX) *worstX = x;
                    if (worstY) *worstY = y;
                }
            }
        }
    }
    return worst;
}

class FilterTest : public GlTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Binds the filter, hands it the inputs and renders it into fresh targets of width x height
    // (as many as it asks for; the last one receives the output), then reads the output back.
    Picture Run(kelrender::FilterObject& filter, const std::vector<Oryol::Id>& inputs, int width, int height);
    // A fresh offscreen target, given back at the end of the test.
    Oryol::RenderPassPool::PassInfo Target(int width, int height);

    std::unique_ptr<Oryol::RenderPassPool> targets;
    std::vector<Oryol::RenderPassPool::PassInfo> held;
    // The generated images, graded and identity.
    static vel_testing::TempDir* graded;
    static vel_testing::TempDir* identity;
    static void SetUpTestSuite();
    static void TearDownTestSuite();
};

}  // namespace vel_testing
