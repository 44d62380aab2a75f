/*
 * Drives one previewer over one project through the life of an opened file. setPreviewPath() fills
 * the project through the editor and either builds the previewer or has it rebuilt. Its
 * notifications then lead through onPrepareStarted() to onPrepared() or onPreparedError().
 * Transport calls go to the previewer or to the player it holds, which can be absent while the
 * previewer lives, so the player pointer is loaded atomically and tested before use. clear() ends
 * the cycle, and the next setPreviewPath() starts with a new previewer.
 */
#include "widgets/player/PlayerCanvas.h"

#include <QApplication>
#include <QHBoxLayout>
#include <algorithm>

#include "widgets/player/WorkspaceContext.h"
#include "editor2/preview2/Previewer2.h"
#include "editor2/preview2/RenderTrack.h"
#include "llog/llog.h"
#include "models/MainWindowAccessor.h"
#include "project/Project.h"
#include "project/model/ProjectEditor.h"
#include "project/model/ProjectSource.h"
#include "project/rendering/ProjectPreviewer.h"
#include "project/rendering/ProjectRenderDelegate.h"
#include "utilities/WorkspaceSettings.h"
#include "utilities/metadata_cache.h"
#include "widgets/common/CustomMessageBox.h"
#include "widgets/common/LoadingWidget.h"
#include "widgets/player/RenderingWidget.h"

