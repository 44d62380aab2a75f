// Keyframes stay in time order, each on a frame of its own: dragged ones land on a frame time inside
// their neighbours, and recordings read from a file are put in order a frame apart.
#include <gtest/gtest.h>

#include <QDomDocument>
#include <QStringList>

#include "ModelsFootage.h"
#include "TimelineFixture.h"
#include "models/KeyframeModel.h"
#include "models/RecordingModel.h"
#include "project/Project.h"
#include "project/model/ProjectRender.h"
#include "utilities/helpers.h"

// Readable texts in the failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

using studio::KeyframeModel;
using vel_testing::TimelineEnvironment;

// Keyframes come before transitions, which lets a test cut out the keyframes alone by taking the
// first sections.
QString stored(const studio::RecordingModel& recording) {
    QStringList parts;
    for (const auto& k : recording.keyframes()) parts << QString("%1@%2").arg(k.name()).arg(k.keyFrame()->time);
    for (const auto& t : recording.transitions()) parts << QString("%1=%2").arg(t.connection()).arg(t.easing());
    return parts.join(',');
}

// Type 0 picks out the keyframes; transition rows are left out because they share their times with
// the neighbours.
QString rowTimes(const KeyframeModel& model) {
    QStringList parts;
    for (const auto& row : model.rows()) {
        if (row.type == 0) parts << QString("%1@%2").arg(row.name).arg(row.inTime);
    }
    return parts.join(',');
}

// Rows and recording alike: ascending and distinct.
void expectInOrder(const KeyframeModel& model, const studio::RecordingModel& recording) {
    // Starts below zero, so that a first keyframe at 0 ms passes the strict comparison.
    int64_t last = -1;
    for (const auto& row : model.rows()) {
        if (row.type != 0) continue;
        EXPECT_GT(row.inTime, last) << rowTimes(model).toStdString();
        last = row.inTime;
    }
    // Started afresh, as the recording is a second list that begins at its own first keyframe.
    last = -1;
    for (const auto& k : recording.keyframes()) {
        EXPECT_GT(k.keyFrame()->time, last) << stored(recording).toStdString();
        last = k.keyFrame()->time;
    }
}

// The clip of a frame rate: 10 or 30 fps, or a file the cache knows nothing of (a grid of 1 ms).
QString clipAt(int fps) {
    // Any value other than 10 or 30 gives the unknown file; the cases below write 0 for it.
    return fps == 10   ? vel_testing::footage("long")
           : fps == 30 ? vel_testing::footage("thirty")
                       : "/footage/timeline.mp4";
}

// Keyframes at 1, 3 and 5 s over a clip of the frame rate, trimmed at 10.5 s.
struct ThreeKeyframes {
    explicit ThreeKeyframes(int fps) : env(clipAt(fps)) {
        // 10500 is a frame time at both rates, so a keyframe dragged past the end can land exactly
        // on it.
        env.project->timeline().setTrimEnd(10500);
        for (int64_t t : {1000, 3000, 5000}) model.addKeyframe(t);
    }
    // Declared before the model, so it is ready when the model is built and outlives it.
    TimelineEnvironment env;
    KeyframeModel model;
};

