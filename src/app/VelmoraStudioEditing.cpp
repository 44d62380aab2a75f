// Editing and view commands, and the lens-offset commands: keyframes, trims, snapshots, full
// screen and calibration.
#include "app/VelmoraStudio.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>

#include "app/CalibrationRunner.h"
#include "app/VelmoraStudioClass.h"
#include "app/VelmoraStudioInternal.h"
#include "Source/Asset.h"
#include "llog/llog.h"
#include "utilities/WorkspaceSettings.h"
#include "utilities/StitchingOptions.h"
#include "utilities/helpers.h"
#include "utilities/metadata_cache.h"
#include "utilities/offset_utils.h"
#include "utilities/path_resolver.h"
#include "widgets/common/CustomMessageBox.h"
#include "widgets/common/ToastWidget.h"
#include "widgets/docks/StitchingPreferencePanel.h"
#include "widgets/footage/FootageListPanel.h"
#include "widgets/footage/FootageListWidget.h"
#include "widgets/player/PlayerCanvas.h"
#include "widgets/player/PlayerToolBar.h"
#include "widgets/player/PlayerWidget.h"
#include "models/KeyframeModel.h"
#include "models/ProjectSettings.h"
#include "models/RecordingModel.h"
#include "models/TimelinePanel.h"
#include "models/TimelineTracksModel.h"
#include "models/TimelineWidget.h"
#include "models/TimelineZoomer.h"

namespace studio {

namespace {
// Connects the actions, player, timeline and side panels to one another and carries out what they
// ask. Keyframe and trim commands take the player's position in milliseconds, check it against the
// timeline models, whose times are in seconds, and then change those models; trim changes reported
// by the tracks model travel on to the canvas as its play range. The current project and the
// selected and copied keyframes are reached through the application object, which is tested for
// null before use. Offset commands store their value in the metadata cache and the project first
// and notify the canvas last.
constexpr int kSnapshotCheckMs = 1000;
// With one check every 1000 ms, the fifth miss comes about five seconds after the request, and the
// snapshot is then reported as failed.
constexpr int kSnapshotChecks = 5;
constexpr int kToastMs = 2000;

KeyframeModel* keyframesOf(const TimelinePanel* panel) { return panel->timelineWidget()->keyframeModel(); }
TimelineTracksModel* tracksOf(const TimelinePanel* panel) { return panel->timelineWidget()->tracksModel(); }

// Trim values are seconds; they become milliseconds truncated toward zero.
int64_t trimMs(double seconds) { return int64_t(seconds * 1000); }

// A transition is named by its two keyframes joined with "-".
bool isTransition(const QString& name) { return name.contains(QLatin1Char('-')); }

// The proposed snapshot path, moved with its name to the pictures or the home folder when its own
// folder (the clip's) cannot be written.
QString snapshotProposal(const QString& proposed) {
    // An empty answer from writeFailure means the path can be written; otherwise it holds the
    // reason, which onTakeSnapshot shows to the user.
    if (util::Helpers::writeFailure(proposed).isEmpty()) return proposed;
    const QString name = QFileInfo(proposed).fileName();
    // The pictures folder is tried before the home folder. A proposal of /clips/a.jpg in a
    // read-only folder becomes a.jpg in the first of these that accepts it.
    for (const QString& folder : {QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), QDir::homePath()}) {
        const QString candidate = folder + QLatin1Char('/') + name;
        // Qt returns an empty string for a location it cannot determine. The candidate would then
        // be "/" plus the name, at the file system root, so the empty folder is ruled out before
        // anything else is asked.
        if (!folder.isEmpty() && QFileInfo(folder).isDir() && util::Helpers::writeFailure(candidate).isEmpty())
            return candidate;
    }
    // With no writable folder found the first proposal stands. It is just the starting point of
    // the save dialog, where the user can still choose another place.
    return proposed;
}

// Both ends belong to the range: with trims at 2.0 s and 5.0 s, 2000 and 5000 are inside while
// 1999 and 5001 are not.
bool insideTrims(int64_t t, const TimelineTracksModel* tracks) {
    return t >= trimMs(tracks->trimIn()) && t <= trimMs(tracks->trimOut());
}

// What a snapshot file looked like when it was asked for: only a file that differs counts as
// the new picture.
struct FileStamp {
    // The defaults describe a missing file. Size and time are filled in only for a file that
    // exists, so the comparison looks at them only when both stamps have them.
    bool exists = false;
    qint64 size = -1;
    QDateTime modified;

