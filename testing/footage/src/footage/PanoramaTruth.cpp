/*
 * Computes the panorama a blender should produce by sampling the scene directly, without going
 * through lens pictures. One direction function drives both the mask and the pixels, so the two
 * share the same layout.
 */
#include "footage/PanoramaTruth.h"

#include "footage/PictureCompare.h"

#include <algorithm>
#include <cmath>

namespace vel_testing {

Image BlenderPanoramaTruth(const LensRig& rig, const Scene& scene, const Eigen::Matrix3d& cameraRotation, int width,
                           int height, double seamHalfWidth, std::vector<uint8_t>* mask) {
    constexpr double kPi = 3.14159265358979323846;
    const LensPose& p = rig.Offset().lenses[0];
    // The blender's turn of lens 0 (with its half turn) and the generator's lens frame.
    const Eigen::Matrix3d toCamera =
        rig.Lens(0).Matrix().transpose() * RotY(p.pitch + 90) * RotZ(p.yaw) * RotX(p.roll) * RotZ(180);
    // Orientation and cameraRotation lead from scene to camera, so their transposes in reverse
    // order lead back.
    const Eigen::Matrix3d toScene = rig.Orientation().transpose() * cameraRotation.transpose() * toCamera;
    const auto direction = [&](int i, int j) {
        // For a 4 x 2 picture, pixel (0, 0) gets theta = 45 and phi = 315 degrees.
        const double theta = (i + 0.5) * kPi / height, phi = 2 * kPi - (j + 0.5) * 2 * kPi / width;
        return Eigen::Vector3d(std::cos(phi) * std::sin(theta), std::sin(phi) * std::sin(theta), std::cos(theta));
    };
    Image picture(width, height);
    *mask = PictureCompare::Bytes(
        PictureCompare::SeamBandMask(width, height, direction, Eigen::Vector3d::UnitX(), seamHalfWidth));
    // Each call writes only its own rows, so the threads need no lock.
    ParallelRows(height, 0, [&](int begin, int end) {
        for (int i = begin; i < end; ++i) {
            for (int j = 0; j < width; ++j) {
                const Eigen::Vector3d d = direction(i, j);
                float c[3];
                scene.Sample((toScene * d).normalized(), 0, c);
                // Clamping before the cast matters: 255.6 rounds to 256, which would wrap to 0 in
                // a byte.
                for (int k = 0; k < 3; ++k) picture.Pixel(j, i)[k] = uint8_t(std::clamp(std::lround(c[k]), 0L, 255L));
            }
        }
    });
    return picture;
}

}  // namespace vel_testing
