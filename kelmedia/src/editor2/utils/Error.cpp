/*
 * Makes the shared error records and prints them, taking the text for FFmpeg codes from
 * av_strerror.
 */
#include "editor2/utils/Error.h"

extern "C" {
#include <libavutil/error.h>
}

namespace vel {

const char kFFmpegErrorDomain[] = VEL_ERROR_DOMAIN_PREFIX "ffmpeg";
const char kMediaAssetReaderOutputErrorDomain[] = VEL_MEDIA_ERROR_DOMAIN("MediaAssetReaderOutput");

const std::shared_ptr<Error> kDiscontinuousPacketError =
    NewError(-1, kMediaAssetReaderOutputErrorDomain, "received discontinuous packet, maybe asset seeked");

std::shared_ptr<Error> NewError(int code, const char* domain) {
    auto error = std::make_shared<Error>();
    error->code = code;
    error->domain = domain;
    return error;
}

std::shared_ptr<Error> NewError(int code, const char* domain, const std::string& desc) {
    auto error = NewError(code, domain);
    error->desc = desc;
    return error;
}

const char* AVErrorStr(int code) {
    thread_local char buffer[128];
    // A nonzero result means FFmpeg has no text for the code, so a fixed literal is returned
    // instead of the buffer.
    if (av_strerror(code, buffer, sizeof(buffer)) != 0) return "AVErrorStr: unknown error";
    return buffer;
}

std::shared_ptr<Error> NewAVError(int code, const std::string& context) {
    // Copied into a string at once, because the next AVErrorStr call on this thread overwrites the
    // buffer.
    std::string desc = AVErrorStr(code);
    if (!context.empty()) desc += "(" + context + ")";
    return NewError(code, kFFmpegErrorDomain, desc);
}

std::ostream& operator<<(std::ostream& os, const Error& error) {
    // A default-made Error has a null domain, which must not be streamed as text, so it prints as
    // nothing.
    return os << "domain:" << (error.domain ? error.domain : "") << ", code:" << error.code << ", desc:" << error.desc;
}

}  // namespace vel
