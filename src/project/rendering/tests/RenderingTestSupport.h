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

namespace kelrender {
class Stabilizer;
}

namespace rendering_testing {

// The frame of the files at the time (the first at or after it), drawn by a flat stitching model
// of the type with the stabiliser (none: unstabilised) into width x height; null on failure.
// Needs the GUI thread.
QImage RenderReference(const std::vector<std::string>& files, int64_t timeMs, const kelrender::RenderModelType& type,
                       const std::shared_ptr<kelrender::Stabilizer>& stabilizer, int width, int height);

// Peak signal-to-noise ratio over the RGB channels; 0 for pictures of different sizes.
double Psnr(const QImage& a, const QImage& b);

// Every frame of a video, decoded by the ffmpeg command, as RGB pictures.
std::vector<QImage> DecodeFrames(const QString& video, const QString& folder);

// Waits, processing Qt events, until the condition holds; false after the timeout.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 30000);

}  // namespace rendering_testing
