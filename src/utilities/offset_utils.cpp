#include "utilities/offset_utils.h"

#include <QString>
#include <cstring>

#include "Source/OffsetConverter.h"
#include "Source/VideoAsset.h"
#include "extra_info/serializer/metadata_value.h"
#include "llog/llog.h"
#include "utilities/asset_facts.h"
#include "utilities/metadata_cache.h"
#include "utilities/path_resolver.h"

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

}  // namespace studio