    static FileStamp of(const QString& path) {
        // A new QFileInfo is built on every call because an existing one may answer from its
        // cache, which would hide a file written since the last check.
        const QFileInfo info(path);
        FileStamp stamp;
        stamp.exists = info.exists();
        if (stamp.exists) {
            stamp.size = info.size();
            stamp.modified = info.lastModified();
        }
        return stamp;
    }
    // Tests for a difference, not for a later time. If nothing stood at the path before, the mere
    // existence of a file is enough; a replaced picture of the same size still counts through its
    // modification time. A file that is missing now never counts.
    bool newerThan(const FileStamp& before) const {
        return exists && (!before.exists || size != before.size || modified != before.modified);
    }
};
}  // namespace

// Needs the form, the player, the timeline panel and the stitching panel to exist already, as it
// dereferences all of them. It should run once: a second run would double each connection, and a
// single play/pause trigger would then click the button twice.
void VelmoraStudio::setupEditWiring() {
    connect(ui->action_play_pause, &QAction::triggered, this, [this] { playerWidget->toolBar()->onFakePlayClicked(); });
    connect(ui->action_level_up, &QAction::triggered, this, &VelmoraStudio::onAudioLevelUp);
    connect(ui->action_level_down, &QAction::triggered, this, &VelmoraStudio::onAudioLevelDown);
    connect(ui->action_mute, &QAction::triggered, this, &VelmoraStudio::onMute);
    connect(ui->action_log_directory, &QAction::triggered, this, &VelmoraStudio::onOpenLogDirectory);
    connect(ui->action_preference_settings, &QAction::triggered, this, &VelmoraStudio::onPreferenceSetting);
    connect(ui->action_add_keyframe, &QAction::triggered, this, &VelmoraStudio::onAddKeyframe);
    connect(ui->action_copy_keyframe, &QAction::triggered, this, &VelmoraStudio::onCopyKeyframe);
    connect(ui->action_paste_keyframe, &QAction::triggered, this, &VelmoraStudio::onPasteKeyframe);
    connect(ui->action_delete_keyframe, &QAction::triggered, this, &VelmoraStudio::onDeleteKeyframe);
    connect(ui->action_jump_to_start, &QAction::triggered, this, &VelmoraStudio::onJumpToTrimStart);
    connect(ui->action_jump_to_end, &QAction::triggered, this, &VelmoraStudio::onJumpToTrimEnd);
    connect(ui->action_mark_as_trim_start, &QAction::triggered, this, &VelmoraStudio::onMarkAsTrimStart);
    connect(ui->action_mark_as_trim_end, &QAction::triggered, this, &VelmoraStudio::onMarkAsTrimEnd);
    connect(ui->action_zoom_in, &QAction::triggered, this, [this] { timelinePanel->zoomer()->onZoomInClicked(); });
    connect(ui->action_zoom_out, &QAction::triggered, this, [this] { timelinePanel->zoomer()->onZoomOutClicked(); });
    connect(ui->action_take_snapshot, &QAction::triggered, this, &VelmoraStudio::onTakeSnapshot);
    connect(ui->action_clear_all, &QAction::triggered, this, &VelmoraStudio::onClearAllKeyframes);
    connect(ui->editMenu, &QMenu::aboutToShow, this, &VelmoraStudio::onEditAboutToShow);
    // A keyframe copied from the timeline's own menu, after the Edit menu last opened, is pasted
    // with Ctrl+V too.
    if (StudioApplication* app = studioApp()) {
        // The observer is held by the application object, so it keeps a QPointer instead of a bare
        // this; once the window is destroyed the call does nothing.
        app->setCopiedKeyframeObserver([window = QPointer<VelmoraStudio>(this)] {
            if (window) window->refreshPasteKeyframe();
        });
    }
    connect(ui->fileMenu, &QMenu::aboutToShow, this, &VelmoraStudio::onFileAboutToShow);
    connect(ui->audioMenu, &QMenu::aboutToShow, this, &VelmoraStudio::onPlayAboutToShow);

    // The lambdas below capture these as plain pointers, so the widgets must stay alive as long as
    // the connections can fire.
    PlayerCanvas* canvas = playerWidget->canvas();
    PlayerToolBar* toolBar = playerWidget->toolBar();
    TimelineWidget* timeline = timelinePanel->timelineWidget();
    KeyFrameSettingsDock* dock = timelinePanel->keyframeDock();
    connect(timelinePanel, &TimelinePanel::panoModeChanged, canvas, &PlayerCanvas::onPanoModeChanged);
    connect(timelinePanel, &TimelinePanel::keyframeModelChanged, this, [canvas] { canvas->notifyKeyframesChanged(); });
    connect(playerWidget, &PlayerWidget::playerStatusChanged, this, &VelmoraStudio::onPlayerStatusChanged);
    // The project receives the keyframe before the canvas is notified, so a redraw that reads the
    // project finds the new values. Without a project only the notification remains.
    connect(dock, &KeyFrameSettingsDock::keyframeParamsChanged, this, [dock, canvas](TransitionKeyFrame keyframe) {
        StudioApplication* app = studioApp();
        if (const auto project = app ? app->currentProject() : nullptr)
            project->timeline().recording().updateKeyframe(keyframe);
        // A value typed into the panel shows at once; a pose taken from the view is shown already.
        if (!dock->reportingViewPose()) canvas->notifyKeyframesChanged();
    });
    connect(dock, &KeyFrameSettingsDock::transitionParamsChanged, this, [canvas](Transition transition) {
        StudioApplication* app = studioApp();
        if (const auto project = app ? app->currentProject() : nullptr)
            project->timeline().recording().updateTransition(transition);
        canvas->notifyKeyframesChanged();
    });
    connect(dock, &KeyFrameSettingsDock::deleteKeyframeClicked, this, &VelmoraStudio::onDeleteKeyframe);
    // A position chosen on the timeline moves the player and drops the keyframe selection, since
    // the player may no longer stand on that keyframe. onAddKeyframe relies on this, as it refuses
    // to add while something is selected.
    connect(timeline, &TimelineWidget::positionChanged, this, [this, canvas](int64_t time) {
        canvas->onSeekPlayer(time);
        timelinePanel->clearKeyframeSelection();
    });
    // The player goes back to the start in either case; the loop setting decides only whether
    // playback is started again from there.
    connect(timeline, &TimelineWidget::loopPlayback, this, [canvas, toolBar](int64_t start) {
        canvas->onSeekPlayer(start);
        if (WorkspaceSettings::instance()->loopPlayback()) toolBar->onFakePlayClicked();
    });
    connect(tracksOf(timelinePanel), &TimelineTracksModel::trimInChanged, this, [this] { onTrimChanged(true); });
    connect(tracksOf(timelinePanel), &TimelineTracksModel::trimOutChanged, this, [this] { onTrimChanged(false); });
    connect(timelinePanel, &TimelinePanel::playerShouldSeek, canvas, &PlayerCanvas::onSeekPlayer);
    connect(playerWidget, &PlayerWidget::timeCodeChanged, timeline, &TimelineWidget::onTimeCodeChanged);
    connect(playerWidget, &PlayerWidget::fullScreenMode, this, [this] { setFullScreen(!isFullScreen()); });
    // Camera movement in the view reaches the dock here, and the dock may report it back as
    // changed keyframe parameters. The reportingViewPose test in that handler keeps the canvas
    // from being notified of a pose it supplied itself.
    connect(canvas, &PlayerCanvas::cameraTransformChanged, dock, &KeyFrameSettingsDock::onCameraTransformChanged);
    connect(playerWidget, &PlayerWidget::seekToTrimBegin, this, &VelmoraStudio::onJumpToTrimStart);
    connect(playerWidget, &PlayerWidget::seekToTrimEnd, this, &VelmoraStudio::onJumpToTrimEnd);
    connect(toolBar, &PlayerToolBar::trimLeftClicked, this, &VelmoraStudio::onMarkAsTrimStart);
    connect(toolBar, &PlayerToolBar::trimRightClicked, this, &VelmoraStudio::onMarkAsTrimEnd);
    connect(toolBar, &PlayerToolBar::takeSnapshotClicked, this, &VelmoraStudio::onTakeSnapshot);
    connect(toolBar, &PlayerToolBar::markAsKeyframe, this, &VelmoraStudio::onAddKeyframe);
    connect(stitchingPreferencePanel, &StitchingPreferencePanel::stitchingOptionsChanged, canvas,
            &PlayerCanvas::onStitchingOptionsChanged);
    connect(stitchingPreferencePanel, &StitchingPreferencePanel::offsetNeedUpdate, this,
            &VelmoraStudio::onOffsetCalibration);
    connect(stitchingPreferencePanel, &StitchingPreferencePanel::offsetReset, this, &VelmoraStudio::onOffsetReset);
}

