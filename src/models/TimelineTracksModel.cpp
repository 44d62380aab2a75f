/*
 * Presents the clips as a two-level tree, one track row with clip rows below it, and keeps the
 * trim range and the pixel scale beside them. Adding a clip reads its metadata, adopts its frame
 * rate and then either restores the trim stored in the project or resets it to the whole length.
 * The trim setters clamp, mark the window modified and write milliseconds to the current project,
 * so code that must not touch the project sets the fields directly. Pixels come from seconds times
 * tick interval times tick factor.
 */
#include "models/TimelineTracksModel.h"

#include <algorithm>
#include <cmath>

#include "app/StudioApplication.h"
#include "models/MainWindowAccessor.h"
#include "models/ProjectSettings.h"
#include "utilities/metadata_cache.h"

namespace studio {

namespace {

std::shared_ptr<ProjectSettings> currentProject() {
    auto* app = qobject_cast<StudioApplication*>(qApp);
    return app ? app->currentProject() : nullptr;
}

// The internal id of the track's index. A clip's index carries its track's row instead, which
// starts at 0, so the largest quintptr can't be mistaken for one.
constexpr quintptr kTrackId = quintptr(-1);

}  // namespace

// Sets the step in pixels per frame: 50 * 1.0 / 30 is about 1.67.
TimelineTracksModel::TimelineTracksModel(QObject* parent) : QAbstractItemModel(parent) {
    setReferenceFrameRate(30);
    setCursorStep(tickInterval_ * tickTimeFactor_ / referenceFrameRate_);
}

TimelineTracksModel::~TimelineTracksModel() = default;

// Gives an invalid index for whatever the tree doesn't hold: a second column, a second track, a
// child of a clip or a row past the last clip.
QModelIndex TimelineTracksModel::index(int row, int column, const QModelIndex& parent) const {
    if (column > 0 || column < 0 || row < 0) return {};
    if (parent.isValid()) {
        if (parent.internalId() != kTrackId || parent.row() != 0 || row >= tracks_[0].size()) return {};
        return createIndex(row, column, quintptr(parent.row()));
    }
    if (row > 0) return {};
    return createIndex(row, column, kTrackId);
}

// The child's internal id is the row of its track, which is enough to rebuild the track's index
// without a stored pointer.
QModelIndex TimelineTracksModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kTrackId) return {};
    return createIndex(int(child.internalId()), 0, kTrackId);
}

int TimelineTracksModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return 1;
    if (parent.internalId() == kTrackId) return parent.row() == 0 ? tracks_[0].size() : 0;
    return 0;
}

int TimelineTracksModel::columnCount(const QModelIndex&) const { return 1; }

QVariant TimelineTracksModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (index.internalId() == kTrackId) {
        switch (role) {
            case Qt::DisplayRole: return index.row() == 0 ? tr("Video Track") : tr("Audio Track");
            // For the track this role is a width in pixels; for a clip it is seconds.
            case DurationRole: return tracksAreaLength();
            case AudioRole: return index.row() == 1;
            default: return {};
        }
    }
    // Guards against an index kept by a view after its clip was removed.
    if (index.internalId() != 0 || index.row() >= tracks_[0].size()) return {};
    const ClipInfo& clip = tracks_[0][index.row()];
    switch (role) {
        case Qt::DisplayRole:
        case NameRole: return clip.name;
        case SourceRole: return clip.source;
        case DurationRole: return clip.duration;
        case InRole: return clip.in;
        case OutRole: return clip.out;
        case AudioRole: return clip.trackIndex == 1;
        case FpsRole: return clip.frameRate;
        default: return {};
    }
}

// The model is read-only for views; clips change through the slots.
bool TimelineTracksModel::setData(const QModelIndex&, const QVariant&, int) { return false; }

// The names QML delegates use. They replace the default names of QAbstractItemModel, so a role
// missing here can't be reached by name.
QHash<int, QByteArray> TimelineTracksModel::roleNames() const {
    return {
        {NameRole, "name"},     {SourceRole, "source"},  {DurationRole, "duration"}, {InRole, "in"},
        {OutRole, "out"},       {AudioRole, "audio"},    {FpsRole, "fps"},           {AudioLevelsRole, "audioLevels"},
        {TrimInRole, "trimIn"}, {TrimOutRole, "trimOut"}};
}

void TimelineTracksModel::setTrackHeight(int height) {
    trackHeight_ = height;
    emit trackHeightChanged();
}

void TimelineTracksModel::setTickTimeFactor(double factor) {
    tickTimeFactor_ = factor;
    // Both figures are stored before the first signal, so a handler reads a matching pair. Factor
    // 2 at 30 frames per second gives 50 * 2 / 30, about 3.33 pixels per frame.
    cursorStep_ = tickInterval_ * factor / referenceFrameRate_;
    emit cursorStepChanged(cursorStep_);
    emit tickTimeFactorChanged();
    emit tracksAreaLengthChanged();
}

