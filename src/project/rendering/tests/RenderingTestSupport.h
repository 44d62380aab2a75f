// Reference pictures for the project bridge's render tests: a source frame drawn offscreen by the
// render core alone, and picture comparison.
#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <Eigen/Core>

#include "Base/RenderModelType.h"
#include "CameraModel/CameraController.h"
#include "footage/FootageGenerator.h"

namespace kelrender {
class Stabilizer;
}

namespace vel_testing {

// The frame of the files at the time (the first at or after it), drawn with the stabiliser (none:
// unstabilised) into width x height by the model of the type: a flat stitching model, or for
// sphere types a sphere model whose camera has the pose (yaw, pitch, distance, field of view).
// Null on failure. Needs the GUI thread.
QImage RenderReference(const std::vector<std::string>& files, int64_t timeMs, const kelrender::RenderModelType& type,
                       const std::shared_ptr<kelrender::Stabilizer>& stabilizer, int width, int height,
                       const kelrender::CameraTransform& pose = kelrender::CameraTransform(0.0f, 0.0f, 0.6f,
                                                                                           1.3089969f));

// Peak signal-to-noise ratio over the RGB channels; throws for pictures of different sizes or null ones.
double Psnr(const QImage& a, const QImage& b);

// The same over the pixels whose mask byte is set (one byte per pixel, row by row).
double Psnr(const QImage& a, const QImage& b, const std::vector<uint8_t>& mask);

// The turn of the scene as the unstabilised pictures of frame k show it: the generator turns the
// camera in the lens frame, which the camera's orientation turn takes the scene into.
Eigen::Matrix3d SceneTurn(const vel_testing::FootageGenerator& generator, int frame);

// What a sphere view must show, ray-cast through the generator's scene: the camera stands
// `distance` back along its own +Z after a turn by yaw about Y and pitch about X (radians), looks
// along −Z with a vertical field of view `fov`, and the sphere shows the scene turned by
// `sceneTurn` at the scene time. `mask` gets 1 for pixels whose direction lies more than
// `seamMargin` degrees from the lens seam of the unturned camera turned by `sceneTurn`.
QImage SphereViewTruth(const vel_testing::FootageGenerator& generator, const Eigen::Matrix3d& sceneTurn,
                       double sceneTime, double yaw, double pitch, double distance, double fov, int width, int height,
                       double seamMargin, std::vector<uint8_t>* mask);

// The same for a flat equirectangular panorama laid out as the scene's picture.
QImage PanoramaTruth(const vel_testing::FootageGenerator& generator, const Eigen::Matrix3d& sceneTurn, double sceneTime,
                     int width, int height, double seamMargin, std::vector<uint8_t>* mask);

// Every frame of a video, decoded by the ffmpeg command, as RGB pictures.
std::vector<QImage> DecodeFrames(const QString& video, const QString& folder);

// Waits, processing Qt events, until the condition holds; false after the timeout.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 30000);

}  // namespace vel_testing