// Called after an edit has gone through, not before. The modified flag is set last, so it is the
// state left behind, and the File menu reads it to decide whether saving is enabled.
void VelmoraStudio::markModified() {
    updateWindowTitle(currentFile());
    setWindowModified(true);
}

void VelmoraStudio::warn(const QString& text) {
    CustomMessageBox::warning(this, QCoreApplication::applicationName(), text, QMessageBox::Ok);
}

void VelmoraStudio::onPlayerStatusChanged(bool playing) {
    // Editing on the timeline is locked during playback and released when it stops.
    timelinePanel->timelineWidget()->setEnabled(!playing);
    KeyFrameSettingsDock* dock = timelinePanel->keyframeDock();
    // A hidden dock keeps its state.
    if (dock->isVisible()) dock->setEnabled(!playing);
    if (playing) timelinePanel->clearKeyframeSelection();
}

// Runs when the tracks model reports a moved trim, whatever moved it. Only the end that changed is
// passed to the canvas, converted from seconds to milliseconds.
void VelmoraStudio::onTrimChanged(bool start) {
    PlayerCanvas* canvas = playerWidget->canvas();
    // The new range applies to a paused preview.
    if (canvas->isPlaying()) playerWidget->toolBar()->onFakePlayClicked();
    const TimelineTracksModel* tracks = tracksOf(timelinePanel);
    if (start) {
        canvas->setPlayRangeBegin(trimMs(tracks->trimIn()));
    } else {
        canvas->setPlayRangeEnd(trimMs(tracks->trimOut()));
    }
}

