// One queued export (video, JPEG still or raw DNG still) on a thread of its own. Every task
// reports exactly one end through exportFinished, keyed by its destination file.
#pragma once

#include <QString>
#include <QThread>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

extern "C" {
#include <libavutil/rational.h>
}

#include "exporter/exporter/Exporter.h"

struct PersistentExportParam;

namespace kelrender {
class RenderModel;
class RenderModelType;
class Asset;
}  // namespace kelrender

namespace studio {

class Project;
class ProjectEditor;
class ProjectExporter;

class RunnableExporter : public QThread {
    Q_OBJECT
public:
    // GUI thread: builds the project of a video task and takes a copy of its settings, so the
    // task reads nothing the user may edit while it runs.
    explicit RunnableExporter(std::shared_ptr<PersistentExportParam> params);
    // The owner waits for the thread to finish first.
    ~RunnableExporter() override;

    // Any thread: stops a running video export, which then ends with state 1. Nothing for a
    // still task or before the export engine exists.
    void cancel();

    // The output rate of a source frame rate.
    static std::shared_ptr<AVRational> outputFrameRate(float frameRate);
    // The offset adapted to the protective shell of the source's project settings, as they were
    // when the task was made. Logs which shell offset is used.
    std::string convertOffset(const std::string& offset, int cameraIndex) const;
    // Converts the offset into the raw mosaic's layout of the camera and gives the blender's lens
    // mode for it; -1 leaves the offset and the blender's mode as they are.
    // Other cameras keep a side-by-side offset as it is and turn a stacked one side by side.
    static int rawLayout(int cameraIndex, std::string& offset);
    // The blender's pattern code for a mosaic of the DNG's 2 x 2 colour cell (0 red, 1 green,
    // 2 blue, row by row): the camera's code, or its twin of the other green phase when the cell
    // has green where the code has red and blue. An empty or odd cell keeps the code.
    static int mosaicPattern(const std::vector<uint8_t>& cell, int pattern);
    // The blender's 3 x 3 levelling rotation (CV_32F) from a photo's gyro orientation; false
    // without one.
    static bool computeRawRotation(const QString& path, cv::Mat& rotation);
    // The root model of a still: flat without an offset, stitched in 360 mode, a 3D VR panorama
    // of 180-degree footage; empty when the projection layout names none or no lens model of the
    // file can be drawn.
    std::shared_ptr<kelrender::RenderModel> createStillModel(kelrender::RenderModelType type,
                                                             const std::shared_ptr<kelrender::Asset>& asset) const;

    std::shared_ptr<Project> project() const { return project_; }

    // Where a task writes before its result is whole: a hidden file beside the destination,
    // renamed onto it on success and removed on every other end.
    static QString temporaryPath(const QString& destination);

signals:
    void progressChanged(QString destFile, double progress);
    void exportFinished(QString destFile, vel::Exporter::State state, int errorCode, QString desc);

protected:
    void run() override;

private:
    void renderVideo();
    void renderJpg();
    void renderDng();
    void fail(const QString& desc);
    // The text of a failed row: memory that ran out says so, other failures keep their own text.
    static QString failureText(int errorCode, const QString& desc);
    // Why the task is refused before anything is drawn: the source's camera data or the offset it
    // would be stitched with is damaged. Empty for a sound task.
    QString damagedCameraData() const;
    // Moves the finished temporary file onto the destination; false (and nothing left behind)
    // when that fails.
    static bool publish(const QString& temporary, const QString& destination);

    std::shared_ptr<Project> project_;
    std::shared_ptr<ProjectEditor> editor_;
    // Set and dropped on the task's thread, used by cancel on any thread.
    std::shared_ptr<ProjectExporter> exporter_;
    std::mutex exporterMutex_;
    std::shared_ptr<PersistentExportParam> params_;
    // Set by the video export's end report on the engine's thread; renderVideo waits for it.
    std::mutex finishedMutex_;
    std::condition_variable finishedChanged_;
    bool finished_ = false;
    // The source's shell type when it has project settings.
    std::optional<int> shellType_;
};

}  // namespace studio
