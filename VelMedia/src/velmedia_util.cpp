/*
 * Works out what the library needs to know about a recording before it is rendered.
 * ResolveSourceUrls turns one path into the ordered file list by looking for the other lens's file
 * on disk, and ResolveRenderOffset picks a conversion for the lens offset from the asset's
 * metadata. The CUDA helpers forward to the render core's loader. InitOryol uses LogFilePath to
 * open the log and guards its work with once-flags, so repeated or concurrent calls are harmless.
 */
#include "velmedia_util.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <mutex>
#include <regex>

#include <QDir>
#include <QStandardPaths>

#include "Media/CudaFunctions.h"
#include "Media/TextureLoader/CudaNV12TextureLoader.h"
#include "Source/Asset.h"
#include "knife/LensFileName.h"
#include "Source/OffsetConverter.h"
#include "Source/VideoAsset.h"
#include "calibration/OffsetConversion.h"
#include "extra_info/serializer/metadata_value.h"
#include "llog/llog.h"

namespace velmedia {
namespace {

// Conversion codes of the lens-offset converter for the sensor's two window crops.
constexpr unsigned int kCrop1520 = 8;
constexpr unsigned int kCrop3040 = 10;

bool CanOpen(const std::string& path) { return std::ifstream(path, std::ios::binary).is_open(); }

// The little-endian int32 at `index` of the entry; 0 where the entry is too short.
int32_t CropValue(const extra_info::MetadataValue& entry, size_t index) {
    int32_t value = 0;
    // The entry must hold the whole value: index 2 needs at least 12 bytes.
    if (entry.Data() != nullptr && entry.Size() >= (index + 1) * sizeof(int32_t)) {
        std::memcpy(&value, entry.Data() + index * sizeof(int32_t), sizeof(value));
    }
    return value;
}

std::string Converted(const std::string& offset, unsigned int code) {
    std::string out;
    vel::convertOffset(offset, out, code);
    return out;
}

}  // namespace

std::string LogFilePath() {
    if (QStandardPaths::standardLocations(QStandardPaths::AppLocalDataLocation).isEmpty()) return {};
    const QStringList homes = QStandardPaths::standardLocations(QStandardPaths::HomeLocation);
    QString folder = (homes.isEmpty() ? QString() : homes.first()) + QDir::separator() + "velmora";
    if (!QDir(folder).exists()) QDir().mkpath(folder);
    return (folder + QDir::separator() + "velplugin.log").toStdString();
}

std::vector<std::string> ResolveSourceUrls(const std::string& path) {
    if (path.empty()) return {};
    // Needs a separator before the name and a name after the last one. "/a/b/clip.mp4" gives
    // "clip.mp4", while "clip.mp4" alone or "/a/b/" does not match and is returned as the only
    // file.
    static const std::regex kFileName(R"([\\/]+([^\\/]+)$)", std::regex::ECMAScript);
    std::smatch match;
    if (!std::regex_search(path, match, kFileName)) {
        LLOG(ERROR) << "failed to retrive filename from url:" << path;
        return {path};
    }
    const std::string name = match[1].str();
    // Keeps the trailing separator, so the companion's name can be appended directly.
    const std::string folder = path.substr(0, path.size() - name.size());
    std::vector<std::string> urls{path};
    const knife::LensFileName lens = knife::LensFileName::Of(name);
    if (lens.lens < 0) return urls;
    const std::string companion = folder + lens.otherLens;
    if (!CanOpen(companion)) return urls;
    // Lens "00" first.
    urls.insert(lens.lens == 0 ? urls.end() : urls.begin(), companion);
    return urls;
}

bool IsSupportedSourceName(const std::string& path) {
    if (path.empty()) return false;
    // [\s\S] also accepts line breaks, which a dot would not match. ".mp4" alone fails because
    // something must precede the extension.
    static const std::regex kVideoName(R"(^[\s\S]+\.(velv|mp4)$)", std::regex::ECMAScript);
    return std::regex_match(path, kVideoName);
}

std::string ResolveRenderOffset(const std::string& offset, const std::shared_ptr<kelrender::Asset>& asset) {
    if (offset.empty()) return {};
    if (!asset || !asset->IsVideo()) return offset;
    auto* video = dynamic_cast<kelrender::VideoAsset*>(asset.get());
    // Truncated, not rounded: 100.5 counts as 100 in the test below, 99.9 as 99.
    const int fps = video ? static_cast<int>(video->GetFrameRate()) : 0;
    // Comes before the frame rate test, so a 100 fps video without this entry keeps its offset.
    if (!asset->HasMetadata("window_crop_info", kelrender::Asset::kMetadata)) return offset;
    const extra_info::MetadataValue& crop = asset->GetMetadata("window_crop_info");
    // Width is the first value (bytes 0-3) and height the third (bytes 8-11). A short entry yields
    // 0, which matches neither crop size and leaves the choice to the frame rate and firmware.
    const int32_t width = CropValue(crop, 0);
    const int32_t height = CropValue(crop, 2);
    const std::string firmware = asset->MetadataText("fw_version");
    // The frame rate wins over the stored size: a 100 fps video that reports 3040 x 2880 still
    // takes this conversion.
    if (fps == 100 || (width == 1520 && height == 1504)) return Converted(offset, kCrop1520);
    if (width == 3040 && height == 2880) return Converted(offset, kCrop3040);
    // Dotted numbers: "v1.9.0" is older than "v1.13.1", whatever the texts' byte order says.
    if (!firmware.empty() && kelrender::CompareFirmwareVersions(firmware, "v1.13.1") >= 0) {
        return Converted(offset, kCrop3040);
    }
    return offset;
}

const kelrender::CudaFunctionSlots& CudaSlots() { return kelrender::CudaNV12TextureLoader::Cuda(); }

void LoadCudaOnce() { kelrender::CudaNV12TextureLoader::LoadCudaOnce(); }

void InitOryol() {
    // The sink closes a file it held when it opens another: the file is opened once.
    static std::once_flag logFileOnce;
    // Other threads wait in call_once until the file is open, so the line logged below comes after
    // that attempt.
    std::call_once(logFileOnce, [] {
        const std::string path = LogFilePath();
        if (!path.empty()) llog::LogSink::Instance().OpenFile(path);
    });
    static std::once_flag platformOnce;
    std::call_once(platformOnce, [] { LLOG(INFO) << "platform setup"; });
}

}  // namespace velmedia
