/*
 * Keeps keyframes and the transitions between them as one flat list of rows, tied to the current
 * project's recording by name. Adding or removing a keyframe edits the rows first, and
 * syncToProject then rebuilds the recording from them; a drag changes the stored pose first and
 * the row after it. restoreFromProject goes the other way and fills the rows from the recording.
 * Times are put on frames through KeyframeGrid, and the names of the selected and the copied
 * keyframe live in the application object.
 */
#include "models/KeyframeModel.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "app/StudioApplication.h"
#include "llog/llog.h"
#include "models/KeyframeGrid.h"
#include "models/MainWindowAccessor.h"
#include "models/ProjectSettings.h"
#include "models/RecordingModel.h"
#include "utilities/metadata_cache.h"

namespace studio {

namespace {

// Null when the running application object is of another class, so callers check the result before
// using it.
StudioApplication* application() { return qobject_cast<StudioApplication*>(qApp); }

std::shared_ptr<ProjectSettings> currentProject() {
    auto* app = application();
    return app ? app->currentProject() : nullptr;
}

// The projection preset a pose matches exactly, else 5 (no preset).
int32_t presetMode(const SphericalRenderInfo& info) {
    struct Preset {
        int32_t mode;
        float tilt, fov, distance;
    };
    // The floats are compared for equality, so a pose that is off by the last bit has no preset.
    // Tilt and field of view are the same in the first and third entries; there the distance alone
    // decides, 0.6 giving 0 and 1.8 giving 2. Pan and roll play no part.
    static const Preset presets[] = {{0, 0.f, 1.3089969f, 0.6f},
                                     {1, -1.5707964f, 2.3911011f, 1.0f},
                                     {2, 0.f, 1.3089969f, 1.8f},
                                     {3, 0.f, 1.5707964f, 0.0f}};
    for (const auto& p : presets) {
        if (info.tilt == p.tilt && info.fov == p.fov && info.distance == p.distance) return p.mode;
    }
    return 5;
}

}  // namespace

// The signals carry int64_t, and a queued connection can only deliver argument types registered
// under the name used in the signal.
KeyframeModel::KeyframeModel(QObject* parent) : QAbstractItemModel(parent) { qRegisterMetaType<int64_t>("int64_t"); }

QModelIndex KeyframeModel::index(int row, int column, const QModelIndex& parent) const {
    // The rows form a flat list, so a valid parent has no children.
    if (parent.isValid() || column != 0 || row < 0 || row >= rows_.size()) return {};
    return createIndex(row, column);
}

QModelIndex KeyframeModel::parent(const QModelIndex&) const { return {}; }

int KeyframeModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_.size(); }

int KeyframeModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 1; }

QVariant KeyframeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rows_.size()) return {};
    const Row& row = rows_[index.row()];
    switch (role) {
        case NameRole: return row.name;
        case TypeRole: return static_cast<unsigned int>(row.type);
        // Where int64_t is a long, QVariant has no constructor that matches it exactly; the cast
        // picks one.
        case InTimeRole: return qlonglong(row.inTime);
        case OutTimeRole: return qlonglong(row.outTime);
        default: return {};
    }
}

bool KeyframeModel::setData(const QModelIndex&, const QVariant&, int) { return true; }

QHash<int, QByteArray> KeyframeModel::roleNames() const {
    return {{NameRole, "name"}, {TypeRole, "type"}, {InTimeRole, "inTime"}, {OutTimeRole, "outTime"}};
}

int KeyframeModel::indexOfRow(const QString& name) const {
    for (int i = 0; i < rows_.size(); ++i) {
        if (rows_[i].name == name) return i;
    }
    return -1;
}

int KeyframeModel::lastIndexOfRow(const QString& name) const {
    for (int i = rows_.size() - 1; i >= 0; --i) {
        if (rows_[i].name == name) return i;
    }
    return -1;
}

// A row that fails isValid is dropped without any signal. A transition from 2000 to 2000 ms thus
// never becomes a row, and callers can't assume that the row count has grown.
void KeyframeModel::insertRow(int at, const Row& row) {
    if (!row.isValid()) return;
    beginInsertRows(QModelIndex(), at, at);
    rows_.insert(at, row);
    endInsertRows();
}

void KeyframeModel::removeRowAt(int at) {
    if (at < 0 || at >= rows_.size()) return;
    beginRemoveRows(QModelIndex(), at, at);
    rows_.remove(at);
    endRemoveRows();
}

