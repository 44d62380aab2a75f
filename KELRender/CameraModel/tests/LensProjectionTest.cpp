/*
 * Compares the lens model's projection with the independent one of the footage generator, for the
 * cameras of the table at two picture sizes. One offset text feeds both sides: the model parses
 * it, and the rig is built from the same offset. Directions over the whole sphere then go through
 * the composed lens matrix and the model, and the distance to the rig's pixel position must stay
 * tiny.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "CameraModel/FisheyeModel.h"
#include "footage/CameraTable.h"
#include "footage/FootageGenerator.h"
#include "footage/LensRig.h"

namespace {

using kelrender::FisheyeModel;

constexpr float kHalfPi = 1.5707963267948966f;
constexpr float kPi = 3.14159265358979f;

// Directions spread evenly over the whole sphere (a Fibonacci lattice), in and far beyond both
// lenses' fields of view.
std::vector<Eigen::Vector3d> SphereDirections(int count) {
    std::vector<Eigen::Vector3d> out;
    // The golden angle, about 2.4 radians or 137.5 degrees, keeps successive points from lining up
    // in columns.
    const double golden = 3.14159265358979323846 * (3.0 - std::sqrt(5.0));
    for (int i = 0; i < count; ++i) {
        // Slices of equal height cut equal areas from a sphere, so even steps in y spread the
        // points evenly. The added half keeps them off the poles: with 4000 points the first y is
        // 0.99975.
        const double y = 1.0 - 2.0 * (i + 0.5) / count;
        const double r = std::sqrt(1.0 - y * y);
        out.emplace_back(r * std::cos(golden * i), y, r * std::sin(golden * i));
    }
    return out;
}

// Lens matrices as the stitch objects compose them: the lens's own turn, the half turn between
// the lenses for lens 1, then the turn from camera axes to lens axes.
glm::mat4 StitchLensMatrix(const FisheyeModel& model, int lens) {
    // glm::rotate multiplies on the right, so the turn written last acts first. Together the two
    // quarter turns take (x, y, z) to (z, x, y).
    glm::mat4 toLens(1.0f);
    toLens = glm::rotate(toLens, kHalfPi, glm::vec3(1, 0, 0));
    toLens = glm::rotate(toLens, kHalfPi, glm::vec3(0, 1, 0));
    glm::mat4 m = model.lenses[lens].RotateMatrix();
    // Multiplied in here, the half turn acts after the change of axes and before the lens's own
    // turn; another order would tilt lens 1 about the wrong axis.
    if (lens == 1) m = glm::rotate(m, kPi, glm::vec3(0, 0, 1));
    return m * toLens;
}

TEST(LensProjectionTest, EveryCameraProjectsLikeTheFootageGenerator) {
    const std::vector<Eigen::Vector3d> directions = SphereDirections(4000);
    for (const vel_testing::CameraSpec& camera : vel_testing::CameraTable()) {
        for (const auto& [width, height] : {std::pair<int, int>{3840, 1920}, std::pair<int, int>{5760, 2880}}) {
            SCOPED_TRACE(camera.name + " " + std::to_string(width));
            const vel_testing::LensOffset offset = vel_testing::SampleOffset(camera, width, height);
            const vel_testing::LensRig rig(camera, offset);
            const auto model = FisheyeModel::CreateFromOffset(offset.ToText());
            ASSERT_NE(model, nullptr);
            EXPECT_EQ(model->ToOffsetString(), offset.ToText());
            EXPECT_EQ(model->LensCode(), camera.LensCode());

            int compared = 0;
            double worst = 0.0;
            for (int lens = 0; lens < 2; ++lens) {
                const glm::mat4 m = StitchLensMatrix(*model, lens);
                const vel_testing::FisheyeLens& truth = rig.Lens(lens);
                for (const Eigen::Vector3d& d : directions) {
                    // Along the optical axis and straight behind it the azimuth is undefined.
                    const Eigen::Vector3d inLens = truth.Matrix() * d;
                    // The vector has length 1, so 0.05 cuts off cones of about 3 degrees around
                    // both ends of the axis. There a tiny rounding difference can swing the
                    // azimuth freely.
                    if (std::hypot(inLens.x(), inLens.y()) < 0.05) continue;
                    // The fourth component is 0 because this is a direction, which a translation
                    // must not move.
                    const glm::vec4 l = m * glm::vec4(float(d.x()), float(d.y()), float(d.z()), 0.0f);
                    float u = 0, v = 0;
                    model->ProjectLens(lens, glm::vec3(l), u, v);
                    const Eigen::Vector2d expected = truth.Project(d);
                    const double error =
                        std::hypot(double(u) * width - expected.x(), double(v) * height - expected.y());
                    worst = std::max(worst, error);
                    ++compared;
                }
            }
            // Two lenses with 4000 directions give 8000 samples, and the axis test drops only a
            // handful. This bound keeps an empty comparison from passing.
            EXPECT_GT(compared, 7000);
            EXPECT_LT(worst, 0.01) << "pixels";
        }
    }
}

}  // namespace
