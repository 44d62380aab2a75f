// The facts of each media file, resolved once per path from its render-core asset and served
// from memory afterwards. Shared by the GUI, export and render threads.
#pragma once

#include <QHash>
#include <mutex>
#include <QObject>
#include <QString>
#include <cstdint>
#include <string>

#include "Source/CameraData.h"

namespace studio {

struct MediaMetadata {
    // A lens offset the file can be stitched with.
    bool hasOffset = false;
    // What the file's camera data (trailer, lens offset) gives to draw from.
    kelrender::CameraData::Kind cameraData = kelrender::CameraData::Kind::kNone;
    // Why damaged camera data cannot be used; empty for any other.
    std::string cameraDataFault;
    std::string originalOffset;
    std::string offset3d;
    std::string customOffset;
    std::string offset;
    int captureMode = 1;
    bool hasGyro = false;
    bool isRawDng = false;
    bool steadylockCapable = false;
    bool isVideo = false;
    bool isPanoramicVideo = false;
    bool isPanorama = false;
    int32_t width = 0;
    int32_t height = 0;
    std::string cameraName;
    int32_t cameraType = 0;
    std::string serialNumber;
    std::string firmwareVersion;
    QString path;
    float frameRate = 0;
    int64_t durationMs = 0;
    bool isBulletTime = false;
    bool waterproofCase = false;
    bool divingCaseInAir = false;
    bool divingCaseInWater = false;
};

class MetadataCache : public QObject {
    Q_OBJECT
public:
    static MetadataCache* instance();

    MediaMetadata resolveMetadata(const QString& path);
    void remove(const QString& path);
    void clear();
    void setOffset(const QString& path, const std::string& offset);
    void setCustomOffset(const QString& path, const std::string& offset);
    // The shell flags from lens 0's lens type of the offset.
    static void applyLensTypeFlags(MediaMetadata& meta, const std::string& offset);

private:
    MetadataCache() = default;

    struct Record {
        MediaMetadata meta;
        // Size and change time of a file read without a trailer: once the copy is whole, the file is
        // read again.
        int64_t size = -1;
        int64_t changedMs = -1;
    };
    // Whether the record still holds for the file on disk.
    static bool stillHolds(const Record& record);

    QHash<QString, Record> records_;
    std::mutex mutex_;
};

}  // namespace studio
