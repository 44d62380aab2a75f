/*
 * Turns raw video or audio frames into encoded packets through an FFmpeg codec picked from a
 * settings map. Open first has InitCodecContext build and fill the codec context, then hands that
 * context to an Encoder and opens it, and last patches the stream header and pixel format where a
 * setting or codec asks for it. After that EncodeFrame sends one frame at a time and SendEOF
 * drains what the codec still holds; both collect their output through ReceivePackets. A failure
 * while encoding is kept in error_, and both calls return it before they touch the codec again.
 */
#include "editor2/codec/FFmpegEncoder.h"

#include <algorithm>

#include <cstdint>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/hwcontext.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
}

#include "av_toolbox/codec_util.h"
#include "av_toolbox/ffmpeg_util.h"
#include "editor2/codec/Encoder.h"
#include "llog/llog.h"

namespace vel {

const char kFFmpegEncoderErrorDomain[] = VEL_MEDIA_ERROR_DOMAIN("FFmpegEncoder");

namespace {

// Compared with the level byte of an H.264 parameter set, which holds ten times the level, so 50
// means level 5.0.
constexpr uint8_t kMaxAlbumLevel = 50;

// Private options go only to codecs that declare them: a private block without a class has no
// AVClass pointer in front for the option code to read.
void SetPrivateOption(AVCodecContext* ctx, const char* name, const std::string& value) {
    if (ctx->codec && ctx->codec->priv_class && ctx->priv_data) av_opt_set(ctx->priv_data, name, value.c_str(), 0);
}

void SetPrivateOptionInt(AVCodecContext* ctx, const char* name, int64_t value) {
    if (ctx->codec && ctx->codec->priv_class && ctx->priv_data) av_opt_set_int(ctx->priv_data, name, value, 0);
}

// A text option of the codec, logged as "FFmpegEncoder set <name>:<value>".
void SetTextOption(AVCodecContext* ctx, const char* name, const std::string& value) {
    // The log line records what was asked for; SetPrivateOption passes over a codec that declares
    // no private options, and the line is written all the same.
    SetPrivateOption(ctx, name, value);
    LLOG(VERBOSE) << "FFmpegEncoder set " << name << ":" << value;
}

// FFmpeg's name lookups return null for values missing from their tables, and a null char pointer
// must not be written to a log stream.
const char* OrUnknown(const char* name) { return name ? name : "unknown"; }

// Returned without being stored in error_, so a call made too early does not block encoding after
// a later successful Open.
std::shared_ptr<Error> NotOpenError() { return NewError(-1, kFFmpegEncoderErrorDomain, "encoder is not open"); }

}  // namespace

FFmpegEncoder::FFmpegEncoder() { InitFFmpeg(); }

// The encoder and the hardware context are dropped before the codec context they work with.
FFmpegEncoder::~FFmpegEncoder() {
    error_.reset();
    codecName_.clear();
    encoder_.reset();
    hwaccelContext_.reset();
    codecContext_.reset();
}

std::shared_ptr<Error> FFmpegEncoder::Open(const InputSettings& settings) {
    std::shared_ptr<Error> initError = InitCodecContext(settings);
    // No Encoder exists yet at this point; the stored error makes EncodeFrame and SendEOF report
    // the failed setup rather than a plain "not open".
    if (initError) {
        LLOG(ERROR) << "err:" << *initError;
        error_ =
            NewError(-3, kFFmpegEncoderErrorDomain, "open encoder failed while init context(" + initError->desc + ")");
        return error_;
    }

    // hevc_videotoolbox opens with NV12 and takes VideoToolbox frames afterwards.
    const bool swapForOpen = encoderKind_ == kHevcVideoToolbox && codecContext_->pix_fmt == AV_PIX_FMT_VIDEOTOOLBOX;
    // Only the open call itself sees NV12. The format is put back right after it and before the
    // result is examined, so the context has the configured format on the failure path too.
    if (swapForOpen) codecContext_->pix_fmt = AV_PIX_FMT_NV12;
    encoder_ = std::make_unique<Encoder>(codecContext_);
    const int ret = encoder_->Open();
    if (swapForOpen) codecContext_->pix_fmt = AV_PIX_FMT_VIDEOTOOLBOX;
    if (ret != 0) {
        LLOG(ERROR) << "err:" << AVErrorStr(ret);
        return NewError(-3, kFFmpegEncoderErrorDomain, std::string("open encoder failed(") + AVErrorStr(ret) + ")");
    }

    LLOG(INFO) << "Open FFmpegEncoder:" << codecName_;
    LLOG(INFO) << "Extradata size: " << codecContext_->extradata_size;
    // The level can be patched only now, because the codec writes its extradata while it opens.
    if (forceVideoToolbox4KAlbumCompatible_) {
        error_ = ForceChangeExtradataLevel();
        if (error_) return error_;
    }
    // Counterpart of the kVideoPixelFormat case in ParseSetting, which replaced VideoToolbox by
    // NV12 for h264_videotoolbox. It comes after the open so that the codec opened with NV12.
    if (restoreVideoToolboxPixelFormat_) codecContext_->pix_fmt = AV_PIX_FMT_VIDEOTOOLBOX;
    return nullptr;
}

// Works in two passes. Codec ID and hardware switch are read first because they decide which
// context is created; only then can ParseSetting write the remaining values into it. Missing codec
// ID and switch have defaults, while the other required keys are checked after the pass. Returns
// an error when no context could be created.
std::shared_ptr<Error> FFmpegEncoder::InitCodecContext(const InputSettings& inputSettings) {
    AVCodecID codecId = AV_CODEC_ID_H264;
    auto codecItr = inputSettings.find(InputSettingKey::kCodecID);
    if (codecItr != inputSettings.end()) {
        codecId = any_cast<AVCodecID>(codecItr->second);
    } else {
        LLOG(INFO) << "no codecID set, use H264 default.";
    }
    bool hwaccel = true;
    auto hwItr = inputSettings.find(InputSettingKey::kEnableVideoHwaccel);
    if (hwItr != inputSettings.end()) {
        hwaccel = any_cast<bool>(hwItr->second);
    } else {
        LLOG(INFO) << "no hwaccel set, use true default.";
    }

    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(codecId);
    // Audio codecs and IDs without a descriptor take the plain path even when the hardware switch
    // is on, which it is by default.
    if (hwaccel && descriptor && descriptor->type == AVMEDIA_TYPE_VIDEO) {
        codecContext_ = NewNvencEncodeContext(codecId);
    } else {
        codecContext_ = NewAVEncodeContextFromID(codecId);
    }
    if (!codecContext_) return NewError(-2, kFFmpegEncoderErrorDomain);

    // The name is read back from the context because one codec ID can lead to several encoders:
    // H.264 may end up as libx264, h264_nvenc or h264_videotoolbox. It has to be known before the
    // settings are parsed, since several cases of ParseSetting depend on it or on encoderKind_.
    codecName_ = codecContext_->codec->name;
    if (codecName_ == "libx264") {
        encoderKind_ = kLibx264;
    } else if (codecName_ == "libx265") {
        encoderKind_ = kLibx265;
    } else if (codecName_ == "h264_nvenc") {
        encoderKind_ = kH264Nvenc;
    } else if (codecName_ == "hevc_nvenc") {
        encoderKind_ = kHevcNvenc;
    } else if (codecName_ == "h264_videotoolbox") {
        encoderKind_ = kH264VideoToolbox;
    } else if (codecName_ == "hevc_videotoolbox") {
        encoderKind_ = kHevcVideoToolbox;
    } else {
        encoderKind_ = kOtherEncoder;
    }

    for (const auto& [key, value] : inputSettings) ParseSetting(key, value);
    // FFmpeg's x265 wrapper does not pass the context's level on; x265 takes it as "major.minor".
    if (encoderKind_ == kLibx265 && codecContext_->level > 0) {
        // HEVC counts levels in thirtieths, so a third of the number gives tenths: 153 becomes 51
        // and is written as "5.1", 120 becomes 40 and is written as "4.0".
        const int tenths = codecContext_->level / 3;
        SetTextOption(codecContext_.get(), "x265-params",
                      "level-idc=" + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10));
    }
    // Parameter sets go into the extradata, which the muxer stores in the file header.
    codecContext_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    // These checks test only that a key is present. They precede the arithmetic below, which needs
    // a real frame rate and time base.
    CHECK_MSG(inputSettings.find(InputSettingKey::kTimebase) != inputSettings.end(),
              "FFmpegEncoder: timebase must be set in setting.");
    if (codecContext_->codec_type == AVMEDIA_TYPE_VIDEO) {
        CHECK_MSG(inputSettings.find(InputSettingKey::kVideoFramerate) != inputSettings.end(),
                  "FFmpegEncoder: framerate must be set.");
        CHECK_MSG(inputSettings.find(InputSettingKey::kVideoPixelFormat) != inputSettings.end(),
                  "FFmpegEncoder: pixelformat must be set.");
        CHECK_MSG(inputSettings.find(InputSettingKey::kVideoWidth) != inputSettings.end(),
                  "FFmpegEncoder: width must be set");
        CHECK_MSG(inputSettings.find(InputSettingKey::kVideoHeight) != inputSettings.end(),
                  "FFmpegEncoder: height must be set.");
        // The length of one frame in seconds is the inverted rate: 30/1 gives 1/30, and 30000/1001
        // gives 1001/30000.
        const AVRational frameTime = av_inv_q(codecContext_->framerate);
        // Counted in the configured time base, so this must run before the next block replaces it.
        // At 30 frames per second and a time base of 1/90000 the result is 3000; computed after
        // the replacement it would be 1.
        frameDuration_ = av_rescale_q(1, frameTime, codecContext_->time_base);
        // For these encoders one tick becomes one frame, so from here on the context's time base
        // differs from the one in the settings.
        if (encoderKind_ == kLibx264 || encoderKind_ == kH264Nvenc || encoderKind_ == kHevcNvenc) {
            codecContext_->time_base = frameTime;
            LLOG(VERBOSE) << "update encoder timebase to inv(framerate).";
        }
        if (hwaccel) {
            // Read here because ParseSetting has no case for this key. It must be known before
            // BindHwaccelContext runs, which passes it on when it creates a device.
            auto cudaItr = inputSettings.find(InputSettingKey::kCudaContext);
            if (cudaItr != inputSettings.end()) {
                externalCudaContext_ = any_cast<void*>(cudaItr->second);
                LLOG(INFO) << "external hwaccel context: " << externalCudaContext_;
            }
            // A device that fails to come about shows as a failed codec open.
            BindHwaccelContext(externalHwaccelContext_);
        }
    } else if (codecContext_->codec_type == AVMEDIA_TYPE_AUDIO) {
        CHECK_MSG(inputSettings.find(InputSettingKey::kAudioSampleFormat) != inputSettings.end(),
                  "FFmpegEncoder: audio sample format must be set.");
        CHECK_MSG(inputSettings.find(InputSettingKey::kAudioBitrate) != inputSettings.end(),
                  "FFmpegEncoder: audiobitrate must be set.");
        CHECK_MSG(inputSettings.find(InputSettingKey::kAudioSampleRate) != inputSettings.end(),
                  "FFmpegEncoder: audio sample rate must be set.");
        CHECK_MSG(inputSettings.find(InputSettingKey::kAudioChannelLayout) != inputSettings.end(),
                  "FFmpegEncoder: audio channel layout must be set.");
    }
    return nullptr;
}

