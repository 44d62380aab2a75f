#pragma once

// Media files for tests and benchmarks, made on first use and cached in the build tree:
//   kH264       4 s 320x240 30 fps H.264 (B-frames, 15-frame GOP) + 48 kHz stereo AAC, MP4
//   kHevc       the same with HEVC video
//   kAnnexB     raw H.264 Annex-B elementary stream (.h264), 1 s
//   kRotated    kH264's streams with a display matrix that rotates the picture by 90 degrees
//   kSpherical  kH264's streams marked equirectangular (sv3d) and top-bottom stereo (st3d)
//   kLens0/1    a pair of 1 s H.264 files, one per lens, with different pictures
//   kMonoAudio  2 s 44.1 kHz mono AAC, audio only (.m4a)
//   kTruncated  kH264 cut off in the middle of its media data (its index is intact)
//   kUhdH264    3 s 3840x1920 30 fps H.264, for benchmarks
// Files are written under a temporary name and renamed into place, so test processes that run
// at the same time never see half a file.

#include <map>
#include <string>
#include <vector>

namespace vel_testing {

enum class TestMedia { kH264, kHevc, kAnnexB, kRotated, kSpherical, kLens0, kLens1, kMonoAudio, kTruncated, kUhdH264 };

// Absolute path of the file; made when missing. Aborts with a message when it cannot be made.
std::string TestMediaPath(TestMedia media);

// Facts the generator fixes, for tests to compare against.
struct TestMediaFacts {
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;
    static constexpr int kFps = 30;
    static constexpr int kGop = 15;
    static constexpr int kDurationMs = 4000;  // kH264 and kHevc
    static constexpr int kAudioRate = 48000;
    static constexpr int kMonoRate = 44100;
    static constexpr int kRotationDegrees = 90;  // clockwise, as players turn the picture
};

// Runs a program (no shell) and returns its standard output; exitCode receives its status.
std::string RunProgram(const std::vector<std::string>& argv, int* exitCode = nullptr);

// One record per line of `ffprobe -show_entries <section>=<entries>`, as key -> value text.
// selectStreams is an ffprobe stream specifier ("v:0", "a:0") or empty for all streams.
using ProbeRecord = std::map<std::string, std::string>;
std::vector<ProbeRecord> Probe(const std::string& path, const std::string& section, const std::string& entries,
                               const std::string& selectStreams = "");

// A file of the given text in the media cache folder (for "not a media file" cases).
std::string WriteCacheFile(const std::string& name, const std::string& content);

}  // namespace vel_testing
