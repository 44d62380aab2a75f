// The footage encoder over the media layer's own writer: one frame input for the pictures, one
// for the sound, both muxed into MP4.
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
}

#include "av_toolbox/frame_util.h"
#include "av_toolbox/scaler.h"
#include "editor2/MediaSample.h"
#include "editor2/writer/MediaAssetWriter.h"
#include "editor2/writer/MediaAssetWriterFrameInput.h"
#include "footage/VideoFileEncoder.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace vel_testing {
namespace {

constexpr int kAudioFrame = 1024;  // AAC's frame length

// Maps the writer's convention, where a null error means success, to the bool and text of the
// encoder interface. The domain may be null, and building a std::string from null is undefined,
// hence the inner test.
bool Check(const std::shared_ptr<vel::Error>& e, const char* what, std::string* error) {
    if (!e) return true;
    *error = std::string(what) + ": " + (e->domain ? e->domain : "") + " " + std::to_string(e->code) + " " + e->desc;
    return false;
}

// Open builds the writer, its inputs and the pixel converters, so it has to succeed before any
// write. Picture and sound each keep their own running timestamp, and sound waits in pending_
// until a full AAC frame is there.
class WriterVideoFileEncoder : public VideoFileEncoder {
public:
    ~WriterVideoFileEncoder() override {
        // A writer that started must be finished before it goes.
        if (writer_ && started_) writer_->FinishWriting();
        sws_freeContext(bt709_);
    }

