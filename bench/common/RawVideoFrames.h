// Raw video frames for the GPU benchmarks: read back from a file the ffmpeg command wrote, and the
// ffmpeg command's own frame rate on the same file as the reference.
#pragma once

#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace bench_raw {

// Up to `count` frames of width x height in the format, tightly packed in the file.
inline std::vector<std::shared_ptr<AVFrame>> ReadRawFrames(const std::string& path, AVPixelFormat format, int width,
                                                           int height, int count) {
    std::vector<std::shared_ptr<AVFrame>> frames;
    std::ifstream in(path, std::ios::binary);
    const int size = av_image_get_buffer_size(format, width, height, 1);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    while (int(frames.size()) < count && in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        std::shared_ptr<AVFrame> frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
        frame->format = format;
        frame->width = width;
        frame->height = height;
        if (av_frame_get_buffer(frame.get(), 0) < 0) break;
        uint8_t* src[4] = {};
        int lines[4] = {};
        av_image_fill_arrays(src, lines, bytes.data(), format, width, height, 1);
        av_image_copy(frame->data, frame->linesize, const_cast<const uint8_t**>(src), lines, format, width, height);
        frames.push_back(frame);
    }
    return frames;
}

// CPU milliseconds of this process's threads (RUSAGE_SELF) or of its finished children.
inline double CpuMs(int who) {
    struct rusage usage {};
    getrusage(who, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Frames per second of `ffmpeg` running the filter over the raw file `loops` times (0 on failure);
// with cpuMsPerFrame, also the CPU milliseconds it spent per frame.
inline double FfmpegFps(const std::string& path, AVPixelFormat format, int width, int height, int count, int loops,
                        const std::string& filter, double* cpuMsPerFrame = nullptr) {
    const std::string command = "ffmpeg -v error -nostdin -stream_loop " + std::to_string(loops - 1) +
                                " -f rawvideo -pix_fmt " + av_get_pix_fmt_name(format) + " -s " +
                                std::to_string(width) + "x" + std::to_string(height) + " -i '" + path + "' -vf " +
                                filter + " -f null -";
    const auto start = std::chrono::steady_clock::now();
    const double cpuBefore = CpuMs(RUSAGE_CHILDREN);
    if (std::system(command.c_str()) != 0) return 0;
    if (cpuMsPerFrame) *cpuMsPerFrame = (CpuMs(RUSAGE_CHILDREN) - cpuBefore) / double(count * loops);
    return double(count * loops) / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace bench_raw
