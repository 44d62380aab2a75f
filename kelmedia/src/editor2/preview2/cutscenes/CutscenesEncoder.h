// Turns decoded video samples into the transition cache's packet files: each frame is made ready
// for the codec (for mjpeg: copied into a full-range JPEG layout, with a flag that tells the
// decoder how to label it again), encoded, and its one packet written to the path the caller
// named for it, under a ".temp" name first and renamed when complete.
//
// The first error is kept: every later Encode returns it, and CloseEncoder returns it first.
// Used by one thread at a time.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "av_toolbox/packet_util.h"
#include "editor2/MediaSample.h"
#include "editor2/codec/FFmpegEncoder.h"
#include "editor2/utils/Error.h"

struct SwsContext;

namespace vel {

// JPEG keeps no colour description: an mjpeg packet file carries its picture's in the header's
// extradata field (which mjpeg does not use), as "VCOL" and one byte each of matrix, primaries
// and transfer.
std::vector<uint8_t> MjpegColourTag(AVColorSpace space, AVColorPrimaries primaries,
                                    AVColorTransferCharacteristic transfer);
// False (nothing stored) for bytes that are no such tag.
bool ReadMjpegColourTag(const uint8_t* data, int32_t size, AVColorSpace* space, AVColorPrimaries* primaries,
                        AVColorTransferCharacteristic* transfer);

class CutscenesEncoder {
public:
    struct PendingPacket {
        int64_t pts = 0;
        std::string path;
        bool fullRange = false;
    };

    // The integer is not used.
    CutscenesEncoder(const std::string& codecName, int32_t unused);
    ~CutscenesEncoder();
    CutscenesEncoder(const CutscenesEncoder&) = delete;
    CutscenesEncoder& operator=(const CutscenesEncoder&) = delete;

    // Success means the frame was accepted; its file is written now or by a later call.
    std::shared_ptr<Error> Encode(const std::shared_ptr<MediaSample>& sample, const std::string& path);
    // Drains the codec, writes the remaining files and closes; a later Encode opens again.
    std::shared_ptr<Error> CloseEncoder();

    // The sample as the codec takes it, and whether it holds full-range pixels.
    std::pair<std::shared_ptr<MediaSample>, bool> ConvertSample(const std::shared_ptr<MediaSample>& sample);
    // Called after each packet file is written, with the packet's time and the file's header.
    using WriteObserver = std::function<void(int64_t pts, const std::string& path, int32_t width, int32_t height)>;
    void SetWriteObserver(WriteObserver observer) { observer_ = std::move(observer); }

    std::shared_ptr<Error> WritePacketToFile(const std::shared_ptr<KELPacket>& packet, const uint8_t* extradata,
                                             int32_t extradataSize, const std::string& path, bool fullRange);

private:
    // Keeps the first error only; answers what is held.
    std::shared_ptr<Error> Keep(const std::shared_ptr<Error>& result);
    std::shared_ptr<Error> WritePackets(const std::vector<std::shared_ptr<KELPacket>>& packets, bool draining);
    void ReleaseEncoder();

    std::string codecName_;
    const AVCodec* codec_ = nullptr;
    std::shared_ptr<FFmpegEncoder> encoder_;
    std::shared_ptr<Error> error_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t pixelFormat_ = -1;
    AVColorSpace colorSpace_ = AVCOL_SPC_UNSPECIFIED;
    AVColorPrimaries colorPrimaries_ = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic colorTransfer_ = AVCOL_TRC_UNSPECIFIED;
    int32_t frameCount_ = 0;
    std::deque<PendingPacket> pending_;
    SwsContext* swsContext_ = nullptr;
    WriteObserver observer_;
};

}  // namespace vel
