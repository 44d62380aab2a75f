// The preview's display area: hosts the GL widget and owns the project that is played, the
// editor that fills it and the previewer that plays it. Opening a file empties the project, adds
// the file's clip and prepares (or rebuilds) the player; the previewer's notifications come out
// as the canvas's own signals on the GUI thread.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "models/KeyFrame.h"
#include "utilities/StitchingOptions.h"
#include "widgets/common/LoadingWidget.h"
#include "widgets/player/PlayerModes.h"

namespace kelrender {
class Asset;
}

namespace studio {

class Project;
class ProjectEditor;
class ProjectPreviewer;
class RenderingWidget;

class PlayerCanvas : public QWidget {
    Q_OBJECT
public:
    explicit PlayerCanvas(QWidget* parent = nullptr);
    ~PlayerCanvas() override;

    // files: the recording's stream files (one, or two for a two-stream recording).
    void setPreviewPath(const QStringList& files, bool isVideo);
    void clear();
    int64_t currentTimeMs();
    int64_t durationMs();
    bool isPlaying() const;
    void setPlayRangeBegin(int64_t ms);
    void setPlayRangeEnd(int64_t ms);
    void notifyKeyframesChanged();
    // `done`, when given, hears on the GUI thread whether the picture was written to the path.
    void takeSnapshot(const QString& path, std::function<void(bool saved)> done = {});
    sp<KeyFrame> currentCameraPose(int64_t timeMs);
    // A paused, prepared video lets its player go while an export runs; the picture stays, and
    // playing, seeking or resumePlayer() brings the player back where it was.
    void suspendPlayer();
    void resumePlayer();
    // The asset of the project's first item; empty without a previewer or an item.
    std::shared_ptr<kelrender::Asset> currentAsset();

    RenderingWidget* renderingWidget() const { return renderingWidget_; }
    std::shared_ptr<ProjectPreviewer> previewer() const { return previewer_; }
    LoadingWidget* loadingWidget() const { return loadingWidget_; }

signals:
    void playerStatusChanged(bool isPlaying);
    void playerPlayCompleted();
    void playerSeekCompleted();
    void playerErrorOccured(int code);
    void playerPrepareFinished(int64_t durationMs, bool isPlaying);
    void playerPrepareErrorOccured(int error_code);
    void playerPreviewerRecreated();
    void cameraTransformChanged(SphericalRenderInfo keyframe);

public slots:
    void onPlayClicked();
    void onVolumeLevelUp();
    void onVolumeLevelDown();
    void onVolumeMute();
    void onSeekPlayer(int64_t posInMs);
    void onPanoModeChanged(PanoViewMode mode);
    void onPreviewModeEnabled(bool enable);
    void onEnableLooping(bool loop);
    void onViewModeChanged();
    void onVolumeChanged(int vol);
    void onStitchingOptionsChanged(QVariant var);
    void onPreviewerModeChanged();

private slots:
    void onPrepareStarted();
    void onSeekCompleted();

private:
    void onPrepared();
    void onPreparedError(int errorCode);
    void hideLoading();
    void pause();

    RenderingWidget* renderingWidget_ = nullptr;
    std::shared_ptr<Project> project_;
    std::shared_ptr<ProjectEditor> editor_;
    std::shared_ptr<ProjectPreviewer> previewer_;
    bool isVideo_ = true;
    bool prepared_ = false;
    QPointer<LoadingWidget> loadingWidget_;
};

}  // namespace studio