namespace studio {

namespace {

// The main window the loading indicator is centred on.
QWidget* MainWindow(QWidget* fallback) {
    // The cast gives null when the accessor holds no widget. The application's main window is
    // tried next, and the fallback's own top-level window comes last, so callers get a window in
    // each case.
    if (auto* window = dynamic_cast<QWidget*>(MainWindowAccessor::instance().window())) return window;
    if (StudioApplication* app = studioApp()) {
        if (app->mainWindow()) return app->mainWindow();
    }
    return fallback->window();
}

}  // namespace

// project_ is declared before editor_ in the class, so it already exists when the editor is built
// on it. Swapping the declarations would hand the editor an empty pointer.
PlayerCanvas::PlayerCanvas(QWidget* parent)
    : QWidget(parent), project_(std::make_shared<Project>()), editor_(std::make_shared<ProjectEditor>(project_)) {
    setObjectName(QStringLiteral("playerCanvas"));
    // Registering the type by name lets int64_t arguments travel through queued connections.
    qRegisterMetaType<int64_t>("int64_t");
    renderingWidget_ = new RenderingWidget(this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(renderingWidget_);
}

// Runs while the rendering widget still exists: child widgets are deleted later, by the QWidget
// destructor.
PlayerCanvas::~PlayerCanvas() { clear(); }

// The first call builds and prepares the previewer. Later calls keep that object and only have it
// rebuilt, until clear() drops it.
void PlayerCanvas::setPreviewPath(const QStringList& files, bool isVideo) {
    // Nothing to open: the current project and player stay as they are.
    if (files.isEmpty()) return;
    isVideo_ = isVideo;
    prepared_ = false;
    // A frame of the file before, matched to the new file's item, would be drawn with the new
    // file's lens model: a wrongly turned picture.
    if (previewer_) previewer_->StopPlayer();
    // Emptying the project first keeps the new file's item at index 0, where currentAsset() looks.
    editor_->Clear();
    if (isVideo) {
        std::vector<std::string> local;
        for (const QString& file : files) local.push_back(file.toLocal8Bit().constData());
        editor_->AddVideoClip(local, 0, 0, -1);
    } else {
        // An image uses only the first path; further entries in the list are ignored.
        editor_->AddImageSequence(files.front(), 30000000, 1.0f, -1);
    }
    // A previewer that already exists has its signals connected. Going on to the connects below
    // would deliver each notification twice.
    if (previewer_) {
        previewer_->RecreatePreviewer();
        return;
    }
    previewer_ = std::make_shared<ProjectPreviewer>(project_, renderingWidget_);
    previewer_->looping = WorkspaceSettings::instance()->loopPlayback();
    ProjectPreviewer* previewer = previewer_.get();
    connect(previewer, &ProjectPreviewer::playCompleted, this, &PlayerCanvas::playerPlayCompleted);
    connect(previewer, &ProjectPreviewer::seekCompleted, this, &PlayerCanvas::onSeekCompleted);
    // Only the code is passed on; the text that comes with the error is dropped.
    connect(previewer, &ProjectPreviewer::playError, this,
            [this](int code, std::string) { emit playerErrorOccured(code); });
    connect(previewer, &ProjectPreviewer::prepareStarted, this, &PlayerCanvas::onPrepareStarted);
    connect(previewer, &ProjectPreviewer::previewerRecreated, this, &PlayerCanvas::playerPreviewerRecreated);
    connect(previewer, &ProjectPreviewer::cameraTransformChanged, this, &PlayerCanvas::cameraTransformChanged);
    connect(previewer, &ProjectPreviewer::preparedError, this, &PlayerCanvas::onPreparedError);
    connect(previewer, &ProjectPreviewer::prepared, this, &PlayerCanvas::onPrepared);
    previewer_->Prepare();
}

// The previewer goes before the project is emptied. previewer() hands out shared copies, so
// reset() may not destroy the object; the disconnect keeps such a copy from driving this canvas
// any longer.
void PlayerCanvas::clear() {
    prepared_ = false;
    if (previewer_) {
        previewer_->Release();
        previewer_->disconnect(this);
        previewer_.reset();
    }
    editor_->Clear();
    // The view drops the last picture of the file.
    renderingWidget_->update();
}

// Maps the play position to a project item and an offset inside it, then adds the item's start
// time: an item starting at 4000 ms with offset 250 gives 4250. The result is 0 when there is no
// video track or the position can't be mapped.
int64_t PlayerCanvas::currentTimeMs() {
    if (!previewer_ || !previewer_->videoTrack) return 0;
    // A suspended previewer may have no player and still go on to the mapping. Without a player
    // and without suspension there is no position to report.
    if (!previewer_->IsPlayerSuspended() && !std::atomic_load(&previewer_->player)) return 0;
    const int64_t mediaMs = previewer_->PlayPositionMs();
    int32_t index = 0;
    int64_t offset = 0;
    if (!previewer_->videoTrack->MapMediaTimeToSrcTimeMs(mediaMs, &index, &offset)) return 0;
    return previewer_->project->GetSource()->GetStartTimeByIndex(index) + offset;
}

// The length comes from the project's source, not from the player, so it needs no loaded player.
int64_t PlayerCanvas::durationMs() { return previewer_ ? previewer_->project->GetSource()->GetTotalDuration() : 0; }

bool PlayerCanvas::isPlaying() const { return previewer_ && previewer_->playing; }

// A range set without a previewer is dropped, and onPrepared() replaces an earlier one with the
// whole video.
void PlayerCanvas::setPlayRangeBegin(int64_t ms) {
    if (previewer_) previewer_->playRangeStart = ms;
}

void PlayerCanvas::setPlayRangeEnd(int64_t ms) {
    if (previewer_) previewer_->playRangeEnd = ms;
}

void PlayerCanvas::notifyKeyframesChanged() {
    if (previewer_) previewer_->onKeyframesChanged();
}

// Without a previewer nothing is requested and `done` is not called. The listener is connected
// before the request, so a quick result is not missed.
void PlayerCanvas::takeSnapshot(const QString& path, std::function<void(bool saved)> done) {
    if (!previewer_) return;
    if (done && previewer_->delegate) {
        // The lambda needs its own connection handle to disconnect itself, but the handle exists
        // only once connect() has returned. The shared pointer lets the lambda see the value
        // assigned afterwards.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(previewer_->delegate.get(), &ProjectRenderDelegate::screenshotFinished, this,
                              [connection, path, done](const QString& written, bool saved) {
                                  // The signal may report another request's picture, so the path
                                  // picks out this one.
                                  if (written != path) return;
                                  // Disconnecting before the callback makes it run once, even if
                                  // it asks for another snapshot.
                                  QObject::disconnect(*connection);
                                  done(saved);
                              });
    }
    previewer_->TakeScreenshot(path);
}

sp<KeyFrame> PlayerCanvas::currentCameraPose(int64_t timeMs) {
    return previewer_ ? previewer_->CreateKeyFrame(timeMs) : nullptr;
}

std::shared_ptr<kelrender::Asset> PlayerCanvas::currentAsset() {
    if (!previewer_ || !previewer_->project) return nullptr;
    const std::shared_ptr<ProjectSource> source = previewer_->project->GetSource();
    return source && source->ItemCount() > 0 ? source->GetAssetByIndex(0) : nullptr;
}

// prepared_ stays false for images, because onPrepared() returns before setting it for them.
void PlayerCanvas::suspendPlayer() {
    if (previewer_ && isVideo_ && prepared_) previewer_->SuspendPlayer();
}

void PlayerCanvas::resumePlayer() {
    if (previewer_) previewer_->ActivePlayer();
}

// Needs a previewer: the callers, onPlayClicked() and onSeekPlayer(), test for one first. The
// local shared pointer keeps the player alive during the call even if the previewer replaces its
// own.
void PlayerCanvas::pause() {
    if (std::shared_ptr<vel::Previewer2> player = std::atomic_load(&previewer_->player)) {
        player->Pause();
        previewer_->playing = false;
    }
    emit playerStatusChanged(false);
}

void PlayerCanvas::onPlayClicked() {
    if (!previewer_) return;
    if (previewer_->playing) {
        pause();
        return;
    }
    // ActivePlayer() is used instead of a plain load because the player may have been suspended
    // and must be back before it can play.
    if (std::shared_ptr<vel::Previewer2> player = previewer_->ActivePlayer()) {
        player->Play();
        previewer_->playing = true;
    }
    emit playerStatusChanged(true);
}

// A player let go for an export stays gone: the volume waits for its return.
void PlayerCanvas::onVolumeLevelUp() {
    // The volume runs from 0.0 to 1.0 in steps of 0.01; from 0.995 the sum 1.005 is capped at 1.0.
    if (previewer_) previewer_->SetVolume(std::min(previewer_->Volume() + 0.01, 1.0));
}

void PlayerCanvas::onVolumeLevelDown() {
    if (previewer_) previewer_->SetVolume(std::max(previewer_->Volume() - 0.01, 0.0));
}

void PlayerCanvas::onVolumeMute() { onVolumeChanged(0); }

// Takes a percentage: 35 becomes 0.35. The divisor is a double, since integer division would turn
// everything below 100 into 0. The range is not clamped here.
void PlayerCanvas::onVolumeChanged(int vol) {
    if (previewer_) previewer_->SetVolume(vol / 100.0);
}

void PlayerCanvas::onSeekPlayer(int64_t posInMs) {
    if (!previewer_) return;
    // Interaction with the view stays off until onSeekCompleted() decides whether to restore it.
    renderingWidget_->interactive = false;
    previewer_->ActivePlayer();
    previewer_->SeekTo(posInMs);
    // Seeking during playback leaves the video paused, and pause() reports the change.
    if (previewer_->playing) pause();
}

void PlayerCanvas::onSeekCompleted() {
    StudioApplication* app = studioApp();
    const MediaMetadata meta = MetadataCache::instance()->resolveMetadata(app ? app->currentFile() : QString());
    // Bullet time files stay non-interactive after a seek; others get interaction back.
    renderingWidget_->interactive = !meta.isBulletTime;
    emit playerSeekCompleted();
}

void PlayerCanvas::onPanoModeChanged(PanoViewMode mode) {
    if (!previewer_ || !previewer_->delegate) return;
    previewer_->delegate->panoMode = mode;
    // The mode and its pending flag are set before the update is requested, so that the update
    // finds both.
    previewer_->delegate->viewModePending = true;
    previewer_->delegate->RequestUpdate();
}

void PlayerCanvas::onPreviewModeEnabled(bool enable) {
    if (previewer_ && previewer_->delegate) previewer_->delegate->SetPreviewMode(enable);
}

// Dropped without a previewer; a new one takes its looping flag from WorkspaceSettings in
// setPreviewPath().
void PlayerCanvas::onEnableLooping(bool loop) {
    if (previewer_) previewer_->looping = loop;
}

// Kept for the meta-object table; nothing connects or calls it.
void PlayerCanvas::onViewModeChanged() {}

void PlayerCanvas::onStitchingOptionsChanged(QVariant var) {
    if (previewer_) previewer_->onStitchingOptionsChanged(var);
}

void PlayerCanvas::onPreviewerModeChanged() {
    if (previewer_) previewer_->onPreviewerModeChanged();
}

void PlayerCanvas::onPrepareStarted() {
    // Removes an indicator left from an earlier start, so that two never show together.
    hideLoading();
    QWidget* window = MainWindow(this);
    loadingWidget_ = new LoadingWidget(window);
    const QPoint centre = window->geometry().center();
    // Places the top-left corner 32 left of and 50 above the centre: a centre of 960, 540 gives
    // 928, 490.
    loadingWidget_->move(centre.x() - 32, centre.y() - 50);
    loadingWidget_->show();
}

void PlayerCanvas::hideLoading() {
    // The indicator is a child of the main window and may be deleted with it. The QPointer then
    // reads null, which prevents a second delete.
    if (loadingWidget_) {
        loadingWidget_->hide();
        delete loadingWidget_.data();
    }
    loadingWidget_ = nullptr;
}

void PlayerCanvas::onPrepared() {
    hideLoading();
    // For an image the work ends with hiding the indicator: there is no playback, no range and no
    // playerPrepareFinished signal. The previewer test covers a call that arrives after clear().
    if (!isVideo_ || !previewer_) return;
    prepared_ = true;
    if (std::shared_ptr<vel::Previewer2> player = std::atomic_load(&previewer_->player)) {
        player->Play();
        previewer_->playing = true;
    }
    const int64_t duration = durationMs();
    // The range starts out as the whole video: a duration of 12000 ms gives 0 to 12000.
    previewer_->playRangeStart = 0;
    previewer_->playRangeEnd = duration;
    emit playerPrepareFinished(duration, true);
}

void PlayerCanvas::onPreparedError(int errorCode) {
    hideLoading();
    LLOG(VERBOSE) << "player error occurred, code: " << errorCode;
    emit playerPrepareErrorOccured(errorCode);
    // A file that opened before is not corrupted: the window tells why its player is not back.
    if (errorCode == ProjectPreviewer::kResumeFailedError) return;
    CustomMessageBox::critical(this, QApplication::applicationName(),
                               tr("Failed to load the file since it's corrupted."), CustomMessageBox::Ok);
}

}  // namespace studio
