/*
 * Pairs av_buffer_ref with av_buffer_unref over the object's life; a null input holds nothing.
 */
#include "editor2/codec/HwaccelContext.h"

namespace vel {

HwaccelContext::HwaccelContext(AVBufferRef* contextRef)
    : contextRef_(contextRef ? av_buffer_ref(contextRef) : nullptr) {}

HwaccelContext::~HwaccelContext() { av_buffer_unref(&contextRef_); }

}  // namespace vel
