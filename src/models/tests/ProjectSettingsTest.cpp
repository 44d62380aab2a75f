/*
 * Checks how project settings take their defaults from a media file, and how keyframes and
 * transitions are stored, copied and looked up. Setting a source passes the path to the stitching
 * and timeline parts, which then hold values that depend on the footage. Keyframes reach their
 * time and view values through a pointer, so the checks compare pointers as well as values to tell
 * a shared pose from a separate one. Each test builds its own objects, so no state passes between
 * tests.
 */
#include <gtest/gtest.h>

#include "ModelsFootage.h"
#include "SettingsFields.h"
#include "models/ProjectSettings.h"

namespace {

using studio::ProjectSettings;
using studio::RecordingModel;
using studio::Transition;
using studio::TransitionKeyFrame;

TEST(ProjectSettingsTest, NewSettingsHoldTheDefaults) {
    const ProjectSettings settings;
    // With no keyframes the description ends at the timeline entry; a keyframe adds its own entry
    // after it, which the bullet check further down reads with last().
    EXPECT_EQ(vel_testing::describe(settings),
              QStringList({"source ", "stitching 1 0 [] 1 0", "timeline trim 0-0 scale 1 aspect 16:9"}));
    const TransitionKeyFrame keyframe;
    const studio::KeyFrame& pose = *keyframe.keyFrame();
    EXPECT_EQ(pose.time, 0);
    EXPECT_EQ(pose.renderType, 0);
    EXPECT_FLOAT_EQ(pose.info.distance, 0.6f);
    EXPECT_FLOAT_EQ(pose.info.fov, 1.3089969f);
    EXPECT_EQ(pose.info.rotationW, 1.0f);
    EXPECT_EQ(keyframe.panoMode(), 0);
    EXPECT_TRUE(keyframe.name().isEmpty());
    // Nine four-byte floats without padding make 36 bytes; the brace list assigned to info in a
    // later test fills the same nine in order.
    EXPECT_EQ(sizeof(studio::SphericalRenderInfo), 36u);
}

TEST(ProjectSettingsTest, SetSourceDerivesDefaultsFromTheMedia) {
    struct Row {
        const char* file;
        bool stabilizationBefore;
        bool stabilization;
        int shell;
        int keyframes;
    };
    // The gyro row starts with stabilization off and ends with it on, while the two plain rows
    // show that footage can also leave the flag as it was, off or on.
    const Row rows[] = {
        {"bullet", true, true, 0, 1},  {"gyro", false, true, 0, 0},   {"plain", false, false, 0, 0},
        {"plain", true, true, 0, 0},   {"shell17", true, true, 1, 0}, {"shell27", true, true, 1, 0},
        {"shell29", true, true, 2, 0}, {"shell24", true, true, 3, 0}, {"photo", true, true, 0, 0},
    };
    for (const Row& row : rows) {
        const QString path = vel_testing::footage(row.file);
        ProjectSettings settings;
        // Shell type starts at 3 so that a row expecting 0 proves the old value was replaced, not
        // merely left at its default. Trim start gets 40 for the opposite reason: it must survive
        // the change of source.
        settings.stitching().setShellType(3);
        settings.stitching().setStabilization(row.stabilizationBefore);
        settings.timeline().setTrimStart(40);
        settings.setSource(path);
        EXPECT_EQ(settings.source(), path) << row.file;
        EXPECT_EQ(settings.stitching().source(), path) << row.file;
        EXPECT_EQ(settings.timeline().source(), path) << row.file;
        EXPECT_EQ(settings.stitching().stabilization(), row.stabilization) << row.file;
        EXPECT_EQ(settings.stitching().shellType(), row.shell) << row.file;
        EXPECT_EQ(settings.timeline().trimStart(), 40) << row.file;
        ASSERT_EQ(settings.timeline().recording().keyframes().size(), row.keyframes) << row.file;
        // Calling again adds nothing.
        settings.setSource(path);
        EXPECT_EQ(settings.timeline().recording().keyframes().size(), row.keyframes) << row.file;
    }

    ProjectSettings plain;
    plain.setSource(vel_testing::footage("plain"));
    EXPECT_EQ(plain.timeline().trimEnd(), 500);

    ProjectSettings bullet;
    bullet.setSource(vel_testing::footage("bullet"));
    EXPECT_GT(bullet.timeline().trimEnd(), 0);
    EXPECT_EQ(vel_testing::describe(bullet).last(),
              "keyframe [point0] mode 0 time 0 type 1 tilt 0 pan 0 roll 0 fov 1.04214 distance 0.8125");

    // A recording that already holds keyframes gets no first keyframe.
    ProjectSettings edited;
    edited.timeline().recording().addKeyframe(TransitionKeyFrame("point4", nullptr));
    edited.setSource(vel_testing::footage("bullet"));
    // The size is asserted before the list is indexed, because a failed ASSERT leaves the test
    // while a failed EXPECT would go on to read element 0.
    ASSERT_EQ(edited.timeline().recording().keyframes().size(), 1);
    EXPECT_EQ(edited.timeline().recording().keyframes()[0].name(), "point4");

    ProjectSettings none;
    // An empty path derives nothing: shell type 2 stays, whereas the rows above saw their 3
    // replaced, and trim end stays 0.
    none.stitching().setShellType(2);
    none.setSource(QString());
    EXPECT_EQ(none.stitching().shellType(), 2);
    EXPECT_EQ(none.timeline().trimEnd(), 0);
}

TEST(ProjectSettingsTest, ACopiedKeyframeSharesItsPoseAnAssignedOneCopiesValuesButNotTheOrientation) {
    TransitionKeyFrame original("point1", nullptr);
    original.setPanoMode(2);
    TransitionKeyFrame copy(original);
    copy.keyFrame()->info.tilt = 0.75f;
    EXPECT_EQ(copy.keyFrame(), original.keyFrame());
    EXPECT_EQ(original.keyFrame()->info.tilt, 0.75f);

    original.keyFrame()->time = 900;
    original.keyFrame()->renderType = 1;
    original.keyFrame()->info = {0.9f, 1.1f, 0.5f, 0.5f, 0.5f, 0.5f, 0.75f, -0.25f, 0.125f};
    TransitionKeyFrame assigned;
    // The pose pointer is taken before the assignment, to show that assigning writes into the pose
    // the target already owns and does not swap the pointer.
    const auto ownPose = assigned.keyFrame();
    assigned = original;
    EXPECT_EQ(assigned.keyFrame(), ownPose);
    EXPECT_EQ(assigned.name(), "point1");
    EXPECT_EQ(assigned.panoMode(), 2);
    const studio::KeyFrame& pose = *assigned.keyFrame();
    EXPECT_EQ(pose.time, 900);
    EXPECT_EQ(pose.renderType, 1);
    EXPECT_EQ(pose.info.distance, 0.9f);
    EXPECT_EQ(pose.info.fov, 1.1f);
    EXPECT_EQ(pose.info.tilt, 0.75f);
    EXPECT_EQ(pose.info.pan, -0.25f);
    EXPECT_EQ(pose.info.roll, 0.125f);
    // The source's rotation parts are all 0.5, yet the target keeps 0 for x and 1 for w, the
    // values it had before. Code that needs the orientation too must copy it separately.
    EXPECT_EQ(pose.info.rotationX, 0.0f);
    EXPECT_EQ(pose.info.rotationW, 1.0f);
    assigned.keyFrame()->info.pan = 1;
    EXPECT_EQ(original.keyFrame()->info.pan, -0.25f);

    auto& self = assigned;
    // Self-assignment must not lose values: pan was just set to 1 and has to remain 1.
    assigned = self;
    EXPECT_EQ(assigned.keyFrame()->info.pan, 1.0f);
}

// Each call makes a keyframe with a pose of its own. The time is set through the pointer, and a
// copy made on return would share that pose, so the time is kept either way.
TransitionKeyFrame keyframeAt(const QString& name, int64_t time) {
    TransitionKeyFrame keyframe(name, nullptr);
    keyframe.keyFrame()->time = time;
    return keyframe;
}

TEST(ProjectSettingsTest, RecordingLookUps) {
    RecordingModel recording;
    recording.addKeyframe(keyframeAt("point0", 100));
    recording.addKeyframe(keyframeAt("point1", 2000));
    recording.addKeyframe(keyframeAt("point2", 5000));
    // The second point1 is deliberate: it shows which match each look-up uses when names repeat.
    recording.addKeyframe(keyframeAt("point1", 7000));

    struct Row {
        const char* name;
        int64_t preceding;
        int64_t successor;
    };
    // For point1 the preceding time is 100, counted from the first match at index 1, but the
    // successor is -1, counted from the last match at index 3, which has nothing after it. An
    // unknown name gives the last time, 7000, as preceding and the first, 100, as successor. Names
    // are case-sensitive, so Point0 counts as unknown, and an empty name gives -1 both ways.
    const Row rows[] = {{"point0", -1, 2000}, {"point1", 100, -1}, {"point2", 2000, 7000},
                        {"nope", 7000, 100},  {"", -1, -1},        {"Point0", 7000, 100}};
    for (const Row& row : rows) {
        EXPECT_EQ(recording.getPrecedingTime(row.name), row.preceding) << row.name;
        EXPECT_EQ(recording.getSuccessorTime(row.name), row.successor) << row.name;
    }
    RecordingModel single;
    single.addKeyframe(keyframeAt("point0", 100));
    EXPECT_EQ(single.getPrecedingTime("point0"), -1);
    // With a single keyframe even an unknown name gives -1, not that keyframe's time.
    EXPECT_EQ(single.getSuccessorTime("x"), -1);

    EXPECT_TRUE(recording.hasKeyframeAt(5000));
    EXPECT_FALSE(recording.hasKeyframeAt(5001));
    EXPECT_FALSE(recording.hasKeyframeAt(-1));

    // keyframe shares the first match's pose; unknown and empty names give a pose of their own.
    EXPECT_EQ(recording.keyframe("point1").keyFrame(), recording.keyframes()[1].keyFrame());
    for (const char* name : {"", "nope"}) {
        const TransitionKeyFrame missing = recording.keyframe(name);
        EXPECT_TRUE(missing.name().isEmpty());
        for (const TransitionKeyFrame& k : recording.keyframes()) EXPECT_NE(missing.keyFrame(), k.keyFrame());
    }
    TransitionKeyFrame found;
    EXPECT_TRUE(recording.findKeyframe("point2", found));
    EXPECT_EQ(found.keyFrame()->time, 5000);
    // Unlike keyframe(), findKeyframe fills the caller's object by value, so editing the result
    // leaves the recording untouched.
    EXPECT_NE(found.keyFrame(), recording.keyframes()[2].keyFrame());
    EXPECT_FALSE(recording.findKeyframe("", found));
    EXPECT_FALSE(recording.findKeyframe("nope", found));

    // updateKeyframe writes into the stored pose that copies share.
    const TransitionKeyFrame shared = recording.keyframe("point1");
    TransitionKeyFrame edit = keyframeAt("point1", 2500);
    edit.setPanoMode(5);
    recording.updateKeyframe(edit);
    EXPECT_EQ(shared.keyFrame()->time, 2500);
    EXPECT_EQ(recording.keyframes()[1].panoMode(), 5);
    // Only the first point1 is updated; the duplicate at index 3 keeps 7000.
    EXPECT_EQ(recording.keyframes()[3].keyFrame()->time, 7000);
    // Updating an unknown or empty name must not add a keyframe, so no time of 1 may turn up
    // afterwards.
    recording.updateKeyframe(keyframeAt("nope", 1));
    recording.updateKeyframe(keyframeAt("", 1));
    EXPECT_FALSE(recording.hasKeyframeAt(1));

    recording.addTransition(Transition("point0-point1", 2));
    recording.addTransition(Transition("point1-point2", 3));
    recording.addTransition(Transition("point0-point1", 4));
    EXPECT_EQ(recording.transition("point1-point2").easing(), 3);
    EXPECT_EQ(recording.transition("x-y").easing(), 0);
    EXPECT_TRUE(recording.transition("").connection().isEmpty());
    recording.updateTransition(Transition("point0-point1", 5));
    EXPECT_EQ(recording.transitions()[0].easing(), 5);
    EXPECT_EQ(recording.transitions()[2].easing(), 4);
    Transition taken;
    // Taking removes just the first match, the one updated to 5. The three transitions become two,
    // and the duplicate with easing 4 moves from index 2 to index 1.
    EXPECT_TRUE(recording.takeTransition("point0-point1", taken));
    EXPECT_EQ(taken.easing(), 5);
    ASSERT_EQ(recording.transitions().size(), 2);
    EXPECT_EQ(recording.transitions()[1].connection(), "point0-point1");
    EXPECT_FALSE(recording.takeTransition("", taken));
    EXPECT_FALSE(recording.takeTransition("x-y", taken));

    // setContent keeps the poses shared.
    RecordingModel replaced;
    replaced.addKeyframe(keyframeAt("old", 1));
    replaced.setContent(recording.transitions(), recording.keyframes());
    ASSERT_EQ(replaced.keyframes().size(), 4);
    EXPECT_EQ(replaced.keyframes()[2].keyFrame(), recording.keyframes()[2].keyFrame());
    EXPECT_EQ(replaced.transitions().size(), 2);
    replaced.clear();
    EXPECT_TRUE(replaced.keyframes().isEmpty());
    EXPECT_TRUE(replaced.transitions().isEmpty());
}

}  // namespace
