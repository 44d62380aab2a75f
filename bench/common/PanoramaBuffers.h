// The outputs of a blend of one bench frame into a panorama of the frame's size, on the host and
// on an OpenCL device, and the one blend of the frame (BGR, or its NV12 planes) that the blender
// benchmarks time.
#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "DualFisheyeFrame.h"

namespace bench_frames {

class PanoramaBuffers {
public:
    PanoramaBuffers(const DualFisheyeFrame& frame, bool nv12)
        : f(frame),
          nv12(nv12),
          out(frame.bgr.rows, frame.bgr.cols, CV_8UC3),
          outPlanes{cv::Mat(frame.bgr.rows, frame.bgr.cols, CV_8UC1),
                    cv::Mat(frame.bgr.rows / 2, frame.bgr.cols / 2, CV_8UC2)},
          inputPlanes{frame.y, frame.uv},
          deviceOut(frame.bgr.rows, frame.bgr.cols, CV_8UC3),
          deviceInPlanes(2),
          deviceOutPlanes{cv::UMat(frame.bgr.rows, frame.bgr.cols, CV_8UC1),
                          cv::UMat(frame.bgr.rows / 2, frame.bgr.cols / 2, CV_8UC2)} {}

    // One blend of the frame in host memory into the host outputs.
    template <class Blender>
    int blendOnHost(Blender& blender) {
        return nv12 ? blender.blendImage(inputPlanes, outPlanes) : blender.blendImage(f.bgr, out);
    }

    // One frame from host memory to a panorama in host memory: upload, blend, read back. False
    // when the blend fails (nothing is read back then).
    template <class Blender>
    bool blendOnDevice(Blender& blender) {
        if (nv12) {
            f.y.copyTo(deviceInPlanes[0]);
            f.uv.copyTo(deviceInPlanes[1]);
            if (blender.blendImage(deviceInPlanes, deviceOutPlanes) != 0) return false;
            deviceOutPlanes[0].copyTo(outPlanes[0]);
            deviceOutPlanes[1].copyTo(outPlanes[1]);
        } else {
            f.bgr.copyTo(deviceIn);
            if (blender.blendImage(deviceIn, deviceOut) != 0) return false;
            deviceOut.copyTo(out);
        }
        return true;
    }

private:
    const DualFisheyeFrame& f;
    const bool nv12;
    cv::Mat out;
    std::vector<cv::Mat> outPlanes;
    const std::vector<cv::Mat> inputPlanes;
    cv::UMat deviceIn, deviceOut;
    std::vector<cv::UMat> deviceInPlanes, deviceOutPlanes;
};

}  // namespace bench_frames
