/*
 * Supplies the preview benchmarks with a reusable pair of lens clips and times the external
 * commands they are compared with. LensFiles reuses the pair kept on disk or generates it,
 * SetUpLensFiles turns a wrong file count into a skipped benchmark, and RunTimed stands apart,
 * sharing no state with them.
 */
#include "LensFiles.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "TestMedia.h"
#include "av_toolbox/ffmpeg_util.h"
#include "footage/FootageGenerator.h"
#include "llog/llog.h"

namespace preview_bench {

std::vector<std::string> LensFiles() {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(VEL_BENCH_MEDIA_DIR) / "lenses_3840x1920";
    std::vector<std::string> files;
    if (fs::exists(dir)) {
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (entry.path().extension() == ".mp4") files.push_back(entry.path().string());
        }
        // Directory iteration has no defined order, so sorting by name fixes which file comes
        // first.
        std::sort(files.begin(), files.end());
        if (files.size() == 2) return files;
    }
    vel_testing::FootageConfig config;
    config.width = 3840;
    config.height = 1920;
    config.layout = vel_testing::PictureLayout::kPerLens;
    config.names = vel_testing::NameStyle::kPlain;
    config.duration = kDurationS;
    // Generation writes to a sibling directory that is renamed only on success, so an interrupted
    // run leaves nothing the check above could take for finished footage.
    const fs::path partial = dir.string() + ".partial";
    fs::remove_all(partial);
    fs::create_directories(partial);
    vel_testing::FootageGenerator generator(config);
    vel_testing::FootageResult result;
    std::string error;
    if (!generator.MakeVideo(partial.string(), &result, &error)) return {};
    fs::remove_all(dir);
    fs::rename(partial, dir);
    for (const auto& file : result.files) files.push_back((dir / fs::path(file).filename()).string());
    return files;
}

bool RunTimed(const std::vector<std::string>& argv, double* seconds) {
    const auto start = std::chrono::steady_clock::now();
    int code = 0;
    vel_testing::RunProgram(argv, &code);
    *seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return code == 0;
}

std::vector<std::string> SetUpLensFiles(benchmark::State& state) {
    vel::InitFFmpeg();
    llog::LogConfig::Instance().SetOption(llog::LogConfig::OPTION_MIN_LEVEL, "WARNING");
    std::vector<std::string> files = LensFiles();
    if (files.size() != 2) {
        state.SkipWithError("footage could not be made");
        // Callers test for an empty list, so a partial one must not reach them.
        files.clear();
    }
    return files;
}

}  // namespace preview_bench
