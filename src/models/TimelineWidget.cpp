/*
 * Sets up the QML timeline scene with its models and passes events between them. The constructor
 * fills the QML context, loads the scene, then connects the root object's signals. Clip edits go
 * on to the tracks model; the player's time comes in through onTimeCodeChanged and leaves as a
 * cursor signal; clicks and the previewer mode act on the keyframe model. position_ is held in
 * timeline units, while positionChanged and loopPlayback carry milliseconds.
 */
#include "models/TimelineWidget.h"

#include <QHBoxLayout>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTime>

#include "app/StudioApplication.h"
#include "models/KeyframeModel.h"
#include "models/MainWindowAccessor.h"
#include "models/TimelineQuickWidget.h"
#include "models/TimelineTracksModel.h"
#include "utilities/QmlUtilities.h"
#include "widgets/common/QmlView.h"
#include "widgets/common/StyledBackground.h"

// The scene's resource lives in a static library: pull it in before the first load.
static void initTimelineResources() { Q_INIT_RESOURCE(timeline_qml); }

namespace studio {

namespace {
const QUrl kScene("qrc:/script/qml/timeline.qml");
}

TimelineWidget::TimelineWidget(QWidget* parent)
    : QWidget(parent),
      keyframeModel_(new KeyframeModel),
      tracksModel_(new TimelineTracksModel),
      quickWidget_(new TimelineQuickWidget(this)) {
    setObjectName("timelineWidget");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Registered under the spelling used in the signal signatures, which queued connections look
    // up by name.
    qRegisterMetaType<int64_t>("int64_t");
    initTimelineResources();

    QQmlEngine* engine = quickWidget_->engine();
    engine->addImportPath(QmlUtilities::qmlDirectory().absolutePath());
    QmlUtilities::registerTypes();
    QmlUtilities::setupContextProperties(engine->rootContext());
    QQmlContext* context = quickWidget_->rootContext();
    // The names go into the context before loadQml runs, as the scene's bindings look them up
    // while it loads.
    context->setContextProperty("view", new QmlView(quickWidget_));
    context->setContextProperty("TimelineWidget", this);
    context->setContextProperty("TimelineModel", tracksModel_);
    context->setContextProperty("KeyframeModel", keyframeModel_);

    quickWidget_->setResizeMode(QQuickWidget::SizeRootObjectToView);
    quickWidget_->setClearColor(palette().color(QPalette::Window));
    quickWidget_->setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(quickWidget_);

    loadQml(false);
    connectRootObject();
    connect(quickWidget_, &TimelineQuickWidget::shouldScaleTimeline, this, &TimelineWidget::shouldScaleTimeline);
    connect(quickWidget_, &TimelineQuickWidget::shouldScrollTimeline, this, &TimelineWidget::shouldScrollTimeline);
}

TimelineWidget::~TimelineWidget() {
    // The scene binds to both models: it goes first.
    delete quickWidget_;
    quickWidget_ = nullptr;
    delete keyframeModel_;
    delete tracksModel_;
}

void TimelineWidget::connectRootObject() {
    QQuickItem* root = quickWidget_->rootObject();
    if (!root) return;
    // String-based connects reach signals declared in QML. onVisibilityChanged comes here on every
    // show, and without UniqueConnection each show would add another run of the slot per click.
    connect(root, SIGNAL(clipClicked()), this, SLOT(onClipClicked()), Qt::UniqueConnection);
    connect(root, SIGNAL(cursorDragged()), this, SLOT(onClipClicked()), Qt::UniqueConnection);
}

void TimelineWidget::loadQml(bool reload) {
    // Taken before setSource, so the first load does not also reload the tracks model. A later
    // call without reload keeps the scene and refreshes only that model.
    const bool hadSource = !quickWidget_->source().isEmpty();
    if (!hadSource || reload) quickWidget_->setSource(kScene);
    if (reload || hadSource) tracksModel_->reload();
}

void TimelineWidget::setPosition(int position) {
    // A position past the tracks area ends at its length, and the signal carries the time of this
    // bounded position, not of the one asked for.
    position_ = std::min<int64_t>(position, tracksModel_->tracksAreaLength());
    emit positionChanged(tracksModel_->position2TimeMs(position_));
}

void TimelineWidget::setCurrentTrack(int track) {
    // The tracks model has only the video track.
    if (track != 0 || track == currentTrack_) return;
    currentTrack_ = track;
    emit currentTrackChanged();
}

QString TimelineWidget::timecode(int frames) const {
    // Cut to whole seconds: 299 frames at 30 fps give 9, shown as 00:00:09.
    const int seconds = int(frames / tracksModel_->referenceFrameRate());
    return QTime(0, 0).addSecs(seconds).toString(Qt::TextDate);
}

void TimelineWidget::addClip(int trackIndex, const QString& url) {
    if (trackIndex < 0) trackIndex = currentTrack_;
    // Adding replaces whatever clips are there, the parts left by a split included.
    tracksModel_->removeAllClips();
    tracksModel_->appendClip(trackIndex, url);
}

void TimelineWidget::removeAllClips() {
    position_ = 0;
    emit positionChanged(0);
    tracksModel_->removeAllClips();
    keyframeModel_->removeAllKeyframeNodes();
}

// Kept for the meta-object table; clips are not cut, and nothing connects or calls it.
void TimelineWidget::cutClip(int, int) {}

void TimelineWidget::removeClip(int trackIndex, int clipIndex) {
    if (trackIndex >= 0 && clipIndex >= 0) tracksModel_->removeClip(trackIndex, clipIndex);
}

void TimelineWidget::copyClip(int trackIndex) {
    if (trackIndex < 0) trackIndex = currentTrack_;
    tracksModel_->copyClip(trackIndex, selection_);
}

void TimelineWidget::splitClip(int trackIndex, int clipIndex) {
    // Clips count their in and out points in whole seconds: so does the cut.
    const int at = int(tracksModel_->position2TimeMs(position_) / 1000);
    // With either index negative, the cut falls on the clip of track 0 that lies under it; a
    // negative answer from clipIndexAt ends the call.
    if (trackIndex < 0 || clipIndex < 0) {
        trackIndex = 0;
        clipIndex = tracksModel_->clipIndexAt(0, at);
    }
    if (clipIndex < 0) return;
    tracksModel_->splitClip(trackIndex, clipIndex, at);
}

void TimelineWidget::onTimeCodeChanged(int64_t currentTimeMs) {
    // During a drag the player's time is dropped, so it cannot pull the cursor away from the
    // pointer.
    if (draggingPlayHead_) return;
    currentTime_ = currentTimeMs;
    const double trimOut = tracksModel_->trimOut();
    // The trims are in seconds and the player's time in milliseconds: with a trimOut of 9.5,
    // playback loops once the time exceeds 9500. A trimOut of 0 turns looping off.
    if (trimOut > 0 && currentTimeMs > trimOut * 1000 && MainWindowAccessor::instance().isPlaying()) {
        const auto start = int64_t(tracksModel_->trimIn() * 1000);
        position_ = tracksModel_->timeMs2Position(start);
        emit loopPlayback(start);
    }
    emit updateTimelineCursor(double(tracksModel_->timeMs2Position(currentTimeMs)));
}

void TimelineWidget::onTimelineZoomed(int value) {
    static const double factors[] = {1.0, 1.0, 1.0, 0.5, 0.25, 0.125, 0.05, 0.025};
    if (value >= 1 && value <= 8) tracksModel_->setTickTimeFactor(factors[value - 1]);
    // Steps 1, 2 and 3 keep the factor at 1.0 and narrow the ticks to 50, 40 and 30. From step 4
    // the interval stays at 30 and the factor shrinks instead.
    tracksModel_->setTickInterval(value <= 3 ? (6 - value) * 10 : 30);
}

void TimelineWidget::onClipClicked() { keyframeModel_->setSelectedKeyframe(QString()); }

void TimelineWidget::onPreviewerModeChanged() {
    auto* app = qobject_cast<StudioApplication*>(qApp);
    if (!app) return;
    // Mode 0 drops only the model's rows. The recording keeps its keyframes, which is what lets
    // mode 1 build the rows again.
    if (app->previewerMode() == 0) {
        keyframeModel_->removeAllKeyframeNodes();
    } else if (app->previewerMode() == 1) {
        keyframeModel_->restoreFromProject();
    }
}

void TimelineWidget::onVisibilityChanged(bool visible) {
    if (!visible) return;
    loadQml(false);
    connectRootObject();
}

void TimelineWidget::paintEvent(QPaintEvent*) { paintStyledBackground(this); }

}  // namespace studio
