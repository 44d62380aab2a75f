/*
 * Adapts lens offset texts to how a file was recorded and calibrates a new offset from its
 * picture. The static helpers pick a conversion code from the camera model, crop data or
 * protective case and return the converted text. A calibration has two stages: a prepare method
 * stores the frame, lens types and layout in the object, then run() searches the lens circles,
 * optimises the offset and compares it with the one in force. Prepare must come first, since run()
 * uses only what it stored. A failed stage leaves its reason in failure_ and does not touch the
 * caller's result.
 */
#include "utilities/offset_utils.h"

#include <QCoreApplication>
#include <QString>
#include <cmath>
#include <cstring>
#include <limits>

#include <opencv2/imgproc.hpp>

#include "CircleFinder/CircleFinder.h"

#include "Source/OffsetConverter.h"
#include "Source/VideoAsset.h"
#include "app/StudioApplication.h"
#include "calibration_driver/AutoStitcher.h"
#include "calibration_driver/SeamSimilarity.h"
#include "extra_info/serializer/metadata_value.h"
#include "llog/llog.h"
#include "models/ProjectManager.h"
#include "utilities/asset_facts.h"
#include "utilities/metadata_cache.h"
#include "utilities/helpers.h"
#include "utilities/path_resolver.h"
#include "utilities/raw_dng_utils.h"

