// The export job: reads an ordered list of clips unit by unit on its event thread, has each unit
// rendered on a render queue and encoded on a writer queue, and reports progress and exactly one
// end state. Own it through std::make_shared; call Release after the state callback, then drop it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
}

#include "editor2/FPSLogger.h"
#include "editor2/utils/Error.h"
#include "editor2/utils/SettingKeys.h"
#include "eventloop/Event.h"
#include "eventloop/EventDispatcher.h"
#include "exporter/audio/BgmMixer.h"
#include "exporter/component/FrameRender.h"
#include "exporter/component/RenderComponent.h"
#include "exporter/exporter/Exporter.h"
#include "exporter/exporter/UnitBudget.h"
#include "exporter/util/ExporterFileClip.h"
#include "exporter/util/ExporterInfo.h"
#include "exporter/util/PtsManager.h"
#include "exporter/video/VideoReader.h"
#include "exporter/video/VideoWriter.h"
#include "knife/DispatchQueue.h"

namespace vel {

extern const char kRenderExporterErrorDomain[];

// The output's video timing as the job settles it from fps or frameRate.
struct ExportVideoRate {
    int fps = 0;
    AVRational timeBase{0, 1};
    AVRational frameRate{0, 1};
    int frameDuration = 0;  // in timeBase units
};
// Error 223 "invalid frame rate" when neither fps nor frameRate gives a rate above 0.
std::shared_ptr<Error> ResolveExportVideoRate(const ExporterInfo& info, ExportVideoRate& rate);
// Source frames per output frame, exactly: below 1 when the export runs faster than the source,
// so that its frames are repeated by time and the clip keeps its length. 1 for an unknown rate.
double ExportFrameStep(AVRational sourceRate, AVRational exportRate);
// The music clips in play order: a looping clip is repeated to cover the export and ends the list.
std::vector<std::shared_ptr<ExporterFileClip>> ExpandMusicClips(
    const std::vector<std::shared_ptr<ExporterFileClip>>& music, int64_t totalDuration);

class RenderExporter : public Exporter, public EventHandler, public std::enable_shared_from_this<RenderExporter> {
public:
    enum EventType {
        kEventPrepare = 0,
        kEventCancel = 1,
        kEventProcess = 2,
        kEventComplete = 3,
        kEventError = 4,
    };

    using RenderSetupCallback = std::function<bool(int clipIndex, std::shared_ptr<FrameRender>& render)>;
    using ClipFinishedCallback = std::function<bool(int clipIndex)>;
    using PixelFormatCallback = std::function<void(AVPixelFormat& format)>;
    using OutputSettingsCallback = std::function<void(int clipIndex, OutputSettings& settings)>;
    using InputSettingsCallback = std::function<void(InputSettings& settings)>;

    RenderExporter(const std::vector<std::shared_ptr<ExporterFileClip>>& clips,
                   const std::vector<std::shared_ptr<ExporterFileClip>>& musicClips, double musicWeight,
                   const std::shared_ptr<ExporterInfo>& info);
    ~RenderExporter() override;

    void start() override;
    void cancel() override;
    void Release() override;
    int64_t estimateSize() override;

    void HandleEvent(const std::shared_ptr<Event>& event) override;

