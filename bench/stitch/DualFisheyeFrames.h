// Full-size dual-fisheye input for the stitching benchmarks: raw frames of ffmpeg's moving test
// picture turned into two 190-degree lenses side by side, and the lens offset that describes them.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace bench_stitch {

constexpr int kWidth = 5760;
constexpr int kHeight = 2880;
// Two 190-degree lenses side by side, each circle filling its half.
constexpr char kOffset[] =
    "2_1440.000_1440.000_1440.000_0.000_0.000_0.000_1440.000_4320.000_1440.000_0.000_0.000_0.000_5760_2880_1028";

// `count` pictures, raw in the format, in a temporary file named after `tag`; empty on failure.
inline std::string MakeDualFisheyeFrames(const std::string& tag, AVPixelFormat format, int count) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              (tag + "-" + std::string(av_get_pix_fmt_name(format)) + ".yuv")).string();
    const std::string command = "ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=s=" + std::to_string(kWidth) + "x" +
                                std::to_string(kHeight) + ":r=30 -frames:v " + std::to_string(count) +
                                " -vf v360=e:dfisheye:h_fov=190:v_fov=190,format=" + av_get_pix_fmt_name(format) +
                                " -f rawvideo '" + path + "'";
    return std::system(command.c_str()) == 0 ? path : std::string();
}

}  // namespace bench_stitch
