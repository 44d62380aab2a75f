/*
 * Builds the control bar of the player and keeps it in step with the opened file. Mode clicks and
 * menu choices update the bar and the application or the settings, then go out as signals.
 * updateForMetadata() and setControlsEnabled() adapt the controls to the file's metadata. The two
 * spin boxes edit the recording's "point0" keyframe: loading fills them from it, and their change
 * slots write back to it, sharing its values under a mutex.
 */
#include "widgets/player/PlayerSwitcher.h"

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QWheelEvent>

#include "widgets/player/WorkspaceContext.h"
#include "models/MainWindowAccessor.h"
#include "models/ProjectSettings.h"
#include "utilities/WorkspaceSettings.h"
#include "utilities/metadata_cache.h"
#include "widgets/common/CustomButton.h"
#include "widgets/common/StyledBackground.h"
#include "widgets/common/CustomMessageBox.h"

namespace studio {

namespace {

const char kActiveStyle[] = "background: #2E2E2E; border: 1px solid #303030;border-radius: 2px;";
const char kInactiveStyle[] = "background: transparent; border: none; border-radius: 0px";
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 0.017453292519943295;
// In radians, as keyframes store it: the spin box shows it as 59.71 degrees. Both defaults apply
// when the project has no "point0" keyframe to read.
constexpr float kDefaultFov = 1.0421360731124878f;
constexpr float kDefaultDistance = 0.8125f;

// `data` identifies the menu action and `mode` is the PanoViewMode sent out. The two differ:
// Fisheye has data 3 but mode 0, so they must not be exchanged.
struct ProjectionEntry {
    const char* text;
    const char* icon;
    int data;
    PanoViewMode mode;
};

// The texts are only marked for translation here; tr() translates them when the menu is built.
const ProjectionEntry kProjections[] = {
    {QT_TRANSLATE_NOOP("studio::PlayerSwitcher", "Asteroid"), ":/player/asteroid", 1, 1},
    {QT_TRANSLATE_NOOP("studio::PlayerSwitcher", "Crystal View"), ":/player/crystalball", 2, 2},
    {QT_TRANSLATE_NOOP("studio::PlayerSwitcher", "Fisheye"), ":/player/fisheye", 3, 0},
    {QT_TRANSLATE_NOOP("studio::PlayerSwitcher", "Perspective"), ":/player/perspective", 4, 3},
    {QT_TRANSLATE_NOOP("studio::PlayerSwitcher", "Equirectangular"), ":/player/singlelen", 5, 4},
};

QString ProjectionIcon(int mode) {
    for (const ProjectionEntry& entry : kProjections) {
        if (entry.mode == mode) return entry.icon;
    }
    // A mode without an entry, such as 5 for no preset, gets the same icon as Equirectangular.
    return QStringLiteral(":/player/singlelen");
}

QPushButton* ModeButton(const QString& icon, const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(QIcon(icon), text, parent);
    button->setObjectName(name);
    button->setMinimumSize(110, 32);
    button->setIconSize(QSize(24, 24));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

PlayerSwitcher::PlayerSwitcher(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("playerSwitcher"));
    setFixedHeight(50);
    // Both names are aliases of int. Registering them lets Qt resolve the alias names when signal
    // arguments are looked up by type name.
    qRegisterMetaType<PanoViewMode>("PanoViewMode");
    qRegisterMetaType<PreviewerMode>("PreviewerMode");

    leftFrame_ = new QFrame(this);
    leftFrame_->setObjectName(QStringLiteral("paddingFrame"));
    leftFrame_->setMinimumWidth(120);
    fovLabel_ = new QLabel(tr("fov:"), leftFrame_);
    fovSpin_ = new QDoubleSpinBox(leftFrame_);
    fovSpin_->setRange(1.0, 179.0);
    fovSpin_->setSingleStep(0.5);
    fovSpin_->setMinimumWidth(35);
    distanceLabel_ = new QLabel(tr("distance:"), leftFrame_);
    distanceSpin_ = new QDoubleSpinBox(leftFrame_);
    distanceSpin_->setRange(0.0, 1.8);
    distanceSpin_->setSingleStep(0.01);
    distanceSpin_->setMinimumWidth(35);
    auto* leftLayout = new QHBoxLayout(leftFrame_);
    leftLayout->setSpacing(3);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* widget : std::initializer_list<QWidget*>{fovLabel_, fovSpin_, distanceLabel_, distanceSpin_})
        leftLayout->addWidget(widget);
    showBulletTimeControls(false);

