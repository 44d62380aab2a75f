// One export task, shared by the task list, the pending queue and its export thread; its
// destination path names it everywhere. And the record of a task's end.
#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

namespace vel {
struct ExporterInfo;
}

struct PersistentExportParam : public QObject {
    float trimStart = 0;
    float trimEnd = 0;
    QString sourceFile;
    QString outputName;
    QString offset;
    int32_t width = 0;
    int32_t height = 0;
    int32_t sourceWidth = 0;
    int32_t sourceHeight = 0;
    int64_t bitRate = 0;
    float frameRate = 0;
    float logoSize = 0;
    bool stabilization = false;
    bool directionLock = false;
    bool opticalFlow = false;
    bool logoEnabled = false;
    bool captureMode = false;
    QString logoPath;
    QString outputFolder;
    QString destFile;
    bool isVideo = false;
    bool spherical = true;
    bool canceled = false;
    // 0: JPEG still; 2: DNG still; 3: video.
    int32_t kind = 0;
    int32_t aspectWidth = 2;
    int32_t aspectHeight = 1;
    // The export engine's output settings, made by the export thread when a video task starts.
    std::shared_ptr<vel::ExporterInfo> exporterInfo;
    int32_t shellType = 0;
    int32_t projectionLayout = 1;
};

struct ExportFinishedReport {
    QString destFile;
    // 0 error, 1 cancelled, 2 finished.
    int state = 0;
    int errorCode = 0;
    QString desc;
};

Q_DECLARE_METATYPE(ExportFinishedReport)
