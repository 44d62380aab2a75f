// Adapts an asset's lens-offset text to how the footage was recorded: cropped sensor windows and
// 100 fps videos, protective cases, and the stacked lens layout of raw photos; and calibrates a
// file's offset from its own picture.
#pragma once

#include <QString>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "calibration/LensOffset.h"

namespace kelrender {
class Asset;
}

namespace studio {

class OffsetHelper {
public:
    // One calibration of a file whose offset in force is `offset`. Runs on the GUI thread and
    // blocks it while the circle finder and the stitch calibration work.
    explicit OffsetHelper(const std::string& offset);

    // The offset calibrated on the frame at timeMs of a video or photo (side by side). `result`
    // is written only when a calibration succeeds.
    void calibrateFromSnapshot(double timeMs, const QString& path, std::string& result);
    // The same on a raw DNG's rendered picture, given back in the file's stacked layout; empty
    // for lens types without a stacked layout (other than 13, 16 and 19).
    void calibrateFromDng(const QString& path, std::string& result);
    // Lens types adjusted for the protective case of the path's project, then runCalibration.
    void calibrate(const std::vector<cv::Mat>& images, std::string& result, const QString& path, bool paddingMode);
    // Circles of the first image's two halves, then the marker stitch calibration; the stored
    // offset is not used.
    void runCalibration(const std::vector<cv::Mat>& images, const std::vector<int>& lensTypes, int offsetCode,
                        std::string& result, bool paddingMode);
    // The lens types an offset is calibrated with in a protective case (0 none, 1 waterproof, 2
    // diving in air, 3 diving under water): two of the case's type, or the types unchanged.
    static std::vector<int> shellLensTypes(const std::vector<int>& lensTypes, int shellType);
    // A DNG's rendered picture with its upper half left of its lower half; left empty when the
    // file cannot be read. An odd last row is dropped.
    static void readDngSideBySide(const QString& path, cv::Mat& image);

    static std::string cropOffset(const std::shared_ptr<kelrender::Asset>& asset, const std::string& offset);
    static std::string protectionCaseOffset(const std::string& offset, int caseType,
                                            const std::shared_ptr<kelrender::Asset>& asset);
    static std::string convertAssetOffset(const std::string& offset, const std::shared_ptr<kelrender::Asset>& asset);

private:
    vel::LensOffset offset_;
    int lensType_ = 0;
};

}  // namespace studio
