// Encodes raw frames into packets with one FFmpeg codec context: chooses NVIDIA's encoder or a
// software one, configures the context from an InputSettings map, can bind a CUDA frames context,
// and fills in every packet's duration. The first error of opening or of encoding is kept and
// returned by every later call, which leaves the codec alone.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "av_toolbox/packet_util.h"
#include "editor2/codec/AbstractEncoder.h"
#include "editor2/codec/HwaccelContext.h"
#include "editor2/utils/Error.h"
#include "editor2/utils/SettingKeys.h"

namespace vel {

extern const char kFFmpegEncoderErrorDomain[];

class FFmpegEncoder {
public:
    FFmpegEncoder();
    ~FFmpegEncoder();
    FFmpegEncoder(const FFmpegEncoder&) = delete;
    FFmpegEncoder& operator=(const FFmpegEncoder&) = delete;

    // Called once, before any frame. Missing required keys are fatal checks.
    std::shared_ptr<Error> Open(const InputSettings& settings);
    // Appends every packet the codec hands back; the vector is not cleared first. With fixed
    // quality on, the given frame's quality field is set to the context's global quality.
    std::shared_ptr<Error> EncodeFrame(const std::shared_ptr<AVFrame>& frame,
                                       std::vector<std::shared_ptr<KELPacket>>& packets);
    // Sends end of stream and appends the remaining packets.
    std::shared_ptr<Error> SendEOF(std::vector<std::shared_ptr<KELPacket>>& packets);
    // Valid after a successful Open.
    std::shared_ptr<AVCodecContext> GetCodecContext() const { return codecContext_; }

private:
    friend struct FFmpegEncoderTestPeer;

    enum EncoderKind : int32_t {
        kLibx264 = 0,
        kLibx265 = 1,
        kH264Nvenc = 2,
        kHevcNvenc = 3,
        kH264VideoToolbox = 4,
        kHevcVideoToolbox = 5,
        kOtherEncoder = 7,
    };

    std::shared_ptr<Error> InitCodecContext(const InputSettings& settings);
    void ParseSetting(InputSettingKey key, const any& value);
    std::shared_ptr<Error> BindHwaccelContext(const HwaccelContext* external);
    // Clamps the level of the H.264 sequence parameter set at the start of the extradata to 50.
    std::shared_ptr<Error> ForceChangeExtradataLevel();
    std::shared_ptr<Error> ReceivePackets(std::vector<std::shared_ptr<KELPacket>>& packets, int endCode);
    // Keeps the error for every later call and returns it.
    std::shared_ptr<Error> Failed(const std::shared_ptr<Error>& error);

    bool forceVideoToolbox4KAlbumCompatible_ = false;
    bool restoreVideoToolboxPixelFormat_ = false;
    bool useQscale_ = false;
    std::shared_ptr<AVCodecContext> codecContext_;
    std::shared_ptr<HwaccelContext> hwaccelContext_;
    std::unique_ptr<AbstractEncoder> encoder_;
    int64_t frameDuration_ = 0;
    int32_t encoderKind_ = kOtherEncoder;
    const HwaccelContext* externalHwaccelContext_ = nullptr;
    void* externalCudaContext_ = nullptr;
    std::string codecName_;
    std::shared_ptr<Error> error_;
};

}  // namespace vel
