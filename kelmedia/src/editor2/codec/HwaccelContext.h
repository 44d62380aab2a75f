// One shared reference to an FFmpeg hardware context (device or frames context), so that a decoder
// and an encoder can work on the same device. Always made with make_shared.
#pragma once

extern "C" {
#include <libavutil/buffer.h>
}

namespace vel {

class HwaccelContext {
public:
    // Keeps a reference of its own; the caller keeps its reference too.
    explicit HwaccelContext(AVBufferRef* contextRef);
    ~HwaccelContext();
    HwaccelContext(const HwaccelContext&) = delete;
    HwaccelContext& operator=(const HwaccelContext&) = delete;

    // The held reference (null when the constructor was given none); not a new reference.
    AVBufferRef* GetContextRef() const { return contextRef_; }

private:
    AVBufferRef* contextRef_ = nullptr;
};

}  // namespace vel
