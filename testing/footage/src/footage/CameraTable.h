#pragma once

#include <array>
#include <string>
#include <vector>

namespace vel_testing {

// What the generator needs to know of one camera model: its lens, the axes of its sensors and
// how its files are named. Kept apart from the render core on purpose: these are the facts the
// footage is made from, so tests of that code compare it against an independent copy.
struct CameraSpec {
    std::string name;     // "camera_type" in the metadata
    int cameraType = 0;   // high byte of the lens code
    int lensId = 0;       // low byte of the lens code
    bool mirror = false;  // lens 0 is stored mirrored horizontally
    double seamBlendAngle = 0;
    std::array<double, 5> poly{};  // radius polynomial c0..c4, theta in degrees
    double fov = 0;                // degrees
    int gyroCode = 0;              // the gyro stabiliser's axis code
    // Turns a raw accelerometer vector (a, b, c) of a photo into camera axes.
    std::array<std::array<double, 3>, 3> gyroMatrix{};
    int orientationKind = 1;

    int LensCode() const { return cameraType * 256 + lensId; }
};

// The eight camera models, in the table's lookup order.
const std::vector<CameraSpec>& CameraTable();
// Exact name match; throws std::invalid_argument for an unknown name.
const CameraSpec& CameraByName(const std::string& name);
// The models' names in the table's order, for tests run on every camera.
std::vector<std::string> CameraNames();
// A model's name as a test case name: letters and digits kept, anything else "_".
std::string CameraCaseName(const std::string& name);

}  // namespace vel_testing