namespace studio {

namespace {

using kelrender::Asset;

// Reads the index-th 32-bit little-endian number. Index 2 takes bytes 8 to 11 and so needs a size
// of at least 12; E0 05 00 00 there gives 1504. A shorter value gives 0, which matches none of the
// widths cropOffset tests for. Joining single bytes avoids any need for alignment or a certain
// host byte order.
uint32_t cropWord(const extra_info::MetadataValue& value, int index) {
    const uint64_t end = uint64_t(index + 1) * 4;
    if (value.Size() < end) return 0;
    const uint8_t* p = value.Data() + index * 4;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

std::string OffsetHelper::cropOffset(const std::shared_ptr<Asset>& asset, const std::string& offset) {
    if (offset.empty()) return std::string();
    if (!asset || !asset->IsVideo()) return offset;
    auto* video = dynamic_cast<kelrender::VideoAsset*>(asset.get());
    const int frameRate = video ? int(video->GetFrameRate()) : 0;
    if (!asset->HasMetadata("window_crop_info", Asset::kMetadata)) return offset;
    const extra_info::MetadataValue& crop = asset->GetMetadata("window_crop_info");
    const uint32_t srcWidth = cropWord(crop, 0);
    const uint32_t dstWidth = cropWord(crop, 2);
    const std::string firmware = asset->HasMetadata("fw_version", Asset::kMetadata)
                                     ? asset->GetMetadata("fw_version").ToString()
                                     : std::string();
    const bool newFirmware = kelrender::CompareFirmwareVersions(firmware, "v1.13.1") >= 0;

    // The order of the tests matters: a frame rate of 100 decides before any size, and the pair
    // 1520/1504 must come before the general 1520 case. A width of 1520 cropped to 1440 gives code
    // 10 from firmware v1.13.1 on; with older firmware code stays -1 and the offset is returned
    // unchanged.
    int code = -1;
    if (frameRate == 100) {
        code = 8;
    } else if (srcWidth == 1520 && dstWidth == 1504) {
        code = 8;
    } else if (srcWidth == 1520) {
        code = newFirmware ? 10 : -1;
    } else if (srcWidth == 3040 && dstWidth == 2880) {
        code = 10;
    } else {
        code = newFirmware ? 10 : -1;
    }
    const std::string result = code >= 0 ? detail::convertedOffset(offset, unsigned(code)) : offset;
    LLOG(INFO) << "Original offset: " << offset << " Cropped offset: " << result;
    return result;
}

std::string OffsetHelper::protectionCaseOffset(const std::string& offset, int caseType,
                                               const std::shared_ptr<Asset>& asset) {
    if (!asset || offset.empty()) return std::string();
    MetadataCache::instance()->resolveMetadata(QString::fromLocal8Bit(asset->GetUri().c_str()));
    std::string result = offset;
    const int lensType = detail::firstLensType(offset);
    const bool arc = detail::isCameraModel(*asset, "Velmora ARC");
    const bool arc2 = detail::isCameraModel(*asset, "Velmora Arc2");
    // Each lens type test keeps an offset that already describes the case from being converted
    // again. An Arc2 offset of lens type 19 with case 1 goes through code 5, while one of type 27
    // comes back as it is. The case numbers and lens types agree with those in shellLensTypes and
    // must stay so.
    switch (caseType) {
        case 1:
            if (arc && lensType != 17) result = detail::convertedOffset(offset, 4);
            if (arc2 && lensType != 27) result = detail::convertedOffset(offset, 5);
            LLOG(INFO) << "use waterproof offset: " << result;
            break;
        case 3:
            if (arc2 && lensType != 24) result = detail::convertedOffset(offset, 6);
            LLOG(INFO) << "use diving water offset: " << result;
            break;
        case 2:
            if (arc2 && lensType != 29) result = detail::convertedOffset(offset, 7);
            LLOG(INFO) << "use diving air offset: " << result;
            break;
        default: break;
    }
    return result;
}

// Only DNG files are converted. The codes 3, 13 and 15 are the same ones prepareDng stores in
// sideBySideCode_, so a change to one place belongs in the other too.
std::string OffsetHelper::convertAssetOffset(const std::string& offset, const std::shared_ptr<Asset>& asset) {
    if (!asset || offset.empty()) return std::string();
    if (!util::PathResolver::isDngFile(asset->GetUri())) return offset;
    if (detail::isCameraModel(*asset, "Velmora ARC")) return detail::convertedOffset(offset, 3);
    if (detail::isCameraModel(*asset, "Velmora Arc2")) return detail::convertedOffset(offset, 13);
    if (detail::isCameraModel(*asset, "Velmora Mica S")) return detail::convertedOffset(offset, 15);
    return offset;
}

OffsetHelper::OffsetHelper(const std::string& offset)
    : inForce_(offset),
      similarityBefore_(std::numeric_limits<float>::quiet_NaN()),
      similarityAfter_(std::numeric_limits<float>::quiet_NaN()) {
    offset_.setOffset(offset);
    offset_.getLensType(lensType_, 0);
}

// Returns false so that callers can record the reason and leave in one statement.
bool OffsetHelper::fail(const std::string& reason) {
    failure_ = reason;
    LLOG(WARNING) << "Lens calibration failed: " << reason;
    return false;
}

bool OffsetHelper::prepareSnapshot(double timeMs, const QString& path) {
    cv::Mat image;
    util::Helpers::getSnapshot(path, image, int64_t(timeMs));
    if (image.empty()) return fail("no frame could be taken from the file");
    const MediaMetadata meta = MetadataCache::instance()->resolveMetadata(path);
    // A bullet-time clip of the ARC holds one lens picture per half of a frame of half height.
    const bool paddingMode = meta.isBulletTime && meta.cameraType == 4;
    return prepareImages({image}, path, paddingMode);
}

bool OffsetHelper::prepareDng(const QString& path) {
    // The stacked layout a side-by-side result goes back to, and its way back.
    switch (lensType_) {
        case 19:
            stackedCode_ = 12;
            sideBySideCode_ = 13;
            break;
        case 16:
            stackedCode_ = 14;
            sideBySideCode_ = 15;
            break;
        case 13:
            stackedCode_ = 2;
            sideBySideCode_ = 3;
            break;
        default: stackedCode_ = sideBySideCode_ = -1; break;
    }
    if (stackedCode_ < 0)
        return fail("the lens type " + std::to_string(lensType_) + " is not supported for raw photos");
    cv::Mat image;
    readDngSideBySide(path, image);
    if (image.empty()) return fail("the raw photo cannot be read");
    return prepareImages({image}, path, false);
}

// The old images are dropped first and the new ones stored only after the checks, so a failure
// here leaves images_ empty and run() refuses to start. Copying a cv::Mat shares its pixels, so
// the caller must not alter them before run() is done.
bool OffsetHelper::prepareImages(const std::vector<cv::Mat>& images, const QString& path, bool paddingMode) {
    failure_.clear();
    images_.clear();
    if (images.empty() || images[0].empty()) return fail("no frame to calibrate");
    offset_.getLensTypes(lensTypes_);
    // An offset without lenses gives nothing to calibrate with.
    if (lensTypes_.empty()) return fail("the file has no lens offset");
    auto* app = qobject_cast<StudioApplication*>(QCoreApplication::instance());
    // Without a running StudioApplication, a project manager or a project for this path, the lens
    // types from the offset are used as they are. Otherwise the shell chosen in the project can
    // replace them.
    const std::shared_ptr<ProjectSettings> project =
        app && app->projectManager() ? app->projectManager()->getProject(path) : nullptr;
    if (project) lensTypes_ = shellLensTypes(lensTypes_, project->stitching().shellType());
    images_ = images;
    paddingMode_ = paddingMode;
    return true;
}

bool OffsetHelper::run(std::string& result) {
    // When a prepare step has already failed, its reason is kept instead of being overwritten by
    // the general one.
    if (images_.empty()) return failure_.empty() ? fail("nothing prepared") : false;
    int offsetCode = 0;
    offset_.getOffsetCode(offsetCode);
    std::string sideBySide;
    if (!runCalibration(images_, lensTypes_, offsetCode, sideBySide, paddingMode_)) return false;
    result = stackedCode_ >= 0 ? detail::convertedOffset(sideBySide, unsigned(stackedCode_)) : sideBySide;
    return true;
}

void OffsetHelper::calibrateFromSnapshot(double timeMs, const QString& path, std::string& result) {
    if (prepareSnapshot(timeMs, path)) run(result);
}

void OffsetHelper::calibrateFromDng(const QString& path, std::string& result) {
    if (prepareDng(path)) run(result);
}

void OffsetHelper::readDngSideBySide(const QString& path, cv::Mat& image) {
    std::unique_ptr<vel::DngNegative> negative;
    cv::Mat rendered;
    int width = 0, height = 0;
    const int code = vel::ReadDngImage(negative, path.toLocal8Bit().toStdString(), rendered, 1, width, height);
    if (code != vel::kDngOk) {
        LLOG(WARNING) << "Cannot read the DNG " << path.toStdString() << " for calibration, code " << code;
        return;
    }
    // The DNG holds the two lens pictures one above the other. A 3000x6000 picture is cut at row
    // 3000 and joined to 6000x3000. With an odd height the last row is dropped, since hconcat
    // needs both parts equally high. If reading fails, image stays empty, which prepareDng tests.
    const int half = height / 2;
    if (half == 0 || width == 0) return;
    cv::hconcat(rendered.rowRange(0, half), rendered.rowRange(half, 2 * half), image);
}

void OffsetHelper::calibrate(const std::vector<cv::Mat>& images, std::string& result, const QString& path,
                             bool paddingMode) {
    if (prepareImages(images, path, paddingMode)) run(result);
}

// Replaces the lens type by the one for the lens behind the given shell, for both lenses at once.
// Type 19 with shell 3 gives {24, 24}; type 16 has no shell variant here, so the list comes back
// unchanged.
std::vector<int> OffsetHelper::shellLensTypes(const std::vector<int>& lensTypes, int shellType) {
    if (lensTypes.empty()) return lensTypes;
    const int first = lensTypes[0];
    int caseType = -1;
    switch (shellType) {
        case 1: caseType = first == 13 ? 17 : first == 19 ? 27 : -1; break;
        case 2: caseType = first == 19 ? 29 : -1; break;
        case 3: caseType = first == 19 ? 24 : -1; break;
        default: break;
    }
    return caseType >= 0 ? std::vector<int>(2, caseType) : lensTypes;
}

namespace {

// The lens table ends at id 32; other ids would be calibrated with a stand-in lens.
constexpr int kLastLensId = 32;
// The circle search is random: a fixed seed gives one picture one offset.
constexpr uint32_t kCircleSeed = 0x5EA1u;

// A two-lens offset text measured for the frame's size; empty when it is not two lenses.
std::string fittedToFrame(const std::string& text, int width, int height) {
    vel::LensOffset offset;
    offset.setOffset(text);
    int n = 0;
    offset.getLensCount(n);
    std::vector<int> widths, heights;
    offset.getImageSizes(widths, heights);
    if (n != 2 || widths.size() != 2 || widths[0] <= 0) return std::string();
    if (widths[0] == width && heights[0] == height) return text;
    std::vector<float> cx, cy, r;
    offset.getScaledLensCircles(cx, cy, r);
    // Circles are in pixels of the size the offset was made for, so they scale with the frame's
    // width. From 5760 to 2880, k is 0.5 and a radius of 1400 becomes 700. The check for a
    // positive width above keeps this division valid.
    const float k = float(width) / float(widths[0]);
    for (size_t i = 0; i < cx.size(); ++i) {
        cx[i] *= k;
        cy[i] *= k;
        r[i] *= k;
    }
    offset.setLensCircles(cx, cy, r);
    offset.setImageSizes({width, width}, {height, height});
    std::string out;
    offset.toString(out);
    return out;
}

}  // namespace

bool OffsetHelper::runCalibration(const std::vector<cv::Mat>& images, const std::vector<int>& lensTypes, int offsetCode,
                                  std::string& result, bool paddingMode) {
    failure_.clear();
    // NaN stands for "not measured" and clears the values of an earlier run, so a run that stops
    // early does not show old similarities.
    similarityBefore_ = similarityAfter_ = std::numeric_limits<float>::quiet_NaN();
    if (images.empty() || images[0].empty()) return fail("no frame to calibrate");
    if (lensTypes.empty()) return fail("the file has no lens offset");
    const int lensType = lensTypes[0];
    // The table check looks at the low byte only: 275 & 0xFF is 19 and passes. The sign needs its
    // own test, because -240 & 0xFF is 16 and would pass as well.
    if ((lensType & 0xFF) > kLastLensId || lensType < 0)
        return fail("the lens type " + std::to_string(lensType) + " is not supported");
    const cv::Mat& frame = images[0];
    const int width = frame.cols, height = frame.rows;
    std::vector<float> x, y, radius;
    {
        vel::CircleFinder finder;
        finder.setRandomSeed(kCircleSeed);
        finder.setPaddingMode(paddingMode ? 1 : 0);
        finder.setLensInfo(width, height, lensType, offsetCode);
        // The regions are fractions of the frame, here its left and right halves, one for each
        // lens. This is why a DNG has to be laid side by side first.
        finder.addSearchRegion(0, 0, 0.5f, 1);
        finder.addSearchRegion(0.5f, 0, 0.5f, 1);
        finder.addImage(frame);
        if (finder.getResult(x, y, radius) != 0) return fail("the circle search failed");
    }
    // Written as !(r > 0) so that a NaN radius is turned down along with zero and negative ones.
    if (radius.size() < 2 || !(radius[0] > 0) || !(radius[1] > 0)) return fail("no lens circles found");
    vel::AutoStitcher stitcher;
    stitcher.setMode(0);
    // Both centres stay on the circles found: the finder reads them to a tenth of a pixel, while
    // seam matches within a narrow overlap hardly tell a shift of both circles from a turn of the
    // rig and let them drift by a pixel. Radii and lens 1's turn come from the matches.
    stitcher.setFixedBlocks(true, false, false);
    stitcher.initFromCircles(x, y, radius, width, height, lensType, offsetCode);
    if (!stitcher.autoStitch(images))
        return fail("the optimisation found no solution (too few matches or no convergence)");
    std::string text;
    if (vel::toFullFrameOffset(stitcher.offset(), text) != 0 || text.empty()) return fail("no offset was found");

    // The result must join the seam at least as well as the offset in force on the same frame.
    const cv::Mat measured = frame.channels() == 4 ? cv::Mat() : frame;
    cv::Mat bgr;
    // The alpha channel is removed for the seam measurement only; the search and the optimisation
    // above work on the frame as it was given.
    if (frame.channels() == 4) cv::cvtColor(frame, bgr, cv::COLOR_BGRA2BGR);
    const cv::Mat& image = frame.channels() == 4 ? bgr : measured;
    // The offset in force must describe the same layout and size as the frame before both are
    // measured on it. A DNG's offset is therefore converted to side by side first, and then every
    // offset is scaled to the frame.
    std::string before = sideBySideCode_ >= 0 ? detail::convertedOffset(inForce_, unsigned(sideBySideCode_)) : inForce_;
    before = fittedToFrame(before, width, height);
    similarityAfter_ = vel::seamSimilarity(text, image);
    if (!before.empty()) similarityBefore_ = vel::seamSimilarity(before, image);
    if (!std::isfinite(similarityAfter_)) return fail("the result cannot be measured");
    // If the old offset could not be fitted, similarityBefore_ is still NaN; the comparison is
    // then false and the new offset is accepted. With 0.90 against 0.93 the new one is rejected,
    // and equal values let it pass.
    if (similarityAfter_ < similarityBefore_) {
        return fail("the result joins the seam worse than the offset in force (similarity " +
                    std::to_string(similarityAfter_) + " against " + std::to_string(similarityBefore_) + ")");
    }
    result = text;
    return true;
}

}  // namespace studio