    bool Open(const std::string& path, const VideoStreamSpec& stream, std::string* error) override {
        stream_ = stream;
        vel::InputSettings video;
        video[vel::InputSettingKey::kCodecID] = stream.codec == VideoCodec::kH264 ? AV_CODEC_ID_H264 : AV_CODEC_ID_HEVC;
        video[vel::InputSettingKey::kEnableVideoHwaccel] = false;
        video[vel::InputSettingKey::kTimebase] = AVRational{1, stream.fps};
        // In this time base one picture lasts exactly 1000 ticks, whatever the frame rate.
        video[vel::InputSettingKey::kOutStreamTimebase] = AVRational{1, stream.fps * 1000};
        video[vel::InputSettingKey::kVideoFramerate] = AVRational{stream.fps, 1};
        video[vel::InputSettingKey::kVideoPixelFormat] = AV_PIX_FMT_YUV420P;
        video[vel::InputSettingKey::kVideoWidth] = stream.width;
        video[vel::InputSettingKey::kVideoHeight] = stream.height;
        video[vel::InputSettingKey::kVideoPreset] = std::string("ultrafast");
        // A group as long as the frame rate puts key frames at most one second apart.
        video[vel::InputSettingKey::kVideoGopSize] = stream.fps;
        if (stream.bt709) {
            video[vel::InputSettingKey::kVideoColorSpace] = AVCOL_SPC_BT709;
            video[vel::InputSettingKey::kVideoColorRange] = AVCOL_RANGE_MPEG;
            video[vel::InputSettingKey::kVideoColorPrimaries] = AVCOL_PRI_BT709;
            video[vel::InputSettingKey::kVideoColorTransfer] = AVCOL_TRC_BT709;
        }
        writer_ = std::make_shared<vel::MediaAssetWriter>(path, "mp4", vel::InputSettings{});
        videoInput_ = std::make_shared<vel::MediaAssetWriterFrameInput>(video);
        // Both inputs are added before StartWriting, because an MP4 header needs to know its
        // streams.
        writer_->AddInput(videoInput_);
        if (stream.audio) {
            vel::InputSettings audio;
            audio[vel::InputSettingKey::kCodecID] = AV_CODEC_ID_AAC;
            audio[vel::InputSettingKey::kTimebase] = AVRational{1, stream.audioRate};
            audio[vel::InputSettingKey::kAudioSampleFormat] = AV_SAMPLE_FMT_FLTP;
            audio[vel::InputSettingKey::kAudioSampleRate] = stream.audioRate;
            audio[vel::InputSettingKey::kAudioChannelLayout] = static_cast<unsigned long long>(AV_CH_LAYOUT_STEREO);
            audio[vel::InputSettingKey::kAudioBitrate] = 128000;
            audioInput_ = std::make_shared<vel::MediaAssetWriterFrameInput>(audio);
            writer_->AddInput(audioInput_);
        }
        if (!Check(writer_->StartWriting(), "start writing", error)) return false;
        // Set before the remaining steps, so that if the BT.709 setup below fails, the destructor
        // still finishes the started writer.
        started_ = true;
        scaler_ = std::make_unique<vel::Scaler>(stream.width, stream.height, AV_PIX_FMT_YUV420P, SWS_BILINEAR);
        if (stream.bt709) {
            // Same size in and out: this context changes the pixel format and the colour matrix,
            // not the picture size.
            bt709_ = sws_getContext(stream.width, stream.height, AV_PIX_FMT_RGB24, stream.width, stream.height,
                                    AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
            const int* coefficients = sws_getCoefficients(SWS_CS_ITU709);
            // The arguments say full-range RGB in (1), video-range YUV out (0), no brightness
            // change, and contrast and saturation of 1.0 in 16.16 fixed point (1 << 16). The
            // output range has to agree with the AVCOL_RANGE_MPEG tag set above, or players would
            // show wrong levels.
            if (!bt709_ ||
                sws_setColorspaceDetails(bt709_, coefficients, 1, coefficients, 0, 0, 1 << 16, 1 << 16) < 0) {
                *error = "no BT.709 conversion";
                return false;
            }
        }
        return true;
    }

    bool WriteVideo(const Image& image, std::string* error) override {
        if (image.width != stream_.width || image.height != stream_.height) {
            *error = "frame size differs from the stream";
            return false;
        }
        auto rgb = vel::NewVideoAVFrame(image.width, image.height, AV_PIX_FMT_RGB24, 32);
        if (!rgb) {
            *error = "no memory for a frame";
            return false;
        }
        // Copied row by row because linesize may be larger than width * 3 when the frame's rows
        // are padded.
        for (int y = 0; y < image.height; ++y) {
            std::memcpy(rgb->data[0] + size_t(y) * rgb->linesize[0], image.Pixel(0, y), size_t(image.width) * 3);
        }
        std::shared_ptr<AVFrame> yuv;
        int rc = 0;
        // bt709_ is set just for BT.709 streams, so the pointer also selects the conversion. A
        // failed allocation becomes rc = -1 and shares the error path with a failed sws_scale,
        // which returns a negative value.
        if (bt709_) {
            yuv = vel::NewVideoAVFrame(image.width, image.height, AV_PIX_FMT_YUV420P, 32);
            rc = yuv ? sws_scale(bt709_, rgb->data, rgb->linesize, 0, image.height, yuv->data, yuv->linesize) : -1;
        } else {
            // yuv is still empty here and ScaleFrame has to fill it; the test below catches a call
            // that leaves it empty.
            rc = scaler_->ScaleFrame(rgb, yuv);
        }
        if (rc < 0 || !yuv) {
            *error = "pixel conversion failed: " + std::to_string(rc);
            return false;
        }
        // The time base is 1 / fps, so the timestamp is the frame number: at 30 fps, frame 45 is
        // shown at 1.5 s.
        yuv->pts = videoPts_++;
        return Check(videoInput_->AppendFrame(std::make_shared<vel::MediaSample>(yuv)), "encode video", error);
    }

    bool WriteAudio(const float* samples, int frameCount, std::string* error) override {
        // Without a sound stream the samples are dropped and the call succeeds, so a caller need
        // not know whether sound was asked for.
        if (!audioInput_) return true;
        // frameCount counts left-right pairs, hence two floats each. If 1500 pairs arrive with
        // nothing pending, 1024 are encoded and 476 stay for the next call or for Finish.
        pending_.insert(pending_.end(), samples, samples + size_t(frameCount) * 2);
        while (pending_.size() >= size_t(kAudioFrame) * 2) {
            if (!EncodeAudioChunk(error)) return false;
        }
        return true;
    }

    bool Finish(std::string* error) override {
        if (audioInput_ && !pending_.empty()) {
            // After a successful WriteAudio fewer than 1024 pairs are left, so this resize grows
            // the buffer and fills it with silence: 476 pairs get 548 silent ones. The sound can
            // thus end up to 1023 samples later than what was passed in.
            pending_.resize(size_t(kAudioFrame) * 2, 0.0f);
            if (!EncodeAudioChunk(error)) return false;
        }
        // Cleared before the call, so the destructor does not finish the writer a second time,
        // even if this attempt reports an error.
        started_ = false;
        return Check(writer_->FinishWriting(), "finish writing", error);
    }

private:
    // Takes the first 1024 pairs from pending_; the caller makes sure that they are there. The
    // interleaved samples are split into two planes, as the FLTP format stores each channel by
    // itself.
    bool EncodeAudioChunk(std::string* error) {
        auto frame = vel::NewAVFrame();
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->sample_rate = stream_.audioRate;
        frame->nb_samples = kAudioFrame;
        av_channel_layout_default(&frame->ch_layout, 2);
        // Format, sample count and channel layout must be set before this call, which works out
        // the buffer sizes from them. An alignment of 0 lets the library choose.
        if (av_frame_get_buffer(frame.get(), 0) < 0) {
            *error = "no memory for sound";
            return false;
        }
        auto* left = reinterpret_cast<float*>(frame->data[0]);
        auto* right = reinterpret_cast<float*>(frame->data[1]);
        for (int i = 0; i < kAudioFrame; ++i) {
            left[i] = pending_[size_t(i) * 2];
            right[i] = pending_[size_t(i) * 2 + 1];
        }
        pending_.erase(pending_.begin(), pending_.begin() + kAudioFrame * 2);
        frame->pts = audioPts_;
        // The sound time base is 1 / audioRate, so timestamps count samples per channel: at 48000
        // the second chunk starts at 1024, about 21.3 ms.
        audioPts_ += kAudioFrame;
        return Check(audioInput_->AppendFrame(std::make_shared<vel::MediaSample>(frame)), "encode sound", error);
    }

    VideoStreamSpec stream_;
    std::shared_ptr<vel::MediaAssetWriter> writer_;
    std::shared_ptr<vel::MediaAssetWriterFrameInput> videoInput_;
    std::shared_ptr<vel::MediaAssetWriterFrameInput> audioInput_;
    std::unique_ptr<vel::Scaler> scaler_;
    // A raw pointer owned by this object and freed in the destructor; sws_freeContext accepts
    // null, so untagged streams need no special case.
    SwsContext* bt709_ = nullptr;
    bool started_ = false;
    int64_t videoPts_ = 0;
    int64_t audioPts_ = 0;
    // Interleaved left and right samples that do not fill an AAC frame yet.
    std::vector<float> pending_;
};

}  // namespace

std::unique_ptr<VideoFileEncoder> MakeVideoFileEncoder() { return std::make_unique<WriterVideoFileEncoder>(); }

}  // namespace vel_testing