// Writes one setting into the codec context. InitCodecContext calls it once per map entry, after
// codecName_ and encoderKind_ are set. The value must hold the very type its case casts to, for
// example int for the bit rates but unsigned long long for the channel mask. Keys without a case
// are ignored.
void FFmpegEncoder::ParseSetting(InputSettingKey key, const any& value) {
    AVCodecContext* ctx = codecContext_.get();
    switch (key) {
        // Only logged, since InitCodecContext has already used the ID to create the context; the
        // hardware switch further down is treated the same way.
        case InputSettingKey::kCodecID: {
            const AVCodecDescriptor* descriptor = avcodec_descriptor_get(any_cast<AVCodecID>(value));
            LLOG(VERBOSE) << "FFmpegEncoder set codec:" << (descriptor ? descriptor->name : "unknown");
            break;
        }
        case InputSettingKey::kTimebase: {
            ctx->time_base = any_cast<AVRational>(value);
            LLOG(VERBOSE) << "FFmpegEncoder set timebase:" << ctx->time_base.num << "/" << ctx->time_base.den;
            break;
        }
        case InputSettingKey::kVideoFramerate: {
            ctx->framerate = any_cast<AVRational>(value);
            LLOG(VERBOSE) << "FFmpegEncoder set framerate:" << ctx->framerate.num << "/" << ctx->framerate.den;
            break;
        }
        case InputSettingKey::kVideoPixelFormat: {
            AVPixelFormat format = any_cast<AVPixelFormat>(value);
            // The flag remembers the format that was asked for, and Open restores it once the
            // codec is open. hevc_videotoolbox is not handled here because Open swaps its format
            // itself.
            if (format == AV_PIX_FMT_VIDEOTOOLBOX && codecName_ == "h264_videotoolbox") {
                restoreVideoToolboxPixelFormat_ = true;
                format = AV_PIX_FMT_NV12;
            }
            const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
            CHECK_MSG(descriptor != nullptr, "");
            ctx->pix_fmt = format;
            LLOG(VERBOSE) << "FFmpegEncoder set pixel format:" << descriptor->name;
            break;
        }
        case InputSettingKey::kVideoWidth:
            ctx->width = any_cast<int>(value);
            LLOG(VERBOSE) << "FFmpegEncoder set width:" << ctx->width;
            break;
        case InputSettingKey::kVideoHeight:
            ctx->height = any_cast<int>(value);
            LLOG(VERBOSE) << "FFmpegEncoder set height:" << ctx->height;
            break;
        case InputSettingKey::kVideoBitrate:
            // Audio and video bit rate share this one context field, so a map with both keys would
            // keep whichever is visited last.
            ctx->bit_rate = any_cast<int>(value);
            if (encoderKind_ == kLibx264) {
                // Constant frame rate keeps x264's rate control on the configured bit rate.
                SetPrivateOption(ctx, "x264-params", "force-cfr=1");
                LLOG(VERBOSE) << "FFmpegEncoder set x264 encoder force-cfr=1.";
            }
            LLOG(VERBOSE) << "FFmpegEncoder set video bitrate:" << ctx->bit_rate;
            break;
        case InputSettingKey::kVideoBFrames:
            ctx->max_b_frames = any_cast<int>(value);
            LLOG(VERBOSE) << "FFmpegEncoder set bframes:" << ctx->max_b_frames;
            break;
        case InputSettingKey::kVideoGopSize:
            ctx->gop_size = any_cast<int>(value);
            LLOG(VERBOSE) << "FFmpegEncoder set gopSize:" << ctx->gop_size;
            break;
        case InputSettingKey::kVideoThreads:
            ctx->thread_count = any_cast<int>(value);
            // With 12 threads the look-ahead gets 6, and with 1 the lower bound keeps it at 1. A
            // count of 0 skips this and leaves both numbers to the codec.
            if (encoderKind_ == kLibx264 && ctx->thread_count > 0) {
                // Left to itself x264 gives a sixth of a set count to its look-ahead, which then
                // paces the whole encoder; half of them keeps the frame threads fed.
                const std::string lookahead = "lookahead-threads=" + std::to_string(std::max(1, ctx->thread_count / 2));
                // Goes through "x264opts" and not "x264-params", because setting the latter again
                // would replace the force-cfr entry of the bit rate case.
                SetPrivateOption(ctx, "x264opts", lookahead);
                LLOG(VERBOSE) << "FFmpegEncoder set x264 encoder " << lookahead << ".";
            }
            LLOG(VERBOSE) << "FFmpegEncoder set threads:" << ctx->thread_count;
            break;
        case InputSettingKey::kVideoPreset: SetTextOption(ctx, "preset", any_cast<std::string>(value)); break;
        case InputSettingKey::kVideoTune: SetTextOption(ctx, "tune", any_cast<std::string>(value)); break;
        case InputSettingKey::kVideoProfile: SetTextOption(ctx, "profile", any_cast<std::string>(value)); break;
        case InputSettingKey::kVideoLevel:
            // Given in the codec's own numbering, where level 5.1 is 51 for H.264 but 153 for
            // HEVC. For libx265 InitCodecContext translates it afterwards.
            ctx->level = any_cast<int>(value);
            LLOG(VERBOSE) << "FFmpegEncoder set level:" << ctx->level;
            break;
        case InputSettingKey::kVideoColorSpace:
            ctx->colorspace = any_cast<AVColorSpace>(value);
            LLOG(VERBOSE) << "FFmpegEncoder set color space:" << OrUnknown(av_color_space_name(ctx->colorspace));
            break;
        case InputSettingKey::kVideoColorRange:
            ctx->color_range = any_cast<AVColorRange>(value);
            LLOG(VERBOSE) << "FFmpegEncoder set color range:" << OrUnknown(av_color_range_name(ctx->color_range));
            break;
        case InputSettingKey::kVideoColorPrimaries:
            ctx->color_primaries = any_cast<AVColorPrimaries>(value);
            LLOG(VERBOSE) << "FFmpegEncoder set color primaries:"
                          << OrUnknown(av_color_primaries_name(ctx->color_primaries));
            break;
        case InputSettingKey::kVideoColorTransfer:
            ctx->color_trc = any_cast<AVColorTransferCharacteristic>(value);
            LLOG(VERBOSE) << "FFmpegEncoder set color transfer:" << OrUnknown(av_color_transfer_name(ctx->color_trc));
            break;
        case InputSettingKey::kVideoCoder: SetTextOption(ctx, "coder", any_cast<std::string>(value)); break;
        case InputSettingKey::kVideoQscale: {
            const int qscale = any_cast<int>(value);
            // The flag switches the codec to constant quality, and FFmpeg expects the quality in
            // lambda units of 118 per step: a qscale of 23 is stored as 2714. useQscale_ makes
            // EncodeFrame stamp the same value on each frame, for codecs that read it there.
            ctx->flags |= AV_CODEC_FLAG_QSCALE;
            ctx->global_quality = qscale * FF_QP2LAMBDA;
            useQscale_ = true;
            LLOG(VERBOSE) << "FFmpegEncoder set qscale to: " << qscale;
            break;
        }
        case InputSettingKey::kVideoToolboxRealtime: {
            const bool realtime = any_cast<bool>(value);
            SetPrivateOptionInt(ctx, "realtime", realtime ? 1 : 0);
            LLOG(VERBOSE) << "FFmpegEncoder set videoToolboxRealtime:" << (realtime ? 1 : 0);
            break;
        }
        case InputSettingKey::kForceVideotoolbox4KAlbumCompatible:
            forceVideoToolbox4KAlbumCompatible_ = any_cast<bool>(value);
            LLOG(VERBOSE) << "FFmpegEncoder set forceVideoToolbox4KAlbumCompatible:"
                          << (forceVideoToolbox4KAlbumCompatible_ ? 1 : 0);
            break;
        case InputSettingKey::kEnableVideoHwaccel:
            LLOG(VERBOSE) << "FFmpegEncoder set enbaleVideoHwaccel " << (any_cast<bool>(value) ? 1 : 0);
            break;
        case InputSettingKey::kHwaccelContext:
            // Only the pointer is kept, so the caller's object must stay alive until
            // BindHwaccelContext has used it later in the same InitCodecContext call.
            externalHwaccelContext_ = any_cast<const HwaccelContext*>(value);
            LLOG(VERBOSE) << "FFmpegEncoder set hwaccel context.";
            break;
        case InputSettingKey::kAudioSampleFormat: {
            ctx->sample_fmt = any_cast<AVSampleFormat>(value);
            const char* name = av_get_sample_fmt_name(ctx->sample_fmt);
            LLOG(VERBOSE) << "FFmpegEncoder set sample format:" << (name ? name : "none");
            break;
        }
        case InputSettingKey::kAudioSampleRate:
            ctx->sample_rate = any_cast<int>(value);
            LLOG(VERBOSE) << "FFmpegEncoder set samplerate:" << ctx->sample_rate;
            break;
        case InputSettingKey::kAudioChannelLayout: {
            const unsigned long long mask = any_cast<unsigned long long>(value);
            // FFmpeg 5.1 describes channels with AVChannelLayout; the setting stays a mask.
            av_channel_layout_uninit(&ctx->ch_layout);
            // Each set bit stands for one speaker: mask 3 is front left plus front right, hence
            // two channels.
            av_channel_layout_from_mask(&ctx->ch_layout, mask);
            LLOG(VERBOSE) << "FFmpegEncoder set channel layout:" << mask;
            break;
        }
        case InputSettingKey::kAudioBitrate:
            ctx->bit_rate = any_cast<int>(value);
            LLOG(VERBOSE) << "FFmpegEncoder set audio bitrate:" << ctx->bit_rate;
            break;
        default: break;
    }
}

