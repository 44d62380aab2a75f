/*
 * Tests the geometry behind the footage without writing a file: the offset text and its rounding,
 * the projection of both lenses, the sensor axis tables and the file names. Most expected values
 * are worked out by hand or follow from a rule such as a round trip, so they do not repeat the
 * code under test. The lens and sensor tests run through the whole camera table, which means that
 * a new camera is covered as soon as it is added.
 */
#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "footage/CameraTable.h"
#include "footage/FootageNames.h"
#include "footage/LensRig.h"
#include "footage/SensorAxes.h"

namespace vel_testing {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Unit vector in a lens's own frame, where +Z is the optical axis: theta is the angle away from it
// and phi the turn around it, counted from +X. (0, any) gives +Z and (90, 0) gives +X.
Eigen::Vector3d FromAngles(double thetaDeg, double phiDeg) {
    const double t = thetaDeg * kPi / 180, p = phiDeg * kPi / 180;
    return {std::sin(t) * std::cos(p), std::sin(t) * std::sin(p), std::cos(t)};
}

TEST(FootageOffset, PrintsTheCameraOffsetText) {
    LensOffset o;
    o.width = 3040;
    o.height = 1520;
    o.lensCode = 1028;
    // The centres 760 and 2280 are the middles of the two 1520-wide halves, and radius 740 leaves
    // 20 pixels to the edge. In the text, each lens is printed in this field order with three
    // decimals; picture size and lens code come last.
    o.lenses[0] = {740, 760, 760, 0, 0, 0};
    o.lenses[1] = {740, 2280, 760, 180, 0, 0};
    EXPECT_EQ(
        o.ToText(),
        "2_740.000_760.000_760.000_0.000_0.000_0.000_740.000_2280.000_760.000_180.000_0.000_0.000_3040_1520_1028");
}

// Rounding cuts the numbers to the three decimals that the text carries, so a rig built from the
// rounded offset works with the same values as a reader of the text. Rounding again must change
// nothing.
TEST(FootageOffset, RoundedKeepsWhatTheTextSays) {
    LensOffset o = LensOffset::Centred(CameraByName("Velmora ARC"), 3840, 1920);
    o.lenses[1].yaw = 0.12345;
    o.lenses[0].centerX = 960.0004;
    const LensOffset r = o.Rounded();
    EXPECT_DOUBLE_EQ(r.lenses[1].yaw, 0.123);
    EXPECT_DOUBLE_EQ(r.lenses[0].centerX, 960.0);
    EXPECT_EQ(r.lensCode, 5 * 256 + 13);
    EXPECT_EQ(r.ToText(), r.Rounded().ToText());
}

// Each camera's lenses: the optical axes, the circle edge and the round trip between picture
// positions and directions.
TEST(FootageLens, ProjectsEveryCameraOfTheTable) {
    for (const CameraSpec& camera : CameraTable()) {
        SCOPED_TRACE(camera.name);
        LensOffset o = LensOffset::Centred(camera, 2048, 1024);
        // Small turns on the second lens make its round trip below depend on the whole rotation
        // matrix, not just on a half turn.
        o.lenses[1].yaw = 1.5;
        o.lenses[1].pitch = -0.7;
        o.lenses[1].roll = 2.0;
        const LensRig rig(camera, o.Rounded());
        const FisheyeLens& lens0 = rig.Lens(0);
        // The radius on the axis need not be 0 and may be negative, while a distance cannot be,
        // hence the absolute value below.
        const double axisShift = lens0.RadiusAt(0);
        const Eigen::Vector2d axis0 = lens0.Project({0, 0, -1});
        // The axis lies |c0| / P(fov / 2) radii from the centre (its direction is lost at theta 0).
        EXPECT_NEAR(std::hypot(axis0.x() - o.lenses[0].centerX, axis0.y() - o.lenses[0].centerY), std::abs(axisShift),
                    1e-6);
        EXPECT_NEAR(lens0.RadiusAt(camera.fov / 2), o.lenses[0].radius, 1e-9);

        // Half the field of view away from the axis, and beyond it, land on the circle edge.
        for (double theta : {camera.fov / 2, camera.fov / 2 + 10}) {
            const Eigen::Vector3d local = FromAngles(theta, 40);
            // Matrix() leads from camera axes to lens axes, so its transpose brings the local
            // direction back for Project.
            const Eigen::Vector2d p = lens0.Project(lens0.Matrix().transpose() * local);
            EXPECT_NEAR(std::hypot(p.x() - o.lenses[0].centerX, p.y() - o.lenses[0].centerY), o.lenses[0].radius, 1e-6);
        }

        // Created anew with a fixed seed for each camera, so a failure can be repeated.
        std::mt19937 rng(7);
        // With the 0.5 added below, theta runs from 0.5 to fov / 2. This keeps clear of the axis,
        // where the direction around it is lost, and of angles past the edge, which Project moves.
        std::uniform_real_distribution<double> angle(0, 360), polar(0, camera.fov / 2 - 0.5);
        for (int lensIndex = 0; lensIndex < 2; ++lensIndex) {
            const FisheyeLens& lens = rig.Lens(lensIndex);
            for (int i = 0; i < 200; ++i) {
                const Eigen::Vector3d d = lens.Matrix().transpose() * FromAngles(polar(rng) + 0.5, angle(rng));
                const Eigen::Vector2d p = lens.Project(d);
                Eigen::Vector3d back;
                ASSERT_TRUE(lens.Unproject(p.x(), p.y(), &back));
                // For unit vectors this small a difference is nearly the angle in radians: 2e-6 is
                // about 0.0001 degrees.
                EXPECT_LT((back - d).norm(), 2e-6);
            }
            Eigen::Vector3d outside;
            // One pixel outside the circle there is no direction to return.
            EXPECT_FALSE(lens.Unproject(o.lenses[lensIndex].centerX + o.lenses[lensIndex].radius + 1,
                                        o.lenses[lensIndex].centerY, &outside));
        }
    }
}

TEST(FootageLens, LensesFaceOppositeWaysWithUpToTheRight) {
    const CameraSpec& camera = CameraByName("Velmora 4K");
    const LensRig rig(camera, LensOffset::Centred(camera, 2000, 1000));
    struct Case {
        int lens;
        Eigen::Vector3d direction;
        double dx, dy;  // expected sign of the offset from the circle centre
    };
    const Case cases[] = {
        {0, Eigen::Vector3d(0, 0.2, -1), 1, 0},  // up: right of the centre
        {0, Eigen::Vector3d(0.2, 0, -1), 0, 1},  // +X: below the centre
        {1, Eigen::Vector3d(0, 0.2, 1), 1, 0},
        {1, Eigen::Vector3d(0.2, 0, 1), 0, -1},  // the second lens looks the other way
    };
    for (const Case& c : cases) {
        const Eigen::Vector2d p = rig.Lens(c.lens).Project(c.direction.normalized());
        const LensPose& pose = rig.Offset().lenses[c.lens];
        // Taking off the radius on the axis leaves the shift caused by the tilt. A component of
        // 0.2 against 1 tilts the direction by about 11.3 degrees.
        const double dx = p.x() - pose.centerX - rig.Lens(c.lens).RadiusAt(0);
        const double dy = p.y() - pose.centerY;
        EXPECT_EQ(dx > 1, c.dx > 0) << c.lens;
        // Offsets count beyond one pixel. Where the table has 0 for dy, this check and the next
        // must both be false, so the point lies level with the centre.
        EXPECT_EQ(dy > 1, c.dy > 0) << c.lens;
        EXPECT_EQ(dy < -1, c.dy < 0) << c.lens;
    }
    // The blend weight of the first lens: full along its axis, none along the other, and half on
    // the plane between the two.
    EXPECT_DOUBLE_EQ(rig.SeamAlpha({0, 0, -1}), 1.0);
    EXPECT_DOUBLE_EQ(rig.SeamAlpha({0, 0, 1}), 0.0);
    EXPECT_NEAR(rig.SeamAlpha({1, 0, 0}), 0.5, 1e-12);
}

// Going through the table also shows that each camera's gyro code has an alignment row, since an
// unknown code throws. Swapping axes and signs cannot change a vector's length.
TEST(FootageSensorAxes, RawSamplesAlignBackForEveryCamera) {
    // Three different magnitudes in each vector, so a mixed-up axis cannot go unnoticed.
    const Eigen::Vector3d accel(0.1, -0.2, -0.97), gyro(0.3, -0.5, 0.7);
    for (const CameraSpec& camera : CameraTable()) {
        SCOPED_TRACE(camera.name);
        const Eigen::Vector3d ra = RawAccelFromAligned(camera.gyroCode, accel);
        const Eigen::Vector3d rg = RawGyroFromAligned(camera.gyroCode, gyro);
        EXPECT_NEAR(ra.norm(), accel.norm(), 1e-12);
        EXPECT_NEAR(rg.norm(), gyro.norm(), 1e-12);
    }
    // Code 0: accelerometer (-a1, -a2, -a0), gyroscope (g1, g2, g0).
    const Eigen::Vector3d ra = RawAccelFromAligned(0, accel);
    // The raw triple is (0.97, -0.1, 0.2), and applying the row by hand gives back (0.1, -0.2,
    // -0.97). Exact comparison is fine, as values are moved and negated but not calculated.
    EXPECT_EQ(Eigen::Vector3d(-ra[1], -ra[2], -ra[0]), accel);
    const Eigen::Vector3d rg = RawGyroFromAligned(0, gyro);
    EXPECT_EQ(Eigen::Vector3d(rg[1], rg[2], rg[0]), gyro);
    EXPECT_THROW(RawAccelFromAligned(5, accel), std::invalid_argument);
    // A level camera at rest: gravity along -Y of the camera frame.
    EXPECT_TRUE(CameraRotationFromAligned(Eigen::Matrix3d::Identity()).isIdentity());
    EXPECT_EQ(AlignedToCamera() * Eigen::Vector3d(0, 0, -1), Eigen::Vector3d(0, -1, 0));
}

TEST(FootageNames, UsesTheCameraNames) {
    // Milliseconds since 1970. The expected names contain 120000, so the time must be written in
    // UTC, whatever the zone of the machine.
    const int64_t t = 1767268800000;  // 2026-01-01 12:00:00 UTC
    struct Case {
        FootageKind kind;
        NameStyle style;
        int streams;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {FootageKind::kVideo, NameStyle::kCamera, 1, {"VID_20260101_120000_00_007.velv"}},
        {FootageKind::kVideo,
         NameStyle::kCamera,
         2,
         {"VID_20260101_120000_00_007.velv", "VID_20260101_120000_10_007.velv"}},
        {FootageKind::kPhoto, NameStyle::kCamera, 1, {"IMG_20260101_120000_00_007.velp"}},
        {FootageKind::kVideo, NameStyle::kPlain, 1, {"VID_20260101_120000_00_007.mp4"}},
        {FootageKind::kPhoto,
         NameStyle::kPlain,
         2,
         {"IMG_20260101_120000_00_007.jpg", "IMG_20260101_120000_10_007.jpg"}},
    };
    // The 7 is the running number, padded to three digits at the end of the name.
    for (const Case& c : cases) EXPECT_EQ(FootageFileNames(c.kind, c.style, c.streams, t, 7), c.names);
    // Names exist for one or two streams; three must be refused.
    EXPECT_THROW(FootageFileNames(FootageKind::kVideo, NameStyle::kCamera, 3, t, 1), std::invalid_argument);
}

}  // namespace
}  // namespace vel_testing
