/*
 * Checks the tracks model's arithmetic between seconds, milliseconds and pixels, and how its trim
 * range travels to and from the current project. Clips enter through appendClip, which either
 * takes over the project's stored trim or writes back the whole clip's range. The trim setters
 * then clamp, store and mark the window modified. The waveform item is tested separately by
 * painting into small images.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QPainter>
#include <QSignalSpy>

#include "ModelsFootage.h"
#include "TimelineFixture.h"
#include "models/TimelineTracksModel.h"
#include "models/TimelineWaveform.h"

namespace {

using studio::TimelineTracksModel;
using vel_testing::TimelineEnvironment;

class TimelineTracksModelTest : public ::testing::Test {
protected:
    void SetUp() override { clip = vel_testing::footage("long"); }

    QString clip;
    // Asks for the footage path itself, because `clip` is still empty until SetUp runs.
    TimelineEnvironment env{vel_testing::footage("long")};
    TimelineTracksModel model;
    // Follows the model's signals throughout each test and aborts on the first breach of the item
    // model contract. Declared after the model, so it is destroyed before it.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(TimelineTracksModelTest, ANewModel) {
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
    EXPECT_EQ(model.tracksAreaLength(), 0);
    // At 50 pixels a second and a default of 30 frames a second, one frame is 50 / 30 pixels wide.
    EXPECT_DOUBLE_EQ(model.cursorStep(), 50.0 / 30);
    EXPECT_EQ(model.trackHeight(), 36);
    EXPECT_EQ(model.index(0, 0).data().toString(), "Video Track");
    EXPECT_FALSE(model.index(1, 0).isValid());
    EXPECT_FALSE(model.index(0, 1).isValid());
    // Track 0 is the only track, so appending to track 1 reports -1 and adds nothing.
    EXPECT_EQ(model.appendClip(1, clip), -1);
    EXPECT_FALSE(model.switchClip(0, 0, 1));
}

TEST_F(TimelineTracksModelTest, AClipOfTenAndAHalfSeconds) {
    QSignalSpy seeked(&model, &TimelineTracksModel::seeked);
    ASSERT_EQ(model.appendClip(0, clip), 0);
    const QModelIndex index = model.index(0, 0, model.index(0, 0));
    // The roles are read by number, so renumbering them in the model breaks these lines.
    EXPECT_DOUBLE_EQ(index.data(259).toDouble(), 10.5);
    EXPECT_EQ(index.data(260).toInt(), 0);
    EXPECT_EQ(index.data(261).toInt(), 10);
    EXPECT_EQ(index.data(257).toString(), clip);
    EXPECT_FALSE(index.data(262).toBool());
    EXPECT_FALSE(index.data(264).isValid());
    EXPECT_FALSE(index.data(265).isValid());
    // 10.5 s at 50 pixels a second make 525 pixels; likewise 1000 ms is pixel 50 and pixel 75 is
    // 1500 ms.
    EXPECT_EQ(model.tracksAreaLength(), 525);
    EXPECT_EQ(model.timeMs2Position(1000), 50);
    EXPECT_EQ(model.position2TimeMs(75), 1500);
    // A project without a trim end gets the whole clip, written back and marked.
    EXPECT_DOUBLE_EQ(model.trimOut(), 10.5);
    EXPECT_EQ(env.project->timeline().trimEnd(), 10500);
    EXPECT_GT(env.window.modifiedMarks, 0);
    EXPECT_EQ(seeked.size(), 0);
    EXPECT_EQ(model.clipIndexAt(0, 5), 0);
    // Position 0 itself belongs to no clip.
    EXPECT_EQ(model.clipIndexAt(0, 0), -1);
    EXPECT_EQ(model.clipIndexAt(1, 5), -1);
    // The ruler and the playhead's steps count in the clip's 10 frames a second.
    EXPECT_DOUBLE_EQ(model.referenceFrameRate(), 10);
    EXPECT_DOUBLE_EQ(model.cursorStep(), 50.0 / 10);
}

TEST_F(TimelineTracksModelTest, TrimSettersClampAndEmitOnlyOnChange) {
    model.appendClip(0, clip);
    // Appending set the end to 10.5, so it is cleared first, and before the spies so that it is
    // not counted.
    model.setTrimOut(0);
    QSignalSpy in(&model, &TimelineTracksModel::trimInChanged);
    QSignalSpy out(&model, &TimelineTracksModel::trimOutChanged);
    struct Case {
        const char* what;
        bool isIn;
        double value;
        double expected;
        int emitted;
    };
    // The cases run in order on one model. Start 20 is cut to 10.5 and emits; repeated, it gives
    // 10.5 again and stays silent. End 4 becomes 6 only because the start was left at 6.
    const Case cases[] = {
        {"negative start", true, -3, 0, 0},      {"start beyond the clip", true, 20, 10.5, 1},
        {"same start again", true, 20, 10.5, 0}, {"start 6", true, 6, 6, 1},
        {"end 4 below start", false, 4, 6, 1},   {"end 99", false, 99, 10.5, 1},
        {"end 0 clears", false, 0, 0, 1},        {"end 0 again", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        in.clear();
        out.clear();
        const int marks = env.window.modifiedMarks;
        if (c.isIn)
            model.setTrimIn(c.value);
        else
            model.setTrimOut(c.value);
        EXPECT_DOUBLE_EQ(c.isIn ? model.trimIn() : model.trimOut(), c.expected);
        EXPECT_EQ((c.isIn ? in : out).size(), c.emitted);
        EXPECT_EQ(env.window.modifiedMarks - marks, c.emitted);
        // The project stores milliseconds, so 10.5 s must arrive as 10500.
        EXPECT_EQ(c.isIn ? env.project->timeline().trimStart() : env.project->timeline().trimEnd(),
                  int64_t(c.expected * 1000));
    }
}

TEST_F(TimelineTracksModelTest, RestoresTheProjectsTrimWithoutMarkingIt) {
    for (bool afterShorterFile : {false, true}) {
        SCOPED_TRACE(afterShorterFile);
        TimelineTracksModel fresh;
        if (afterShorterFile) {
            // The previous file ends its trim at 1 s; switching files keeps that range.
            env.project->timeline().setTrimStart(0);
            // The first round left 2000 to 8000 in the project; without this reset the append
            // would restore that range instead of taking the whole clip.
            env.project->timeline().setTrimEnd(0);
            fresh.appendClip(0, clip);
            fresh.setTrimOut(1);
            fresh.removeAllClips();
        }
        env.project->timeline().setTrimStart(2000);
        env.project->timeline().setTrimEnd(8000);
        // Counted after the preparation, so only the append that restores the trim is measured.
        const int marks = env.window.modifiedMarks;
        QSignalSpy seeked(&fresh, &TimelineTracksModel::seeked);
        fresh.appendClip(0, clip);
        EXPECT_DOUBLE_EQ(fresh.trimIn(), 2);
        EXPECT_DOUBLE_EQ(fresh.trimOut(), 8);
        ASSERT_EQ(seeked.size(), 1);
        // The stored start of 2000 ms is sent as 2, in seconds.
        EXPECT_EQ(seeked.first().at(0).toInt(), 2);
        EXPECT_EQ(env.window.modifiedMarks, marks);
    }
}

TEST_F(TimelineTracksModelTest, SplitSwitchCopyAndRemove) {
    model.appendClip(0, clip);
    const QModelIndex track = model.index(0, 0);
    // Cutting at 4 s gives 0 to 4 and 4 to 10, so the durations are 4 and 10 - 4 = 6.
    model.splitClip(0, 0, 4);
    ASSERT_EQ(model.rowCount(track), 2);
    EXPECT_EQ(model.clips()[0].out, 4);
    EXPECT_DOUBLE_EQ(model.clips()[0].duration, 4);
    EXPECT_EQ(model.clips()[1].in, 4);
    EXPECT_EQ(model.clips()[1].out, 10);
    EXPECT_DOUBLE_EQ(model.clips()[1].duration, 6);
    // There is no clip 5, so the split is ignored.
    model.splitClip(0, 5, 1);
    EXPECT_EQ(model.rowCount(track), 2);

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // A clip cannot be switched with itself; a real switch announces two data changes.
    EXPECT_FALSE(model.switchClip(0, 1, 1));
    EXPECT_TRUE(model.switchClip(0, 0, 1));
    EXPECT_EQ(changed.size(), 2);
    EXPECT_EQ(model.clips()[0].in, 4);

    model.removeAllClips();
    model.appendClip(0, clip);
    model.copyClip(0, 0);
    model.copyClip(0, 1);
    EXPECT_EQ(model.rowCount(track), 3);
    // Three clips of 10.5 s end at 31.5 s, or 1575 pixels, and the trim end follows the total down
    // to 21 when one goes.
    EXPECT_DOUBLE_EQ(model.trimOut(), 31.5);
    EXPECT_EQ(model.tracksAreaLength(), 1575);
    model.removeClip(0, 1);
    EXPECT_DOUBLE_EQ(model.trimOut(), 21);
    model.removeAllClips();
    EXPECT_EQ(model.rowCount(track), 0);
    EXPECT_EQ(model.tracksAreaLength(), 0);
    // With the track empty, these calls must still return without reaching for a clip.
    EXPECT_EQ(model.trimClipIn(0, 0, 1), 1);
    EXPECT_EQ(model.trimClipOut(0, 0, 1), 0);
    EXPECT_TRUE(model.moveClip(0, 1));
}

TEST_F(TimelineTracksModelTest, ZoomSettersEmitOnEveryWrite) {
    QSignalSpy step(&model, &TimelineTracksModel::cursorStepChanged);
    QSignalSpy length(&model, &TimelineTracksModel::tracksAreaLengthChanged);
    QSignalSpy interval(&model, &TimelineTracksModel::tickIntervalChanged);
    model.setTickTimeFactor(0.5);
    // Unlike the trim setters, writing the same value again emits again.
    model.setTickTimeFactor(0.5);
    EXPECT_EQ(step.size(), 2);
    EXPECT_DOUBLE_EQ(model.cursorStep(), 25.0 / 30);
    model.setTickInterval(30);
    EXPECT_EQ(interval.size(), 1);
    // Two factor writes and one interval write each announce the length.
    EXPECT_EQ(length.size(), 3);
    EXPECT_DOUBLE_EQ(model.cursorStep(), 25.0 / 30);  // unchanged by the interval
    // An interval of 30 times a factor of 0.5 is 15 pixels a second, so 4 s is pixel 60 and pixel
    // 15 is 1 s.
    EXPECT_EQ(model.timeMs2Position(4000), 60);
    EXPECT_EQ(model.position2TimeMs(15), 1000);
}

TEST(TimelineWaveformTest, WritesEmitOnlyOnChangeAndThePathFollowsTheLevels) {
    studio::TimelineWaveform waveform;
    QSignalSpy property(&waveform, &studio::TimelineWaveform::propertyChanged);
    QSignalSpy in(&waveform, &studio::TimelineWaveform::inPointChanged);
    waveform.setProperty("fillColor", QColor(Qt::red));
    waveform.setProperty("fillColor", QColor(Qt::red));
    waveform.setProperty("levels", QVariantList{0, 256, 128});
    waveform.setProperty("levels", QVariantList{0, 256, 128});
    waveform.setProperty("inPoint", 1);
    waveform.setProperty("inPoint", 1);
    // Colour and levels share one notify signal, so one real change of each makes two.
    EXPECT_EQ(property.size(), 2);
    EXPECT_EQ(in.size(), 1);

    // Levels 0 | 256 | 0 | 0 over four pixels: the peak between samples 0 and 1 reaches the top.
    waveform.setProperty("inPoint", 0);
    waveform.setProperty("outPoint", 4);
    waveform.setProperty("levels", QVariantList{0, 256, 0, 0, 0});
    waveform.setWidth(4);
    waveform.setHeight(16);
    // Starts transparent, so any alpha above 0 shows where the waveform was painted.
    QImage image(4, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    waveform.paint(&painter);
    painter.end();
    EXPECT_GT(qAlpha(image.pixel(1, 2)), 0);
    EXPECT_EQ(qAlpha(image.pixel(3, 2)), 0);
    // Halfway down the first column, on the slope rising to the peak.
    EXPECT_GT(qAlpha(image.pixel(0, 8)), 0);

    QImage blank(4, 16, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    QPainter second(&blank);
    // An empty value clears the levels, and then even the bottom row stays unpainted.
    waveform.setProperty("levels", QVariant());
    waveform.paint(&second);
    second.end();
    EXPECT_EQ(qAlpha(blank.pixel(1, 15)), 0);
}

}  // namespace