void VelmoraStudio::onAudioLevelUp() { playerWidget->onVolumeUp(); }
void VelmoraStudio::onAudioLevelDown() { playerWidget->onVolumeDown(); }
void VelmoraStudio::onMute() { playerWidget->onVolumeMute(); }

void VelmoraStudio::onUndo() {
    // Nothing is ever recorded for undoing.
}

// As for undoing: nothing is ever recorded, so there is nothing to redo.
void VelmoraStudio::onRedo() {}

void VelmoraStudio::onAddKeyframe() {
    const int64_t t = playerWidget->canvas()->currentTimeMs();
    // A negative time means there is no position to work with, and the command ends without a
    // message.
    if (t < 0) return;
    StudioApplication* app = studioApp();
    // A selection is taken to mean that the position is occupied, so nothing is added until it is
    // cleared, for instance by moving on the timeline.
    if (app && !app->selectedKeyframe().isEmpty()) {
        warn(tr("Key frames should not locate at the same time point!"));
        return;
    }
    placeKeyframe(t, QString(), tr("Key frames should be located in the trim range!"));
}

// Shared last step of adding and pasting. An empty name is what onAddKeyframe passes, while
// pasting hands over the name of the copied keyframe. The trim range is checked before the time
// slot, and the window is marked modified only when both checks pass, so a refusal leaves the
// project as it was.
void VelmoraStudio::placeKeyframe(int64_t t, const QString& name, const QString& outsideTrims) {
    if (!insideTrims(t, tracksOf(timelinePanel))) {
        warn(outsideTrims);
        return;
    }
    KeyframeModel* keyframes = keyframesOf(timelinePanel);
    if (!keyframes->canAddKeyframeAt(t)) {
        warn(tr("Key frames should not locate at the same time point!"));
        return;
    }
    keyframes->addKeyframe(t, name);
    markModified();
}

