// A generated camera clip kept in the build tree, so repeated benchmark runs measure the same file
// without paying for its making.
#pragma once

#include <filesystem>
#include <string>

#include "footage/FootageGenerator.h"

namespace bench_footage {

// The merged clip of that camera, size, rate and length in `folder`, made on first use; "" when it
// cannot be made.
inline std::string CachedClip(const std::string& folder, const char* camera, int width, int height, int fps,
                              int seconds) {
    if (std::filesystem::exists(folder)) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() == ".velv") return entry.path().string();
        }
    }
    std::filesystem::create_directories(folder);
    vel_testing::FootageConfig config;
    config.camera = camera;
    config.width = width;
    config.height = height;
    config.fps = fps;
    config.duration = seconds;
    vel_testing::FootageResult result;
    std::string error;
    if (!vel_testing::FootageGenerator(config).MakeVideo(folder, &result, &error) || result.files.empty()) return "";
    return result.files[0];
}

}  // namespace bench_footage
