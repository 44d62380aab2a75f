#pragma once

// The shared libraries this process has loaded, for tests of what a library links.

#include <link.h>

#include <string>
#include <vector>

namespace vel_testing {

// The file names (without folders) of every shared library loaded now.
inline std::vector<std::string> LoadedLibraries() {
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            const std::string path = info->dlpi_name ? info->dlpi_name : "";
            if (!path.empty()) static_cast<std::vector<std::string>*>(out)->push_back(path.substr(path.rfind('/') + 1));
            return 0;
        },
        &names);
    return names;
}

// The loaded libraries of FFmpeg's (libavcodec, libavutil, ...).
inline std::vector<std::string> LoadedFFmpegLibraries() {
    std::vector<std::string> ffmpeg;
    for (const std::string& name : LoadedLibraries()) {
        if (name.rfind("libav", 0) == 0 || name.rfind("libsw", 0) == 0) ffmpeg.push_back(name);
    }
    return ffmpeg;
}

}  // namespace vel_testing
