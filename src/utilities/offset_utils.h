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
    // One calibration of a file whose offset in force is `offset`. The preparing steps read the
    // file and the settings and belong on the GUI thread; `run` does the work on any thread.
    explicit OffsetHelper(const std::string& offset);

    // Takes the frame at timeMs of a video or photo (side by side); false with a failure when
    // there is nothing to calibrate.
    bool prepareSnapshot(double timeMs, const QString& path);
    // Takes a raw DNG's rendered picture, side by side; its result is given back in the file's
    // stacked layout. Lens types without a stacked layout (other than 13, 16 and 19) fail.
    bool prepareDng(const QString& path);
    // Takes the frames as they are, lens types adjusted for the protective case of the path's project.
    bool prepareImages(const std::vector<cv::Mat>& images, const QString& path, bool paddingMode);
    // Calibrates what was prepared. `result` is written only when the calibration succeeds: the
    // optimisation converged and the seam is at least as alike as with the offset in force.
    bool run(std::string& result);

    // prepareSnapshot, prepareDng or prepareImages, then run.
    void calibrateFromSnapshot(double timeMs, const QString& path, std::string& result);
    void calibrateFromDng(const QString& path, std::string& result);
    void calibrate(const std::vector<cv::Mat>& images, std::string& result, const QString& path, bool paddingMode);
    // Circles of the first image's two halves, then the marker stitch calibration; the offset in
    // force serves only as the measure the result must not fall below. True on success.
    bool runCalibration(const std::vector<cv::Mat>& images, const std::vector<int>& lensTypes, int offsetCode,
                        std::string& result, bool paddingMode);

    // Why the last calibration failed; empty after a success.
    const std::string& failure() const { return failure_; }
    // The seam similarity on the calibrated frame with the offset in force and with the result
    // (side by side); NaN when not measured.
    float similarityBefore() const { return similarityBefore_; }
    float similarityAfter() const { return similarityAfter_; }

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
    bool fail(const std::string& reason);

    std::string inForce_;
    vel::LensOffset offset_;
    int lensType_ = 0;
    std::vector<cv::Mat> images_;
    std::vector<int> lensTypes_;
    bool paddingMode_ = false;
    int stackedCode_ = -1;     // conversion of a side-by-side result to the DNG's stacked layout
    int sideBySideCode_ = -1;  // and of the offset in force to side by side
    std::string failure_;
    float similarityBefore_;
    float similarityAfter_;
};

}  // namespace studio
