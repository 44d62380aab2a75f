// One generated dual-fisheye frame of the footage generator's scene per width (height width / 2),
// side by side, as BGR and as NV12 planes, with its offset text and lens field of view; and the
// frame written raw for the ffmpeg command.
#pragma once

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "calibration/LensModel.h"
#include "footage/CameraTable.h"
#include "footage/CvFrames.h"
#include "footage/LensRig.h"

namespace bench_frames {

struct DualFisheyeFrame {
    std::string offset;
    cv::Mat bgr;
    cv::Mat y, uv;  // NV12 planes
    double fov = 0;
};

inline const DualFisheyeFrame& FrameOfWidth(int width) {
    static std::map<int, DualFisheyeFrame> frames;
    auto it = frames.find(width);
    if (it != frames.end()) return it->second;
    const int height = width / 2;
    const vel_testing::CameraSpec& camera = vel_testing::CameraByName("Velmora 4K");
    const vel_testing::LensOffset offset = vel_testing::LensOffset::Centred(camera, width, height).Rounded();
    DualFisheyeFrame f;
    f.offset = offset.ToText();
    f.bgr = vel_testing::StillSideBySideFrame(camera, offset);
    cv::Mat i420;
    cv::cvtColor(f.bgr, i420, cv::COLOR_BGR2YUV_I420);
    f.y = i420.rowRange(0, height).clone();
    const cv::Mat u(height / 2, width / 2, CV_8UC1, i420.ptr<uint8_t>(height));
    const cv::Mat v(height / 2, width / 2, CV_8UC1, i420.ptr<uint8_t>(height) + (width / 2) * (height / 2));
    cv::merge(std::vector<cv::Mat>{u, v}, f.uv);
    f.fov = vel::getLensFov(camera.LensCode());
    return frames.emplace(width, std::move(f)).first->second;
}

// The frame as raw bgr24 or nv12 samples in a file.
inline void WriteRawFrame(const DualFisheyeFrame& f, bool nv12, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    if (nv12) {
        out.write(reinterpret_cast<const char*>(f.y.data), static_cast<std::streamsize>(f.y.total()));
        out.write(reinterpret_cast<const char*>(f.uv.data), static_cast<std::streamsize>(f.uv.total() * 2));
    } else {
        out.write(reinterpret_cast<const char*>(f.bgr.data), static_cast<std::streamsize>(f.bgr.total() * 3));
    }
}

// The v360 filter turning the dual-fisheye frame into an equirectangular picture of its size.
inline std::string V360Filter(const DualFisheyeFrame& f) {
    const std::string fov = std::to_string(f.fov);
    return "v360=input=dfisheye:output=e:ih_fov=" + fov + ":iv_fov=" + fov + ":w=" + std::to_string(f.bgr.cols) +
           ":h=" + std::to_string(f.bgr.rows);
}

}  // namespace bench_frames