void TimelineTracksModel::setTickInterval(int interval) {
    tickInterval_ = interval;
    emit tickIntervalChanged(interval);
    emit tracksAreaLengthChanged();
}

void TimelineTracksModel::setCursorStep(double step) {
    cursorStep_ = step;
    emit cursorStepChanged(step);
}

// Leaves the cursor step alone; the constructor and appendClip set the step right after the rate,
// since it is divided by the rate.
void TimelineTracksModel::setReferenceFrameRate(double fps) {
    referenceFrameRate_ = fps;
    emit referenceFrameRateChanged(fps);
}

int TimelineTracksModel::tracksAreaLength() const {
    double length = 0;
    for (const ClipInfo& clip : tracks_[0]) length += tickInterval_ * tickTimeFactor_ * clip.duration;
    // Rounds half up: a single clip of 0.25 s at 50 pixels per second is 12.5, which becomes 13.
    return int(std::floor(std::max(0.0, length) + 0.5));
}

double TimelineTracksModel::duration() const {
    double total = 0;
    for (const ClipInfo& clip : tracks_[0]) total += clip.duration;
    return total;
}

// A trim end of 0 means that none is set, so the clips' length is the limit.
double TimelineTracksModel::trimInUpper() const { return trimOut_ > 0 ? trimOut_ : duration(); }

void TimelineTracksModel::setTrimIn(double seconds) {
    const double v = std::max(0.0, std::min(seconds, trimInUpper()));
    // An unchanged value stops here, which keeps the project unmodified and ends a binding that
    // writes back what it has just read.
    if (v == trimIn_) return;
    trimIn_ = v;
    MainWindowAccessor::instance().setModified(true);
    if (const auto project = currentProject()) project->timeline().setTrimStart(int64_t(trimIn_ * 1000));
    emit trimInChanged();
}

void TimelineTracksModel::setTrimOut(double seconds) {
    double v = seconds;
    // Zero skips the clamp so that the end can be unset. With a start of 3 and 10 s of clips, 2
    // becomes 3 and 12 becomes 10.
    if (v > 0) v = std::min(std::max(v, trimIn_), duration());
    if (v == trimOut_) return;
    trimOut_ = v;
    MainWindowAccessor::instance().setModified(true);
    if (const auto project = currentProject()) project->timeline().setTrimEnd(int64_t(trimOut_ * 1000));
    emit trimOutChanged();
}

// Runs through the setters, so a value that changes marks the project modified and is stored in
// it. With no clips both ends become 0.
void TimelineTracksModel::resetTrim() {
    setTrimIn(0);
    setTrimOut(duration());
}

// The position is compared with in and out and so shares their unit. A copied clip has the same
// range as its source; the first match wins.
int TimelineTracksModel::clipIndexAt(int trackIndex, int position) const {
    if (trackIndex != 0 || position < 0) return -1;
    for (int i = 0; i < tracks_[0].size(); ++i) {
        if (tracks_[0][i].in < position && position < tracks_[0][i].out) return i;
    }
    return -1;
}

bool TimelineTracksModel::validClip(int trackIndex, int clipIndex) const {
    return trackIndex == 0 && clipIndex >= 0 && clipIndex < tracks_[0].size();
}

int TimelineTracksModel::appendClip(int trackIndex, const QString& url) {
    if (trackIndex != 0) return -1;
    const MediaMetadata meta = MetadataCache::instance()->resolveMetadata(url);
    ClipInfo clip;
    clip.name = url;
    clip.source = url;
    clip.duration = meta.durationMs / 1000.0;
    // Whole seconds, cut off: a file of 12700 ms has duration 12.7 and out 12.
    clip.out = int(clip.duration);
    clip.frameRate = meta.frameRate;
    const int row = tracks_[0].size();
    // Views must hear of the row before the list grows, so the list changes only between the begin
    // and end calls, here and in the other slots.
    beginInsertRows(index(0, 0), row, row);
    tracks_[0].append(clip);
    endInsertRows();
    // The ruler and the playhead's frame steps count in the clip's own frames.
    if (clip.frameRate > 0 && clip.frameRate != referenceFrameRate_) {
        setReferenceFrameRate(clip.frameRate);
        setCursorStep(tickInterval_ * tickTimeFactor_ / referenceFrameRate_);
    }

    const auto project = currentProject();
    // A stored end of 0 means that the project has no trim yet.
    if (!project || project->timeline().trimEnd() == 0) {
        resetTrim();
    } else {
        // Restored as stored: neither marked modified nor written back. The start is bounded by the
        // project's own end, not by the end the previous file left behind.
        const double start = project->timeline().trimStart() / 1000.0;
        const double end = project->timeline().trimEnd() / 1000.0;
        // The start is settled first because the end is bounded by it below. A stored 2000 and
        // 8000 on a 10 s clip give 2 and 8; a stored end of 15000 gives 10.
        const double in = std::max(0.0, std::min(start, end > 0 ? end : duration()));
        if (in != trimIn_) {
            trimIn_ = in;
            emit trimInChanged();
        }
        const double out = std::min(std::max(end, trimIn_), duration());
        if (out != trimOut_) {
            trimOut_ = out;
            emit trimOutChanged();
        }
        if (trimIn_ != 0) emit seeked(int(trimIn_));
    }
    emit tracksAreaLengthChanged();
    return row;
}