// Both arguments must be keyframe rows. For point0 at 0 ms and point1 at 1000 ms the result is
// "point0-point1" from 0 to 1000; the source stays empty, so a new transition starts with easing
// 0.
KeyframeModel::Row KeyframeModel::transitionRow(const Row& earlier, const Row& later) const {
    return Row{earlier.name + "-" + later.name, 1, earlier.outTime, later.inTime, QString()};
}

bool KeyframeModel::canAddKeyframeAt(int64_t timeMs) const {
    if (timeMs < 0) return false;
    // The time is put on its frame before comparing, as addKeyframe does. At 25 frames per second,
    // 1010 ms becomes 1000 ms and is refused if a keyframe lies there.
    timeMs = frameTimeNear(timeMs);
    for (const Row& row : rows_) {
        if (row.type == 0 && row.outTime == timeMs) return false;
    }
    return true;
}

// Puts a keyframe row in time order, repairs the transitions around it and writes the result back.
// A non-empty source names the keyframe whose pose the new one copies in syncToProject. Whether
// the frame is already taken isn't checked here; canAddKeyframeAt answers that.
void KeyframeModel::addKeyframe(int64_t timeMs, const QString& source) {
    if (timeMs < 0) return;
    // The playhead may stand between two frames: the keyframe takes the frame's own time.
    timeMs = frameTimeNear(timeMs);
    QString name;
    // The counter alone doesn't make a name unique. After restoring point0 and point2 it stands at
    // 2, so point2 is tried, found taken, and point3 is used.
    do {
        name = QStringLiteral("point%1").arg(nameCounter_++);
    } while (indexOfRow(name) >= 0);
    const Row row{name, 0, timeMs, timeMs, source};

    // Finds the first row that starts after the new time. With keyframes at 0 and 1000 ms and the
    // transition between them, 400 ms gives row 2, the later keyframe, because the transition
    // starts at 0.
    int next = -1;
    for (int i = 0; i < rows_.size(); ++i) {
        if (rows_[i].inTime > timeMs) {
            next = i;
            break;
        }
    }
    if (next < 0) {
        insertRow(rows_.size(), row);
        // The new keyframe is already last, so its transition goes in just before it and starts at
        // the keyframe that used to be last.
        if (rows_.size() >= 2) insertRow(rows_.size() - 1, transitionRow(rows_[rows_.size() - 2], row));
    } else if (next == 0) {
        insertRow(0, row);
        if (rows_.size() >= 2) insertRow(1, transitionRow(row, rows_[1]));
    } else {
        int at = next;
        // The transition that spanned the new time is removed and replaced by two. For 400 ms
        // between keyframes at 0 and 1000, the new row goes in at 1, a transition 0 to 400 then
        // pushes it to 2, and a transition 400 to 1000 follows at 3.
        if (rows_[next - 1].type == 1) {
            removeRowAt(next - 1);
            at = next - 1;
        }
        insertRow(at, row);
        if (at > 0) {
            insertRow(at, transitionRow(rows_[at - 1], row));
            ++at;
        }
        if (at + 1 < rows_.size()) insertRow(at + 1, transitionRow(row, rows_[at + 1]));
    }

    // Written back before the selection is announced, so that a slot reacting to the selection
    // finds the new keyframe in the recording.
    syncToProject();
    emitTimesChanged();
    selectAndAnnounce(name, timeMs);
    MainWindowAccessor::instance().setModified(true);
}

