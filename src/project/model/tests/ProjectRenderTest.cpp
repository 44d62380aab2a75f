#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <cmath>

#include "MetaObjectDescription.h"
#include "models/RecordingModel.h"
#include "project/Project.h"
#include "project/model/ProjectRender.h"
#include "utilities/helpers.h"

namespace {

using studio::KeyFrame;
using studio::KeyFrameAnimation;
using studio::ProjectRender;
using studio::RenderPose;
using studio::sp;

sp<KeyFrame> pose(int64_t time, float value, int32_t renderType = 1) {
    auto frame = std::make_shared<KeyFrame>();
    frame->time = time;
    frame->renderType = renderType;
    frame->info.tilt = value;
    frame->info.pan = -value;
    frame->info.roll = value / 2;
    frame->info.fov = 1 + value;
    frame->info.distance = 0.5f + value;
    return frame;
}

void expectDefault(const RenderPose& pose, const char* label) {
    EXPECT_EQ(pose.renderType, 0) << label;
    EXPECT_FLOAT_EQ(pose.info.distance, 0.6f) << label;
    EXPECT_FLOAT_EQ(pose.info.fov, 1.3089969f) << label;
    EXPECT_EQ(pose.info.tilt, 0.0f) << label;
    EXPECT_EQ(pose.info.rotationW, 1.0f) << label;
}

TEST(ProjectRenderTest, EasingsBetweenTwoKeyframes) {
    // From 0 to 1 over 2000 ms; the values the six curves give at 0, d/2, just before and at d.
    struct Row {
        int easing;
        double at0, half, before;
    };
    const Row rows[] = {
        {0, 0, 0.5, 0.9995},       {1, 0, 0.875, 1.0}, {2, 0, 0.125, 0.998500750}, {3, 0, 0.5, 0.998501499},
        {4, 0, 0.5, 0.9999999995}, {5, 0, 0, 0},       {17, 0, 0.5, 0.9995},
    };
    for (const Row& row : rows) {
        ProjectRender render;
        const auto a = pose(0, 0);
        const auto b = pose(2000, 1);
        render.AddKeyFrame(a);
        render.AddKeyFrame(b);
        ASSERT_TRUE(render.AddTransition(std::make_shared<KeyFrameAnimation>(a, b, row.easing)));
        const std::pair<int64_t, double> points[] = {{0, row.at0}, {1000, row.half}, {1999, row.before}, {2000, 1.0}};
        for (const auto& point : points) {
            const RenderPose p = render.PoseAt(point.first);
            const double v = point.second;
            EXPECT_NEAR(p.info.tilt, v, 1e-6) << row.easing << " at " << point.first;
            EXPECT_NEAR(p.info.pan, -v, 1e-6) << row.easing << " at " << point.first;
            EXPECT_NEAR(p.info.roll, v / 2, 1e-6) << row.easing << " at " << point.first;
            EXPECT_NEAR(p.info.fov, 1 + v, 1e-6) << row.easing << " at " << point.first;
            EXPECT_NEAR(p.info.distance, 0.5 + v, 1e-6) << row.easing << " at " << point.first;
            EXPECT_EQ(p.renderType, 1);
        }
    }
    // Easing 3 changes slowest at the middle, easing 4 fastest.
    auto step = [](int easing, int64_t t) {
        const auto a = pose(0, 0);
        const auto b = pose(2000, 1);
        KeyFrameAnimation animation(a, b, easing);
        return animation.Evaluate(t + 1)->info.tilt - animation.Evaluate(t)->info.tilt;
    };
    EXPECT_LT(step(3, 1000), step(3, 100));
    EXPECT_GT(step(4, 1000), step(4, 100));
}

TEST(ProjectRenderTest, HeldPosesDefaultPoseAndRenderTypeZero) {
    ProjectRender empty;
    for (int64_t t : {int64_t(-5), int64_t(0), int64_t(100000)}) expectDefault(empty.PoseAt(t), "no keyframes");

    ProjectRender render;
    const auto a = pose(500, 0.25f);
    const auto b = pose(2000, 0.75f);
    render.AddKeyFrame(b);
    render.AddKeyFrame(a);
    expectDefault(render.PoseAt(499), "before the first keyframe");
    EXPECT_EQ(render.PoseAt(500).info.tilt, 0.25f);
    EXPECT_EQ(render.PoseAt(1999).info.tilt, 0.25f);
    EXPECT_EQ(render.PoseAt(2000).info.tilt, 0.75f);
    EXPECT_EQ(render.PoseAt(90000).info.tilt, 0.75f);

    // Equal times: the later one in the list wins.
    const auto twin = pose(2000, 0.5f);
    render.AddKeyFrame(twin);
    EXPECT_EQ(render.PoseAt(2000).info.tilt, 0.5f);

    // From a default-pose keyframe the transition's span shows the default pose.
    ProjectRender zero;
    const auto c = pose(0, 0.25f, 0);
    const auto d = pose(2000, 0.75f);
    zero.AddKeyFrame(c);
    zero.AddKeyFrame(d);
    ASSERT_TRUE(zero.AddTransition(std::make_shared<KeyFrameAnimation>(c, d, 0)));
    expectDefault(zero.PoseAt(0), "render type 0");
    expectDefault(zero.PoseAt(1000), "render type 0");
    EXPECT_EQ(zero.PoseAt(2000).info.tilt, 0.75f);
}

TEST(ProjectRenderTest, OrientationTakesTheShorterArc) {
    const auto a = pose(0, 0);
    const auto b = pose(1000, 0);
    // A quarter turn about z, written with the sign that points the long way round.
    const float s = std::sqrt(0.5f);
    b->info.rotationZ = -s;
    b->info.rotationW = -s;
    KeyFrameAnimation animation(a, b, 0);
    const auto half = animation.Evaluate(500);
    EXPECT_NEAR(half->info.rotationX, 0, 1e-6);
    EXPECT_NEAR(half->info.rotationZ, std::sin(M_PI / 8), 1e-6);
    EXPECT_NEAR(half->info.rotationW, std::cos(M_PI / 8), 1e-6);
    EXPECT_EQ(half->time, 500);
    EXPECT_EQ(half->renderType, 1);
}

TEST(ProjectRenderTest, TransitionsOnlyBetweenNeighboursAndRemovalCascades) {
    ProjectRender render;
    const auto a = pose(0, 0), b = pose(1000, 0), c = pose(1500, 0), d = pose(2000, 0), e = pose(3000, 0);
    for (const auto& k : {e, c, a, d, b, a}) EXPECT_TRUE(render.AddKeyFrame(k));
    ASSERT_EQ(render.keyFrames(), QVector<sp<KeyFrame>>({a, b, c, d, e}));
    EXPECT_EQ(render.IndexOfKeyFrame(c), 2);
    EXPECT_EQ(render.IndexOfKeyFrame(pose(1500, 0)), -1);

    const auto ab = std::make_shared<KeyFrameAnimation>(a, b, 0);
    const auto bc = std::make_shared<KeyFrameAnimation>(b, c, 0);
    const auto de = std::make_shared<KeyFrameAnimation>(d, e, 0);
    EXPECT_FALSE(render.AddTransition(std::make_shared<KeyFrameAnimation>(a, c, 0)));
    EXPECT_FALSE(render.AddTransition(std::make_shared<KeyFrameAnimation>(b, a, 0)));
    EXPECT_FALSE(render.AddTransition(std::make_shared<KeyFrameAnimation>(a, pose(500, 0), 0)));
    EXPECT_TRUE(render.AddTransition(de));
    EXPECT_TRUE(render.AddTransition(bc));
    EXPECT_TRUE(render.AddTransition(ab));
    EXPECT_TRUE(render.AddTransition(ab));
    EXPECT_EQ(render.animations(), QVector<sp<KeyFrameAnimation>>({ab, bc, de}));
    EXPECT_TRUE(render.HasTransition(bc));

    int removedSignals = 0;
    QObject::connect(&render, &ProjectRender::KeyFrameRemoved, [&](const sp<KeyFrame>&) { ++removedSignals; });
    render.RemoveKeyFrame(b);
    EXPECT_EQ(render.animations(), QVector<sp<KeyFrameAnimation>>({de}));
    render.AddKeyFrame(b);
    EXPECT_EQ(render.animations(), QVector<sp<KeyFrameAnimation>>({de}));
    EXPECT_TRUE(render.AddTransition(ab));

    render.RemoveKeyFramesInRange(1000, 2000);
    EXPECT_EQ(render.keyFrames(), QVector<sp<KeyFrame>>({a, e}));
    EXPECT_TRUE(render.animations().isEmpty());
    EXPECT_EQ(removedSignals, 4);

    render.Clear();
    EXPECT_TRUE(render.keyFrames().isEmpty());
}

TEST(ProjectRenderTest, PublishedQtInterface) {
    EXPECT_EQ(vel_testing::DescribeMetaObject(ProjectRender::staticMetaObject),
              QStringList({"class studio::ProjectRender : QObject", "signal KeyFrameRemoved(sp<KeyFrame> frame)",
                           "private slot OnKeyFrameRemoved(sp<KeyFrame>)"}));
}

// The GUI thread writes whole poses through the recording while a render thread asks for the
// pose every frame: every pose read carries the values of one write.
TEST(ProjectRenderTest, PoseAtSeesOnlyWholePosesWhileTheRecordingIsEdited) {
    auto recording = std::make_shared<studio::RecordingModel>();
    studio::TransitionKeyFrame first("point0", nullptr);
    first.keyFrame()->renderType = 1;
    recording->addKeyframe(first);
    studio::TransitionKeyFrame second("point1", nullptr);
    second.keyFrame()->time = 1000;
    second.keyFrame()->renderType = 1;
    recording->addKeyframe(second);
    recording->addTransition(studio::Transition("point0-point1", 0));
    auto project = std::make_shared<studio::Project>();
    studio::util::Helpers::applyRecording(project, recording);
    ASSERT_EQ(project->GetRender()->animations().size(), 1);

    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::atomic<int> reads{0};
    std::unique_ptr<QThread> renderThread(QThread::create([&] {
        const auto render = project->GetRender();
        while (!done.load()) {
            const RenderPose held = render->PoseAt(5000);
            if (held.info.tilt != held.info.pan || held.info.pan != held.info.fov ||
                held.info.fov != held.info.distance || held.info.distance != held.info.roll) {
                ++torn;
            }
            render->PoseAt(500);
            ++reads;
        }
    }));
    renderThread->start();
    for (int i = 0; i < 20000 || reads.load() < 100; ++i) {
        studio::TransitionKeyFrame edit("point1", nullptr);
        edit.keyFrame()->time = 1000;
        edit.keyFrame()->renderType = 1;
        edit.keyFrame()->info = {float(i), float(i), 0, 0, 0, 1, float(i), float(i), float(i)};
        recording->updateKeyframe(edit);
    }
    done = true;
    renderThread->wait();
    EXPECT_EQ(torn.load(), 0);
}

}  // namespace
