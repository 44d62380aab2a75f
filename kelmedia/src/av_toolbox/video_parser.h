// Grabs one decoded video frame of a file at a given time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

extern "C" {
#include <libavutil/frame.h>
}

namespace vel {

class Demuxer;

class VideoParser {
public:
    explicit VideoParser(const std::string& url);
    ~VideoParser();

    bool Open();
    // 0: the key frame at or before the time, its pts in milliseconds; -1 no video stream;
    // -2 seek failed; -3 no frame (no decoder for the codec included).
    int ScreenshotAt(int64_t timeMs, std::shared_ptr<AVFrame>& frame);

private:
    std::string url_;
    std::shared_ptr<Demuxer> demuxer_;
};

}  // namespace vel