// Gives the codec a pool of GPU frames, which must be attached before the codec opens. The device
// comes from the caller's context if there is one, otherwise a new one is created. Width, height
// and pixel format are taken from the codec context, so the settings must have been parsed before.
std::shared_ptr<Error> FFmpegEncoder::BindHwaccelContext(const HwaccelContext* external) {
    AVCodecContext* ctx = codecContext_.get();
    // Frames in any other format bind no device here, so this counts as success.
    if (ctx->pix_fmt != AV_PIX_FMT_CUDA) return nullptr;
    LLOG(INFO) << "config nvidia enc hwacceltrue ctx";

    AVBufferRef* deviceRef = nullptr;
    if (external && external->GetContextRef()) {
        // Share the caller's device instead of creating a second one.
        auto* frames = reinterpret_cast<AVHWFramesContext*>(external->GetContextRef()->data);
        // The extra reference keeps the device alive independently of the caller and gives both
        // branches the same ownership: one reference, released below.
        deviceRef = av_buffer_ref(frames->device_ref);
    } else {
        AVDictionary* options = nullptr;
        if (externalCudaContext_) {
            // A dictionary holds only text, so the pointer travels as a decimal integer.
            av_dict_set_int(&options, "cuda_context",
                            static_cast<int64_t>(reinterpret_cast<intptr_t>(externalCudaContext_)), 0);
        }
        const int ret = av_hwdevice_ctx_create(&deviceRef, AV_HWDEVICE_TYPE_CUDA, "cuvid", options, 0);
        av_dict_free(&options);
        if (ret < 0) return NewAVError(ret, "");
    }
    CHECK_MSG(deviceRef != nullptr, "");

    AVBufferRef* hwframeCtxRef = av_hwframe_ctx_alloc(deviceRef);
    av_buffer_unref(&deviceRef);  // the frames context holds its own
    CHECK_MSG(hwframeCtxRef != nullptr, "");
    auto* frames = reinterpret_cast<AVHWFramesContext*>(hwframeCtxRef->data);
    // FFmpeg requires these fields before av_hwframe_ctx_init. The first format says that frames
    // live in CUDA memory, the second how their pixels are laid out there.
    frames->format = AV_PIX_FMT_CUDA;
    frames->sw_format = AV_PIX_FMT_NV12;
    frames->width = ctx->width;
    frames->height = ctx->height;
    const int ret = av_hwframe_ctx_init(hwframeCtxRef);
    if (ret < 0) {
        LLOG(ERROR) << "av_hwframe_ctx_init failed:" << ret << ", err:" << AVErrorStr(ret);
        // Nothing has taken over the reference yet, so it is released here; the codec context
        // stays without a frame pool.
        av_buffer_unref(&hwframeCtxRef);
        return NewAVError(ret, "");
    }
    // Drops a pool set earlier, which would otherwise leak when the pointer is overwritten.
    av_buffer_unref(&ctx->hw_frames_ctx);
    ctx->hw_frames_ctx = hwframeCtxRef;  // the context takes this reference
    ctx->pix_fmt = AV_PIX_FMT_CUDA;
    ctx->sw_pix_fmt = AV_PIX_FMT_NV12;
    hwaccelContext_ = std::make_shared<HwaccelContext>(hwframeCtxRef);
    return nullptr;
}

