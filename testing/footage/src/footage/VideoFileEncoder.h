#pragma once

#include <memory>
#include <string>

#include "footage/Image.h"

namespace vel_testing {

enum class VideoCodec { kH264, kHevc };

struct VideoStreamSpec {
    int width = 0;
    int height = 0;
    int fps = 30;
    VideoCodec codec = VideoCodec::kH264;
    bool bt709 = false;     // BT.709 pixels and tags; else untagged BT.601 video range
    bool audio = true;      // stereo
    int audioRate = 48000;  // samples per second
};

// The one step of the generator that turns pictures and sound into a file: an MP4 container
// (whatever the file's extension), one video stream and optionally one stereo stream.
// Frames arrive in order, audio in any chunking; Finish flushes and closes the file.
class VideoFileEncoder {
public:
    virtual ~VideoFileEncoder() = default;
    virtual bool Open(const std::string& path, const VideoStreamSpec& stream, std::string* error) = 0;
    virtual bool WriteVideo(const Image& frame, std::string* error) = 0;
    // Interleaved stereo samples in [-1, 1].
    virtual bool WriteAudio(const float* samples, int frameCount, std::string* error) = 0;
    virtual bool Finish(std::string* error) = 0;
};

// The encoder the generator uses: the media layer's writer (x264 or x265 at preset ultrafast).
std::unique_ptr<VideoFileEncoder> MakeVideoFileEncoder();

}  // namespace vel_testing
