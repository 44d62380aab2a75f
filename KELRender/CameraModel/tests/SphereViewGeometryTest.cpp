/*
 * Tests the geometry between viewport positions and a unit sphere seen by a movable camera.
 * Picking sends a ray from a viewport position to the sphere, projecting takes a point back to the
 * viewport, and turning changes yaw and pitch so that one direction replaces another. Viewport
 * positions run from 0 to 1 with v growing downwards, and a camera without rotation looks along
 * negative z. The later tests tie the functions together by picking and projecting back, and by
 * projecting before and after a turn.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/euler_angles.hpp>
#include <glm/gtx/quaternion.hpp>

#include "CameraModel/SphereViewGeometry.h"

namespace {

using kelrender::CameraOrientation;
using kelrender::CameraProjection;

constexpr float kPi = 3.14159265358979f;

// Angles are in radians. The distance counts sphere radii backwards from the centre: 0 is the
// centre, 1 lies on the surface, 1.8 outside, and a negative value puts the camera ahead of the
// centre.
CameraOrientation Pose(float yaw, float pitch, float roll, float distance) {
    CameraOrientation o;
    o.yaw = yaw;
    o.pitch = pitch;
    o.roll = roll;
    o.distance = distance;
    return o;
}

TEST(SphereViewGeometryTest, PickingFromTheCentreStraightAhead) {
    const CameraProjection projection(kPi / 2, 1.0f, 0.001f, 1000.0f, 1.0f);
    glm::vec3 hit;
    ASSERT_TRUE(kelrender::PickSpherePoint({0.5f, 0.5f}, Pose(0, 0, 0, 0), projection, &hit));
    EXPECT_NEAR(hit.x, 0.0f, 1e-6f);
    EXPECT_NEAR(hit.y, 0.0f, 1e-6f);
    EXPECT_NEAR(hit.z, -1.0f, 1e-6f);
    // The top-right corner of a 90 degree view lies along (1, 1, -1).
    ASSERT_TRUE(kelrender::PickSpherePoint({1.0f, 0.0f}, Pose(0, 0, 0, 0), projection, &hit));
    const float c = 1.0f / std::sqrt(3.0f);
    // At 90 degrees the half-width of the view equals its depth, so the corner ray is (1, 1, -1),
    // and its hit has components of 1 / sqrt(3), about 0.577.
    EXPECT_NEAR(glm::distance(hit, glm::vec3(c, c, -c)), 0.0f, 1e-5f);
}

TEST(SphereViewGeometryTest, PickingWithTheCentreBehindTheCamera) {
    const CameraProjection projection(kPi / 2, 1.0f, 0.001f, 1000.0f, 1.0f);
    glm::vec3 hit;
    // A negative distance puts the camera on the far side of the centre, looking away from it.
    EXPECT_FALSE(kelrender::PickSpherePoint({0.5f, 0.5f}, Pose(0, 0, 0, -1.8f), projection, &hit));
    // An off-centre ray with the camera turned must miss too: the line through it may cross the
    // sphere, but only behind the camera.
    EXPECT_FALSE(kelrender::PickSpherePoint({0.2f, 0.7f}, Pose(0.3f, 0.2f, 0, -1.2f), projection, &hit));

    ASSERT_TRUE(kelrender::PickSpherePoint({0.5f, 0.5f}, Pose(0, 0, 0, -1.0f), projection, &hit));
    EXPECT_EQ(hit, glm::vec3(0, 0, -1.0f));  // standing on the sphere: the camera's own point

    ASSERT_TRUE(kelrender::PickSpherePoint({0.5f, 0.5f}, Pose(0, 0, 0, -0.5f), projection, &hit));
    // The camera stands at z = -0.5, inside the sphere, so the ray has exactly one crossing ahead
    // of it.
    EXPECT_NEAR(glm::distance(hit, glm::vec3(0, 0, -1)), 0.0f, 1e-6f);
    ASSERT_TRUE(kelrender::PickSpherePoint({0.9f, 0.3f}, Pose(0, 0, 0, -0.5f), projection, &hit));
    EXPECT_NEAR(glm::length(hit), 1.0f, 1e-5f);
    // The ray leaves (0, 0, -0.5) along (0.8, 0.4, -1) and meets the sphere near z = -0.92. The
    // other crossing of the same line lies behind the camera, at a larger z.
    EXPECT_LT(hit.z, -0.5f);  // ahead of the camera
}

TEST(SphereViewGeometryTest, PickingFromOutsideSeesTheFarSideOrMisses) {
    const CameraProjection projection(1.3089969f, 1.0f, 0.001f, 1000.0f, 1.0f);
    glm::vec3 hit;
    ASSERT_TRUE(kelrender::PickSpherePoint({0.5f, 0.5f}, Pose(0, 0, 0, 1.8f), projection, &hit));
    // From z = 1.8 the ray first crosses the near face at z = 1, but the far crossing is the one
    // returned.
    EXPECT_NEAR(glm::distance(hit, glm::vec3(0, 0, -1)), 0.0f, 1e-5f);
    // Seen from 1.8 radii the sphere fills about 34 degrees around the axis, while the corner of
    // this 75 degree view lies about 47 degrees out.
    EXPECT_FALSE(kelrender::PickSpherePoint({0.0f, 0.0f}, Pose(0, 0, 0, 1.8f), projection, &hit));
}

TEST(SphereViewGeometryTest, PointsBehindTheCameraHaveNoScreenPosition) {
    const CameraProjection projection(kPi / 2, 1.0f, 0.001f, 1000.0f, 1.0f);
    glm::vec2 screen;
    EXPECT_FALSE(kelrender::ProjectToViewport({0, 0, 1}, Pose(0, 0, 0, 0), projection, &screen));
    // Dividing by the negative depth would still give a position inside the viewport, near (0.33,
    // 0.61), so the sign of the depth has to decide and not the range of the result.
    EXPECT_FALSE(kelrender::ProjectToViewport({0.3f, 0.2f, 0.9f}, Pose(0, 0, 0, 0), projection, &screen));
    ASSERT_TRUE(kelrender::ProjectToViewport({0, 0, -1}, Pose(0, 0, 0, 0), projection, &screen));
    EXPECT_NEAR(screen.x, 0.5f, 1e-6f);
    EXPECT_NEAR(screen.y, 0.5f, 1e-6f);
    // Up in the world is up on the screen, towards v = 0.
    ASSERT_TRUE(kelrender::ProjectToViewport({0, 0.5f, -1}, Pose(0, 0, 0, 0), projection, &screen));
    // Height 0.5 at depth 1 is half way from the centre to the top edge, hence v = 0.5 - 0.25.
    EXPECT_NEAR(screen.y, 0.25f, 1e-6f);
}

TEST(SphereViewGeometryTest, ProjectionDefaultsAndZoomNarrowTheFrustum) {
    const CameraProjection d;
    // The default field of view is 95 degrees in radians.
    EXPECT_FLOAT_EQ(d.fov, 1.6580628f);
    EXPECT_EQ(d.aspect, 1.0f);
    EXPECT_EQ(d.near, 0.001f);
    EXPECT_EQ(d.far, 1000.0f);
    EXPECT_EQ(d.zoom, 1.0f);

    // At 90 degrees a point 45 degrees off the axis sits on the viewport's edge; zoom 2 doubles its
    // distance from the centre, and the aspect ratio widens the view.
    const glm::vec3 point = glm::normalize(glm::vec3(0.5f, 0.5f, -1.0f));
    glm::vec2 screen;
    ASSERT_TRUE(
        kelrender::ProjectToViewport(point, Pose(0, 0, 0, 0), CameraProjection(kPi / 2, 1, 0.001f, 1000, 1), &screen));
    // The offset of 0.5 per unit of depth reaches half way to the edge: 0.5 + 0.25 across and 0.5
    // - 0.25 down. Normalizing the point does not matter, as its length cancels in the division by
    // depth.
    EXPECT_NEAR(screen.x, 0.75f, 1e-6f);
    EXPECT_NEAR(screen.y, 0.25f, 1e-6f);
    ASSERT_TRUE(
        kelrender::ProjectToViewport(point, Pose(0, 0, 0, 0), CameraProjection(kPi / 2, 1, 0.001f, 1000, 2), &screen));
    // Zoom 2 doubles the offset from 0.25 to 0.5, which puts the point on the corner; a point on
    // the border still counts as visible.
    EXPECT_NEAR(screen.x, 1.0f, 1e-6f);
    EXPECT_NEAR(screen.y, 0.0f, 1e-6f);
    ASSERT_TRUE(
        kelrender::ProjectToViewport(point, Pose(0, 0, 0, 0), CameraProjection(kPi / 2, 2, 0.001f, 1000, 1), &screen));
    // Aspect 2 halves the horizontal offset to 0.125 and leaves v alone, so the field of view is
    // the vertical one.
    EXPECT_NEAR(screen.x, 0.625f, 1e-6f);
    EXPECT_NEAR(screen.y, 0.25f, 1e-6f);
}

TEST(SphereViewGeometryTest, ProjectingAPickedPointGivesTheScreenPositionBack) {
    // The poses cover the centre, the inside, the surface, the outside and a negative distance,
    // and one looks straight along the vertical axis, where yaw and roll turn about the same line.
    const std::vector<CameraOrientation> poses = {
        Pose(0, 0, 0, 0),
        Pose(0.7f, -0.3f, 0, 0.6f),
        Pose(-2.5f, 1.2f, 0.3f, 0.6f),
        Pose(1.0f, -1.5707964f, 0, 1.0f),
        Pose(3.0f, 0.4f, -0.2f, 1.8f),
        Pose(-0.4f, 0.1f, 0, -0.5f),
    };
    // Fields of view of 50, 75 and 137 degrees, with square, wide and tall viewports.
    const std::vector<std::pair<float, float>> lenses = {
        {0.8726646f, 1.0f}, {1.3089969f, 16.0f / 9.0f}, {2.3911011f, 0.75f}};
    int hits = 0;
    for (const CameraOrientation& pose : poses) {
        for (const auto& [fov, aspect] : lenses) {
            const CameraProjection projection(fov, aspect, 0.001f, 1000.0f, 1.0f);
            for (int i = 0; i <= 10; ++i) {
                for (int j = 0; j <= 10; ++j) {
                    const glm::vec2 screen(0.1f * i, 0.1f * j);
                    glm::vec3 hit;
                    if (!kelrender::PickSpherePoint(screen, pose, projection, &hit)) {
                        // From inside or on the sphere, these rays have a crossing ahead, so a
                        // miss is acceptable just for the pose at distance 1.8.
                        EXPECT_GT(pose.distance, 1.0f) << "only a camera outside the sphere misses it";
                        continue;
                    }
                    SCOPED_TRACE(testing::Message() << "yaw " << pose.yaw << " distance " << pose.distance << " fov "
                                                    << fov << " at " << screen.x << ", " << screen.y);
                    EXPECT_NEAR(glm::length(hit), 1.0f, 1e-5f);
                    glm::vec2 back;
                    ASSERT_TRUE(kelrender::ProjectToViewport(hit, pose, projection, &back));
                    EXPECT_NEAR(back.x, screen.x, 1e-4f);
                    EXPECT_NEAR(back.y, screen.y, 1e-4f);
                    ++hits;
                }
            }
        }
    }
    // There are 6 * 3 * 121 = 2178 attempts, and the five poses that cannot miss account for 1815
    // of them. A picker that gives up too often fails here, even if its few hits are exact.
    EXPECT_GT(hits, 1800);
}

TEST(SphereViewGeometryTest, TurningOntoTheSameDirectionKeepsTheAngles) {
    // Yaw stays within half a turn and pitch short of a quarter turn, so the angles have one
    // reading and can be compared directly.
    for (float yaw : {-3.0f, -1.0f, 0.0f, 0.5f, 2.9f}) {
        for (float pitch : {-1.5f, -0.4f, 0.0f, 0.7f, 1.5f}) {
            CameraOrientation angles = Pose(yaw, pitch, 0.25f, 0.6f);
            const float newPitch = kelrender::RotateViewAngles({0.3f, -0.2f, -1.0f}, {0.3f, -0.2f, -1.0f}, &angles);
            EXPECT_NEAR(angles.yaw, yaw, 1e-5f);
            EXPECT_NEAR(angles.pitch, pitch, 1e-5f);
            // The return value is the pitch just stored, and roll and distance must come through
            // untouched.
            EXPECT_EQ(newPitch, angles.pitch);
            EXPECT_EQ(angles.roll, 0.25f);
            EXPECT_EQ(angles.distance, 0.6f);
        }
    }
}

TEST(SphereViewGeometryTest, TurningMovesOneDirectionOntoAnother) {
    // For a turn between two views without roll, pick `from` across the turn's axis and `to` as its
    // image: the shortest arc between them is that very turn, and the angles must land on the target.
    const std::vector<std::pair<glm::vec2, glm::vec2>> turns = {
        {{0.0f, 0.0f}, {0.6f, 0.0f}},  {{0.0f, 0.0f}, {0.0f, -0.5f}},  {{0.3f, 0.2f}, {-0.9f, 0.6f}},
        {{2.0f, -0.7f}, {2.4f, 0.1f}}, {{-1.0f, 1.2f}, {-0.2f, 1.0f}},
    };
    for (const auto& [start, target] : turns) {
        SCOPED_TRACE(testing::Message() << "from yaw " << start.x << " pitch " << start.y << " to " << target.x << ", "
                                        << target.y);
        // These are the rotations from world to camera for a view without roll: yaw is undone
        // first, then pitch, hence the negative signs and the order of the factors.
        const glm::quat q1 = glm::quat_cast(glm::eulerAngleX(-start.y) * glm::eulerAngleY(-start.x));
        const glm::quat q2 = glm::quat_cast(glm::eulerAngleX(-target.y) * glm::eulerAngleY(-target.x));
        // Chosen so that q1 * turn equals q2, which means the turn acts in world space before the
        // starting view.
        const glm::quat turn = glm::inverse(q1) * q2;
        const glm::vec3 axis = glm::axis(turn);
        // The vector must be perpendicular to the axis, or the shortest arc to its image would be
        // a different rotation. The helper axis switches to y when the turn's axis is nearly x,
        // since the cross product of parallel vectors is zero and cannot be normalized.
        const glm::vec3 from =
            glm::normalize(glm::cross(axis, std::fabs(axis.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0)));
        const glm::vec3 to = turn * from;

        CameraOrientation angles = Pose(start.x, start.y, 0, 0.6f);
        kelrender::RotateViewAngles(from, to, &angles);
        EXPECT_NEAR(angles.yaw, target.x, 1e-4f);
        EXPECT_NEAR(angles.pitch, target.y, 1e-4f);

        // The screen position where `to` showed before now shows `from`.
        const CameraProjection projection(1.3089969f, 1.0f, 0.001f, 1000.0f, 1.0f);
        CameraOrientation before = Pose(start.x, start.y, 0, 0);
        CameraOrientation after = Pose(angles.yaw, angles.pitch, 0, 0);
        glm::vec2 a, b;
        // Since to is turn * from, q1 * to equals q2 * from, so both project to the same place.
        // The check is skipped when the point lies behind the camera and has no screen position;
        // the angles were already compared above.
        if (kelrender::ProjectToViewport(to, before, projection, &a)) {
            ASSERT_TRUE(kelrender::ProjectToViewport(from, after, projection, &b));
            EXPECT_NEAR(glm::distance(a, b), 0.0f, 1e-4f);
        }
    }
}

// Straight up or down, a sine rounded slightly past 1 would make an arcsine return NaN, and yaw is
// no longer fixed by the view direction. So yaw need only be a number.
TEST(SphereViewGeometryTest, TurningAtTheZenithStaysANumber) {
    CameraOrientation angles = Pose(0.3f, -1.5707964f, 0, 1.0f);
    kelrender::RotateViewAngles({0, -1, 0}, {0, -1, 0}, &angles);
    EXPECT_FALSE(std::isnan(angles.pitch));
    EXPECT_FALSE(std::isnan(angles.yaw));
    // The tolerance is wide because near a quarter turn an error of 1e-7 in the sine already moves
    // the angle by about 4.5e-4.
    EXPECT_NEAR(angles.pitch, -1.5707964f, 1e-3f);
}

}  // namespace
