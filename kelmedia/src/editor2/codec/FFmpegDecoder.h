// Decodes the packets of one track into frame samples: NVIDIA hardware decoding on probation
// first (with packets kept so a failed hardware start loses nothing), software otherwise.
#pragma once

#include <climits>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "editor2/MediaSample.h"
#include "editor2/utils/Error.h"
#include "editor2/utils/SettingKeys.h"

namespace vel {

class Decoder;

extern const char kFFmpegDecoderErrorDomain[];

// Settings key 12 (bool): probe on the first packet whether the resolution decodes in high frame
// rate mode, then reopen without the probe. Nothing in the system sets it yet.
constexpr OutputSettingKey kHighFpsModeDetectKey = static_cast<OutputSettingKey>(12);

// What the high frame rate probe found, one entry per resolution, process-wide.
struct HighFpsResolution {
    int width;
    int height;
    bool supported;
};
std::vector<HighFpsResolution> HighFpsResolutions();

class FFmpegDecoder {
public:
    FFmpegDecoder();
    ~FFmpegDecoder();
    FFmpegDecoder(const FFmpegDecoder&) = delete;
    FFmpegDecoder& operator=(const FFmpegDecoder&) = delete;

    // The stream's full codec parameters (sample rate, channel layout, format, block align ...)
    // and its packet time base, applied to the codec context before the settings at every open.
    // Parameters of another codec than the one opened are not applied.
    void SetStreamParameters(const AVCodecParameters* parameters, AVRational packetTimeBase);

    std::shared_ptr<Error> Open(const OutputSettings& settings);
    // Appends at most maxCount samples (0: the configured maximum); a null packet queues nothing.
    // A packet that the codec refuses as damaged is dropped with a warning, not returned as an error.
    std::shared_ptr<Error> DecodePacket(const std::shared_ptr<AVPacket>& packet,
                                        std::vector<std::shared_ptr<MediaSample>>* samples, int maxCount);
    // One frame per call while draining; a null sample once nothing is left.
    std::shared_ptr<Error> SendEOF(std::shared_ptr<MediaSample>* sample);
    void Flush();
    bool NeedPacket() const;
    int GetPixelFormat() const;

    // State, for tests and logs.
    bool IsHwaccelEnabled() const { return enableHwaccel_; }
    bool IsHwDecodeDetecting() const { return hwDecodeDetecting_; }
    bool IsHighFpsModeDetecting() const { return highFpsModeDetecting_; }
    const char* GetCodecName() const;

private:
    std::shared_ptr<Error> DoOpen(const OutputSettings& settings);
    std::shared_ptr<Error> InitCodecContext(const OutputSettings& settings);
    void ParseSetting(OutputSettingKey key, const any& value);
    std::shared_ptr<Error> DoDecodePacket(const std::shared_ptr<AVPacket>& packet,
                                          std::vector<std::shared_ptr<MediaSample>>* samples, int maxCount);
    void Reset();
    // The probe of key 12 on the first packet: always ends with a reopen without the probe.
    std::shared_ptr<Error> HighFpsDecodingDetect(const std::shared_ptr<AVPacket>& packet);
    void WarnDamaged(const AVPacket* packet) const;
    void NoteGapBefore(const AVPacket& packet);
    void StartReordering();
    // The frame to hand out now, or null while it is held back to restore the time order.
    std::shared_ptr<AVFrame> Reorder(const std::shared_ptr<AVFrame>& frame);
    std::shared_ptr<AVFrame> TakeHeldFrame();
    // The codec's next frame in time order; FFmpeg's result code (0 with a frame).
    int ReceiveInOrder(std::shared_ptr<AVFrame>& frame);
    void ForgetOrder();

    OutputSettings settings_;
    std::shared_ptr<AVCodecContext> codecContext_;
    std::unique_ptr<Decoder> decoder_;
    std::list<std::shared_ptr<AVPacket>> pendingPackets_;
    bool receivePending_ = false;
    bool enableHwaccel_ = true;
    bool copyHwaccel_ = false;
    bool draining_ = false;
    int32_t maxOutFrameCount_ = INT_MAX;
    bool autoSwitchToSoftware_ = true;
    bool hwDecodeDetecting_ = false;
    bool highFpsModeDetecting_ = false;
    std::vector<std::shared_ptr<AVPacket>> detectPackets_;
    std::shared_ptr<Error> error_;
    void* externalHwaccelContext_ = nullptr;
    std::shared_ptr<AVCodecParameters> streamParameters_;
    AVRational packetTimeBase_{0, 1};
    // The packet sent last, to name it when the codec reports its damage late.
    std::shared_ptr<AVPacket> lastSent_;
    // After a missing packet, decoded frames wait here, by time, until they are in order.
    bool reorderFrames_ = false;
    std::multimap<int64_t, std::shared_ptr<AVFrame>> heldFrames_;
    int64_t lastDts_ = AV_NOPTS_VALUE;
    int64_t lastDuration_ = 0;
};

}  // namespace vel
