/*
 * Joins the switcher, the canvas and the tool bar, which do not call each other: their signals
 * meet here and go either straight to the other widget or through a slot of this class. Opening a
 * file resets the tool bar, picks the canvas ratio from the file's metadata and then hands the
 * resolved input files to the canvas. While the canvas plays, a timer copies its position to the
 * time code; a finished seek does the same once. Mode changes and cleared footage bring ratio,
 * time code and playback back into line in a fixed order of calls.
 */
#include "widgets/player/PlayerWidget.h"

#include <QApplication>
#include <QVBoxLayout>

#include "widgets/player/WorkspaceContext.h"
#include "models/ProjectManager.h"
#include "models/ProjectSettings.h"
#include "utilities/StitchingOptions.h"
#include "utilities/metadata_cache.h"
#include "utilities/path_resolver.h"
#include "widgets/common/StyledBackground.h"
#include "widgets/player/PlayerCanvas.h"
#include "widgets/player/PlayerResizer.h"
#include "widgets/player/PlayerSwitcher.h"
#include "widgets/player/PlayerToolBar.h"
#include "widgets/player/RenderingWidget.h"

namespace studio {

namespace {

// The project must not be null; callers test it first.
PanoAspectRatio ProjectRatio(const std::shared_ptr<ProjectSettings>& project) {
    return {project->timeline().aspectWidth(), project->timeline().aspectHeight()};
}

}  // namespace

PlayerWidget::PlayerWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("playerWidget"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Registered under these names so that queued connections and QVariant can carry the signal
    // arguments.
    qRegisterMetaType<PreviewerMode>("PreviewerMode");
    qRegisterMetaType<PanoViewMode>("PanoViewMode");
    qRegisterMetaType<PanoAspectRatio>("PanoAspectRatio");
    qRegisterMetaType<int64_t>("int64_t");

    switcher_ = new PlayerSwitcher(this);
    toolBar_ = new PlayerToolBar(this);
    canvas_ = new PlayerCanvas(this);
    resizer_ = new PlayerResizer(this);
    resizer_->setTarget(canvas_);
    // The resizer learns of new canvas heights through this filter and adapts the width;
    // setAspectRatio alone acts just at the moment of the call.
    canvas_->installEventFilter(resizer_);
    timer_ = new QTimer(this);
    // About 30 updates of the time code a second.
    timer_->setInterval(33);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(switcher_);
    auto* canvasRow = new QHBoxLayout;
    canvasRow->addWidget(canvas_);
    layout->addLayout(canvasRow);
    layout->addWidget(toolBar_);

    connect(switcher_, &PlayerSwitcher::previewerModeChanged, this, &PlayerWidget::onPreviewerModeChanged);
    connect(switcher_, &PlayerSwitcher::projectionModeChanged, canvas_, &PlayerCanvas::onPanoModeChanged);
    connect(switcher_, &PlayerSwitcher::fovChanged, this, &PlayerWidget::onFovChanged);
    connect(switcher_, &PlayerSwitcher::distanceChanged, this, &PlayerWidget::onDistanceChanged);
    // The current canvas size goes along because the resizer works out the width from its height.
    connect(toolBar_, &PlayerToolBar::aspectRatioChanged, this,
            [this](PanoAspectRatio ratio) { resizer_->setAspectRatio(ratio, canvas_->size()); });
    connect(toolBar_, &PlayerToolBar::playClicked, canvas_, &PlayerCanvas::onPlayClicked);
    connect(toolBar_, &PlayerToolBar::seekToBeginClicked, this, &PlayerWidget::seekToTrimBegin);
    connect(toolBar_, &PlayerToolBar::seekToEndClicked, this, &PlayerWidget::seekToTrimEnd);
    connect(toolBar_, &PlayerToolBar::volumeChanged, canvas_, &PlayerCanvas::onVolumeChanged);
    connect(toolBar_, &PlayerToolBar::fullScreenMode, this, &PlayerWidget::fullScreenMode);
    connect(canvas_, &PlayerCanvas::playerSeekCompleted, this, &PlayerWidget::onUpdateTimeCode);
    connect(canvas_, &PlayerCanvas::playerStatusChanged, toolBar_, &PlayerToolBar::onPlayerStatusChanged);
    // The timer runs just during playback; at a standstill playerSeekCompleted keeps the time code
    // right.
    connect(canvas_, &PlayerCanvas::playerStatusChanged, this, [this](bool playing) {
        if (playing)
            timer_->start();
        else
            timer_->stop();
        emit playerStatusChanged(playing);
    });
    connect(canvas_, &PlayerCanvas::playerPrepareFinished, toolBar_, &PlayerToolBar::onPlayerPrepared);
    // A file can already be playing when it is prepared, so the timer is started here as well.
    connect(canvas_, &PlayerCanvas::playerPrepareFinished, this, [this](int64_t, bool isPlaying) {
        if (isPlaying) timer_->start();
    });
    connect(canvas_, &PlayerCanvas::playerPreviewerRecreated, toolBar_, &PlayerToolBar::onPlayerPreviewerRecreated);
    connect(timer_, &QTimer::timeout, this, &PlayerWidget::onUpdateTimeCode);
}

void PlayerWidget::setControlsEnabled(bool enabled, const QString& path) {
    toolBar_->setControlsEnabled(enabled, path);
    switcher_->setControlsEnabled(enabled, path);
}

void PlayerWidget::onPreviewFile(QString url) {
    if (url.isEmpty()) return;
    // Clears the old file's times and play icon now; the new length arrives later with
    // playerPrepareFinished.
    toolBar_->onResetStates();
    const MediaMetadata meta = MetadataCache::instance()->resolveMetadata(url);
    switcher_->updateForMetadata(meta);
    // A still has no running time to show.
    if (!meta.isVideo) timer_->stop();
    // Files other than bullet-time ones are shown at 2:1. Bullet-time files take their project's
    // ratio, or 16:9 without a project.
    PanoAspectRatio ratio{2, 1};
    if (meta.isBulletTime) {
        ratio = {16, 9};
        StudioApplication* app = studioApp();
        // The project is looked up by url, so the result does not depend on which file the
        // application holds as current.
        if (const std::shared_ptr<ProjectSettings> project = app ? app->projectManager()->getProject(url) : nullptr)
            ratio = ProjectRatio(project);
    }
    resizer_->setAspectRatio(ratio, canvas_->size());
    toolBar_->setStillImageMode(!meta.isVideo);
    QStringList files;
    for (const QString& file : util::PathResolver::resolveInputFileNames(url)) files << file;
    canvas_->setPreviewPath(files, meta.isVideo);
    // Set for each opened file because the flag stays on the widget: after a bullet-time file the
    // next one has to get its mouse and keys back.
    canvas_->renderingWidget()->interactive = !meta.isBulletTime;
}

void PlayerWidget::onUpdateTimeCode() {
    toolBar_->onSetTimeCode(canvas_->currentTimeMs(), canvas_->durationMs());
    emit timeCodeChanged(canvas_->currentTimeMs());
}

void PlayerWidget::onVolumeUp() {
    canvas_->onVolumeLevelUp();
    // The slider step comes back as volumeChanged, so the canvas also receives the slider's new
    // value through onVolumeChanged.
    toolBar_->adjustVolumeControl(1);
}

void PlayerWidget::onVolumeDown() {
    canvas_->onVolumeLevelDown();
    toolBar_->adjustVolumeControl(-1);
}

void PlayerWidget::onVolumeMute() {
    canvas_->onVolumeMute();
    toolBar_->adjustVolumeControl(0);
}

void PlayerWidget::onFootageCleared() {
    canvas_->clear();
    toolBar_->onResetStates();
    resizer_->setAspectRatio({2, 1}, canvas_->size());
    if (timer_->isActive()) timer_->stop();
}

// The options are built afresh, with the field of view and its flag as the one change; the
// distance keeps its default and its flag is not set.
void PlayerWidget::onFovChanged(float fov) {
    StitchingOptions options;
    options.fovChanged = true;
    options.fov = fov;
    canvas_->onStitchingOptionsChanged(QVariant::fromValue(options));
}

void PlayerWidget::onDistanceChanged(float dist) {
    StitchingOptions options;
    options.distanceChanged = true;
    options.distance = dist;
    canvas_->onStitchingOptionsChanged(QVariant::fromValue(options));
}

// The ratio follows the mode argument while the tool bar reads the application's mode, so the two
// must agree when this runs. Without a current project nothing changes and previewerModeChanged is
// not emitted.
void PlayerWidget::onPreviewerModeChanged(PreviewerMode mode) {
    StudioApplication* app = studioApp();
    const std::shared_ptr<ProjectSettings> project = app ? app->currentProject() : nullptr;
    if (!project) return;
    resizer_->setAspectRatio(mode == 1 ? ProjectRatio(project) : PanoAspectRatio{2, 1}, canvas_->size());
    toolBar_->onPreviewerModeChanged();
    canvas_->onPreviewerModeChanged();
    // The same click plays and pauses, so it is sent just while playing; otherwise it would start
    // the player. The seek after it then begins from a standstill.
    if (canvas_->isPlaying()) toolBar_->onFakePlayClicked();
    canvas_->onSeekPlayer(project->timeline().trimStart());
    emit previewerModeChanged();
}

void PlayerWidget::paintEvent(QPaintEvent*) { paintStyledBackground(this); }

}  // namespace studio