void KeyframeModel::removeKeyframe(const QString& name) {
    if (name.isEmpty()) return;
    const int at = indexOfRow(name);
    if (at < 0) return;
    // A copied name must not outlive its keyframe, since the pose is looked up by that name.
    if (auto* app = application(); app && app->copiedKeyframe() == name) app->setCopiedKeyframe(QString());

    const bool hasBefore = at > 0 && rows_[at - 1].type == 1;
    const bool hasAfter = at + 1 < rows_.size() && rows_[at + 1].type == 1;
    // A keyframe between two others leaves one transition in place of two. Rows are removed from
    // the highest index down, so that the lower indexes stay valid.
    if (hasBefore && hasAfter) {
        const Row earlier = rows_[at - 1];
        const Row later = rows_[at + 1];
        removeRowAt(at + 1);
        removeRowAt(at);
        removeRowAt(at - 1);
        // Removing point1 joins "point0-point1" and "point1-point2" into "point0-point2", from the
        // start of the first to the end of the second. Cutting at the first dash works only while
        // keyframe names hold no dash. The source names the earlier transition, whose easing
        // syncToProject takes over.
        const Row joined{earlier.name.section('-', 0, 0) + "-" + later.name.section('-', 1), 1, earlier.inTime,
                         later.outTime, earlier.name};
        insertRow(at - 1, joined);
    } else {
        // The first or last keyframe takes its one transition with it, so the list still begins
        // and ends with a keyframe.
        if (hasAfter) removeRowAt(at + 1);
        removeRowAt(at);
        if (hasBefore) removeRowAt(at - 1);
    }

    emitTimesChanged();
    if (auto* app = application()) app->setSelectedKeyframe(QString());
    emit keyframeSelected(QString(), -1);
    emit selectedKeyframeChanged(QString());
    syncToProject();
    MainWindowAccessor::instance().setModified(true);
}

// Only the name is held, not the pose.
void KeyframeModel::copyKeyframe(const QString& name) {
    if (name.isEmpty()) return;
    if (auto* app = application()) app->setCopiedKeyframe(name);
}

// Empties the rows and lets names start at point0 again. The recording isn't written here, so the
// project keeps its keyframes until a syncToProject with no rows clears them.
void KeyframeModel::removeAllKeyframeNodes() {
    if (rows_.isEmpty()) return;
    beginRemoveRows(QModelIndex(), 0, rows_.size() - 1);
    rows_.clear();
    endRemoveRows();
    if (auto* app = application()) app->setSelectedKeyframe(QString());
    emit keyframeSelected(QString(), -1);
    emit selectedKeyframeChanged(QString());
    nameCounter_ = 0;
    emitTimesChanged();
}

// No row changes; the signals make bindings read the begin and end times again.
void KeyframeModel::timelineScaled(int) { emitTimesChanged(); }

// Moves a keyframe row and stretches the transitions on both sides to meet it: moving 1000 to 1500
// ms ends the one before at 1500 and starts the one after there. The index must be that of a
// keyframe row, and the caller must keep the time between its neighbours, as nothing is sorted
// here. The reset makes views drop their indexes.
void KeyframeModel::moveRows(int at, int64_t timeMs) {
    beginResetModel();
    rows_[at].inTime = timeMs;
    rows_[at].outTime = timeMs;
    if (at > 0) rows_[at - 1].outTime = timeMs;
    if (at + 1 < rows_.size()) rows_[at + 1].inTime = timeMs;
    endResetModel();
    emitTimesChanged();
}

// Built anew on each call, so it follows a change of the current file. Without an application the
// rate is 0, which gives a grid of milliseconds.
KeyframeGrid KeyframeModel::grid() const {
    auto* app = application();
    return KeyframeGrid(app ? MetadataCache::instance()->resolveMetadata(app->currentFile()).frameRate : 0.0);
}

int64_t KeyframeModel::frameTimeNear(int64_t timeMs) const {
    const auto project = currentProject();
    const int64_t start = project ? std::max<int64_t>(0, project->timeline().trimStart()) : 0;
    // A trim end of 0 counts as not set.
    const int64_t end = project && project->timeline().trimEnd() > 0 ? project->timeline().trimEnd()
                                                                     : std::numeric_limits<uint32_t>::max();
    // Trims can lie between two frames: from 1010 to 1030 ms at 25 frames per second no frame
    // fits, and the time is returned as it came.
    return grid().place(timeMs, std::nullopt, std::nullopt, start, end).value_or(timeMs);
}

