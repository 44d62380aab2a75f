// Runs one video export task through the export engine: builds the engine over the project's
// clips, renders every output frame offscreen through the render core (ProjectExportRender),
// answers the engine's pixel-format and settings questions and turns its progress and end state
// into signals. Both signals come from the engine's dispatcher thread.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "exporter/component/FrameRender.h"
#include "editor2/utils/SettingKeys.h"
#include "exporter/exporter/Exporter.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

struct AVFrame;
struct PersistentExportParam;

namespace Oryol {
class OffscreenEnv;
}
namespace kelrender {
class OffscreenRender;
class SequenceSource;
}  // namespace kelrender
namespace vel {
class RenderExporter;
class VideoFramePool;
}  // namespace vel

namespace studio {

class CudaContext;
class ExporterRenderDelegate;
class Project;

// The frame renderer of an export, on the engine's render queue: its GL environment, offscreen
// renderer, source and delegate are made by the first unit and dropped when the clip ends.
class ProjectExportRender : public vel::FrameRender {
public:
    ProjectExportRender(std::shared_ptr<Project> project, std::shared_ptr<PersistentExportParam> params,
                        std::shared_ptr<CudaContext> cudaContext);
    ~ProjectExportRender();

    // The engine does not call it.
    int Prepare() override { return 0; }
    // The GL context and the drawing are made while the reader decodes the first picture.
    void PrepareOnRenderThread() override;
    bool UpdateDiscardUnit(std::shared_ptr<vel::MediaUnit>& unit, double speed, double ratio) override;
    bool UpdateUnit(std::shared_ptr<vel::MediaUnit>& unit) override;
    // Draws in two steps: the draw, and the read-back after the next unit has loaded. Each is an
    // error, drawing nothing, when no model is set up or the picture cannot be read back.
    bool RendersInTwoSteps() const override { return true; }
    std::shared_ptr<vel::Error> SubmitUnit(int64_t timeMs) override;
    std::shared_ptr<vel::Error> TakeSubmitted(std::shared_ptr<vel::MediaSample>& frame) override;
    std::shared_ptr<vel::Error> RenderInsertUnit(int64_t timeMs, std::shared_ptr<vel::MediaSample>& frame) override;
    std::shared_ptr<vel::MediaSample> RenderInsertFrame(const std::shared_ptr<vel::MediaSample>& entry) override;

    bool Init();
    void Release();

    // Called on each export's render queue once a unit is set up to be drawn, with the task and
    // the unit's time; the call may hold the export there. One for the process; set it while no
    // export runs.
    using UnitObserver = std::function<void(const PersistentExportParam& task, int64_t timeMs)>;
    static void SetUnitObserver(UnitObserver observer);

    // Makes the frame a picture is read into, from (width, height, pixel format); null for the
    // standard frame.
    std::function<std::shared_ptr<AVFrame>(int, int, int)> frameAllocator;

    std::shared_ptr<ExporterRenderDelegate> GetDelegate() const { return delegate_; }
    // The pictures the CPU stitched so far, over every clip.
    int64_t GetCpuStitchCount() const;

private:
    std::shared_ptr<kelrender::SequenceSource> source_;
    std::shared_ptr<Project> project_;
    std::shared_ptr<ExporterRenderDelegate> delegate_;
    std::shared_ptr<kelrender::OffscreenRender> offscreen_;
    std::shared_ptr<PersistentExportParam> params_;
    std::shared_ptr<Oryol::OffscreenEnv> env_;
    std::shared_ptr<CudaContext> cudaContext_;
    // The encoder's pictures, taken again once it has them copied.
    std::unique_ptr<vel::VideoFramePool> framePool_;
    bool initialised_ = false;
    bool submitted_ = false;           // a drawn picture waits for its read-back
    int64_t releasedCpuStitches_ = 0;  // those of the offscreen renders let go
    int pixelFormat_ = 0;
};

class ProjectExporter : public QObject {
    Q_OBJECT
public:
    ProjectExporter(const std::shared_ptr<Project>& project, std::shared_ptr<PersistentExportParam> params);
    ~ProjectExporter() override;

    // Starts the engine and returns once exportFinished was emitted.
    void Start();
    void Stop();
    // Any thread: the job ends with state 1.
    void Cancel();

    std::shared_ptr<ProjectExportRender> GetFrameRender() const { return frameRender_; }
    // The pixel format last answered to the engine; -1 before.
    int GetPixelFormat() const { return pixelFormat_; }

signals:
    void progressChanged(double progress);
    void exportFinished(vel::Exporter::State state, int errorCode, QString desc);

private:
    bool CudaUsable() const;
    void OnPixelFormat(AVPixelFormat& format);
    void OnContainerSettings(vel::InputSettings& settings);
    void OnEndState(vel::Exporter::State state, const std::shared_ptr<vel::Error>& error);

    const std::shared_ptr<Project>& project_;
    std::shared_ptr<PersistentExportParam> params_;
    std::shared_ptr<vel::RenderExporter> engine_;
    std::shared_ptr<ProjectExportRender> frameRender_;
    std::shared_ptr<CudaContext> cudaContext_;
    // Set by the engine's end report on its dispatcher thread; Start waits for it.
    std::mutex finishedMutex_;
    std::condition_variable finishedChanged_;
    bool finished_ = false;
    std::atomic<int> pixelFormat_{-1};
};

}  // namespace studio

Q_DECLARE_METATYPE(vel::Exporter::State)
