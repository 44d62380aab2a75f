/*
 * Works out what the program needs to know about a media file, such as its size, camera, lens
 * offsets and panorama flags, and keeps the answer in memory by path. A request first looks in the
 * shared table under the mutex. On a miss the file is loaded with the mutex free, its facts are
 * derived, and the table is checked again before the new record goes in. Removal and the offset
 * setters change the same table under the same mutex. Callers receive copies, so a later offset
 * change reaches only those who ask again.
 */
#include "utilities/metadata_cache.h"


#include <algorithm>
#include <cstring>
#include <memory>

#include <QDateTime>
#include <QFileInfo>

#include "CameraModel/VelmoCamera.h"
#include "Source/ImageAsset.h"
#include "Source/Source.h"
#include "Source/VideoAsset.h"
#include "extra_info/serializer/metadata_value.h"
#include "knife/LensFileName.h"
#include "llog/llog.h"
#include "project/StabilizerFactory.h"
#include "utilities/asset_facts.h"
#include "utilities/metadata_writer.h"
#include "utilities/offset_utils.h"
#include "utilities/path_resolver.h"

namespace studio {

namespace {

using kelrender::Asset;
using kelrender::VelmoCamera;

bool hasKey(Asset& asset, const char* key) { return asset.HasMetadata(key, Asset::kMetadata); }

std::string textOf(Asset& asset, const char* key) { return asset.GetMetadata(key).ToString(); }

// These numbers end up in MediaMetadata::cameraType, and OffsetHelper::prepareSnapshot compares
// that field with 4, so a renumbered row has to be changed there too. A camera that matches no row
// gets 0, the same number as the first row.
int cameraIndex(const Asset& asset) {
    static const struct {
        const char* name;
        int index;
    } kTable[] = {{"Velmora 4K", 0},  {"Velmora Mica", 1}, {"Velmora Wisp", 2}, {"Velmora Mica S", 3},
                  {"Velmora ARC", 4}, {"Velmora Arc2", 5}, {"Velmora KITE", 6}};
    for (const auto& row : kTable) {
        if (detail::isCameraModel(asset, row.name)) return row.index;
    }
    return 0;
}

// A longer text must stand before a shorter one it contains. ImageMetadata::cameraModel gives
// "Velmora ARC X" for an Arc2 photo; in lower case it matches "arc x" and yields 5, while an
// earlier "arc" row would have yielded 4. With -1 the caller leaves cameraType at its default.
int cameraIndexFromModel(std::string model) {
    std::transform(model.begin(), model.end(), model.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    static const struct {
        const char* text;
        int index;
    } kTable[] = {{"arc2", 5}, {"arc x", 5}, {"arc", 4}, {"mica s", 3}, {"kite", 6}};
    for (const auto& row : kTable) {
        if (model.find(row.text) != std::string::npos) return row.index;
    }
    return -1;
}

// The knife library forms the candidate names and asks through the callback whether each exists,
// so a result of two files means the pair is complete. resolveMetadata tests this last and only
// for square pictures, which spares other files the disk lookup.
bool hasLensTwin(const QString& path) {
    const std::string local = path.toLocal8Bit().toStdString();
    return knife::LensFileName::RecordingFiles(local, [](const std::string& file) {
               return QFileInfo::exists(QString::fromLocal8Bit(file.c_str()));
           }).size() == 2;
}

}  // namespace

MetadataCache* MetadataCache::instance() {
    // The constructor is private, so std::make_unique could not reach it. C++ initialises a local
    // static once even if several threads arrive here together.
    static std::unique_ptr<MetadataCache> cache(new MetadataCache);
    return cache.get();
}

// Every flag is assigned, not just raised, so a second call with another offset also clears what
// the first one set. Lens type 24, for example, leaves only divingCaseInWater true.
void MetadataCache::applyLensTypeFlags(MediaMetadata& meta, const std::string& offset) {
    const int type = detail::firstLensType(offset);
    meta.waterproofCase = type == 17 || type == 27;
    meta.divingCaseInAir = type == 29;
    meta.divingCaseInWater = type == 24;
}

MediaMetadata MetadataCache::resolveMetadata(const QString& path) {
    if (path.isEmpty()) return MediaMetadata();
    {
        // The lock covers the lookup alone, so a slow file load does not hold up threads asking
        // for other paths. Two threads may therefore resolve one path at the same time; the second
        // check before the insert settles which record stays.
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = records_.constFind(path);
        if (found != records_.constEnd() && stillHolds(found.value())) return found.value().meta;
    }

    MediaMetadata meta;
    meta.path = path;
    if (util::PathResolver::isVideoFile(path)) {
        meta.isVideo = true;
    } else if (util::PathResolver::isDngFile(path)) {
        LLOG(INFO) << "The file is type of raw dng.";
        meta.isRawDng = true;
    }

    const std::string localPath = path.toLocal8Bit().toStdString();
    std::shared_ptr<Asset> asset;
    if (meta.isVideo) {
        auto video = std::make_shared<kelrender::VideoAsset>(localPath);
        // If loading fails, asset stays null, the whole block that reads camera facts is skipped,
        // and the record is cached with zero width and height. Its cameraData is still kNone, so
        // it is tied to the file's size and change time and read again once either differs.
        if (video->Load(0x10009)) {
            meta.width = video->GetWidth();
            meta.height = video->GetHeight();
            meta.isBulletTime = video->IsVelFormat() && video->IsBulletTime();
            meta.durationMs = int64_t(video->GetDurationSeconds() * 1000);
            meta.frameRate = float(video->GetFrameRate());
            asset = video;
        }
    } else {
        LLOG(INFO) << "file type is image, prepare to parse image metadata.";
        auto image = std::make_shared<kelrender::ImageAsset>(localPath);
        if (image->Load(0x11D)) {
            LLOG(INFO) << "image asset width: " << image->GetWidth() << " height: " << image->GetHeight();
            meta.width = image->GetWidth();
            meta.height = image->GetHeight();
            asset = image;
        }
    }

    if (asset) {
        const bool arc = detail::isCameraModel(*asset, "Velmora ARC");
        const bool kite = detail::isCameraModel(*asset, "Velmora KITE");
        const bool cropped = meta.isVideo && (kite || detail::isCameraModel(*asset, "Velmora Arc2"));
        const bool bulletArc = arc && asset->IsBulletTime();
        const std::string assetOffset = asset->GetOffset();
        const kelrender::CameraData data = kelrender::Source::ReadCameraData(*asset);
        meta.cameraData = data.kind;
        // Damaged data, an unknown camera or missing lens data end the offset handling here, so
        // hasOffset stays false and the offset texts stay empty. The camera name, serial number
        // and gyro state further down are still read.
        if (data.kind == kelrender::CameraData::Kind::kDamaged) {
            meta.cameraDataFault = data.detail;
            LLOG(ERROR) << "The camera data of " << asset->GetUri() << " is damaged: " << meta.cameraDataFault;
        } else if (data.kind == kelrender::CameraData::Kind::kUnknownCamera ||
                   data.kind == kelrender::CameraData::Kind::kNoLensData) {
            LLOG(WARNING) << asset->GetUri() << " is shown flat: " << data.detail;
        } else if (!assetOffset.empty()) {
            meta.hasOffset = true;
            applyLensTypeFlags(meta, assetOffset);
            std::string working = assetOffset;
            if (cropped) working = OffsetHelper::cropOffset(asset, working);
            if (bulletArc) working = detail::convertedOffset(assetOffset, 0);
            meta.offset = working;
            // Without this key the working offset, already cropped or converted, also serves as
            // the original. With the key present but its text empty, originalOffset stays empty.
            if (hasKey(*asset, "original_offset")) {
                const std::string original = textOf(*asset, "original_offset");
                if (!original.empty()) {
                    if (bulletArc) {
                        meta.originalOffset = detail::convertedOffset(original, 0);
                    } else if (cropped) {
                        meta.originalOffset = OffsetHelper::cropOffset(asset, original);
                    } else {
                        meta.originalOffset = original;
                    }
                }
            } else {
                meta.originalOffset = working;
            }
        } else {
            LLOG(VERBOSE) << "Offset is missing in extra metadata for file: " << asset->GetUri();
        }

        if (hasKey(*asset, "camera_type") && asset->GetCamera() != nullptr) {
            meta.steadylockCapable = arc || detail::isCameraModel(*asset, "Velmora Arc2");
            meta.cameraName = asset->GetCamera()->GetName();
            meta.cameraType = cameraIndex(*asset);
        } else if (!hasKey(*asset, "camera_type") && !meta.isVideo) {
            // A photo without a camera_type entry is identified by its Exif model text instead,
            // which opens the file a second time through Exiv2.
            const int index = cameraIndexFromModel(ImageMetadata().getCameraType(localPath));
            if (index >= 0) meta.cameraType = index;
        }
        meta.hasGyro = StabilizerFactory::instance()->Resolve(asset) != nullptr;
        if (hasKey(*asset, "serial_number")) meta.serialNumber = textOf(*asset, "serial_number");
        if (hasKey(*asset, "fw_version")) meta.firmwareVersion = textOf(*asset, "fw_version");
        if (kite) {
            // captureMode is 1 by default. Setting it to 0 here makes the isPanoramicVideo test
            // below fail, even for a 2:1 video.
            if (hasKey(*asset, "kite_status_mode") && asset->GetMetadata("kite_status_mode").As<int32_t>() == 1) {
                meta.captureMode = 0;
            }
            if (hasKey(*asset, "original_offset_3d")) {
                const std::string offset3d = textOf(*asset, "original_offset_3d");
                if (!offset3d.empty()) meta.offset3d = cropped ? OffsetHelper::cropOffset(asset, offset3d) : offset3d;
            } else {
                meta.offset3d = meta.offset;
            }
        }
    }

    // A file that gave no size is no panorama. One lens file of a recording whose twin lies beside
    // it is the pair's panorama, whatever the lens picture's size.
    meta.isPanorama = (meta.width > 0 && meta.width == 2 * meta.height) ||
                      (meta.isVideo && meta.width == 2880 && meta.height == 2880) || meta.isRawDng ||
                      (meta.width > 0 && meta.width == meta.height && hasLensTwin(path));
    // Needs the finished isPanorama and captureMode, so it comes after both. A 3840x1920 video
    // counts with captureMode 1, but not when it is a bullet-time clip.
    meta.isPanoramicVideo = meta.isVideo && !meta.isBulletTime && meta.isPanorama && meta.captureMode == 1;

    Record record{meta};
    // Only a file without camera data gets a size and time stamp. Other records keep size -1,
    // which stillHolds accepts without touching the disk, so they last until remove() or clear().
    if (meta.cameraData == kelrender::CameraData::Kind::kNone) {
        const QFileInfo info(path);
        record.size = info.size();
        record.changedMs = info.lastModified().toMSecsSinceEpoch();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // A record another thread cached meanwhile may already carry an offset set since.
    auto found = records_.constFind(path);
    if (found != records_.constEnd() && stillHolds(found.value())) return found.value().meta;
    records_.insert(path, record);
    return meta;
}

bool MetadataCache::stillHolds(const Record& record) {
    if (record.size < 0) return true;
    const QFileInfo info(record.meta.path);
    return info.size() == record.size && info.lastModified().toMSecsSinceEpoch() == record.changedMs;
}

void MetadataCache::remove(const QString& path) {
    if (path.isEmpty()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    records_.remove(path);
}

void MetadataCache::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.clear();
}

// Does nothing for a path that is not in the table, so resolveMetadata has to come first. The
// value is lost when the record is removed, or replaced because the file changed on disk.
void MetadataCache::setOffset(const QString& path, const std::string& offset) {
    if (path.isEmpty()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = records_.find(path);
    if (found != records_.end()) found->meta.offset = offset;
}

void MetadataCache::setCustomOffset(const QString& path, const std::string& offset) {
    if (path.isEmpty()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = records_.find(path);
    if (found != records_.end()) found->meta.customOffset = offset;
}

}  // namespace studio