void VelmoraStudio::onCopyKeyframe() {
    StudioApplication* app = studioApp();
    const QString selected = app ? app->selectedKeyframe() : QString();
    if (selected.isEmpty()) {
        warn(tr("No keyframe has been selected."));
    } else if (isTransition(selected)) {
        warn(tr("Transition can't be cloned!"));
    } else {
        // The app pointer is not null here: without an application object the selection is empty
        // and the first branch has been taken. Only the name is stored, to be handed to the model
        // when pasting.
        app->setCopiedKeyframe(selected);
    }
}

void VelmoraStudio::onPasteKeyframe() {
    const int64_t t = playerWidget->canvas()->currentTimeMs();
    if (t < 0) return;
    StudioApplication* app = studioApp();
    placeKeyframe(t, app ? app->copiedKeyframe() : QString(),
                  tr("Key frames should be pasted in the range of trimmers!"));
}

void VelmoraStudio::onDeleteKeyframe() {
    StudioApplication* app = studioApp();
    if (!app || app->selectedKeyframe().isEmpty()) {
        warn(tr("Please select the key frame you want to delete!"));
        return;
    }
    KeyframeModel* keyframes = keyframesOf(timelinePanel);
    // The application's selection decides whether to ask for one, but the name to remove comes
    // from the model that does the removing. If the model has none selected, nothing is removed
    // and the window is not marked as modified.
    const QString selected = keyframes->selectedKeyframe();
    if (isTransition(selected)) {
        warn(tr("Transition can't be deleted manually!"));
    } else if (!selected.isEmpty()) {
        keyframes->removeKeyframe(selected);
        markModified();
    }
}

void VelmoraStudio::onClearAllKeyframes() {
    StudioApplication* app = studioApp();
    const auto project = app ? app->currentProject() : nullptr;
    if (!project) return;
    // Asked of the project's recording, before the question, so the user is not made to confirm a
    // command that has nothing to clear.
    if (project->timeline().recording().keyframes().isEmpty()) {
        warn(tr("No keyframes need to be cleared!"));
        return;
    }
    const auto answer =
        CustomMessageBox::question(this, QCoreApplication::applicationName(),
                                   tr("Are you sure to clear all keyframes?"), QMessageBox::Ok | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel) return;
    KeyframeModel* keyframes = keyframesOf(timelinePanel);
    // The nodes leave the timeline first and syncToProject follows, so the project takes over the
    // emptied state and not the earlier keyframes.
    keyframes->removeAllKeyframeNodes();
    keyframes->syncToProject();
    markModified();
}

void VelmoraStudio::onJumpToTrimStart() {
    playerWidget->canvas()->onSeekPlayer(trimMs(tracksOf(timelinePanel)->trimIn()));
}

void VelmoraStudio::onJumpToTrimEnd() {
    playerWidget->canvas()->onSeekPlayer(trimMs(tracksOf(timelinePanel)->trimOut()));
}

void VelmoraStudio::onMarkAsTrimStart() {
    const int64_t t = playerWidget->canvas()->currentTimeMs();
    TimelineTracksModel* tracks = tracksOf(timelinePanel);
    const double firstKeyframe = keyframesOf(timelinePanel)->beginKeyframeTime();
    // A negative first time means there are no keyframes and lifts this limit. With the first
    // keyframe at 3.0 s, a position of 3500 ms gives 3.5 and is refused, while 3000 ms is accepted
    // because the keyframe stays on the edge of the range.
    if (firstKeyframe >= 0 && double(t) / 1000 > firstKeyframe) {
        warn(tr("Trimmer range should contain all keyframes!"));
    } else if (trimMs(tracks->trimOut()) >= t) {
        tracks->setTrimIn(double(t) / 1000);
    } else {
        warn(tr("Start trimmer should be larger than end trimmer!"));
    }
}