int64_t KeyframeModel::movableTime(int at, int64_t timeMs, int64_t neighbourRoomMs) const {
    const int64_t own = rows_[at].inTime;
    const auto project = currentProject();
    if (!project) return own;
    // On a frame of its own between its neighbours: each keyframe keeps a picture of its own, and
    // the keyframes stay in time order, which the transitions and the render state rely on.
    int64_t earliest = std::max<int64_t>(0, project->timeline().trimStart());
    const int64_t trimEnd = project->timeline().trimEnd();
    // Times reach the timeline as 32-bit values.
    const int64_t lastTime = std::numeric_limits<uint32_t>::max();
    int64_t latest = trimEnd > 0 ? std::min(trimEnd, lastTime) : lastTime;
    std::optional<int64_t> earlier, later;
    // Steps over the transition rows to the nearest keyframe on each side; at either end of the
    // list that neighbour stays empty.
    for (int i = at - 1; i >= 0 && !earlier; --i) {
        if (rows_[i].type == 0) earlier = rows_[i].inTime;
    }
    for (int i = at + 1; i < rows_.size() && !later; ++i) {
        if (rows_[i].type == 0) later = rows_[i].inTime;
    }
    // The room narrows the range on top of the one-frame rule. With neighbours at 0 and 2000 ms, a
    // room of 100 and 25 frames per second, the range is 100 to 1900, and a drag to 30 ms lands on
    // 120, the first frame inside it.
    const int64_t room = std::max<int64_t>(0, neighbourRoomMs);
    if (earlier) earliest = std::max(earliest, *earlier + room);
    if (later) latest = std::min(latest, *later - room);
    return grid().place(std::clamp<int64_t>(timeMs, 0, lastTime), earlier, later, earliest, latest).value_or(own);
}

qint64 KeyframeModel::dragLandingTime(const QString& name, qint64 timeMs, qint64 neighbourRoomMs) const {
    // A dash marks a transition's name, and transitions can't be dragged.
    const int at = name.contains('-') ? -1 : indexOfRow(name);
    if (at < 0) return -1;
    return movableTime(at, timeMs, neighbourRoomMs);
}

// Moves the row and selects it, but neither puts the time on a frame nor writes it to the
// recording; onKeyframeDraged does both.
void KeyframeModel::onKeyframeMoved(const QString& keyframeName, int64_t newTimeMs) {
    if (keyframeName.isEmpty()) return;
    const int at = indexOfRow(keyframeName);
    if (at < 0) return;
    moveRows(at, newTimeMs);
    selectAndAnnounce(keyframeName, newTimeMs);
}

void KeyframeModel::onKeyframeDraged(const QString& keyframeName, unsigned int newTimeMs) {
    if (keyframeName.isEmpty() || keyframeName.contains('-')) return;
    const int at = indexOfRow(keyframeName);
    if (at < 0) return;
    const auto project = currentProject();
    if (!project) return;
    RecordingModel& recording = project->timeline().recording();
    TransitionKeyFrame stored = recording.keyframe(keyframeName);
    // An empty name means the recording has no such keyframe, so there is no pose to change.
    if (stored.name().isEmpty()) return;
    newTimeMs = static_cast<unsigned int>(movableTime(at, newTimeMs));
    // A drag that ends on the keyframe's own frame only selects it and doesn't mark the project as
    // modified.
    if (static_cast<uint32_t>(stored.keyFrame()->time) == newTimeMs) {
        setSelectedKeyframe(keyframeName);
        return;
    }
    {
        // The render threads read this pose while it changes.
        std::lock_guard<std::mutex> lock(KeyFrame::valuesMutex());
        stored.keyFrame()->time = newTimeMs;
    }
    // Called once the pose mutex is released, so that mutex isn't held while the recording does
    // its own work.
    recording.updateKeyframe(stored);
    moveRows(at, newTimeMs);
    setSelectedKeyframe(keyframeName);
    MainWindowAccessor::instance().setModified(true);
}

QString KeyframeModel::selectedKeyframe() const {
    auto* app = application();
    return app ? app->selectedKeyframe() : QString();
}

void KeyframeModel::setSelectedKeyframe(const QString& name) {
    if (auto* app = application()) app->setSelectedKeyframe(name);
    // The time stays -1 for an empty name, an unknown one or that of a transition.
    int64_t time = -1;
    for (const Row& row : rows_) {
        if (row.type == 0 && row.name == name) {
            time = row.inTime;
            break;
        }
    }
    emit keyframeSelected(name, time);
    emit selectedKeyframeChanged(name);
}

// For callers that already know the keyframe's time, which saves the search in
// setSelectedKeyframe.
void KeyframeModel::selectAndAnnounce(const QString& name, int64_t timeMs) {
    if (auto* app = application()) app->setSelectedKeyframe(name);
    emit keyframeSelected(name, timeMs);
    emit selectedKeyframeChanged(name);
}

// In seconds, so 1500 ms gives 1.5; -1 stands for no keyframes.
double KeyframeModel::beginKeyframeTime() const { return rows_.isEmpty() ? -1 : rows_.first().inTime / 1000.0; }

