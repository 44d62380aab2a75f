// Decodes the packets read back from the transition cache's files. The decoder is opened for the
// picture size and extradata a file's header gives and reopened (after draining) when they change;
// every decoded frame carries the metadata of the packet it came from, and frames the encoder
// stored relabelled as full range are labelled as video range again. mjpeg files' colour tags
// (see MjpegColourTag) label their frames.
//
// The first error is kept and returned by every later call. Used by one thread at a time.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "editor2/MediaSample.h"
#include "editor2/codec/FFmpegDecoder.h"
#include "editor2/utils/Error.h"

namespace vel {

class CutscenesDecoder {
public:
    struct PendingSample {
        std::shared_ptr<MediaSampleMeta> meta;
        bool fullRange = false;
        // From an mjpeg file's colour tag; unset for files without one.
        bool tagged = false;
        AVColorSpace space = AVCOL_SPC_UNSPECIFIED;
        AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
        AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
    };

    // "libx264" opens FFmpeg's "h264" decoder.
    explicit CutscenesDecoder(const std::string& codecName);
    CutscenesDecoder(const CutscenesDecoder&) = delete;
    CutscenesDecoder& operator=(const CutscenesDecoder&) = delete;

    std::shared_ptr<Error> Decode(const std::shared_ptr<MediaSample>& packetSample, int32_t width, int32_t height,
                                  bool fullRange, const uint8_t* extradata, int32_t extradataSize,
                                  std::vector<std::shared_ptr<MediaSample>>& output);
    // Drains the decoder at the end of the packets.
    std::shared_ptr<Error> Flush(std::vector<std::shared_ptr<MediaSample>>& output);

    // Times the FFmpeg decoder was opened (tests).
    int32_t OpenCount() const { return openCount_; }

private:
    // The oldest pending entry's metadata onto the sample; relabels when asked.
    void Finish(const std::shared_ptr<MediaSample>& sample, bool relabel);

    std::string name_;
    const AVCodec* codec_ = nullptr;
    std::shared_ptr<FFmpegDecoder> decoder_;
    std::shared_ptr<Error> error_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<uint8_t> extradata_;
    std::deque<PendingSample> pending_;
    int32_t openCount_ = 0;
};

// The video-range twin of a full-range planar format (others unchanged).
AVPixelFormat VideoRangeTwin(AVPixelFormat format);

}  // namespace vel