void VelmoraStudio::onMarkAsTrimEnd() {
    const int64_t t = playerWidget->canvas()->currentTimeMs();
    TimelineTracksModel* tracks = tracksOf(timelinePanel);
    // Without keyframes the last time is -1 s, before any position.
    if (double(t) / 1000 < keyframesOf(timelinePanel)->endKeyframeTime()) {
        warn(tr("Trimmer range should contain all keyframes!"));
    } else if (t >= trimMs(tracks->trimIn())) {
        tracks->setTrimOut(double(t) / 1000);
    } else {
        warn(tr("Start trimmer should be larger than end trimmer!"));
    }
}

void VelmoraStudio::onTakeSnapshot() {
    const QString current = currentFile();
    if (current.isEmpty()) return;
    const QString proposed = snapshotProposal(util::PathResolver::screenshotFileName(current, QStringLiteral(".jpg")));
    const QString path = QFileDialog::getSaveFileName(this, tr("Save Screenshot"), proposed, tr("Images (*.jpg)"));
    // An empty path means the dialog was cancelled; no request has been made and no timer exists
    // yet.
    if (path.isEmpty()) return;
    // Taken before the request: a file already standing there counts only once it changed.
    const FileStamp before = FileStamp::of(path);
    // Two signs decide the outcome: the canvas's callback reports a failure at once, and this
    // timer looks for the file itself. The counter is shared because the timer's handler has to
    // keep it from one tick to the next.
    auto* check = new QTimer(this);
    auto failures = std::make_shared<int>(0);
    const QPointer<QTimer> request(check);
    playerWidget->canvas()->takeSnapshot(path, [this, request, path](bool saved) {
        // Success is left to the timer, which announces it once the file is seen. The timer is a
        // child of the window, so a null request also covers a destroyed window, and this test has
        // to come before anything that uses this.
        if (saved || !request) return;
        // Told at once with where and why; the check has nothing left to wait for.
        request->stop();
        request->deleteLater();
        const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
        const QString reason = util::Helpers::writeFailure(path);
        warn(reason.isEmpty() ? tr("The snapshot could not be saved to %1.").arg(folder)
                              : tr("The snapshot could not be saved to %1: %2").arg(folder, reason));
    });

    connect(check, &QTimer::timeout, this, [this, check, failures, path, before] {
        if (FileStamp::of(path).newerThan(before)) {
            check->stop();
            // deleteLater is needed because this code runs inside the timer's own signal; deleting
            // the timer directly would destroy the sender while it is still emitting.
            check->deleteLater();
            (new ToastWidget(this))->showMessage(tr("Screen shot saved successfully"), kToastMs);
            return;
        }
        if (++*failures == kSnapshotChecks) {
            (new ToastWidget(this))->showMessage(tr("Failed to save screen shot!"), kToastMs);
            check->stop();
            check->deleteLater();
        }
    });
    check->start(kSnapshotCheckMs);
}

// Expects a real change of state, as both callers in this file ensure. Entering twice would record
// the panels as already hidden, and leaving would then not bring them back.
void VelmoraStudio::setFullScreen(bool on) {
    using BorderFunction = void (*)(QWindow*, bool);
    // Actions, flags and the panels listed below are matched by index, so the three lists must
    // keep the same order: footage, timeline, stitching.
    QAction* const actions[] = {ui->action_footages_panel, ui->action_timeline_panel, ui->action_stitching_panel};
    bool* const shown[] = {&footageListShownBeforeFullScreen, &timelineShownBeforeFullScreen,
                           &stitchingShownBeforeFullScreen};
    if (on) {
        // Only some platforms keep a border on full-screen windows; elsewhere there is none to keep.
        if (auto border = reinterpret_cast<BorderFunction>(
                QGuiApplication::platformFunction(QByteArrayLiteral("WindowsSetHasBorderInFullScreen")))) {
            if (windowHandle()) border(windowHandle(), true);
        }
        // Read before showFullScreen changes the window state, since it decides which state to
        // return to.
        maximizedBeforeFullScreen = isMaximized();
        showFullScreen();
        const QWidget* panels[] = {footageListPanel, timelinePanel, stitchingPreferencePanel};
        // All three are recorded before the first one is hidden, so hiding one panel cannot affect
        // what is noted for another.
        for (int i = 0; i < 3; ++i) *shown[i] = panels[i]->isVisible();
        for (int i = 0; i < 3; ++i) {
            // A panel that was hidden is skipped, because triggering its action would show it. For
            // the others the trigger does the hiding, and the check mark is then set outright,
            // whatever the trigger made of it.
            if (!*shown[i]) continue;
            actions[i]->activate(QAction::Trigger);
            actions[i]->setChecked(false);
        }
        ui->menuBar->hide();
        ui->statusBar->hide();
    } else {
        // Back to the window the user had: a maximized one stays maximized.
        if (maximizedBeforeFullScreen) {
            showMaximized();
        } else {
            showNormal();
        }
        for (int i = 0; i < 3; ++i) {
            // Only panels that were visible on entering are triggered again; one the user had
            // closed beforehand stays closed.
            if (!*shown[i]) continue;
            actions[i]->activate(QAction::Trigger);
            actions[i]->setChecked(true);
        }
        ui->menuBar->show();
        ui->statusBar->show();
    }
    playerWidget->toolBar()->setFullScreenIcon(on);
}

