// Plays a project in the player's widget: a hybrid render host stitches and draws on its render
// thread, the preview player decodes the project's clips, and the video render sink between them
// tags each sample group with the asset of its item. Turns the player's notifications into
// signals, loops the playback and forwards the player canvas's requests.
#pragma once

#include <QObject>
#include <QVariant>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <map>
#include <string>

#include "editor2/utils/SettingKeys.h"
#include "models/KeyFrame.h"
#include "utilities/StitchingOptions.h"

namespace Oryol {
class OryolWidget;
}
namespace kelrender {
class HybridRender;
class SequenceSource;
}  // namespace kelrender
namespace vel {
class Previewer2;
class RenderTrack;
class VideoSampleGroup;
}  // namespace vel

namespace studio {

class CudaContext;
class Project;
class ProjectRenderDelegate;

class ProjectPreviewer : public QObject {
    Q_OBJECT
public:
    // Not a code of the player's: the error a player let go reports when it cannot come back
    // (memory taken meanwhile). Its file opened before, so it is no sign of a broken file.
    static constexpr int kResumeFailedError = 1 << 20;

    ProjectPreviewer(std::shared_ptr<Project> project, Oryol::OryolWidget* widget);
    ~ProjectPreviewer() override;

    // Builds the render host and waits until it runs, then builds and prepares the player.
    void Prepare();
    void CreateRender();
    // resume: the player comes back paused at startMs, without the signals of a first preparation.
    void CreatePreviwer(int64_t startMs = 0, bool resume = false);
    // Ends the player and waits for its threads: it hands over no frame after this returns. Done
    // before the project's items change, since each frame is matched to the item at its time.
    void StopPlayer();
    // A new player over the current items; the render host, delegate and source stay.
    void RecreatePreviewer();
    // Lets a paused player go while the picture stays shown: its decoder holds hundreds of
    // megabytes that an export needs more. ActivePlayer() brings it back at the same place.
    void SuspendPlayer();
    // The player, brought back first if it was let go; empty without one.
    std::shared_ptr<vel::Previewer2> ActivePlayer();
    bool IsPlayerSuspended() const { return suspended_.load(); }
    // The player's volume; while it is let go, the one it comes back with. Neither brings it back.
    double Volume() const;
    void SetVolume(double volume);
    // The player's media time, or where it was let go.
    int64_t PlayPositionMs();
    // Ends the preview; the owner calls it before letting the previewer go.
    void Release();
    void SeekTo(int64_t ms);
    void TakeScreenshot(const QString& path);
    sp<KeyFrame> CreateKeyFrame(int64_t time);
    // Hands the delegate what it reads of the current project settings.
    void UpdateDelegateState();
    // What the player's decoders get: hardware decoding, decode threads and, with CUDA on, its context.
    std::map<vel::OutputSettingKey, vel::any> DecoderSettings() const;
    // Tests: asked as a player let go comes back; true fails its start, and it may throw.
    static void SetResumeFailureForTesting(std::function<bool()> fail);

    std::shared_ptr<Project> project;
    Oryol::OryolWidget* widget = nullptr;
    std::shared_ptr<kelrender::HybridRender> render;
    std::shared_ptr<kelrender::SequenceSource> sequenceSource;
    std::shared_ptr<vel::Previewer2> player;
    std::shared_ptr<ProjectRenderDelegate> delegate;
    std::shared_ptr<CudaContext> cudaContext;
    std::shared_ptr<vel::RenderTrack> videoTrack;
    std::atomic<bool> looping{true};
    std::atomic<int64_t> playRangeStart{0};
    std::atomic<int64_t> playRangeEnd{0};
    std::atomic<bool> playing{false};

signals:
    void playCompleted();
    void seekCompleted();
    void playError(int code, std::string desc);
    void prepared();
    void preparedError(int error_code);
    void previewerRecreated();
    void prepareStarted();
    void cameraTransformChanged(SphericalRenderInfo keyframe);

public slots:
    void onStitchingOptionsChanged(QVariant var);
    void onPreviewerModeChanged();
    void onKeyframesChanged();
    void onCameraTransformChanged(SphericalRenderInfo keyframe);

private:
    void OnVideoSampleGroup(const std::shared_ptr<vel::VideoSampleGroup>& group);
    void StartPlayer(int64_t startMs, bool resume);
    void FailResume();

    std::mutex startMutex_;
    std::condition_variable startCondition_;
    bool started_ = false;
    bool sourcePrepared_ = false;
    std::atomic<bool> suspended_{false};
    std::atomic<bool> resuming_{false};
    // From a resume until the player's position reads what it presented, it reads 0: where it was
    // let go stands in.
    std::atomic<bool> holdPosition_{false};
    std::atomic<int64_t> suspendedAtMs_{0};
    double suspendedVolume_ = 0.4;
    // The track the loop and seeks map through, shared with the player's threads.
    std::mutex trackMutex_;
};

}  // namespace studio