    // Event thread; false fails the clip with error 224. Without it no clip can render.
    void setRenderSetupCallback(const RenderSetupCallback& callback) { renderSetupCallback_ = callback; }
    // Render thread, after a clip's last unit, and once more when the job is cancelled or fails.
    void setClipFinishedCallback(const ClipFinishedCallback& callback) { clipFinishedCallback_ = callback; }
    // Event thread, once, at prepare.
    void setPixelFormatCallback(const PixelFormatCallback& callback) { pixelFormatCallback_ = callback; }
    // Event thread, when a clip's reader builds its decoder settings.
    void setOutputSettingsCallback(const OutputSettingsCallback& callback) { outputSettingsCallback_ = callback; }
    // Event thread, once each, when the writer builds its encoder and container settings.
    void setVideoInputSettingsCallback(const InputSettingsCallback& callback) {
        videoInputSettingsCallback_ = callback;
    }
    void setWriterSettingsCallback(const InputSettingsCallback& callback) { writerSettingsCallback_ = callback; }

private:
    void PostEvent(int type);
    void PerformPrepare();
    void PerformProcess();
    void PerformComplete();
    void PerformCancel();
    void PerformError();
    // The one end state, on the event thread.
    void notifyEnd(State state, const std::shared_ptr<Error>& error);
    std::shared_ptr<Error> InitNextFileClip(const std::shared_ptr<ExporterFileClip>& clip);

    void DispatchClipFinished();
    // On the render thread: the output units go to the writer as its budget frees room.
    void DispatchOutputs(const std::vector<std::shared_ptr<MediaUnit>>& outputs);
    // The cancel and error steps: the current clip's finished callback, then both queues run dry.
    void EndClipAndDrain();
    void RenderTask(const std::shared_ptr<MediaUnit>& unit);
    void WriterTask(const std::shared_ptr<MediaUnit>& unit);
    std::shared_ptr<Error> WriteUnit(const std::shared_ptr<MediaUnit>& unit);
    // Ends the mix's inputs and writes the audio still in it.
    std::shared_ptr<Error> WriteAudioTail();
    std::shared_ptr<Error> AppendMixedAudio();
    void WaitQueuesEmpty();

    std::shared_ptr<Error> RenderError();
    std::shared_ptr<Error> WriterError();
    void StoreRenderError(const std::shared_ptr<Error>& error);
    void StoreWriterError(const std::shared_ptr<Error>& error);

    std::shared_ptr<ExporterInfo> info;
    std::atomic<bool> cancelRequested{false};
    double musicWeight;
    int64_t totalDuration = 0;
    int audioBitrate = 64000;
    int audioSampleRate = 48000;
    int audioFrameSamples = 1024;
    AVRational videoTimeBase{0, 1};
    AVRational videoFrameRate_{0, 1};  // the exact output rate, set by prepare
    AVRational audioTimeBase{0, 1};
    std::shared_ptr<Error> lastError;
    std::shared_ptr<FPSLogger> fpsLogger;
    std::shared_ptr<EventDispatcher> dispatcher;
    std::shared_ptr<BgmMixer> musicMixer;
    std::shared_ptr<VideoReader> reader;
    std::shared_ptr<Error> renderError;
    // The queues take every unit; the budgets bound the pictures (and sound units) each holds.
    std::unique_ptr<UnitBudget> renderBudget;
    std::unique_ptr<UnitBudget> writerBudget;
    std::shared_ptr<knife::DispatchQueue> renderQueue;
    std::shared_ptr<RenderComponent> renderComponent;
    std::shared_ptr<Error> writerError;
    std::shared_ptr<knife::DispatchQueue> writerQueue;
    std::shared_ptr<VideoWriter> writer;
    std::vector<std::shared_ptr<ExporterFileClip>> musicClips;
    std::vector<std::shared_ptr<ExporterFileClip>> clips;
    std::shared_ptr<PtsManager> ptsManager;
    RenderSetupCallback renderSetupCallback_;
    ClipFinishedCallback clipFinishedCallback_;
    PixelFormatCallback pixelFormatCallback_;
    OutputSettingsCallback outputSettingsCallback_;
    InputSettingsCallback videoInputSettingsCallback_;
    InputSettingsCallback writerSettingsCallback_;
    int clipIndex = 0;
    bool clipHasAudio = false;
    bool outputHasAudio_ = true;  // the output has a sound track; settled by prepare
    bool stateNotified_ = false;  // event thread

    std::mutex errorMutex_;  // guards renderError and writerError
};

}  // namespace vel