// Lowers the level stored in the extradata to 50 when it is higher and leaves lower ones as they
// are. It expects the extradata to begin with a start code followed by the sequence parameter set,
// and returns an error if no start code is found or the data ends before the level byte.
std::shared_ptr<Error> FFmpegEncoder::ForceChangeExtradataLevel() {
    const uint8_t* data = codecContext_->extradata;
    // Absent extradata counts as size 0, fails both tests below and ends in the error branch
    // without being read.
    const int size = data ? codecContext_->extradata_size : 0;
    int startCodeLength = 0;
    // The short form 00 00 01 is tested first; in the long form 00 00 00 01 the third byte is 0,
    // so the second test catches it.
    if (size >= 3 && data[2] == 1) {
        startCodeLength = 3;
    } else if (size >= 4 && data[3] == 1) {
        startCodeLength = 4;
    } else {
        LLOG(ERROR) << "extradata not found nalu splitter.";
        return NewError(-1, kFFmpegEncoderErrorDomain, "extradata not found nalu splitter.");
    }
    // NAL header, profile_idc, constraint flags, then level_idc.
    const int levelOffset = startCodeLength + 3;
    // With a four-byte start code the level sits at index 7, so at least 8 bytes are needed: 00 00
    // 00 01 67 64 00 33 has level 0x33, which is 51.
    if (levelOffset >= size) {
        LLOG(ERROR) << "extradata too short for sps level, size: " << size;
        return NewError(-1, kFFmpegEncoderErrorDomain, "extradata too short for sps level.");
    }
    // A reference into the extradata itself, so the assignment below changes the header in place:
    // 51 becomes 50, while 42 stays.
    uint8_t& level = codecContext_->extradata[levelOffset];
    if (level > kMaxAlbumLevel) {
        LLOG(INFO) << "force change videotoolbox sps level from " << static_cast<int>(level) << " to 50";
        level = kMaxAlbumLevel;
    }
    return nullptr;
}