// Acts on release, so Ctrl must still be held when the letter or Backspace comes up. Unhandled
// keys are ignored explicitly, which lets Qt pass the event on to a parent.
void VelmoraStudio::keyReleaseEvent(QKeyEvent* event) {
    const bool control = event->modifiers() & Qt::ControlModifier;
    if (event->key() == Qt::Key_Escape && isFullScreen()) {
        setFullScreen(false);
    } else if (event->key() == Qt::Key_A && control) {
        footageListPanel->setFocus(Qt::OtherFocusReason);
        footageListPanel->listWidget()->selectAll();
    } else if (event->key() == Qt::Key_Backspace && control) {
        onDeleteKeyframe();
    } else {
        event->ignore();
        return;
    }
    event->accept();
}

void VelmoraStudio::onFileAboutToShow() {
    const QString current = currentFile();
    if (current.isEmpty()) return;
    // Batch export needs at least two selected files; a single one goes through the ordinary
    // export.
    ui->action_batch_exporting->setEnabled(footageListPanel->selectedFiles().size() > 1);
    const MediaMetadata meta = MetadataCache::instance()->resolveMetadata(current);
    StudioApplication* app = studioApp();
    // The conditional applies to the whole "app and mode 1" test. In mode 1 the clip must be a
    // panoramic video; in other modes, or without an application object, it must have an offset.
    ui->action_export->setEnabled(app && app->previewerMode() == 1 ? meta.isPanoramicVideo : meta.hasOffset);
    ui->action_save_file->setEnabled(isWindowModified());
}

void VelmoraStudio::onEditAboutToShow() {
    StudioApplication* app = studioApp();
    if (!app || app->previewerMode() == 0) {
        for (QAction* action : {ui->action_clear_all, ui->action_add_keyframe, ui->action_copy_keyframe,
                                ui->action_paste_keyframe, ui->action_delete_keyframe})
            action->setEnabled(false);
        return;
    }
    // The same rule as in refreshPasteKeyframe, which covers copies made while the menu stays
    // closed; change both together.
    ui->action_paste_keyframe->setEnabled(!app->copiedKeyframe().isEmpty());
    ui->action_clear_all->setEnabled(true);
    ui->action_add_keyframe->setEnabled(true);
    // Without a selection these two keep their state: the commands check the selection themselves.
    if (!app->selectedKeyframe().isEmpty()) {
        ui->action_delete_keyframe->setEnabled(true);
        ui->action_copy_keyframe->setEnabled(true);
    }
}

void VelmoraStudio::refreshPasteKeyframe() {
    if (!ui) return;
    StudioApplication* app = studioApp();
    ui->action_paste_keyframe->setEnabled(app && app->previewerMode() != 0 && !app->copiedKeyframe().isEmpty());
}

void VelmoraStudio::onPlayAboutToShow() {
    const MediaMetadata meta = MetadataCache::instance()->resolveMetadata(currentFile());
    // The volume actions are offered for videos other than bullet-time ones, so a photo disables
    // all three.
    const bool audible = meta.isVideo && !meta.isBulletTime;
    for (QAction* action : {ui->action_level_up, ui->action_level_down, ui->action_mute}) action->setEnabled(audible);
}

