#pragma once

#include <Eigen/Core>

#include "footage/Image.h"

namespace vel_testing {

struct SceneOptions {
    int width = 4096;  // equirectangular picture of the still content, 2:1
    int height = 2048;
    bool movingElement = true;
    double elementSpeed = 40.0;  // degrees of longitude per second
};

// The world the camera films, as an equirectangular picture with known content: coloured
// octants, a latitude-longitude grid every 15 degrees, a marked disc on each axis (with a dot
// towards +Y, or +X on the poles, to show turns and flips), fine texture within 10 degrees of
// the plane z = 0 (where the lens seam of an unturned camera lies) and, for video, a magenta
// disc that moves along latitude 15.
//
// Picture position (u, v) in [0, 1] maps to the direction phi = pi v (from +Y), theta =
// 1.5 pi - 2 pi u, d = (sin phi cos theta, cos phi, -sin phi sin theta): the centre looks
// along -Z, +X is to the right, row 0 is straight up.
class Scene {
public:
    explicit Scene(const SceneOptions& options);

    const SceneOptions& Options() const { return options_; }
    // The still content.
    const Image& Picture() const { return picture_; }
    // Colour seen along a unit direction at time t (seconds of the clip).
    void Sample(const Eigen::Vector3d& direction, double t, float out[3]) const;
    // The whole scene at time t as an equirectangular picture of the given size.
    Image Render(int width, int height, double t, int threads = 0) const;

    static Eigen::Vector3d DirectionAt(double u, double v);
    static Eigen::Vector2d PositionOf(const Eigen::Vector3d& direction);
    // Centre of the moving disc at time t.
    Eigen::Vector3d ElementCentre(double t) const;

private:
    void StillColour(const Eigen::Vector3d& d, float out[3]) const;
    void AddElement(const Eigen::Vector3d& d, double t, float out[3]) const;

    SceneOptions options_;
    Image picture_;
    double texturePeriod_;  // degrees
};

}  // namespace vel_testing