    panoModeButton_ = ModeButton(":/player/panomode", tr("Pano Mode"), "panoMode", this);
    captureModeButton_ = ModeButton(":/player/recordmode", tr("Capture Mode"), "captureMode", this);

    containerFrame_ = new QFrame(this);
    containerFrame_->setObjectName(QStringLiteral("containerFrame"));
    containerFrame_->setMinimumWidth(140);
    projectionButton_ = new CustomButton(tr("Switch Projection"), ":/player/singlelen", containerFrame_);
    projectionButton_->setFixedSize(24, 24);
    projectionButton_->setDisabled(false);
    auto* containerLayout = new QHBoxLayout(containerFrame_);
    containerLayout->setSpacing(5);
    containerLayout->setContentsMargins(0, 0, 0, 0);
    containerLayout->addStretch(1);
    containerLayout->addWidget(projectionButton_);

    projectionMenu_ = new QMenu(this);
    projectionMenu_->setObjectName(QStringLiteral("panoModeSwitcher"));
    for (const ProjectionEntry& entry : kProjections) {
        QAction* action = projectionMenu_->addAction(QIcon(entry.icon), tr(entry.text));
        action->setData(entry.data);
        // The actions share one slot, which finds the chosen one through sender() and its data.
        connect(action, &QAction::triggered, this, &PlayerSwitcher::onChooseProjectionMode);
    }
    projectionButton_->setMenu(projectionMenu_);
    updateProjectionIcon(true);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 8, 0);
    layout->addWidget(leftFrame_);
    layout->addStretch(1);
    auto* modes = new QHBoxLayout;
    modes->setSpacing(0);
    modes->setContentsMargins(0, 0, 0, 0);
    modes->addWidget(panoModeButton_);
    modes->addWidget(captureModeButton_);
    layout->addLayout(modes);
    layout->addStretch(1);
    layout->addWidget(containerFrame_);

    panoModeButton_->setStyleSheet(kActiveStyle);
    captureModeButton_->setStyleSheet(kInactiveStyle);

    connect(panoModeButton_, &QPushButton::clicked, this, &PlayerSwitcher::onPanoModeClicked);
    connect(captureModeButton_, &QPushButton::clicked, this, &PlayerSwitcher::onCaptureModeClicked);
    // Connected after the ranges are set: setRange() moves the fov box from 0 to 1.0, and that
    // change would otherwise reach onFovEdited() during construction.
    connect(fovSpin_, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &PlayerSwitcher::onFovEdited);
    connect(distanceSpin_, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &PlayerSwitcher::onDistanceEdited);
    connect(projectionMenu_, &QMenu::aboutToHide, this, [this] { projectionButton_->setDisabled(false); });
    // The filters let eventFilter() replace the boxes' own wheel handling.
    fovSpin_->installEventFilter(this);
    distanceSpin_->installEventFilter(this);
}

void PlayerSwitcher::showBulletTimeControls(bool show) {
    for (QWidget* widget : std::initializer_list<QWidget*>{fovLabel_, fovSpin_, distanceLabel_, distanceSpin_})
        widget->setVisible(show);
}

// Switches the bar and tells the application, but emits nothing; the click handlers send
// previewerModeChanged themselves. Any value other than 0 counts as capture mode, where no
// projection can be chosen.
void PlayerSwitcher::setPreviewerMode(int mode) {
    if (StudioApplication* app = studioApp()) app->setPreviewerMode(mode);
    if (mode != 0) {
        panoModeButton_->setStyleSheet(kInactiveStyle);
        captureModeButton_->setStyleSheet(kActiveStyle);
        projectionButton_->hide();
        return;
    }
    panoModeButton_->setStyleSheet(kActiveStyle);
    captureModeButton_->setStyleSheet(kInactiveStyle);
    leftFrame_->show();
    updateProjectionIcon(true);
    projectionButton_->show();
}

