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
//   kCoded*     6 s 256x128 H.264 whose every picture carries its frame index as a block code
//               (see ReadFrameIndex), one key frame per second (the first frame at or after each
//               whole second), B-frames; frame rate and audio as CodedFactsOf tells:
//               kCoded24 (44.1 kHz), kCoded25, kCoded2997 (30000/1001), kCoded30 (48 kHz each),
//               kCoded5994 (60000/1001, 44.1 kHz), kCoded100 (no audio), kCoded120 (48 kHz)
//   kCodedLens0       a lens file: the kCoded30 pictures with 48 kHz audio
//   kCodedLens1       its partner: starts one frame later (first index 1, pts one frame) and ends
//                     at 5 s, no audio; key frames a second apart from its first picture; same
//                     time base as kCodedLens0; its codes carry CodedFacts::kSecondLensMark on
//                     top of the index
//   kCodedLens1Tb90k  kCodedLens1 in the time base 1/90000
//   kStillJpeg  one 256x128 JPEG picture
// Files are written under a temporary name and renamed into place, so test processes that run
// at the same time never see half a file.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "RunProcess.h"

struct AVFormatContext;

namespace vel_testing {

enum class TestMedia {
    kH264,
    kHevc,
    kAnnexB,
    kRotated,
    kSpherical,
    kLens0,
    kLens1,
    kMonoAudio,
    kTruncated,
    kUhdH264,
    kCoded24,
    kCoded25,
    kCoded2997,
    kCoded30,
    kCoded5994,
    kCoded100,
    kCoded120,
    kCodedLens0,
    kCodedLens1,
    kCodedLens1Tb90k,
    kStillJpeg,
};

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

// What the generator fixes for one of the kCoded* files.
struct CodedFacts {
    int fpsNum = 0;
    int fpsDen = 1;
    int audioRate = 0;    // 0: no audio track
    int firstIndex = 0;   // frame index of the first picture; its pts is firstIndex frames
    int endIndex = 0;     // one past the last picture's index
    int timeBaseDen = 0;  // video time base 1/timeBaseDen
    int codeMark = 0;     // added to every index in the code: tells the second lens file apart
    static constexpr int kSecondLensMark = 1 << 15;
    static constexpr int kWidth = 256;
    static constexpr int kHeight = 128;
};
CodedFacts CodedFactsOf(TestMedia media);

// The frame index (plus the file's codeMark) a kCoded* picture carries, read from its 8-bit luma plane (YUV 4:2:0 planar or
// semi-planar frames); -1 when the picture holds no readable code.
int ReadFrameIndex(const uint8_t* luma, int linesize, int width, int height);

// Runs the ffmpeg command with the arguments, "OUT" standing for `out`; aborts when it fails.
void RunFFmpeg(const std::vector<std::string>& args, const std::string& out);

// Copies every stream and packet of `in` into a new MP4 at `out`. beforeHeader may change the
// output's streams (those of the input come first, in order) or add streams; afterHeader may
// write packets of its own ahead of the copied ones. Aborts when a step fails.
void RemuxToMp4(const std::string& in, const std::string& out,
                const std::function<void(AVFormatContext* input, AVFormatContext* output)>& beforeHeader,
                const std::function<void(AVFormatContext* output)>& afterHeader = {});

// One record per line of `ffprobe -show_entries <section>=<entries>`, as key -> value text.
// selectStreams is an ffprobe stream specifier ("v:0", "a:0") or empty for all streams.
using ProbeRecord = std::map<std::string, std::string>;
std::vector<ProbeRecord> Probe(const std::string& path, const std::string& section, const std::string& entries,
                               const std::string& selectStreams = "");

// A file of the given text in the media cache folder (for "not a media file" cases).
std::string WriteCacheFile(const std::string& name, const std::string& content);

}  // namespace vel_testing
