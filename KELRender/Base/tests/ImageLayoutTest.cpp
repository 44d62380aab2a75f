#include <gtest/gtest.h>

#include <vector>

#include "Base/ImageLayout.h"

namespace {

using kelrender::BuildLayoutTexMatrix;
using kelrender::BuildLensTexMatrix;
using kelrender::ImageLayout;

glm::vec2 Apply(const glm::mat3& m, float u, float v) {
    const glm::vec3 r = m * glm::vec3(u, v, 1.0f);
    return {r.x, r.y};
}

struct Mapping {
    const char* what;
    glm::mat3 matrix;
    glm::vec2 in;
    glm::vec2 out;
};

TEST(ImageLayoutTest, TextureMatricesMapCoordinatesIntoTheTextureThatHoldsThem) {
    const std::vector<Mapping> cases = {
        {"merged lens 0 mirrored",
         BuildLensTexMatrix(ImageLayout::HORIZONTAL_MERGED, 0, true),
         {0.1f, 0.3f},
         {0.4f, 0.3f}},
        {"merged lens 1 mirrored",
         BuildLensTexMatrix(ImageLayout::HORIZONTAL_MERGED, 1, true),
         {0.6f, 0.3f},
         {0.9f, 0.3f}},
        {"merged lens 0 as it is",
         BuildLensTexMatrix(ImageLayout::HORIZONTAL_MERGED, 0, false),
         {0.1f, 0.3f},
         {0.1f, 0.3f}},
        {"own picture of lens 1",
         BuildLensTexMatrix(ImageLayout::RESPECTIVE_2_IMAGES, 1, false),
         {0.75f, 0.2f},
         {0.5f, 0.2f}},
        {"own picture of lens 0",
         BuildLensTexMatrix(ImageLayout::RESPECTIVE_2_IMAGES, 0, false),
         {0.25f, 0.2f},
         {0.5f, 0.2f}},
        {"own picture of lens 0 mirrored",
         BuildLensTexMatrix(ImageLayout::RESPECTIVE_2_IMAGES, 0, true),
         {0.1f, 0.2f},
         {0.8f, 0.2f}},
        {"merged layout", BuildLayoutTexMatrix(ImageLayout::HORIZONTAL_MERGED), {0.3f, 0.7f}, {0.3f, 0.7f}},
        {"left half", BuildLayoutTexMatrix(ImageLayout::LEFT_HALF), {1.0f, 1.0f}, {0.5f, 1.0f}},
        {"right half", BuildLayoutTexMatrix(ImageLayout::RIGHT_HALF), {0.0f, 0.4f}, {0.5f, 0.4f}},
        {"right half end", BuildLayoutTexMatrix(ImageLayout::RIGHT_HALF), {1.0f, 0.4f}, {1.0f, 0.4f}},
        {"top half", BuildLayoutTexMatrix(ImageLayout::TOP_HALF), {0.2f, 1.0f}, {0.2f, 0.5f}},
        {"bottom half", BuildLayoutTexMatrix(ImageLayout::BOTTOM_HALF), {0.2f, 0.0f}, {0.2f, 0.5f}},
        {"stereo layout", BuildLayoutTexMatrix(ImageLayout::TOP_BOTTOM), {0.2f, 0.9f}, {0.2f, 0.9f}},
    };
    for (const Mapping& c : cases) {
        SCOPED_TRACE(c.what);
        const glm::vec2 out = Apply(c.matrix, c.in.x, c.in.y);
        EXPECT_NEAR(out.x, c.out.x, 1e-6f);
        EXPECT_NEAR(out.y, c.out.y, 1e-6f);
    }
    EXPECT_EQ(BuildLayoutTexMatrix(ImageLayout::HORIZONTAL_MERGED), glm::mat3(1.0f));
}

}  // namespace
