#include "utilities/offset_utils.h"

#include <QCoreApplication>
#include <QString>
#include <cstring>

#include "CircleFinder/CircleFinder.h"

#include "Source/OffsetConverter.h"
#include "Source/VideoAsset.h"
#include "app/StudioApplication.h"
#include "calibration_driver/AutoStitcher.h"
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
    const std::string firmware =
        asset->HasMetadata("fw_version", Asset::kMetadata) ? asset->GetMetadata("fw_version").ToString() : std::string();
    const bool newFirmware = kelrender::CompareFirmwareVersions(firmware, "v1.13.1") >= 0;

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
    default:
        break;
    }
    return result;
}

std::string OffsetHelper::convertAssetOffset(const std::string& offset, const std::shared_ptr<Asset>& asset) {
    if (!asset || offset.empty()) return std::string();
    if (!util::PathResolver::isDngFile(asset->GetUri())) return offset;
    if (detail::isCameraModel(*asset, "Velmora ARC")) return detail::convertedOffset(offset, 3);
    if (detail::isCameraModel(*asset, "Velmora Arc2")) return detail::convertedOffset(offset, 13);
    if (detail::isCameraModel(*asset, "Velmora Mica S")) return detail::convertedOffset(offset, 15);
    return offset;
}

OffsetHelper::OffsetHelper(const std::string& offset) {
    offset_.setOffset(offset);
    offset_.getLensType(lensType_, 0);
}

void OffsetHelper::calibrateFromSnapshot(double timeMs, const QString& path, std::string& result) {
    cv::Mat image;
    util::Helpers::getSnapshot(path, image, int64_t(timeMs));
    if (image.empty()) return;
    const MediaMetadata meta = MetadataCache::instance()->resolveMetadata(path);
    // A bullet-time clip of the ARC holds one lens picture per half of a frame of half height.
    const bool paddingMode = meta.isBulletTime && meta.cameraType == 4;
    calibrate({image}, result, path, paddingMode);
}

void OffsetHelper::calibrateFromDng(const QString& path, std::string& result) {
    cv::Mat image;
    readDngSideBySide(path, image);
    if (image.empty()) return;
    int code = -1;
    switch (lensType_) {
    case 19: code = 12; break;
    case 16: code = 14; break;
    case 13: code = 2; break;
    default: break;
    }
    if (code < 0) {
        // No stacked layout to give the result back in: nothing is calibrated.
        result.clear();
        return;
    }
    std::string sideBySide;
    calibrate({image}, sideBySide, path, false);
    if (!sideBySide.empty()) result = detail::convertedOffset(sideBySide, unsigned(code));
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
    const int half = height / 2;
    if (half == 0 || width == 0) return;
    cv::hconcat(rendered.rowRange(0, half), rendered.rowRange(half, 2 * half), image);
}

void OffsetHelper::calibrate(const std::vector<cv::Mat>& images, std::string& result, const QString& path,
                             bool paddingMode) {
    if (images.empty()) return;
    int offsetCode = 0;
    offset_.getOffsetCode(offsetCode);
    std::vector<int> lensTypes;
    offset_.getLensTypes(lensTypes);
    // An offset without lenses gives nothing to calibrate with.
    if (lensTypes.empty()) return;
    auto* app = qobject_cast<StudioApplication*>(QCoreApplication::instance());
    const std::shared_ptr<ProjectSettings> project =
        app && app->projectManager() ? app->projectManager()->getProject(path) : nullptr;
    if (project) lensTypes = shellLensTypes(lensTypes, project->stitching().shellType());
    runCalibration(images, lensTypes, offsetCode, result, paddingMode);
}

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

void OffsetHelper::runCalibration(const std::vector<cv::Mat>& images, const std::vector<int>& lensTypes,
                                  int offsetCode, std::string& result, bool paddingMode) {
    if (images.empty() || images[0].empty() || lensTypes.empty()) return;
    const int lensType = lensTypes[0];
    const int width = images[0].cols, height = images[0].rows;
    std::vector<float> x, y, radius;
    {
        vel::CircleFinder finder;
        finder.setPaddingMode(paddingMode ? 1 : 0);
        finder.setLensInfo(width, height, lensType, offsetCode);
        finder.addSearchRegion(0, 0, 0.5f, 1);
        finder.addSearchRegion(0.5f, 0, 0.5f, 1);
        finder.addImage(images[0]);
        if (finder.getResult(x, y, radius) != 0) return;
    }
    vel::AutoStitcher stitcher;
    stitcher.setMode(0);
    stitcher.initFromCircles(x, y, radius, width, height, lensType, offsetCode);
    stitcher.autoStitch(images);
    std::string text;
    // No lens circles (a black frame): nothing was calibrated and the result stays.
    if (vel::toFullFrameOffset(stitcher.offset(), text) == 0 && !text.empty()) result = text;
}

}  // namespace studio
