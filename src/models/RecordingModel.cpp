/*
 * Holds a recording's keyframes and the transitions between them, looks them up by name and
 * converts them to and from XML. A transition refers to its two keyframes by their names joined
 * with '-'. Copying a keyframe by construction shares its pose, while assigning one writes the
 * values into the target's existing pose under KeyFrame::valuesMutex. After a read, deserialize
 * logs doubtful names, then sorts the keyframes, moves those that share a frame and drops those
 * outside the clip. Frame rate and duration must be set before that, as they decide the frames and
 * the bounds.
 */
#include "models/RecordingModel.h"

#include <QDomDocument>
#include <QDomElement>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <numeric>

#include "llog/llog.h"
#include "models/KeyframeGrid.h"
#include "models/ProjectFileValues.h"

namespace studio {

// A type that does not override this accepts an element without reading anything from it.
bool Serializable::deserialize(const QDomElement&) { return true; }

TransitionKeyFrame::TransitionKeyFrame() : frame_(std::make_shared<KeyFrame>()) {}

// A null frame is replaced by a fresh one, as in the default constructor, because the other
// methods use frame_ without a check.
TransitionKeyFrame::TransitionKeyFrame(const QString& name, sp<KeyFrame> frame)
    : frame_(frame ? std::move(frame) : std::make_shared<KeyFrame>()), name_(name) {}

// The pointer itself stays, so everyone who shares this pose sees the new values. The pose is
// copied field by field; a field added to KeyFrame has to be added here too.
TransitionKeyFrame& TransitionKeyFrame::operator=(const TransitionKeyFrame& other) {
    if (this == &other) return *this;
    if (frame_ != other.frame_) {
        std::lock_guard<std::mutex> lock(KeyFrame::valuesMutex());
        frame_->time = other.frame_->time;
        frame_->renderType = other.frame_->renderType;
        frame_->info.distance = other.frame_->info.distance;
        frame_->info.fov = other.frame_->info.fov;
        frame_->info.tilt = other.frame_->info.tilt;
        frame_->info.pan = other.frame_->info.pan;
        frame_->info.roll = other.frame_->info.roll;
    }
    panoMode_ = other.panoMode_;
    name_ = other.name_;
    return *this;
}

void TransitionKeyFrame::serialize(QDomDocument& document, QDomNode& parent) const {
    if (parent.isNull()) return;
    QDomElement element = document.createElement("keyframe");
    element.setAttribute("id", name_);
    element.setAttribute("pano_mode", QString::number(panoMode_));
    element.setAttribute("time", QString::number(qlonglong(frame_->time)));
    element.setAttribute("tilt", projectfile::floatText(frame_->info.tilt));
    element.setAttribute("pan", projectfile::floatText(frame_->info.pan));
    element.setAttribute("roll", projectfile::floatText(frame_->info.roll));
    element.setAttribute("fov", projectfile::floatText(frame_->info.fov));
    element.setAttribute("distance", projectfile::floatText(frame_->info.distance));
    element.setAttribute("render_type", QString::number(frame_->renderType));
    parent.appendChild(element);
}

// Fails only for a null element. Missing id keeps the present name, and a value that cannot be
// read does not fail the keyframe.
bool TransitionKeyFrame::deserialize(const QDomElement& element) {
    if (element.isNull()) return false;
    if (element.hasAttribute("id")) name_ = projectfile::text(element, "id");
    projectfile::read(element, "pano_mode", panoMode_);
    // Read apart, then written at once: the pose may already be shared with a render.
    KeyFrame values = *frame_;
    projectfile::read(element, "time", values.time);
    projectfile::read(element, "tilt", values.info.tilt);
    projectfile::read(element, "pan", values.info.pan);
    projectfile::read(element, "roll", values.info.roll);
    projectfile::read(element, "fov", values.info.fov);
    projectfile::read(element, "distance", values.info.distance);
    projectfile::read(element, "render_type", values.renderType);
    // Parsing is done by now, so a render waiting for the mutex is held up for one assignment only
    // and never sees half a pose.
    std::lock_guard<std::mutex> lock(KeyFrame::valuesMutex());
    *frame_ = values;
    return true;
}

void Transition::serialize(QDomDocument& document, QDomNode& parent) const {
    if (parent.isNull()) return;
    QDomElement element = document.createElement("transition");
    element.setAttribute("easing_func", QString::number(easing_));
    element.setAttribute("connection", connection_);
    parent.appendChild(element);
}

bool Transition::deserialize(const QDomElement& element) {
    if (element.isNull()) return false;
    projectfile::read(element, "easing_func", easing_);
    if (element.hasAttribute("connection")) connection_ = projectfile::text(element, "connection");
    return true;
}

// The first match wins, so of several keyframes with one name only the first can be reached by it.
// An empty name finds nothing, even if a keyframe has none.
int RecordingModel::indexOfKeyframe(const QString& name) const {
    if (name.isEmpty()) return -1;
    for (int i = 0; i < keyframes_.size(); ++i) {
        if (keyframes_[i].name() == name) return i;
    }
    return -1;
}

int RecordingModel::indexOfTransition(const QString& connection) const {
    if (connection.isEmpty()) return -1;
    for (int i = 0; i < transitions_.size(); ++i) {
        if (transitions_[i].connection() == connection) return i;
    }
    return -1;
}

// The result is copied by construction and so shares its pose with the stored keyframe: changing
// that pose changes the model. An unknown name gives a fresh keyframe with a pose of its own.
TransitionKeyFrame RecordingModel::keyframe(const QString& name) const {
    const int index = indexOfKeyframe(name);
    return index < 0 ? TransitionKeyFrame() : keyframes_[index];
}

bool RecordingModel::findKeyframe(const QString& name, TransitionKeyFrame& out) const {
    const int index = indexOfKeyframe(name);
    if (index < 0) return false;
    // Assignment copies the values into the pose `out` already has, so unlike the result of
    // keyframe() it is not tied to the model.
    out = keyframes_[index];
    return true;
}

// Writes into the stored pose instead of swapping it, so holders of that pose follow the change.
// Unknown names are ignored, nothing is added.
void RecordingModel::updateKeyframe(const TransitionKeyFrame& keyframe) {
    const int index = indexOfKeyframe(keyframe.name());
    if (index >= 0) keyframes_[index] = keyframe;
}

bool RecordingModel::hasKeyframeAt(int64_t timeMs) const {
    if (timeMs < 0) return false;
    for (const TransitionKeyFrame& keyframe : keyframes_) {
        // Compares exact milliseconds, not frames: with a keyframe at 1000, a time of 1001 is free
        // here even if both fall on one picture.
        if (keyframe.keyFrame()->time == timeMs) return true;
    }
    return false;
}

// Relies on the list being in time order. With a, b, c at 0, 1000 and 2000, "b" gives 0, "a" gives
// -1 for no predecessor, and a name not in the list gives 2000, as if it stood after the last.
int64_t RecordingModel::getPrecedingTime(const QString& name) const {
    if (name.isEmpty() || keyframes_.size() < 2) return -1;
    for (int i = 0; i < keyframes_.size(); ++i) {
        if (keyframes_[i].name() == name) return i == 0 ? -1 : keyframes_[i - 1].keyFrame()->time;
    }
    return keyframes_.last().keyFrame()->time;
}

// The mirror image: with a, b, c at 0, 1000 and 2000, "b" gives 2000, "c" gives -1 and an unknown
// name gives 0, as if it stood before the first.
int64_t RecordingModel::getSuccessorTime(const QString& name) const {
    if (name.isEmpty() || keyframes_.size() < 2) return -1;
    for (int i = keyframes_.size() - 1; i >= 0; --i) {
        if (keyframes_[i].name() == name) {
            return i == keyframes_.size() - 1 ? -1 : keyframes_[i + 1].keyFrame()->time;
        }
    }
    return keyframes_.first().keyFrame()->time;
}

Transition RecordingModel::transition(const QString& connection) const {
    const int index = indexOfTransition(connection);
    return index < 0 ? Transition() : transitions_[index];
}

void RecordingModel::updateTransition(const Transition& transition) {
    const int index = indexOfTransition(transition.connection());
    if (index >= 0) transitions_[index].setEasing(transition.easing());
}

bool RecordingModel::takeTransition(const QString& connection, Transition& out) {
    const int index = indexOfTransition(connection);
    if (index < 0) return false;
    out = transitions_.takeAt(index);
    return true;
}

void RecordingModel::setContent(const QVector<Transition>& transitions, const QVector<TransitionKeyFrame>& keyframes) {
    // The arguments must not be this model's own lists, as they would be emptied here before being
    // copied. The order is taken as given; unlike deserialize, nothing is sorted or checked.
    clear();
    for (const Transition& transition : transitions) transitions_.append(transition);
    for (const TransitionKeyFrame& keyframe : keyframes) keyframes_.append(TransitionKeyFrame(keyframe));
}

void RecordingModel::clear() {
    transitions_.clear();
    keyframes_.clear();
}

void RecordingModel::serialize(QDomDocument& document, QDomNode& parent) const {
    if (parent.isNull()) return;
    QDomElement recording = document.createElement("recording");
    QDomNode keyframes = document.createElement("keyframes");
    for (const TransitionKeyFrame& keyframe : keyframes_) keyframe.serialize(document, keyframes);
    QDomNode transitions = document.createElement("transitions");
    for (const Transition& transition : transitions_) transition.serialize(document, transitions);
    recording.appendChild(keyframes);
    recording.appendChild(transitions);
    parent.appendChild(recording);
}

bool RecordingModel::deserialize(const QDomElement& element) {
    if (element.isNull()) return false;
    bool ok = true;
    // A false result ends both loops, so nothing after the failing node is read; what was read
    // before it stays.
    for (QDomNode child = element.firstChild(); ok && !child.isNull(); child = child.nextSibling()) {
        const QDomElement part = child.toElement();
        if (part.tagName() == "keyframes") {
            // An empty list keeps the present keyframes, such as the one TimelineModel::setSource
            // gives a bullet-time video. A filled one replaces them.
            if (part.hasChildNodes()) keyframes_.clear();
            for (QDomNode node = part.firstChild(); ok && !node.isNull(); node = node.nextSibling()) {
                // Must be a new object in each round: append shares its pose, so one object reused
                // for the whole list would give all entries the same pose.
                TransitionKeyFrame keyframe;
                // A comment or text becomes a null element here and fails. withListsCut stops at
                // the same nodes, so both readings agree on where a list ends.
                ok = keyframe.deserialize(node.toElement());
                if (ok) keyframes_.append(keyframe);
            }
        } else if (part.tagName() == "transitions") {
            // Lists add up, here and across recordings: together they hold no more than the clip.
            for (QDomNode node = part.firstChild(); ok && !node.isNull(); node = node.nextSibling()) {
                Transition transition;
                ok = transition.deserialize(node.toElement());
                if (ok && transitions_.size() >= capacity()) {
                    projectfile::ValueFaults::note();
                } else if (ok) {
                    transitions_.append(transition);
                }
            }
        }
    }
    // Comes before the sorting, which may rebuild the transitions and with that remove the ones
    // this warning is about. Both also run after a failed read, on what was kept.
    warnAboutNames();
    putInTimeOrder();
    return ok;
}

namespace {

// Frames are computed for times within this many ms of 0 (some 31 years): the grid's arithmetic
// stays far from overflow whatever a file holds.
constexpr int64_t kFarMs = int64_t(1e12);

int64_t nearTime(int64_t timeMs) { return std::clamp(timeMs, -kFarMs, kFarMs); }

}  // namespace

// Counts frames from 0 up to the one at the clip's end: if the end falls on frame 25, that makes
// 26. The limit is applied in 64 bits, before the narrowing to int.
int RecordingModel::capacity() const {
    if (durationMs_ < 0) return kMaxKeyframes;
    const int64_t lastFrame = KeyframeGrid(frameRate_).frameAt(nearTime(durationMs_));
    return int(std::min<int64_t>(lastFrame + 1, kMaxKeyframes));
}

void RecordingModel::putInTimeOrder() {
    movedKeyframes_ = 0;
    keyframesOutside_ = leftOut_;
    // Used up by this run; otherwise the next read would count the same cut keyframes again.
    leftOut_ = 0;
    const KeyframeGrid grid(frameRate_);
    const bool bounded = durationMs_ >= 0;
    const int64_t lastFrame = bounded ? grid.frameAt(nearTime(durationMs_)) : 0;
    QVector<int> order;
    order.reserve(keyframes_.size());
    for (int i = 0; i < keyframes_.size(); ++i) {
        const int64_t time = keyframes_[i].keyFrame()->time;
        // Both ends belong to the clip, so a keyframe exactly at the duration stays. Without a
        // known duration negative times stay too.
        if (bounded && (time < 0 || time > durationMs_)) {
            ++keyframesOutside_;
            continue;
        }
        order.append(i);
    }
    // Stable, so of two keyframes with equal times the one listed first keeps its time and the
    // other is moved below.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return keyframes_[a].keyFrame()->time < keyframes_[b].keyFrame()->time; });
    // `order` holds list positions, so it is ascending exactly when the remaining keyframes were
    // already in time order.
    bool changed = keyframesOutside_ > 0 || !std::is_sorted(order.begin(), order.end());
    {
        // Two on one frame would leave two keyframes on one picture, neither reachable by a drag.
        std::lock_guard<std::mutex> lock(KeyFrame::valuesMutex());
        // Each keyframe is compared with the new time of the one before, so a move can push on
        // through the list. With frames at 0, 40 and 80 ms, the times 0, 10 and 40 become 0, 40
        // and 80.
        for (int i = 1; i < order.size(); ++i) {
            KeyFrame& frame = *keyframes_[order[i]].keyFrame();
            const int64_t before = nearTime(keyframes_[order[i - 1]].keyFrame()->time);
            if (grid.frameAt(nearTime(frame.time)) > grid.frameAt(before)) continue;
            frame.time = grid.nextFrameTime(before);
            // Moved past the end, it and every later one lie outside the clip.
            if (bounded && grid.frameAt(frame.time) > lastFrame) {
                // With ten keyframes and i at 7, three are counted as outside and the first seven
                // stay.
                keyframesOutside_ += order.size() - i;
                order.resize(i);
                changed = true;
                break;
            }
            ++movedKeyframes_;
        }
    }
    // The user is told of these with the file's other replaced values.
    for (int i = 0; i < movedKeyframes_ + keyframesOutside_; ++i) projectfile::ValueFaults::note();
    if (movedKeyframes_) {
        LLOG(WARNING) << movedKeyframes_ << " keyframes shared a frame with the one before: moved to the next frame";
    }
    if (keyframesOutside_) LLOG(WARNING) << keyframesOutside_ << " keyframes lie outside the clip: left out";
    // A move to the next frame alone changes neither order nor names, so the transitions stay as
    // they were read.
    if (!changed) return;
    LLOG(WARNING) << "Keyframes out of time order or left out: transitions rebuilt between neighbours";
    // Built apart and swapped in whole: assigning element by element within keyframes_ would write
    // into poses that other entries still need.
    QVector<TransitionKeyFrame> sorted;
    sorted.reserve(order.size());
    // Copied by construction: each keeps its shared pose.
    for (int i : order) sorted.append(TransitionKeyFrame(keyframes_[i]));
    // A neighbour pair keeps the easing of a stored transition between the two, in either order.
    QHash<QString, int> easings;
    for (const Transition& transition : transitions_) {
        // The first transition of a connection counts, as in indexOfTransition; a plain insert
        // would let the last one win.
        if (!easings.contains(transition.connection())) easings.insert(transition.connection(), transition.easing());
    }
    QVector<Transition> transitions;
    for (int i = 0; i + 1 < sorted.size(); ++i) {
        const QString earlier = sorted[i].name();
        const QString later = sorted[i + 1].name();
        const auto forward = easings.constFind(earlier + "-" + later);
        const auto backward = easings.constFind(later + "-" + earlier);
        // If a stored "a-b" has easing 3 and the sorting puts b first, "b-a" is not found, "a-b"
        // is, and the new "b-a" gets 3. A pair without any stored transition gets 0.
        const int easing = forward != easings.constEnd() ? *forward : backward != easings.constEnd() ? *backward : 0;
        transitions.append(Transition(earlier + "-" + later, easing));
    }
    keyframes_ = sorted;
    transitions_ = transitions;
}

// Only logs; neither names nor transitions are changed.
void RecordingModel::warnAboutNames() const {
    // One line per kind of fault with the first name, however large the file.
    auto shown = [](const QString& name) { return name.left(64).toStdString(); };
    QSet<QString> names;
    int dashed = 0, repeated = 0, unknown = 0;
    QString firstDashed, firstRepeated, firstUnknown;
    for (const TransitionKeyFrame& keyframe : keyframes_) {
        // A '-' in a name makes connections ambiguous: keyframes "a-b" and "c" give "a-b-c", which
        // splits into three and is counted as unknown below.
        if (keyframe.name().contains('-') && dashed++ == 0) firstDashed = keyframe.name();
        if (names.contains(keyframe.name()) && repeated++ == 0) firstRepeated = keyframe.name();
        names.insert(keyframe.name());
    }
    for (const Transition& transition : transitions_) {
        const QStringList ends = transition.connection().split('-');
        if ((ends.size() != 2 || !names.contains(ends[0]) || !names.contains(ends[1])) && unknown++ == 0) {
            firstUnknown = transition.connection();
        }
    }
    if (dashed) LLOG(WARNING) << dashed << " keyframe names contain '-', first: " << shown(firstDashed);
    if (repeated) LLOG(WARNING) << repeated << " keyframe names repeated, first: " << shown(firstRepeated);
    if (unknown) LLOG(WARNING) << unknown << " transitions name unknown keyframes, first: " << shown(firstUnknown);
}

}  // namespace studio
