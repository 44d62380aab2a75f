// Small camera and media files for the project bridge's tests, made once per test process by
// the footage generator and the ffmpeg command.
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "footage/FootageGenerator.h"

namespace vel_testing {

// "video": a Velmora 4K clip of 768 x 384 at 30 fps, 1 s, with sound and gyro data;
// "pair": the same as two per-lens files; "mute": a camera clip without sound;
// "bullet": a Velmora ARC bullet-time clip; "long": a 12.5 s MP4 without camera metadata;
// "ntsc": a 3 s MP4 at 30000/1001; "dated": a 1 s MP4 with a "creation_time" tag;
// "photo": a Velmora Arc2 photo with its gyro record; "flatphoto": a 320 x 240 PNG.
// Returns the first stream file.
QString Footage(const QString& name);
// Every stream file of a named footage.
std::vector<std::string> FootageFiles(const QString& name);
// The generator's configuration of a named camera footage ("video", "pair", "mute", "bullet",
// "photo"): a generator made from it knows the truth of the files.
vel_testing::FootageConfig FootageConfigOf(const QString& name);

// A small camera clip made into a folder of its own under the process's temporary root.
std::vector<std::string> MakeClip(const vel_testing::FootageConfig& config, const QString& label);
// The configuration of a small clip: 64 x 32, 0.2 s, no sound.
vel_testing::FootageConfig TinyClip(const std::string& camera, int fps);
// A folder of the process's temporary root.
QString TempFolder(const QString& label);

}  // namespace vel_testing
