/*
 * Builds FFmpeg codec contexts and parameters as shared pointers whose deleters match the way each
 * was made. Decoder contexts share one deleter that also frees the CuvidOpaque record kept in
 * `opaque`. For cuvid, NewCuvidDecodeContext picks the decoder and a format callback; FFmpeg calls
 * that callback while decoding, and the CUDA one then creates the device and frames context and
 * stores a reference in the record. Lookups that find no codec return null rather than failing
 * hard.
 */
#include "av_toolbox/codec_util.h"

#include <cstdint>

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/hwcontext.h>
}

#include "av_toolbox/ffmpeg_util.h"
#include "llog/llog.h"

namespace vel {
namespace {

constexpr const char* kTag = "codec_util";

bool IsCuvidName(const std::string& name) { return name == "h264_cuvid" || name == "hevc_cuvid"; }

// Only cuvid contexts keep a CuvidOpaque; other users of `opaque` are left alone.
bool HoldsCuvidOpaque(const AVCodecContext* ctx) {
    if (!ctx->opaque) return false;
    // The callbacks count as well as the name, because CuvidUseCudaPixelFormat creates a record
    // itself when the context has none.
    return (ctx->codec && ctx->codec->name && IsCuvidName(ctx->codec->name)) ||
           ctx->get_format == &CuvidUseCudaPixelFormat || ctx->get_format == &CuvidUseNV12PixelFormat;
}

// May be called with null: a shared_ptr built from a failed allocation still runs its deleter.
void FreeDecodeContext(AVCodecContext* ctx) {
    if (ctx && HoldsCuvidOpaque(ctx)) {
        auto* record = static_cast<CuvidOpaque*>(ctx->opaque);
        // Releases only the record's own reference. The one in ctx->hw_frames_ctx is separate and
        // goes with the context below.
        av_buffer_unref(&record->hw_frames_ref);
        delete record;
        ctx->opaque = nullptr;
        STLOGV(kTag, "unref cuvid decode opaque.");
    }
    avcodec_free_context(&ctx);
}

void CloseAndFreeContext(AVCodecContext* ctx) {
    avcodec_close(ctx);
    avcodec_free_context(&ctx);
}

void FreeContext(AVCodecContext* ctx) { avcodec_free_context(&ctx); }

}  // namespace

std::shared_ptr<AVCodecParameters> NewAVCodecParameters() {
    AVCodecParameters* par = avcodec_parameters_alloc();
    CHECK_MSG(par != nullptr, "");
    // The free function wants the address of a pointer, hence the lambda around it.
    return std::shared_ptr<AVCodecParameters>(par, [](AVCodecParameters* p) { avcodec_parameters_free(&p); });
}

std::shared_ptr<AVCodecContext> NewAVCodecContext(const AVCodec* codec) {
    CHECK_MSG(codec != nullptr, "");
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    CHECK_MSG(ctx != nullptr, "alloc context3 retrun nullptr");
    return std::shared_ptr<AVCodecContext>(ctx, &CloseAndFreeContext);
}

std::shared_ptr<AVCodecContext> NewAVDecodeContextFromID(int codecId) {
    const AVCodec* codec = avcodec_find_decoder(static_cast<AVCodecID>(codecId));
    if (!codec) {
        STLOGW(kTag, "unable to find decoder ID:%d", codecId);
        return nullptr;
    }
    return std::shared_ptr<AVCodecContext>(avcodec_alloc_context3(codec), &FreeDecodeContext);
}

std::shared_ptr<AVCodecContext> NewAVDecodeContextFromName(const std::string& name, void* cudaContext) {
    const AVCodec* codec = avcodec_find_decoder_by_name(name.c_str());
    if (!codec) {
        STLOGW(kTag, "unable to find decoder:%s", name.c_str());
        return nullptr;
    }
    std::shared_ptr<AVCodecContext> ctx(avcodec_alloc_context3(codec), &FreeDecodeContext);
    // The record is attached now so that the caller's CUDA context is at hand when the format
    // callback runs. For other decoders `cudaContext` is ignored and `opaque` stays null.
    if (ctx && IsCuvidName(name)) ctx->opaque = new CuvidOpaque{nullptr, cudaContext};
    return ctx;
}

// Null for codecs other than H.264 and HEVC, and also when this FFmpeg build has no cuvid decoder
// of that name. With `copyToMemory` the frames arrive as NV12 in system memory, otherwise they
// stay on the GPU.
std::shared_ptr<AVCodecContext> NewCuvidDecodeContext(int codecId, bool copyToMemory, void* cudaContext) {
    const char* name = nullptr;
    if (codecId == AV_CODEC_ID_H264) {
        name = "h264_cuvid";
    } else if (codecId == AV_CODEC_ID_HEVC) {
        name = "hevc_cuvid";
    } else {
        return nullptr;
    }
    auto ctx = NewAVDecodeContextFromName(name, cudaContext);
    if (!ctx) return ctx;
    if (copyToMemory) {
        ctx->pix_fmt = AV_PIX_FMT_NV12;
        ctx->get_format = &CuvidUseNV12PixelFormat;
    } else {
        // AV_PIX_FMT_CUDA says only that the frame lives on the GPU; sw_pix_fmt gives the sample
        // layout inside it.
        ctx->pix_fmt = AV_PIX_FMT_CUDA;
        ctx->sw_pix_fmt = AV_PIX_FMT_NV12;
        ctx->get_format = &CuvidUseCudaPixelFormat;
    }
    return ctx;
}

// A get_format callback: FFmpeg calls it during decoding to choose the output format. The offered
// list is not consulted, so it suits only decoders able to output CUDA frames.
AVPixelFormat CuvidUseCudaPixelFormat(AVCodecContext* ctx, const AVPixelFormat* /*formats*/) {
    if (!ctx->opaque) ctx->opaque = new CuvidOpaque{};
    auto* record = static_cast<CuvidOpaque*>(ctx->opaque);
    // A stored frames context means an earlier call did the setup, so a repeated negotiation
    // creates no second device.
    if (record->hw_frames_ref) return AV_PIX_FMT_CUDA;

    AVDictionary* options = nullptr;
    if (record->cuda_context) {
        // Dictionary values are text, so the pointer travels as an integer.
        av_dict_set_int(&options, "cuda_context",
                        static_cast<int64_t>(reinterpret_cast<intptr_t>(record->cuda_context)), 0);
    }
    AVBufferRef* device = nullptr;
    const int ret = av_hwdevice_ctx_create(&device, AV_HWDEVICE_TYPE_CUDA, "cuvid", options, 0);
    if (ret < 0) {
        STLOGE(kTag, "av_hwdevice_ctx_create failed:%s", AVErrorString(ret).c_str());
        av_dict_free(&options);
        // Returning no format makes FFmpeg fail the negotiation, which the caller sees as a
        // decoding error. The record stays without frames, so a later call tries again.
        return AV_PIX_FMT_NONE;
    }
    AVBufferRef* hwframe_buffer = av_hwframe_ctx_alloc(device);
    CHECK_MSG(hwframe_buffer != nullptr, "");
    // The frames context holds its own reference to the device, so the local one can go.
    av_buffer_unref(&device);
    auto* frames = reinterpret_cast<AVHWFramesContext*>(hwframe_buffer->data);
    frames->format = AV_PIX_FMT_CUDA;
    frames->sw_format = AV_PIX_FMT_NV12;
    // Two references are kept, one owned by the codec context and one by the record, and each is
    // released separately. Storing the same reference in both places would free it twice.
    ctx->hw_frames_ctx = av_buffer_ref(hwframe_buffer);
    record->hw_frames_ref = hwframe_buffer;
    av_dict_free(&options);
    STLOGI(kTag, "init cuda pixel format....");
    return AV_PIX_FMT_CUDA;
}

AVPixelFormat CuvidUseNV12PixelFormat(AVCodecContext* /*ctx*/, const AVPixelFormat* /*formats*/) {
    return AV_PIX_FMT_NV12;
}

std::shared_ptr<AVCodecContext> NewAVEncodeContextFromID(int codecId) {
    const AVCodec* codec = avcodec_find_encoder(static_cast<AVCodecID>(codecId));
    if (!codec) {
        STLOGW(kTag, "unable to find encoder, ID:%d", codecId);
        return nullptr;
    }
    return std::shared_ptr<AVCodecContext>(avcodec_alloc_context3(codec), &FreeContext);
}

std::shared_ptr<AVCodecContext> NewAVEncodeContextFromName(const std::string& name) {
    const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
    if (!codec) {
        STLOGW(kTag, "unable to find encoder name:%s", name.c_str());
        return nullptr;
    }
    return std::shared_ptr<AVCodecContext>(avcodec_alloc_context3(codec), &CloseAndFreeContext);
}

// Null for other codecs, and also when the FFmpeg build lacks the nvenc encoder.
std::shared_ptr<AVCodecContext> NewNvencEncodeContext(int codecId) {
    if (codecId == AV_CODEC_ID_H264) return NewAVEncodeContextFromName("h264_nvenc");
    if (codecId == AV_CODEC_ID_HEVC) return NewAVEncodeContextFromName("hevc_nvenc");
    return nullptr;
}

}  // namespace vel