// With true the icon shows the projection last saved in the settings; with false it is the fixed
// single-lens icon.
void PlayerSwitcher::updateProjectionIcon(bool fromSettings) {
    projectionButton_->setIconBasePath(fromSettings
                                           ? ProjectionIcon(WorkspaceSettings::instance()->lastPreviewPanoMode())
                                           : QStringLiteral(":/player/singlelen"));
}

void PlayerSwitcher::onPanoModeClicked() {
    setPreviewerMode(0);
    emit previewerModeChanged(0);
}

void PlayerSwitcher::onCaptureModeClicked() {
    StudioApplication* app = studioApp();
    const QString file = app ? app->currentFile() : QString();
    // Without an open file the click does nothing, not even a warning.
    if (file.isEmpty()) return;
    const MediaMetadata meta = MetadataCache::instance()->resolveMetadata(file);
    // Files that fail this test leave the mode as it was and lead to the warning below.
    if (meta.isPanoramicVideo && !meta.isBulletTime && meta.captureMode == 1) {
        // The application learns the mode before the signal goes out, so that listeners asking it
        // find the new one.
        setPreviewerMode(1);
        emit previewerModeChanged(1);
        return;
    }
    CustomMessageBox::warning(this, QApplication::applicationName(),
                              tr("Screen capture doesn't support images, bullet time videos and non panoramic videos"),
                              CustomMessageBox::Ok);
}

// Kept for the meta-object table; nothing connects or calls it.
void PlayerSwitcher::onChooseViewMode() {}

void PlayerSwitcher::onChooseProjectionMode() {
    auto* action = qobject_cast<QAction*>(sender());
    // sender() is null when the slot is called directly rather than by a signal.
    if (!action) return;
    const int data = action->data().toInt();
    for (const ProjectionEntry& entry : kProjections) {
        // Matches on the action's data, not on the mode: choosing Fisheye finds data 3 and emits
        // mode 0.
        if (entry.data != data) continue;
        projectionButton_->setIconBasePath(entry.icon);
        // Saved so that updateProjectionIcon(true) can show this choice again later.
        WorkspaceSettings::instance()->setLastPreviewPanoMode(entry.mode);
        projectionButton_->setDisabled(false);
        emit projectionModeChanged(entry.mode);
        return;
    }
}

// A bullet time file gets the fov and distance boxes and leaves only Fisheye enabled in the menu.
// For other files the icon follows the saved projection if they are panoramas, and is the fixed
// one if not.
void PlayerSwitcher::updateForMetadata(const MediaMetadata& meta) {
    showBulletTimeControls(meta.isBulletTime);
    projectionButton_->setVisible(!meta.isBulletTime && meta.captureMode == 1);
    for (QAction* action : projectionMenu_->actions()) {
        // 3 is the data of the Fisheye action; its mode value is 0.
        if (action->data().toInt() != 3) action->setEnabled(!meta.isBulletTime);
    }
    if (meta.isBulletTime)
        projectionButton_->setIconBasePath(":/player/fisheye");
    else
        updateProjectionIcon(meta.isPanorama);
}

