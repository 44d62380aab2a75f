/*
 * Builds a two-tab editor for what is selected on the timeline: a keyframe's time and camera pose,
 * or a transition's easing. selectKeyframe opens the matching tab and loadValues fills it with
 * signals blocked, so loading does not count as an edit. A user's change runs the other way: a
 * handler looks up the selection, alters a fetched keyframe or builds a transition, sets the
 * modified mark and emits the result. Selection and project are read from the application at each
 * use, so its selected name must match the one given to selectKeyframe.
 */
#include "widgets/keyframe/KeyFrameSettingsDock.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

#include "app/StudioApplication.h"
#include "models/MainWindowAccessor.h"
#include "models/ProjectSettings.h"
#include "utilities/metadata_cache.h"
#include "widgets/common/CustomMessageBox.h"
#include "widgets/common/FootageDelegate.h"

namespace studio {

namespace {

constexpr int kModeRole = Qt::UserRole + 1;
// Radians to degrees, 180 / pi. Poses are held in radians while the fields show degrees, so
// loading multiplies by this and editing multiplies by pi / 180.
constexpr double kDegrees = 57.29577951308232;
constexpr float kDegreesF = 57.29578f;

// Null when the running application object is not a StudioApplication; the callers test for that
// before using it.
StudioApplication* application() { return qobject_cast<StudioApplication*>(qApp); }

std::shared_ptr<ProjectSettings> currentProject() {
    auto* app = application();
    return app ? app->currentProject() : nullptr;
}

QString selectedName() {
    auto* app = application();
    return app ? app->selectedKeyframe() : QString();
}

struct Preset {
    double tilt, fov, distance;
};
// Indexed by projection mode, so the order must match the icons in projectionList_. Angles are in
// degrees, as the fields take them: mode 1 looks straight down (tilt -90) with a 137 degree fov at
// distance 1.0.
const Preset kPresets[] = {{0, 75, 0.6}, {-90, 137, 1.0}, {0, 75, 1.8}, {0, 90, 0}};

// The field starts without a parent; the layout it is added to hands it to the page widget, which
// then owns it.
QDoubleSpinBox* numberField(int decimals, double lo, double hi, double step, int maxWidth) {
    auto* field = new QDoubleSpinBox;
    field->setDecimals(decimals);
    field->setRange(lo, hi);
    field->setSingleStep(step);
    field->setMaximumWidth(maxWidth);
    return field;
}

// Shows a value without emitting valueChanged. An unblocked setValue would come back through
// onFieldChanged or onSecondChanged as if the user had typed it. The field still rounds to its
// decimals and clamps to its range.
void setBlocked(QDoubleSpinBox* field, double value) {
    const QSignalBlocker blocker(field);
    field->setValue(value);
}

}  // namespace

// Fills both pages first and connects the handlers last, so nothing emitted during setup is taken
// for an edit. The seconds field stops at 59.999, which leaves whole minutes to the minute field,
// and its three decimals match the millisecond times of the keyframes.
KeyFrameSettingsDock::KeyFrameSettingsDock(QWidget* parent)
    : QTabWidget(parent),
      keyframePage_(new QWidget),
      transitionList_(new QListWidget),
      minuteField_(new QSpinBox),
      secondField_(numberField(3, 0, 59.999, 1, 65)),
      panField_(numberField(1, -360, 360, 1, 55)),
      tiltField_(numberField(1, -90, 90, 1, 55)),
      fovField_(numberField(1, 1, 179, 1, 55)),
      distanceField_(numberField(2, 0, 1.8, 0.05, 55)),
      deleteButton_(new QPushButton(tr("Delete"))),
      projectionList_(new QListWidget),
      colonLabel_(new QLabel(":")) {
    setObjectName("timelineSettingsDock");
    // Signal arguments need a registered metatype to travel through a queued connection, under the
    // name the signal is declared with. That is why the PanoViewMode alias is registered although
    // it is only an int.
    qRegisterMetaType<TransitionKeyFrame>("TransitionKeyFrame");
    qRegisterMetaType<Transition>("Transition");
    qRegisterMetaType<PanoViewMode>("PanoViewMode");
    qRegisterMetaType<SphericalRenderInfo>("SphericalRenderInfo");
    qRegisterMetaType<int64_t>("int64_t");
    setAttribute(Qt::WA_MacShowFocusRect, false);
    transitionList_->setObjectName("transitionList");
    minuteField_->setSingleStep(1);
    minuteField_->setMinimumWidth(55);
    deleteButton_->setObjectName("deleteKeyframeButton");
    deleteButton_->setToolTip(tr("Delete selected keyframe"));
    deleteButton_->setCursor(Qt::PointingHandCursor);
    projectionList_->setObjectName("projectionList");
    // All six fields share this object's eventFilter, which takes over the Up and Down keys.
    for (QAbstractSpinBox* field :
         {static_cast<QAbstractSpinBox*>(minuteField_), static_cast<QAbstractSpinBox*>(secondField_),
          static_cast<QAbstractSpinBox*>(panField_), static_cast<QAbstractSpinBox*>(tiltField_),
          static_cast<QAbstractSpinBox*>(fovField_), static_cast<QAbstractSpinBox*>(distanceField_)}) {
        field->installEventFilter(this);
        field->setAttribute(Qt::WA_MacShowFocusRect, false);
    }

    auto* pageLayout = new QVBoxLayout(keyframePage_);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QWidget;
    top->setObjectName("keyframeSettingsTopContainer");
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(2, 5, 2, 5);
    topLayout->setSpacing(0);
    topLayout->addWidget(projectionList_);
    topLayout->addStretch();
    topLayout->addWidget(deleteButton_);
    pageLayout->addWidget(top);

    auto* form = new QFormLayout;
    form->setContentsMargins(5, 5, 2, 5);
    form->setFormAlignment(Qt::AlignHCenter);
    form->setLabelAlignment(Qt::AlignRight);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(5);
    auto* timeFrame = new QFrame;
    auto* timeLayout = new QHBoxLayout(timeFrame);
    timeLayout->setContentsMargins(0, 0, 0, 0);
    timeLayout->setSpacing(2);
    timeLayout->addWidget(minuteField_);
    timeLayout->addWidget(colonLabel_);
    timeLayout->addWidget(secondField_);
    form->addRow(tr("Timestamp:"), timeFrame);
    form->addRow(tr("Pan Angle:"), panField_);
    form->addRow(tr("Tilt Angle:"), tiltField_);
    form->addRow(tr("Fov:"), fovField_);
    form->addRow(tr("Distance:"), distanceField_);
    pageLayout->addLayout(form);
    pageLayout->addStretch();

    projectionList_->setViewMode(QListView::IconMode);
    projectionList_->setIconSize(QSize(24, 24));
    projectionList_->setResizeMode(QListView::Adjust);
    projectionList_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    projectionList_->setFixedHeight(25);
    projectionList_->setItemDelegate(new FootageDelegate(projectionList_));
    const char* icons[] = {":/player/fisheye", ":/player/asteroid", ":/player/crystalball", ":/player/perspective"};
    // Row number and mode are the same here, and other code depends on it: currentProjectionMode
    // returns the row, loadValues selects a row by mode, and onPresetClicked uses the stored mode
    // as an index into kPresets.
    for (int mode = 0; mode < 4; ++mode) {
        auto* item = new QListWidgetItem(QIcon(icons[mode]), QString());
        item->setData(kModeRole, mode);
        item->setSizeHint(QSize(24, 24));
        projectionList_->addItem(item);
    }
    projectionList_->setCurrentRow(0);

    transitionList_->setItemDelegate(new FootageDelegate(transitionList_));
    const QString texts[] = {tr("Smooth Dissolve"),  tr("Slip-In Fade-Out"), tr("Fade-In Slip-Out"),
                             tr("Slip-In Slip-Out"), tr("Fade-In Fade-Out"), tr("None")};
    const char* easingIcons[] = {":/timeline/smooth_transition", ":/timeline/qs_transition",
                                 ":/timeline/sq_transition",     ":/timeline/qq_transition",
                                 ":/timeline/ss_transition",     ":/timeline/none_transition"};
    // The row is also the easing value: loadValues selects the row numbered easing(), and
    // onEasingChanged sends the row back as the easing. Reordering these entries would change what
    // existing transitions mean.
    for (int row = 0; row < 6; ++row) {
        auto* item = new QListWidgetItem(QIcon(easingIcons[row]), texts[row]);
        item->setData(kModeRole, row);
        transitionList_->addItem(item);
    }

    addTab(keyframePage_, tr("Key Frame"));
    addTab(transitionList_, tr("Transitions"));

    // The four pose fields share one handler; the captured pointer tells onFieldChanged which part
    // of the pose to write.
    for (QDoubleSpinBox* field : {panField_, tiltField_, fovField_, distanceField_}) {
        connect(field, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                [this, field](double value) { onFieldChanged(field, value); });
    }
    connect(minuteField_, QOverload<int>::of(&QSpinBox::valueChanged), this, &KeyFrameSettingsDock::onMinuteChanged);
    connect(secondField_, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &KeyFrameSettingsDock::onSecondChanged);
    // itemClicked rather than a row change, so clicking the preset that is already current applies
    // its view again.
    connect(projectionList_, &QListWidget::itemClicked, this, &KeyFrameSettingsDock::onPresetClicked);
    connect(transitionList_, &QListWidget::currentRowChanged, this, &KeyFrameSettingsDock::onEasingChanged);
    connect(deleteButton_, &QPushButton::clicked, this, &KeyFrameSettingsDock::deleteKeyframeClicked);
}

// A '-' in the name marks a transition, as in "point0-point1"; a name without one is a keyframe.
// An empty name leaves the dock as it is.
void KeyFrameSettingsDock::selectKeyframe(const QString& name) {
    if (name.isEmpty()) return;
    const bool isTransition = name.contains('-');
    const int tab = isTransition ? 1 : 0;
    // Enable and switch first, disable the other tab last: QTabWidget moves to another tab by
    // itself when its current one is disabled. The show() call undoes the hide() from
    // disableEditing.
    setTabEnabled(tab, true);
    (isTransition ? static_cast<QWidget*>(transitionList_) : keyframePage_)->show();
    setCurrentIndex(tab);
    setTabEnabled(1 - tab, false);
    loadValues(name, isTransition);
}

// Greys out the dock as a whole. selectKeyframe does not lift this; only a call with false does.
void KeyFrameSettingsDock::setEditingDisabled(bool disabled) {
    setDisabled(disabled);
    setWindowOpacity(disabled ? 0.8 : 1.0);
}

// Closes both tabs and hides their pages until selectKeyframe opens one of them again.
void KeyFrameSettingsDock::disableEditing() {
    setTabEnabled(0, false);
    setTabEnabled(1, false);
    keyframePage_->hide();
    transitionList_->hide();
}

// With no preset selected the answer is 0 if the project has no keyframes yet, and otherwise 5,
// the value for a view that matches no preset.
int KeyFrameSettingsDock::currentProjectionMode() const {
    const auto selected = projectionList_->selectedItems();
    if (!selected.isEmpty()) return projectionList_->row(selected.first());
    const auto project = currentProject();
    if (project && project->timeline().recording().keyframes().isEmpty()) return 0;
    return 5;
}

// Returns a default keyframe when there is no selection, no project or no match. Callers take an
// empty name to mean that there is nothing to edit, and must test it before touching keyFrame().
TransitionKeyFrame KeyFrameSettingsDock::currentKeyframe() const {
    TransitionKeyFrame copy;
    const QString name = selectedName();
    const auto project = currentProject();
    if (name.isEmpty() || !project) return copy;
    project->timeline().recording().findKeyframe(name, copy);
    return copy;
}

// Finds the span, in milliseconds, in which the selected keyframe may move: the trim range,
// narrowed to the neighbouring keyframes where there are any. For keyframes at 10000, 15000 and
// 20000 the middle one gets 10000 to 20000. Without a project lo and hi stay untouched, so the
// caller must initialise them.
void KeyFrameSettingsDock::timeBounds(int64_t& lo, int64_t& hi) const {
    const auto project = currentProject();
    if (!project) return;
    const RecordingModel& recording = project->timeline().recording();
    lo = project->timeline().trimStart();
    hi = project->timeline().trimEnd();
    const QString name = selectedName();
    if (name.isEmpty()) return;
    const int64_t before = recording.getPrecedingTime(name);
    const int64_t after = recording.getSuccessorTime(name);
    // A preceding time of 0 is a real neighbour at the very start, while a negative one means
    // none. For the successor, 0 or less means none.
    if (before >= 0) lo = before;
    if (after > 0) hi = after;
}

void KeyFrameSettingsDock::loadValues(const QString& name, bool isTransition) {
    const auto project = currentProject();
    if (!project) return;
    const RecordingModel& recording = project->timeline().recording();
    if (isTransition) {
        // Without the blocker, selecting the row would run onEasingChanged and report an edit the
        // user did not make.
        const QSignalBlocker blocker(transitionList_);
        transitionList_->setCurrentRow(recording.transition(name).easing());
        return;
    }
    TransitionKeyFrame keyframe;
    if (!recording.findKeyframe(name, keyframe)) return;
    const SphericalRenderInfo& info = keyframe.keyFrame()->info;
    setBlocked(distanceField_, info.distance);
    setBlocked(fovField_, info.fov * kDegreesF);
    setBlocked(tiltField_, info.tilt * kDegrees);
    setBlocked(panField_, info.pan * kDegrees);
    const int64_t t = keyframe.keyFrame()->time;
    // Splits milliseconds into whole minutes and the rest in seconds: 125400 gives 2 minutes and
    // 125.4 - 120 = 5.4 seconds.
    const int m = int(t / 60000);
    setTimeFields(m, t / 1000.0 - 60 * m);
    const QSignalBlocker blocker(projectionList_);
    if (keyframe.panoMode() == 5) {
        projectionList_->clearSelection();
        projectionList_->setCurrentRow(-1);
    } else {
        projectionList_->setCurrentRow(keyframe.panoMode());
    }
}

void KeyFrameSettingsDock::setTimeFields(int minutes, double seconds) {
    const auto project = currentProject();
    if (!project) return;
    // Both fields stay blocked until the end of the method. Otherwise the first setValue would
    // call moveTo with the new minutes and the old seconds.
    const QSignalBlocker minuteBlocker(minuteField_);
    const QSignalBlocker secondBlocker(secondField_);
    minuteField_->setValue(minutes);
    minuteField_->setRange(int(project->timeline().trimStart() / 60000), int(project->timeline().trimEnd() / 60000));
    secondField_->setValue(seconds);
    auto* app = application();
    const float rate = app ? MetadataCache::instance()->resolveMetadata(app->currentFile()).frameRate : 0.f;
    // One arrow step then moves the keyframe by one video frame, for example 0.04 s at 25 frames
    // per second. With no known rate the previous step stays.
    if (rate > 0) secondField_->setSingleStep(1.0 / rate);
}

void KeyFrameSettingsDock::onMinuteChanged(int newValue) { moveTo(newValue, secondField_->value(), true); }

void KeyFrameSettingsDock::onSecondChanged(double newValue) { moveTo(minuteField_->value(), newValue, false); }

// Common path for both time fields. It joins minutes and seconds, clamps the sum to timeBounds,
// refuses a time that another keyframe holds, and otherwise announces the move. minuteEdited tells
// which field the user changed, and so which one to correct.
void KeyFrameSettingsDock::moveTo(int minutes, double secondsValue, bool minuteEdited) {
    TransitionKeyFrame copy = currentKeyframe();
    if (copy.name().isEmpty()) return;
    int64_t lo = 0, hi = 0;
    timeBounds(lo, hi);
    float m = float(minutes);
    float s = float(secondsValue);
    const float total = 60 * m + s;
    const float hiSeconds = hi / 1000.0f;
    const float loSeconds = lo / 1000.0f;
    // The bounds include the neighbours' own times, so overshooting lands exactly on a neighbour
    // and is caught by hasKeyframeAt below. With bounds of 10 to 20 s and a keyframe at 15 s,
    // entering minute 1 gives 75 s, which is clamped to 0 min 20 s, the next keyframe's time.
    if (total > hiSeconds || total < loSeconds) {
        const float bound = total > hiSeconds ? hiSeconds : loSeconds;
        if (minuteEdited) m = std::trunc(bound / 60);
        s = bound - 60 * std::trunc(bound / 60);
    }
    const auto n = int64_t((60 * m + s) * 1000);
    const auto project = currentProject();
    const int64_t t = copy.keyFrame()->time;
    // A time that stays the keyframe's own (a value clamped back onto it) moves nothing and meets
    // no other keyframe.
    if (n == t) {
        // Only a clamped value needs the fields put back; digits being typed stay as they are.
        const int ownMinutes = int(t / 60000);
        const double ownSeconds = t / 1000.0 - 60 * ownMinutes;
        // The tolerance is half of the field's smallest step of 0.001 s, so rounding in the
        // display does not count as a difference.
        if (minuteField_->value() != ownMinutes || std::abs(secondField_->value() - ownSeconds) > 0.0005)
            setTimeFields(ownMinutes, ownSeconds);
        return;
    }
    if (project && project->timeline().recording().hasKeyframeAt(n)) {
        CustomMessageBox::warning(
            this, QApplication::applicationName(),
            tr("Keyframes should be in the trim range and one time point can only have one keyframe!"),
            QMessageBox::Ok);
        // Only the edited field is put back to the keyframe's stored time, since the other one
        // still shows it. Blocking keeps the correction from starting another move.
        if (minuteEdited) {
            const QSignalBlocker blocker(minuteField_);
            minuteField_->setValue(int(t / 60000));
        } else {
            setBlocked(secondField_, t / 1000.0 - 60 * (t / 60000));
        }
        return;
    }
    {
        // The clamped values may differ from what was typed. Written unblocked, each would call
        // moveTo again.
        const QSignalBlocker minuteBlocker(minuteField_);
        const QSignalBlocker secondBlocker(secondField_);
        minuteField_->setValue(int(m));
        secondField_->setValue(s);
    }
    copy.keyFrame()->time = n;
    MainWindowAccessor::instance().setModified(true);
    // Listeners get the whole keyframe with its new time first, then the name and the new time in
    // milliseconds.
    emit keyframeParamsChanged(copy);
    emit keyframeMoved(copy.name(), n);
}

// Converts the field's value to the stored form, degrees to radians for the angles and unchanged
// for distance. Typing 90 as the fov stores about 1.5708.
void KeyFrameSettingsDock::onFieldChanged(QDoubleSpinBox* field, double value) {
    TransitionKeyFrame copy = currentKeyframe();
    if (copy.name().isEmpty()) return;
    SphericalRenderInfo& info = copy.keyFrame()->info;
    float* stored = field == panField_    ? &info.pan
                    : field == tiltField_ ? &info.tilt
                    : field == fovField_  ? &info.fov
                                          : &info.distance;
    const float v = field == distanceField_ ? float(value) : float(value * M_PI / 180);
    // A value equal to the stored one is no edit, so it neither sets the modified mark nor emits.
    if (v == *stored) return;
    *stored = v;
    MainWindowAccessor::instance().setModified(true);
    emit keyframeParamsChanged(copy);
}

void KeyFrameSettingsDock::onPresetClicked(QListWidgetItem* item) {
    TransitionKeyFrame copy = currentKeyframe();
    if (copy.name().isEmpty() || !item) return;
    const int k = item->data(kModeRole).toInt();
    copy.setPanoMode(k);
    if (k >= 0 && k <= 3) {
        // These calls are deliberately not blocked: each field that changes goes through
        // onFieldChanged and emits keyframeParamsChanged. Pan has no preset and keeps its value.
        tiltField_->setValue(kPresets[k].tilt);
        fovField_->setValue(kPresets[k].fov);
        distanceField_->setValue(kPresets[k].distance);
    }
    // copy was fetched before the fields changed, so the pose is read back from them. Without
    // this, updateKeyframe would store the new mode with the old view.
    SphericalRenderInfo& info = copy.keyFrame()->info;
    info.tilt = float(tiltField_->value() * M_PI / 180);
    info.fov = float(fovField_->value() * M_PI / 180);
    info.distance = float(distanceField_->value());
    if (const auto project = currentProject()) project->timeline().recording().updateKeyframe(copy);
    MainWindowAccessor::instance().setModified(true);
    // Emitted after the recording is updated, so a listener that looks the keyframe up finds the
    // new mode.
    emit panoModeChanged(k);
}

void KeyFrameSettingsDock::onEasingChanged(int row) {
    const QString name = selectedName();
    if (name.isEmpty()) return;
    MainWindowAccessor::instance().setModified(true);
    emit transitionParamsChanged(Transition(name, row));
}

// Takes a pose from the view into the selected keyframe. It is ignored when a transition or
// nothing is selected.
void KeyFrameSettingsDock::onCameraTransformChanged(SphericalRenderInfo pose) {
    const QString name = selectedName();
    const auto project = currentProject();
    if (name.isEmpty() || name.contains('-') || !project) return;
    RecordingModel& recording = project->timeline().recording();
    TransitionKeyFrame stored = recording.keyframe(name);
    if (stored.name().isEmpty()) return;
    const SphericalRenderInfo& info = stored.keyFrame()->info;
    // The exact comparison stops a pose that merely repeats the stored one from setting the
    // modified mark and from turning a preset into mode 5.
    if (info.fov == pose.fov && info.distance == pose.distance && info.pan == pose.pan && info.tilt == pose.tilt)
        return;
    TransitionKeyFrame updated = currentKeyframe();
    updated.keyFrame()->info.fov = pose.fov;
    updated.keyFrame()->info.distance = pose.distance;
    updated.keyFrame()->info.pan = pose.pan;
    updated.keyFrame()->info.tilt = pose.tilt;
    updated.setPanoMode(5);
    recording.updateKeyframe(updated);
    MainWindowAccessor::instance().setModified(true);
    {
        const QSignalBlocker blocker(projectionList_);
        projectionList_->clearSelection();
        projectionList_->setCurrentRow(-1);
    }
    setBlocked(distanceField_, pose.distance);
    setBlocked(fovField_, pose.fov * kDegreesF);
    setBlocked(tiltField_, pose.tilt * kDegreesF);
    // The stored pan, fraction and all, turned into one round.
    setBlocked(panField_, std::fmod(pose.pan * kDegrees, 360.0));
    // The flag is up only while the signal is being delivered, so it reaches directly connected
    // slots; a queued slot would run after it has dropped.
    reportingViewPose_ = true;
    emit keyframeParamsChanged(updated);
    reportingViewPose_ = false;
}

// Handles Up and Down for the spin boxes before they see the key themselves; other events go on to
// them as usual.
bool KeyFrameSettingsDock::eventFilter(QObject* watched, QEvent* event) {
    auto* field = qobject_cast<QAbstractSpinBox*>(watched);
    if (field && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            // stepBy respects the range, so Up at the maximum changes nothing. A step that does
            // change the value emits valueChanged and is handled like typed input.
            field->stepBy(key == Qt::Key_Up ? 1 : -1);
            // Both the accept and the true result are needed: Qt offers a key press that is not
            // accepted to the parent widget next.
            event->accept();
            return true;
        }
    }
    event->ignore();
    return QTabWidget::eventFilter(watched, event);
}

}  // namespace studio
