// Shared codec-parameter and codec-context factories, including the NVIDIA (cuvid/nvenc) ones.
// None of the context factories opens the context.
#pragma once

#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace vel {

// Kept in the `opaque` of a cuvid decoder's context.
struct CuvidOpaque {
    AVBufferRef* hw_frames_ref = nullptr;  // CUDA frames context, made on first format negotiation
    void* cuda_context = nullptr;          // caller's CUDA driver context, or null
};

std::shared_ptr<AVCodecParameters> NewAVCodecParameters();
std::shared_ptr<AVCodecContext> NewAVCodecContext(const AVCodec* codec);

std::shared_ptr<AVCodecContext> NewAVDecodeContextFromID(int codecId);
std::shared_ptr<AVCodecContext> NewAVDecodeContextFromName(const std::string& name, void* cudaContext);
std::shared_ptr<AVCodecContext> NewCuvidDecodeContext(int codecId, bool copyToMemory, void* cudaContext);
AVPixelFormat CuvidUseCudaPixelFormat(AVCodecContext* ctx, const AVPixelFormat* formats);
AVPixelFormat CuvidUseNV12PixelFormat(AVCodecContext* ctx, const AVPixelFormat* formats);

std::shared_ptr<AVCodecContext> NewAVEncodeContextFromID(int codecId);
std::shared_ptr<AVCodecContext> NewAVEncodeContextFromName(const std::string& name);
std::shared_ptr<AVCodecContext> NewNvencEncodeContext(int codecId);

}  // namespace vel
