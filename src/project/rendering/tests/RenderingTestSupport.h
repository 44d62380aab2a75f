// Reference pictures for the project bridge's render tests: a source frame drawn offscreen by the
// render core alone, and picture comparison.
#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Base/RenderModelType.h"
#include "CameraModel/CameraController.h"

namespace kelrender {
class Stabilizer;
}

namespace rendering_testing {

// The frame of the files at the time (the first at or after it), drawn with the stabiliser (none:
// unstabilised) into width x height by the model of the type: a flat stitching model, or for
// sphere types a sphere model whose camera has the pose (yaw, pitch, distance, field of view).
// Null on failure. Needs the GUI thread.
QImage RenderReference(const std::vector<std::string>& files, int64_t timeMs, const kelrender::RenderModelType& type,
                       const std::shared_ptr<kelrender::Stabilizer>& stabilizer, int width, int height,
                       const kelrender::CameraTransform& pose = kelrender::CameraTransform(0.0f, 0.0f, 0.6f, 1.3089969f));

// Peak signal-to-noise ratio over the RGB channels; 0 for pictures of different sizes.
double Psnr(const QImage& a, const QImage& b);

// Every frame of a video, decoded by the ffmpeg command, as RGB pictures.
std::vector<QImage> DecodeFrames(const QString& video, const QString& folder);

// Waits, processing Qt events, until the condition holds; false after the timeout.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 30000);

}  // namespace rendering_testing