void VelmoraStudio::sendOffsetChanged() {
    // Only the offset flag is set and the other fields keep their defaults. The new offset itself
    // is not sent, so it has to be stored before this is called.
    StitchingOptions options;
    options.offsetChanged = true;
    playerWidget->canvas()->onStitchingOptionsChanged(QVariant::fromValue(options));
}

void VelmoraStudio::onOffsetCalibration(bool rebuild) {
    const std::shared_ptr<kelrender::Asset> asset = playerWidget->canvas()->currentAsset();
    if (!asset) {
        LLOG(VERBOSE) << "Current asset path is invalid";
        return;
    }
    const QString path = currentFile();
    // Without a rebuild nothing is calculated or stored, and the canvas is just told that the
    // offset changed.
    if (rebuild) {
        // One calibration at a time: a request that arrives while another runs is dropped without
        // a message.
        if (CalibrationRunner::running()) return;
        // The file is read here; the calibration itself runs off the GUI thread. The offset in
        // force is the measure a result must reach.
        const std::string inForce = MetadataCache::instance()->resolveMetadata(path).offset;
        // The cached offset takes precedence, and the asset's own is used only when the cache has
        // none.
        OffsetHelper helper(inForce.empty() ? asset->GetOffset() : inForce);
        const double timeMs = double(playerWidget->canvas()->currentTimeMs());
        // Captures locals by reference, so it may be called only while this function is still
        // running. A DNG file is prepared from its path alone; other files also need the playback
        // position in milliseconds.
        const auto prepare = [&] {
            return util::PathResolver::isDngFile(path) ? helper.prepareDng(path) : helper.prepareSnapshot(timeMs, path);
        };
        std::string result;
        // A failure leaves the offset in force and the saved calibration, so the stitch stays.
        if (!CalibrationRunner::run(helper, result, this, tr("Calibrating the lenses..."), prepare)) {
            const QString reason = helper.failure().empty() ? tr("the calibration stopped with an error")
                                                            : QString::fromStdString(helper.failure());
            showStatus(tr("Lens calibration failed, the offset is unchanged."));
            warn(tr("Lens calibration failed, the offset is unchanged.\nReason: %1.").arg(reason));
            return;
        }
        // Reached only after a successful run. The result goes to the cache, both as custom and as
        // current offset, and to the project if there is one, all before the canvas is notified.
        MetadataCache::instance()->setCustomOffset(path, result);
        MetadataCache::instance()->setOffset(path, result);
        StudioApplication* app = studioApp();
        if (const auto project = app ? app->currentProject() : nullptr)
            project->stitching().setCalibrateOffset(QString::fromStdString(result));
        updateWindowTitle(path);
        setWindowModified(true);
        showStatus(tr("Lens calibration applied."));
        (new ToastWidget(this))->showMessage(tr("Lens calibration applied."), kToastMs);
    }
    sendOffsetChanged();
}

void VelmoraStudio::onOffsetReset() {
    const QString path = currentFile();
    const MediaMetadata meta = MetadataCache::instance()->resolveMetadata(path);
    // The capture mode picks which stored offset to return to. If that one is empty, the offset
    // already in force is written back, so the reset never replaces a usable value with an empty
    // one.
    std::string offset = meta.captureMode == 1 ? meta.originalOffset : meta.offset3d;
    if (offset.empty()) offset = meta.offset;
    MetadataCache::instance()->setOffset(path, offset);
    // Clearing the custom offset here and the project's calibration below removes both other
    // records of a calibration; leaving either would keep a value that no longer matches the
    // offset in force.
    MetadataCache::instance()->setCustomOffset(path, std::string());
    StudioApplication* app = studioApp();
    if (const auto project = app ? app->currentProject() : nullptr) project->stitching().setCalibrateOffset(QString());
    markModified();
    sendOffsetChanged();
    showStatus(tr("Lens calibration reset."));
    (new ToastWidget(this))->showMessage(tr("Lens calibration reset."), kToastMs);
}

}  // namespace studio