// Appends packets until the codec reports endCode, the one result that counts as a normal end.
// EncodeFrame passes EAGAIN, meaning more input is needed, and SendEOF passes AVERROR_EOF, meaning
// fully drained. Any other code, including the end code of the other caller, is a failure; packets
// received before it stay in the vector.
std::shared_ptr<Error> FFmpegEncoder::ReceivePackets(std::vector<std::shared_ptr<KELPacket>>& packets, int endCode) {
    while (true) {
        std::shared_ptr<KELPacket> packet;
        const int ret = encoder_->ReceivePacket(packet);
        if (ret == 0) {
            // Audio has no frame duration here: its packets keep the codec's own duration.
            if (frameDuration_ > 0) packet->duration = frameDuration_;
            packets.push_back(packet);
            continue;
        }
        if (ret == endCode) return nullptr;
        return Failed(NewAVError(ret, "receive packet"));
    }
}

std::shared_ptr<Error> FFmpegEncoder::Failed(const std::shared_ptr<Error>& error) {
    // x264 crashes when flushed after a failed encode (an allocation that failed in a frame
    // thread leaves it half done), so a codec that failed is not called again.
    error_ = error;
    return error_;
}

// Sends one frame and collects every packet that is ready. Success with no new packets is normal,
// because codecs with look-ahead or B-frames hold back the first frames.
std::shared_ptr<Error> FFmpegEncoder::EncodeFrame(const std::shared_ptr<AVFrame>& in_frame,
                                                  std::vector<std::shared_ptr<KELPacket>>& packets) {
    if (error_) return error_;
    if (!encoder_) return NotOpenError();
    CHECK_MSG(in_frame != nullptr, "");
    // Writes into the caller's frame, so the change is visible to whoever shares it.
    if (useQscale_) in_frame->quality = codecContext_->global_quality;
    const int ret = encoder_->SendFrame(in_frame);
    // Returned but not stored in error_, unlike the other codes: the codec did not take this frame
    // but has not failed, so later calls may still reach it.
    if (ret == AVERROR(EAGAIN)) return NewAVError(ret, "send frame");
    if (ret != 0) return Failed(NewAVError(ret, "send frame"));
    return ReceivePackets(packets, AVERROR(EAGAIN));
}

// Tells the codec that no more frames follow and collects everything it held back, so it belongs
// after the last EncodeFrame. Leaving it out would lose the delayed packets at the end of the
// stream.
std::shared_ptr<Error> FFmpegEncoder::SendEOF(std::vector<std::shared_ptr<KELPacket>>& packets) {
    if (error_) return error_;
    if (!encoder_) return NotOpenError();
    const int ret = encoder_->SendEOF();
    if (ret != 0) return Failed(NewAVError(ret, "send eof"));
    return ReceivePackets(packets, AVERROR_EOF);
}

}  // namespace vel
