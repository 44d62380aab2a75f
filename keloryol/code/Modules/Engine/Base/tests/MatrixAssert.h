/*
 * Turns glm comparisons into gtest results, so that EXPECT_TRUE prints the differing values; both
 * overloads pass element pairs to one scalar check.
 */
#pragma once
//------------------------------------------------------------------------------
//  Approximate comparison of glm values for the scene-graph tests: each
//  element within eps, relative to the expected value once it exceeds 1.
//------------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace SceneTest {

// The tolerance scales with b alone: at eps 1e-5 a b of 2000 allows a difference of 0.02, and
// below 1 eps is absolute. A NaN on either side is never close.
inline bool
close(float a, float b, float eps) {
    return std::fabs(a - b) <= eps * std::max(1.0f, std::fabs(b));
}

inline ::testing::AssertionResult
near(const glm::mat4& a, const glm::mat4& b, float eps = 1e-5f) {
    // glm indexes column first, then row; the first mismatch ends the scan and is the one
    // reported.
    for (int c = 0; c < 4; c++) {
        for (int r = 0; r < 4; r++) {
            if (!close(a[c][r], b[c][r], eps)) {
                return ::testing::AssertionFailure() << "differ at [" << c << "][" << r << "]: " << a[c][r] << " vs " << b[c][r];
            }
        }
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult
near(const glm::vec3& a, const glm::vec3& b, float eps = 1e-5f) {
    if (close(a.x, b.x, eps) && close(a.y, b.y, eps) && close(a.z, b.z, eps)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y << ", "
                                         << b.z << ")";
}

} // namespace SceneTest
