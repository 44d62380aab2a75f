// The tools' checks of their input files that the product's readers would not name: a file that
// cannot be read, one lens of a per-lens recording without the other, damaged camera data.
#pragma once

#include <string>
#include <vector>

#include "Source/CameraData.h"

namespace vel_testing {

// "cannot read PATH: REASON" when the file does not open for reading, else empty.
std::string UnreadableFile(const std::string& path);

// The files the product takes for the input, lens 0 first: one file of a per-lens recording
// ("…_00_…" and "…_10_…") with its twin beside it gives both.
std::vector<std::string> RecordingFiles(const std::string& path);

// What to say when a lone file is one lens of a recording (a square picture with a lens offset)
// whose other file is missing; empty otherwise.
std::string MissingOtherLens(const std::string& path, int width, int height, bool hasOffset);

// Why the file's camera data (kelrender::Source::ReadCameraData) gives nothing to stitch with:
// "damaged camera data in PATH: …", "camera this build does not know in PATH: …" or "no lens data
// in PATH: …"; empty for sound camera data and for a file without any.
std::string CameraDataLine(const std::string& path, const kelrender::CameraData& data);

// The line about a clip's motion data once its stabiliser was asked for: why it is not stabilised
// (`fault`), or the stretches left out of a stabilised clip (`gaps`); empty when they are sound.
std::string MotionDataNote(const std::string& tool, const std::string& path, bool stabilised, const std::string& fault,
                           const std::string& gaps);

}  // namespace vel_testing