// Whether enabling or disabling, this ends in pano mode, and does so without emitting
// previewerModeChanged.
void PlayerSwitcher::setControlsEnabled(bool enabled, const QString& path) {
    const MediaMetadata meta = MetadataCache::instance()->resolveMetadata(path);
    projectionButton_->setDisabled(!(enabled && meta.isPanorama));
    if (enabled) {
        showBulletTimeControls(meta.isBulletTime);
        projectionButton_->setVisible(!meta.isBulletTime && meta.captureMode == 1);
        if (meta.isBulletTime) {
            float fov = kDefaultFov;
            float distance = kDefaultDistance;
            if (const std::shared_ptr<ProjectSettings> project = currentProject()) {
                const TransitionKeyFrame point0 = project->timeline().recording().keyframe("point0");
                if (const sp<KeyFrame> frame = point0.keyFrame()) {
                    // Held only while the two values are copied. The setValue() calls below can
                    // run onFovEdited() and onDistanceEdited(), which lock the same mutex; still
                    // holding it there would block this thread on itself.
                    std::lock_guard<std::mutex> lock(KeyFrame::valuesMutex());
                    fov = frame->info.fov;
                    distance = frame->info.distance;
                }
            }
            // Converts radians to degrees for display. A changed value fires valueChanged, so the
            // edit slot also runs while the boxes are being filled.
            fovSpin_->setValue(fov * kDegreesPerRadian);
            distanceSpin_->setValue(distance);
        }
        panoModeButton_->setEnabled(true);
    } else {
        showBulletTimeControls(false);
        panoModeButton_->setEnabled(false);
    }
    captureModeButton_->setEnabled(enabled);
    setPreviewerMode(0);
}

// Takes degrees from the spin box and stores radians: 90 becomes about 1.5708. The signal goes out
// even without a project or keyframe, so listeners still get the new value.
void PlayerSwitcher::onFovEdited(double degrees) {
    const float fov = float(degrees * kRadiansPerDegree);
    if (const std::shared_ptr<ProjectSettings> project = currentProject()) {
        RecordingModel& recording = project->timeline().recording();
        TransitionKeyFrame point0 = recording.keyframe("point0");
        if (const sp<KeyFrame> frame = point0.keyFrame()) {
            {
                // The inner scope releases the mutex before updateKeyframe(), so nothing that call
                // leads to has to wait for a lock this thread holds.
                std::lock_guard<std::mutex> lock(KeyFrame::valuesMutex());
                frame->info.fov = fov;
            }
            recording.updateKeyframe(point0);
        }
    }
    emit fovChanged(fov);
}

// Follows the same path as onFovEdited(), but the distance needs no unit conversion.
void PlayerSwitcher::onDistanceEdited(double value) {
    const float distance = float(value);
    if (const std::shared_ptr<ProjectSettings> project = currentProject()) {
        RecordingModel& recording = project->timeline().recording();
        TransitionKeyFrame point0 = recording.keyframe("point0");
        if (const sp<KeyFrame> frame = point0.keyFrame()) {
            {
                std::lock_guard<std::mutex> lock(KeyFrame::valuesMutex());
                frame->info.distance = distance;
            }
            recording.updateKeyframe(point0);
        }
    }
    emit distanceChanged(distance);
}

bool PlayerSwitcher::eventFilter(QObject* watched, QEvent* event) {
    auto* spin = qobject_cast<QDoubleSpinBox*>(watched);
    if (spin && (spin == fovSpin_ || spin == distanceSpin_)) {
        if (event->type() == QEvent::Wheel) {
            // These match the boxes' single steps. The float 0.01 is slightly off as a double, but
            // the box rounds to two decimals, so 0.81 still moves to 0.82.
            const double step = spin == fovSpin_ ? 0.5 : double(0.01f);
            const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
            // Only the sign of the wheel movement counts: 120 and 240 both add one step.
            // setValue() keeps the result in range, so 178.8 degrees goes to 179, not 179.3.
            spin->setValue(delta > 0 ? spin->value() + step : spin->value() - step);
            // The project is marked as modified here and not in the edit slots, which also run
            // when setControlsEnabled() fills the boxes.
            MainWindowAccessor::instance().setModified(true);
            // Consumes the event; otherwise the spin box would step a second time.
            return true;
        }
        // A button release is passed on after the mark, because the spin box needs it to finish
        // its own click on the arrows.
        if (event->type() == QEvent::MouseButtonRelease) MainWindowAccessor::instance().setModified(true);
    }
    return QWidget::eventFilter(watched, event);
}

// A QWidget subclass does not draw its style sheet background by itself, so it is painted here.
void PlayerSwitcher::paintEvent(QPaintEvent*) { paintStyledBackground(this); }

}  // namespace studio
