/*
 * Produces timed units without samples by counting frames, with no file behind them. Init checks
 * the rate and builds a track description from a made-up stream; NextUnit derives the time from
 * the frame counter alone.
 */
#include "exporter/video/ImageToVideoReader.h"

#include <string>

#include "editor2/writer/Muxer.h"

namespace vel {

const char kImageToVideoReaderErrorDomain[] = "ImageToVideoReader";

ImageToVideoReader::ImageToVideoReader(int width, int height, int frameRate, int64_t durationMs)
    : frameRate_(frameRate), width_(width), height_(height), durationMs_(durationMs) {}

std::shared_ptr<Error> ImageToVideoReader::Init(bool softwareDecoding) {
    if (frameRate_ <= 0) {
        return NewError(222, kImageToVideoReaderErrorDomain, "invalid frame rate " + std::to_string(frameRate_));
    }
    auto stream = NewVideoAVStream(width_, height_, AVRational{frameRate_, 1}, AVRational{1, 30000}, AV_CODEC_ID_H264,
                                   AV_PIX_FMT_VIDEOTOOLBOX);
    track_ = std::make_shared<MediaAssetTrack>(stream.get());
    return nullptr;
}

std::shared_ptr<Error> ImageToVideoReader::NextUnit(std::shared_ptr<MediaUnit>& unit) {
    // Guards the division below when Init was skipped or its error ignored.
    if (frameRate_ <= 0) {
        unit.reset();
        return nullptr;
    }
    // Computed from the counter rather than summed up, so truncation doesn't accumulate. The
    // duration itself is still included: at 30 fps and 100 ms the units are at 0, 33, 66 and 100.
    const auto time = static_cast<int64_t>(static_cast<double>(frameCounter_) * 1000.0 / frameRate_);
    ++frameCounter_;
    if (time > durationMs_) {
        unit.reset();
        return nullptr;
    }
    unit = std::make_shared<MediaUnit>(MediaUnit::kVideo, time);
    return nullptr;
}

}  // namespace vel