// At 10 fps point1 may lie from 1100 to 4900, one frame inside its neighbours at 1000 and 5000;
// between them the nearest frame wins, so 2345 gives 2300. At 30 fps 2980 ms is frame 89.4, and
// frame 89 lies at 2967. The neighbour at 5000 is frame 150, which leaves frame 149 at 4967 as the
// last free one. Without a frame rate the step is 1 ms. The trims, unlike neighbours, may be
// reached themselves.
TEST(KeyframeOrder, ADraggedKeyframeLandsOnAFrameOfItsOwnWithinItsNeighboursAndTheTrims) {
    // At 10 fps a frame is 100 ms; at 30 fps frame k lies at k × 1000 / 30 ms, rounded.
    const struct {
        const char* what;
        int fps;
        const char* keyframe;
        unsigned int to;
        const char* after;
    } cases[] = {
        {"past the later neighbour", 10, "point1", 6000, "point0@1000,point1@4900,point2@5000"},
        {"onto the later neighbour", 10, "point1", 5000, "point0@1000,point1@4900,point2@5000"},
        {"past the earlier neighbour", 10, "point1", 200, "point0@1000,point1@1100,point2@5000"},
        {"within a frame of the earlier one", 10, "point1", 1050, "point0@1000,point1@1100,point2@5000"},
        {"between the neighbours, off the frames", 10, "point1", 2345, "point0@1000,point1@2300,point2@5000"},
        {"the first onto the trim start", 10, "point0", 0, "point0@0,point1@3000,point2@5000"},
        {"the last past the trim end", 10, "point2", 20000, "point0@1000,point1@3000,point2@10500"},
        {"just before a frame, at 30 fps", 30, "point1", 2980, "point0@1000,point1@2967,point2@5000"},
        {"just after a frame, at 30 fps", 30, "point1", 4001, "point0@1000,point1@4000,point2@5000"},
        {"the last just before a frame, at 30 fps", 30, "point2", 5399, "point0@1000,point1@3000,point2@5400"},
        {"past the later neighbour, at 30 fps", 30, "point1", 6000, "point0@1000,point1@4967,point2@5000"},
        {"past the earlier neighbour, at 30 fps", 30, "point1", 200, "point0@1000,point1@1033,point2@5000"},
        {"past the later neighbour, no frame rate", 0, "point1", 5000, "point0@1000,point1@4999,point2@5000"},
        {"past the earlier neighbour, no frame rate", 0, "point1", 999, "point0@1000,point1@1001,point2@5000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ThreeKeyframes three(c.fps);
        // Bound by reference, so the names stand for the members of three and nothing is copied.
        auto& [env, model] = three;
        // Taken before the drag, to show that the drag changes this very pose and does not replace
        // it.
        const auto shared = env.recording().keyframe(c.keyframe).keyFrame();
        model.onKeyframeDraged(c.keyframe, c.to);
        EXPECT_EQ(rowTimes(model), c.after);
        // Sections 0 to 2 are the three keyframes; the transitions follow from section 3 on.
        EXPECT_EQ(stored(env.recording()).section(',', 0, 2), c.after);
        // The render state holds the same pose: it sees the clamped time.
        EXPECT_TRUE(QString(c.after).split(',').contains(QString("%1@%2").arg(c.keyframe).arg(shared->time)));
        // Guards the order itself, apart from the exact times expected above.
        expectInOrder(model, env.recording());
        EXPECT_EQ(env.app()->selectedKeyframe(), c.keyframe);
    }
}

// room is the least distance in milliseconds to each neighbour. At 30 fps a room of 150 before
// 5000 gives 4850, which is frame 145.5: it goes down to frame 145 at 4833, so that the room is
// kept. After 1000 it gives 1150 and goes up to frame 35 at 1167. With room 0 one frame still
// stays between them, hence 4967.
TEST(KeyframeOrder, TheViewsLandingTimeKeepsTheRoomItsMarkersNeed) {
    const struct {
        const char* what;
        int fps;
        const char* keyframe;
        qint64 to, room, lands;
    } cases[] = {
        {"past the later neighbour", 10, "point1", 6000, 200, 4800},
        {"past the earlier neighbour", 10, "point1", 200, 200, 1200},
        {"room that ends off the frames", 30, "point1", 6000, 150, 4833},
        {"room that ends off the frames, before", 30, "point1", 200, 150, 1167},
        {"free of both", 30, "point1", 2980, 150, 2967},
        {"no room asked", 30, "point1", 6000, 0, 4967},
        {"the first onto the trim start", 30, "point0", 0, 150, 0},
        {"no room left: its own time", 10, "point1", 6000, 2500, 3000},
        {"a transition", 10, "point0-point1", 2000, 0, -1},
        {"an unknown name", 10, "point7", 2000, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ThreeKeyframes three(c.fps);
        auto& [env, model] = three;
        // With room 2500 the range would run from 3500 to 2500 and is empty, so point1 keeps its
        // own 3000. The trim start asks for no room: point0 can land on 0. Names that are no
        // keyframe give -1.
        EXPECT_EQ(model.dragLandingTime(c.keyframe, c.to, c.room), c.lands);
        // Where it lands, the drag puts it.
        if (c.lands >= 0) {
            // A view that shows the keyframe at the landing time and then drops it there must not
            // see it jump, so the drag has to accept that time unchanged.
            model.onKeyframeDraged(c.keyframe, static_cast<unsigned int>(c.lands));
            EXPECT_EQ(env.recording().keyframe(c.keyframe).keyFrame()->time, c.lands);
        }
    }
}

// With neighbours at 1000 and 1200, the only frame free for point1 is its own 1100. The drag to
// 3000 then counts as no change: the window gets no further modified mark, but the keyframe is
// still selected.
TEST(KeyframeOrder, NeighboursAFrameApartLeaveTheKeyframeBetweenThemWhereItIs) {
    TimelineEnvironment env(vel_testing::footage("long"));
    env.project->timeline().setTrimEnd(10500);
    KeyframeModel model;
    for (int64_t t : {1000, 1100, 1200}) model.addKeyframe(t);
    const int marks = env.window.modifiedMarks;
    model.onKeyframeDraged("point1", 3000);
    EXPECT_EQ(rowTimes(model), "point0@1000,point1@1100,point2@1200");
    EXPECT_EQ(env.recording().keyframe("point1").keyFrame()->time, 1100);
    EXPECT_EQ(env.window.modifiedMarks, marks);
    EXPECT_EQ(env.app()->selectedKeyframe(), "point1");
}

// A recording element with the keyframes (name, time) and transitions (connection, easing) given.
QString recordingXml(const QStringList& keyframes, const QStringList& transitions) {
    // The elements are written in the order given, not sorted, which lets a test produce a
    // recording that is out of order.
    QString xml = "<recording><keyframes>";
    for (const QString& k : keyframes) {
        // pan is the time in seconds, so a pose shows which keyframe it belongs to: 2960 ms is
        // written with a pan of 2.96.
        xml += QString("<keyframe id=\"%1\" time=\"%2\" pan=\"%3\" render_type=\"1\"/>")
                   .arg(k.section('@', 0, 0), k.section('@', 1), QString::number(k.section('@', 1).toDouble() / 1000));
    }
    xml += "</keyframes><transitions>";
    for (const QString& t : transitions) {
        xml +=
            QString("<transition easing_func=\"%1\" connection=\"%2\"/>").arg(t.section('=', 1), t.section('=', 0, 0));
    }
    return xml + "</transitions></recording>";
}

// The recording read from that element, its keyframes spaced by the frame rate given.
studio::RecordingModel read(const QStringList& keyframes, const QStringList& transitions, double fps = 0) {
    // EXPECT and not ASSERT is used below, as ASSERT cannot stand in a function that returns a
    // value.
    QDomDocument document;
    EXPECT_TRUE(document.setContent(recordingXml(keyframes, transitions)));
    studio::RecordingModel recording;
    // Has to come before deserialize, which spaces the keyframes while reading and needs to know
    // the length of a frame.
    recording.setFrameRate(fps);
    EXPECT_TRUE(recording.deserialize(document.documentElement()));
    return recording;
}

// Sorting can part two keyframes or turn a pair round. A pair still side by side keeps its easing
// in either direction: point1-point3=4 becomes point3-point1=4. A pair that is new starts at 0,
// and the easing of a parted pair is dropped, as with point0-point1=5.
TEST(KeyframeOrder, ARecordingReadOutOfOrderOrOnOneFrameIsSortedWithAFrameForEach) {
    const struct {
        const char* what;
        double fps;
        QStringList keyframes, transitions;
        const char* after;
    } cases[] = {
        {"in order: as written",
         0,
         {"point0@1000", "point1@2000", "point2@3000"},
         {"point0-point1=2", "point1-point2=4"},
         "point0@1000,point1@2000,point2@3000,point0-point1=2,point1-point2=4"},
        {"a keyframe dragged just past its neighbour",
         0,
         {"point0@967", "point1@2967", "point3@2960"},
         {"point0-point1=2", "point1-point3=4"},
         "point0@967,point3@2960,point1@2967,point0-point3=0,point3-point1=4"},
        {"the first written last",
         0,
         {"point1@2000", "point2@3000", "point0@1000"},
         {"point1-point2=3", "point0-point1=1"},
         "point0@1000,point1@2000,point2@3000,point0-point1=1,point1-point2=3"},
        {"two on one time, no frame rate",
         0,
         {"point0@1000", "point1@1000", "point2@2000"},
         {"point0-point1=1", "point1-point2=3"},
         "point0@1000,point1@1001,point2@2000,point0-point1=1,point1-point2=3"},
        {"three on one time after a later one, no frame rate",
         0,
         {"point0@3000", "point1@1000", "point2@1000", "point3@1000"},
         {"point0-point1=5"},
         "point1@1000,point2@1001,point3@1002,point0@3000,point1-point2=0,point2-point3=0,point3-point0=0"},
        {"two on one frame, at 30 fps",
         30,
         {"point0@1000", "point1@1010", "point2@2000"},
         {"point0-point1=1", "point1-point2=3"},
         "point0@1000,point1@1033,point2@2000,point0-point1=1,point1-point2=3"},
        {"three on one time after a later one, at 30 fps",
         30,
         {"point0@3000", "point1@1000", "point2@1000", "point3@1000"},
         {"point0-point1=5"},
         "point1@1000,point2@1033,point3@1067,point0@3000,point1-point2=0,point2-point3=0,point3-point0=0"},
        {"on frames of their own, off the frame times: as written",
         30,
         {"point0@1000", "point1@1040", "point2@2001"},
         {"point0-point1=1", "point1-point2=3"},
         "point0@1000,point1@1040,point2@2001,point0-point1=1,point1-point2=3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Keyframes move only when they share a frame. At 30 fps 1010 is frame 30.3 and so falls
        // on the frame of 1000, which pushes it to 1033; a third one would go on to 1067. 1040 is
        // frame 31.2 and has frame 31 to itself, so it stays at 1040 though it is off the frame
        // time.
        const studio::RecordingModel recording = read(c.keyframes, c.transitions, c.fps);
        EXPECT_EQ(stored(recording), c.after);
    }
}

// Both keyframes are written at 1000, so the distance between them after reading is just one frame
// of the clip: 100 ms or 33 ms.
TEST(KeyframeOrder, AProjectReadForAClipSpacesItsKeyframesByTheClipsFrames) {
    for (const int fps : {10, 30}) {
        SCOPED_TRACE(fps);
        studio::TimelineModel timeline;
        // The source is set before deserialize, as the clip's frame rate has to be known when the
        // recording is read.
        timeline.setSource(clipAt(fps));
        QDomDocument document;
        ASSERT_TRUE(document.setContent(
            "<timeline>" + recordingXml({"point0@1000", "point1@1000"}, {"point0-point1=0"}) + "</timeline>"));
        ASSERT_TRUE(timeline.deserialize(document.documentElement()));
        EXPECT_EQ(stored(timeline.recording()),
                  fps == 10 ? "point0@1000,point1@1100,point0-point1=0" : "point0@1000,point1@1033,point0-point1=0");
    }
}

TEST(KeyframeOrder, AFileWithAKeyframePastItsNeighbourExportsThePosesTheTimelineShows) {
    // The file a drag past a neighbour wrote: the render gets every transition of the rebuilt
    // timeline, so the view moves between all three keyframes.
    auto recording = std::make_shared<studio::RecordingModel>(
        read({"point0@967", "point1@2967", "point3@2960"}, {"point0-point1=0", "point1-point3=0"}));
    auto project = std::make_shared<studio::Project>();
    // Hands the recording to the project, from which the render takes its animations.
    studio::util::Helpers::applyRecording(project, recording);
    const std::shared_ptr<studio::ProjectRender> render = project->GetRender();
    // One animation for each pair of neighbours, so three keyframes need two.
    EXPECT_EQ(render->animations().size(), 2);
    // The pans follow from the times in the file. 1963 is about halfway between 967 and 2960, and
    // with easing 0 the pan there is the mean of both, 1.9635. At 4000, after the last keyframe,
    // the view holds the last pan.
    const struct {
        int64_t at;
        float pan;
    } poses[] = {{967, 0.967f}, {1963, (0.967f + 2.960f) / 2}, {2960, 2.960f}, {2967, 2.967f}, {4000, 2.967f}};
    for (const auto& p : poses) {
        SCOPED_TRACE(p.at);
        // The tolerance covers the half millisecond by which 1963 misses the true middle, 1963.5.
        EXPECT_NEAR(render->PoseAt(p.at).info.pan, p.pan, 1e-3);
    }
}

}  // namespace