double KeyframeModel::endKeyframeTime() const { return rows_.isEmpty() ? -1 : rows_.last().inTime / 1000.0; }

void KeyframeModel::emitTimesChanged() {
    emit beginKeyframeTimeChanged();
    emit endKeyframeTimeChanged();
}

unsigned int KeyframeModel::getPrecedingTimeForKeyframe(const QString& name) const {
    const auto project = currentProject();
    if (!project) return 0;
    if (!name.isEmpty() && rows_.size() >= 2) {
        if (name.contains('-')) return 0;
        const int at = indexOfRow(name);
        // The row before a keyframe is normally its transition, which starts at the previous
        // keyframe, so its start is the time wanted. The first keyframe, a lone one and an unknown
        // name fall through to the trim start.
        if (at > 0) return static_cast<unsigned int>(rows_[at - 1].inTime);
    }
    return static_cast<unsigned int>(project->timeline().trimStart());
}

unsigned int KeyframeModel::getSuccessorTimeForKeyframe(const QString& name) const {
    const auto project = currentProject();
    // As an unsigned value, -1 is the largest 32-bit time, which sets no upper bound.
    if (!project) return static_cast<unsigned int>(-1);
    if (!name.isEmpty() && rows_.size() >= 2) {
        if (name.contains('-')) return static_cast<unsigned int>(-1);
        const int at = lastIndexOfRow(name);
        // Mirrors getPrecedingTimeForKeyframe: the transition after a keyframe ends at the next
        // keyframe. The last keyframe falls through to the trim end.
        if (at >= 0 && at + 1 < rows_.size()) return static_cast<unsigned int>(rows_[at + 1].outTime);
    }
    return static_cast<unsigned int>(project->timeline().trimEnd());
}

void KeyframeModel::restoreFromProject() {
    if (!rows_.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, rows_.size() - 1);
        rows_.clear();
        endRemoveRows();
    }
    const auto project = currentProject();
    if (!project) return;
    const RecordingModel& recording = project->timeline().recording();
    const auto& keyframes = recording.keyframes();
    if (keyframes.isEmpty()) {
        LLOG(INFO) << "Project has no associated keyframes.";
        return;
    }
    // Only a starting point for new names; addKeyframe skips those already taken.
    nameCounter_ = keyframes.size();

    QSet<QString> connections;
    for (const auto& t : recording.transitions()) connections.insert(t.connection());
    QVector<Row> rows;
    QSet<QString> names;
    auto appendKeyframe = [&](const Row& row) {
        // Later code finds rows by name, so of several keyframes with one name only the first
        // becomes a row.
        if (names.contains(row.name) || !row.isValid()) return;
        names.insert(row.name);
        rows.append(row);
    };
    for (int i = 0; i < keyframes.size(); ++i) {
        const auto& k = keyframes[i];
        const Row row{k.name(), 0, k.keyFrame()->time, k.keyFrame()->time, QString()};
        appendKeyframe(row);
        if (i + 1 == keyframes.size()) break;
        const auto& next = keyframes[i + 1];
        const QString connection = k.name() + "-" + next.name();
        const bool found = connections.contains(connection);
        // A missing transition is rebuilt with easing 0 on the next write-back rather than
        // dropping its keyframes, which that write-back would delete from the project.
        if (!found) {
            LLOG(ERROR) << "Invalid keyframe data: missing connected transition for " << k.name().toStdString()
                        << " and " << next.name().toStdString();
        }
        const Row transition{connection, 1, k.keyFrame()->time, next.keyFrame()->time, QString()};
        // If the next keyframe's name has been used, appendKeyframe will drop it, and the
        // transition leading to it must not be left without an end. Two keyframes at the same time
        // get no transition either, since isValid rejects one without length.
        if (transition.isValid() && !names.contains(next.name())) rows.append(transition);
    }
    if (!rows.isEmpty()) {
        beginInsertRows(QModelIndex(), 0, rows.size() - 1);
        rows_ = rows;
        endInsertRows();
    }
    emitTimesChanged();
}

