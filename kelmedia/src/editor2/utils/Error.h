// The shared error of the media, preview and export layers. An empty pointer means success.
#pragma once

#include <memory>
#include <ostream>
#include <string>

// Every error domain is this prefix followed by the component's name.
#define VEL_ERROR_DOMAIN_PREFIX "com.velmora."
// Domains of the media components: the prefix, the group segment, the component.
#define VEL_MEDIA_ERROR_DOMAIN(component) VEL_ERROR_DOMAIN_PREFIX "media." component

namespace vel {

struct Error {
    int code = 0;
    const char* domain = nullptr;  // process-lifetime constant text, not owned
    std::string desc;
};

using ErrorPtr = std::shared_ptr<Error>;

// Domain of every error made from an FFmpeg code.
extern const char kFFmpegErrorDomain[];
// Domain of the media asset reader's packet output.
extern const char kMediaAssetReaderOutputErrorDomain[];

std::shared_ptr<Error> NewError(int code, const char* domain);
std::shared_ptr<Error> NewError(int code, const char* domain, const std::string& desc);
// desc = FFmpeg's text of the code, then "(" context ")" when the context is not empty.
std::shared_ptr<Error> NewAVError(int code, const std::string& context);
// FFmpeg's text of the code in a per-thread buffer, valid until this thread's next call.
const char* AVErrorStr(int code);

// "domain:<domain>, code:<code>, desc:<desc>"
std::ostream& operator<<(std::ostream& os, const Error& error);

// Handed out by the reader's packet output when the asset was seeked under it.
extern const std::shared_ptr<Error> kDiscontinuousPacketError;

}  // namespace vel
