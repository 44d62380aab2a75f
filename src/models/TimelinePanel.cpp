/*
 * Builds the timeline band and joins its parts by signals. A zoom slider move goes to the timeline
 * widget and to its keyframe model. A keyframe selected in that model comes back to the panel,
 * which opens the settings and may ask the player to seek, and a keyframe moved in the settings
 * goes to the model. The settings container starts hidden, and its visibility follows the keyframe
 * selection, the previewer mode and file changes.
 */
#include "models/TimelinePanel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>

#include "app/StudioApplication.h"
#include "models/KeyframeModel.h"
#include "models/MainWindowAccessor.h"
#include "models/ProjectSettings.h"
#include "models/TimelineWidget.h"
#include "models/TimelineZoomer.h"
#include "widgets/common/StyledBackground.h"

namespace studio {

namespace {
// Null when the running application is of another class, so callers check it before use.
StudioApplication* application() { return qobject_cast<StudioApplication*>(qApp); }
}  // namespace

// The members are created without a parent; adding them to the layouts, the splitter and the
// scroll area hands them over to the panel's widget tree, which deletes them.
TimelinePanel::TimelinePanel(QWidget* parent)
    : QWidget(parent),
      header_(new QWidget),
      settingsContainer_(new QWidget),
      zoomer_(new TimelineZoomer),
      timelineWidget_(new TimelineWidget),
      dock_(new KeyFrameSettingsDock),
      splitter_(new QSplitter(Qt::Horizontal)) {
    setObjectName("timelinePanel");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Of the 250 pixels the header takes 32, which leaves 218 for the splitter.
    setFixedHeight(250);
    header_->setObjectName("timelineHeader");
    settingsContainer_->setObjectName("settingsContainer");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    header_->setFixedHeight(32);
    auto* headerLayout = new QHBoxLayout(header_);
    headerLayout->setContentsMargins(8, 2, 0, 8);
    headerLayout->addWidget(new QLabel(tr("Composition")), 0, Qt::AlignLeft | Qt::AlignVCenter);
    headerLayout->addWidget(zoomer_, 0, Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(header_);

    auto* scrollArea = new QScrollArea;
    auto* frame = new QFrame;
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->setSpacing(0);
    frameLayout->addWidget(timelineWidget_);
    scrollArea->setWidget(frame);
    // The frame follows the viewport's size; without this it would keep its own size when the
    // panel is widened.
    scrollArea->setWidgetResizable(true);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    timelineWidget_->setEnabled(false);

    settingsContainer_->setMinimumWidth(220);
    settingsContainer_->setMaximumWidth(230);
    auto* containerLayout = new QHBoxLayout(settingsContainer_);
    containerLayout->setContentsMargins(0, 0, 0, 0);
    containerLayout->addWidget(dock_);
    settingsContainer_->hide();

    splitter_->setHandleWidth(0);
    splitter_->setOpaqueResize(true);
    splitter_->addWidget(settingsContainer_);
    splitter_->addWidget(scrollArea);
    layout->addWidget(splitter_);

    KeyframeModel* model = timelineWidget_->keyframeModel();
    // One slider signal feeds two receivers. Direct connections run in the order they were made,
    // so the widget handles the new zoom before the model does.
    connect(zoomer_, &TimelineZoomer::sliderChanged, timelineWidget_, &TimelineWidget::onTimelineZoomed);
    connect(zoomer_, &TimelineZoomer::sliderChanged, model, &KeyframeModel::timelineScaled);
    connect(model, &KeyframeModel::keyframeSelected, this, &TimelinePanel::onKeyframeSelected);
    connect(model, &KeyframeModel::keyframesChanged, this, &TimelinePanel::keyframeModelChanged);
    connect(dock_, &KeyFrameSettingsDock::panoModeChanged, this, &TimelinePanel::panoModeChanged);
    connect(dock_, &KeyFrameSettingsDock::keyframeMoved, model, &KeyframeModel::onKeyframeMoved);
    connect(timelineWidget_, &TimelineWidget::shouldScaleTimeline, this, &TimelinePanel::onScaleTimeline);
}

// An empty name means that nothing is selected: an open settings container stays open with editing
// off, so the layout doesn't jump.
void TimelinePanel::onKeyframeSelected(const QString& name, int64_t timeMs) {
    if (name.isEmpty()) {
        if (settingsContainer_->isVisible()) dock_->disableEditing();
        return;
    }
    if (settingsContainer_->isHidden()) settingsContainer_->show();
    dock_->setEditingDisabled(false);
    dock_->selectKeyframe(name);
    // A name with a hyphen is selected without moving the player.
    if (!name.contains('-')) emit playerShouldSeek(timeMs);
}

// The path isn't used: the old clips go and the settings close, while the zoom stays as it is,
// unlike in reset.
void TimelinePanel::onSwitchFile(const QString&) {
    timelineWidget_->removeAllClips();
    if (settingsContainer_->isVisible()) settingsContainer_->hide();
}

// Only the sign counts, so one call is one zoom step however large the delta, and zero does
// nothing.
void TimelinePanel::onScaleTimeline(int angleDelta) {
    if (angleDelta > 0) {
        zoomer_->onZoomOutClicked();
    } else if (angleDelta < 0) {
        zoomer_->onZoomInClicked();
    }
}

void TimelinePanel::previewFile(const QString& path) {
    if (path.isEmpty()) return;
    auto* app = application();
    // The project's stored zoom is set before the clip is added; without a project the current
    // zoom stays.
    if (const auto project = app ? app->currentProject() : nullptr)
        zoomer_->setValue(project->timeline().scaleFactor());
    timelineWidget_->addClip(0, path);
}

void TimelinePanel::reset() {
    timelineWidget_->removeAllClips();
    zoomer_->setValue(1);
    if (settingsContainer_->isVisible()) settingsContainer_->hide();
    // Cleared last, so that a change mark set by the steps above doesn't survive the reset.
    MainWindowAccessor::instance().setModified(false);
}

// Concerns the zoom control alone; the timeline widget's own enabled state isn't touched.
// Disabling also returns the zoom to 1.
void TimelinePanel::setTimelineEnabled(bool enabled, const QString& filePath) {
    zoomer_->setEnabledForFile(enabled, filePath);
    if (!enabled) zoomer_->setValue(1);
}

void TimelinePanel::updateForPreviewerMode() {
    auto* app = application();
    if (!app || app->previewerMode() == 0) {
        settingsContainer_->hide();
    } else {
        if (settingsContainer_->isHidden()) settingsContainer_->show();
        // The settings are shown but locked until onKeyframeSelected gets a name.
        dock_->disableEditing();
    }
    timelineWidget_->onPreviewerModeChanged();
}

// The selection is held by the application and by the keyframe model, so both must be cleared to
// stay in step.
void TimelinePanel::clearKeyframeSelection() {
    if (auto* app = application()) app->setSelectedKeyframe(QString());
    timelineWidget_->keyframeModel()->setSelectedKeyframe(QString());
}

void TimelinePanel::paintEvent(QPaintEvent*) { paintStyledBackground(this); }

}  // namespace studio