// Rebuilds the recording's lists in row order. Items already stored under a row's name are taken
// over, and the others are made new; stored items that no row names are dropped by setContent.
void KeyframeModel::syncToProject() {
    const auto project = currentProject();
    if (!project) return;
    RecordingModel& recording = project->timeline().recording();
    if (rows_.isEmpty()) {
        recording.clear();
        emit keyframesChanged();
        return;
    }
    // Looked up by name once: a recording of a thousand keyframes stays well inside a frame.
    const auto& storedKeyframes = recording.keyframes();
    const auto& storedTransitions = recording.transitions();
    QHash<QString, int> keyframeAt;
    // Runs backwards because insert overwrites: of several keyframes with one name, the first
    // stored wins.
    for (int i = storedKeyframes.size() - 1; i >= 0; --i) keyframeAt.insert(storedKeyframes[i].name(), i);
    // Holds a list for each name, so transitions of the same name are handed out one by one in
    // stored order.
    QHash<QString, QList<int>> transitionsAt;
    for (int i = 0; i < storedTransitions.size(); ++i) transitionsAt[storedTransitions[i].connection()].append(i);
    auto findKeyframe = [&](const QString& name, TransitionKeyFrame& out) {
        const auto it = keyframeAt.constFind(name);
        if (name.isEmpty() || it == keyframeAt.constEnd()) return false;
        out = storedKeyframes[*it];
        return true;
    };

    // Collected apart from the recording, whose lists are still being read by the lookups in this
    // loop.
    QVector<Transition> transitions;
    QVector<TransitionKeyFrame> keyframes;
    // Rows alternate and start with a keyframe: 5 rows hold 2 transitions and 3 keyframes.
    transitions.reserve(rows_.size() / 2);
    keyframes.reserve(rows_.size() / 2 + 1);
    for (Row& row : rows_) {
        if (row.type == 1) {
            // Each stored transition is taken over at most once, keeping its easing.
            auto taken = transitionsAt.find(row.name);
            if (taken != transitionsAt.end() && !taken->isEmpty()) {
                transitions.append(storedTransitions[taken->takeFirst()]);
            } else {
                // A removed keyframe's joined transition keeps the easing of the one before it.
                const auto source = transitionsAt.constFind(row.source);
                // After point1 is removed, "point0-point2" isn't stored, but its source
                // "point0-point1" still is, so that easing carries over. Without a source, or with
                // one that isn't found, the easing is 0.
                const int32_t easing = row.source.isEmpty() || source == transitionsAt.constEnd() || source->isEmpty()
                                           ? 0
                                           : storedTransitions[source->first()].easing();
                transitions.append(Transition(row.name, easing));
            }
        } else {
            TransitionKeyFrame keyframe;
            // A keyframe that is stored keeps its pose and its stored time; the row's time is used
            // only for a new one. That is why a drag has to update the recording itself.
            if (!findKeyframe(row.name, keyframe)) {
                auto frame = keyframe.keyFrame();
                frame->time = row.inTime;
                frame->renderType = 1;
                keyframe.setName(row.name);
                if (!row.source.isEmpty()) {
                    TransitionKeyFrame source;
                    // A source that is no longer stored leaves the new pose at its defaults; the
                    // camera view isn't tried then.
                    if (findKeyframe(row.source, source)) {
                        const auto& from = source.keyFrame()->info;
                        frame->info.distance = from.distance;
                        frame->info.fov = from.fov;
                        frame->info.pan = from.pan;
                        frame->info.tilt = from.tilt;
                        frame->info.roll = from.roll;
                        keyframe.setPanoMode(source.panoMode());
                    }
                } else if (const auto view = MainWindowAccessor::instance().cameraKeyFrame(row.inTime)) {
                    // Without a source, the new keyframe takes over what the camera shows at its
                    // time. The fields are copied singly, so the rest of the info keeps its
                    // defaults.
                    frame->info.distance = view->info.distance;
                    frame->info.fov = view->info.fov;
                    frame->info.pan = view->info.pan;
                    frame->info.tilt = view->info.tilt;
                    frame->info.roll = view->info.roll;
                    keyframe.setPanoMode(std::isnan(frame->info.tilt) ? 5 : presetMode(frame->info));
                }
            }
            keyframes.append(keyframe);
        }
    }
    // A source serves one write only. The items are now stored under their own names, and the row
    // named as source may be gone by the next one.
    for (Row& row : rows_) row.source.clear();
    // The lists are replaced in one call, and keyframesChanged follows once the recording is
    // complete.
    recording.setContent(transitions, keyframes);
    emit keyframesChanged();
}

}  // namespace studio