void TimelineTracksModel::removeClip(int trackIndex, int clipIndex) {
    if (!validClip(trackIndex, clipIndex)) return;
    beginRemoveRows(index(0, 0), clipIndex, clipIndex);
    tracks_[0].removeAt(clipIndex);
    endRemoveRows();
    // The total length has changed, so the trim returns to all remaining clips.
    resetTrim();
    emit tracksAreaLengthChanged();
}

// The trim stays as it is: resetTrim would write zeros into the current project. appendClip
// settles it for the next file.
void TimelineTracksModel::removeAllClips() {
    while (!tracks_[0].isEmpty()) {
        const int last = tracks_[0].size() - 1;
        beginRemoveRows(index(0, 0), last, last);
        tracks_[0].removeAt(last);
        endRemoveRows();
    }
    emit tracksAreaLengthChanged();
}

// The position is in the unit of in and out and must lie between them. A clip from 0 to 10 split
// at 4 becomes 0 to 4 and 4 to 10; the second part keeps the name, source and frame rate.
void TimelineTracksModel::splitClip(int trackIndex, int clipIndex, int position) {
    if (!validClip(trackIndex, clipIndex)) return;
    ClipInfo& clip = tracks_[0][clipIndex];
    ClipInfo tail = clip;
    const int oldOut = clip.out;
    clip.out = position;
    clip.duration = position - clip.in;
    const QModelIndex changed = index(clipIndex, 0, index(0, 0));
    emit dataChanged(changed, changed, {DurationRole, OutRole});
    tail.in = position;
    tail.out = oldOut;
    tail.duration = oldOut - position;
    beginInsertRows(index(0, 0), clipIndex + 1, clipIndex + 1);
    // The insertion may move the list's elements, so the clip reference must not be used from here
    // on.
    tracks_[0].insert(clipIndex + 1, tail);
    endInsertRows();
}

bool TimelineTracksModel::switchClip(int trackIndex, int clipIndex1, int clipIndex2) {
    if (!validClip(trackIndex, clipIndex1) || !validClip(trackIndex, clipIndex2) || clipIndex1 == clipIndex2) {
        return false;
    }
    // Whole records change places, in and out included. The total length stays the same, so the
    // trim needs no reset.
    tracks_[0].swapItemsAt(clipIndex1, clipIndex2);
    for (int row : {clipIndex1, clipIndex2}) {
        const QModelIndex changed = index(row, 0, index(0, 0));
        emit dataChanged(changed, changed, {InRole, DurationRole, OutRole});
    }
    return true;
}

void TimelineTracksModel::copyClip(int trackIndex, int clipIndex) {
    if (!validClip(trackIndex, clipIndex)) return;
    const int row = tracks_[0].size();
    beginInsertRows(index(0, 0), row, row);
    // The temporary keeps append from being given a reference into the list it is growing.
    tracks_[0].append(ClipInfo(tracks_[0][clipIndex]));
    endInsertRows();
    resetTrim();
    emit tracksAreaLengthChanged();
}

void TimelineTracksModel::notifyClipIn(int trackIndex, int clipIndex) {
    if (!validClip(trackIndex, clipIndex)) return;
    const QModelIndex changed = index(clipIndex, 0, index(0, 0));
    emit dataChanged(changed, changed, {AudioLevelsRole});
}

void TimelineTracksModel::notifyClipOut(int trackIndex, int clipIndex) { notifyClipIn(trackIndex, clipIndex); }

// Changes no data: the reset makes views drop their indexes and read everything again.
void TimelineTracksModel::reload() {
    beginResetModel();
    endResetModel();
}

// Kept for the meta-object table; nothing calls them: a clip is trimmed through setTrimIn/setTrimOut, never moved.
int TimelineTracksModel::trimClipIn(int, int, int) { return 1; }
int TimelineTracksModel::trimClipOut(int, int, int) { return 0; }
bool TimelineTracksModel::moveClip(int, int) { return true; }

// At 50 pixels per second, pixel 125 is 2500 ms. The scale must not be zero.
qlonglong TimelineTracksModel::position2TimeMs(qlonglong position) const {
    return qlonglong(double(position) / (tickInterval_ * tickTimeFactor_) * 1000);
}

// Cuts off the fraction: 1010 ms is 50.5 pixels and gives 50, which position2TimeMs turns back
// into 1000 ms.
qlonglong TimelineTracksModel::timeMs2Position(qlonglong time_ms) const {
    return qlonglong(tickInterval_ * (double(time_ms) / 1000) * tickTimeFactor_);
}

}  // namespace studio
