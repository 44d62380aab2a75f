#include <cmath>
#include <cstring>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <glm/gtx/euler_angles.hpp>
#include <glm/gtx/quaternion.hpp>
#include <gtest/gtest.h>

#include "CameraModel/VelmoCamera.h"
#include "extra_info/serializer/gyro_data_parser.h"
#include "Stabilization/SequenceStabilizer.h"
#include "Stabilization/SingleGyroStabilizer.h"
#include "gyrostab/GyroStabilizer.h"

namespace kelrender {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Two seconds at 500 Hz of a camera turning slowly about one axis while gravity stays put.
std::shared_ptr<GyroRawData> Turning(int kind = 0, int n = 1000) {
    std::vector<RawGyroItem> items;
    for (int i = 0; i < n; ++i) items.push_back({2 * i, {0.0, 0.0, -1.0}, {0.0, 0.0, 0.3}});
    std::vector<uint8_t> bytes(items.size() * sizeof(RawGyroItem));
    if (!items.empty()) std::memcpy(bytes.data(), items.data(), bytes.size());
    return std::make_shared<FixedGyroRawData>(kind, 0, std::make_shared<MemoryBuffer<RawGyroItem>>(bytes));
}

std::shared_ptr<TimelapseRawData> Timelapse(double interval, double frameRate) {
    std::vector<uint8_t> bytes(8 * 4, 0);
    return std::make_shared<FixedTimelapseRawData>(interval, frameRate,
                                                   std::make_shared<MemoryBuffer<RawTimelapseItem>>(bytes));
}

TEST(SequenceStabilizer, ModeZeroIsTheGyroTurnBetweenTheFixedAxes) {
    auto gyro = Turning();
    std::vector<GyroSample> samples;
    for (int i = 0; i < 1000; ++i) {
        samples.push_back(GyroSample::Make(Eigen::Vector3d(0, 0, -1), Eigen::Vector3d(0, 0, 0.3), 0.002 * i));
    }
    vel::Stabilizer::GyroStabilizer reference(0, 8, 1);
    reference.SetWindowSize(1000);
    reference.FeedSamples(samples, true, false);

    SequenceStabilizer s(gyro, nullptr, nullptr, 0, 8);
    for (double t : {100.0, 777.0, 1500.0}) {
        Eigen::Quaterniond e;
        reference.GetOrientation(e, t / 1000.0);
        const glm::dquat q(e.w(), e.x(), e.y(), e.z());
        const glm::dquat qa = glm::quat_cast(glm::eulerAngleYXZ(kPi / 2, -kPi / 2, 0.0));
        const glm::dquat qb = glm::quat_cast(glm::eulerAngleYXZ(-kPi / 2, 0.0, -kPi / 2));
        const glm::quat expected(glm::conjugate(qa * q * qb));
        const glm::quat got = s.GetRotation(t);
        EXPECT_NEAR(std::abs(glm::dot(got, expected)), 1.0f, 1e-6f) << t;
        EXPECT_TRUE(glm::all(glm::epsilonEqual(glm::mat4_cast(got)[0], s.GetRotationMatrix(t)[0], 1e-6f)));
    }
    EXPECT_EQ(s.GetLastFeedCount(), 1000);
    EXPECT_EQ(s.MapTime(40.0), 40.0);
    s.SetGyroDelay(2.5f);
    EXPECT_EQ(s.MapTime(40.0), 42.5);
}

TEST(SequenceStabilizer, SmoothingStepFollowsModeAndTimelapse) {
    struct Row {
        int mode;
        double interval;  // < 0: no timelapse data
        double frameRate;
        double step;
    } rows[] = {{0, -1, 0, 0.05}, {2, -1, 0, 0.05}, {5, -1, 0, 0.025}, {2, 0.5, 30, 0.75}, {5, 2, 30, 1.5}};
    for (const Row& r : rows) {
        SequenceStabilizer s(Turning(), nullptr, r.interval < 0 ? nullptr : Timelapse(r.interval, r.frameRate), r.mode,
                             8);
        EXPECT_DOUBLE_EQ(s.SmoothingStep(), r.step) << r.mode << " " << r.interval;
    }
}

// A zero interval or frame rate makes the nominal step 0; smoothing then falls back to the
// default step instead of sampling the path for ever.
TEST(SequenceStabilizer, ZeroTimelapseStepStillLoads) {
    for (auto timelapse : {Timelapse(0.0, 30.0), Timelapse(1.0, 0.0)}) {
        for (int type : {8, 6}) {
            SequenceStabilizer s(Turning(), nullptr, timelapse, 2, type);
            s.SetMode(3);  // before loading: nothing to smooth yet
            s.LoadData();
            EXPECT_EQ(s.GetLastFeedCount(), 1000);
            EXPECT_NEAR(glm::length(s.GetRotation(800.0)), 1.0f, 1e-5f);
            s.SetMode(2);
            EXPECT_NEAR(glm::length(s.GetRotation(800.0)), 1.0f, 1e-5f);
        }
    }
    FootageSmoother smoother(0, 2, std::nan(""));
    EXPECT_EQ(smoother.GetStep(), 0.05);
    FootageSmoother bullet(0, 5, -1.0);
    EXPECT_EQ(bullet.GetStep(), 0.025);
}

TEST(SequenceStabilizer, BatchesWindowAndBulletTimeFeeding) {
    SequenceStabilizer batched(Turning(), nullptr, nullptr, 0, 8);
    batched.SetBatchSize(300);
    batched.SetBackwardPass(0);
    batched.LoadData();
    EXPECT_EQ(batched.GetLastFeedCount(), 1000 % 300);
    EXPECT_DOUBLE_EQ(batched.GetLoadedEnd(), 1.998);
    EXPECT_DOUBLE_EQ(batched.GetLoadedStart(), 0.0);

    SequenceStabilizer bullet(Turning(), nullptr, nullptr, 5, 6);
    bullet.SetWindowSize(200);  // keeps the last 200 orientations
    bullet.LoadData();
    EXPECT_EQ(bullet.GetLastFeedCount(), 1000);
    EXPECT_NEAR(glm::length(bullet.GetRotation(1900.0)), 1.0f, 1e-5f);

    // At most one sample, or none: nothing to load.
    SequenceStabilizer empty(Turning(0, 0), nullptr, nullptr, 0, 8);
    empty.LoadData();
    EXPECT_EQ(empty.GetLastFeedCount(), 0);
    EXPECT_NEAR(glm::length(empty.GetRotation(10.0)), 1.0f, 1e-6f);
}

// The screen stands samples in for every stretch it holds: the window takes them too, so that on the
// feeds that keep a window the clip's first frames keep their orientation.
TEST(SequenceStabilizer, TheWindowHoldsWhatTheScreenHandsOn) {
    // Two seconds at 500 Hz turning fast, with a hole of 1.2 s after every 100 samples.
    std::vector<RawGyroItem> items;
    for (int i = 0; i < 1000; ++i) items.push_back({2 * i + 1200 * (i / 100), {0.0, 0.0, -1.0}, {0.0, 0.0, 3.0}});
    std::vector<uint8_t> bytes(items.size() * sizeof(RawGyroItem));
    std::memcpy(bytes.data(), items.data(), bytes.size());
    const auto screened = [&] {
        return std::make_shared<FixedGyroRawData>(
            0, 0, std::make_shared<MemoryBuffer<RawGyroItem>>(bytes),
            std::make_shared<extra_info::GyroSampleScreen>(bytes.size(), SequenceStabilizer::HoldStepMs()));
    };
    const struct {
        const char* feed;
        int type;
        int64_t batch;
    } feeds[] = {{"bullet time", 6, 0}, {"batched", 8, 300}};
    for (const auto& f : feeds) {
        SCOPED_TRACE(f.feed);
        SequenceStabilizer windowed(screened(), nullptr, nullptr, 0, f.type);
        SequenceStabilizer whole(screened(), nullptr, nullptr, 0, f.type);
        windowed.SetBatchSize(f.batch);
        whole.SetBatchSize(f.batch);
        whole.SetWindowSize(1 << 20);
        for (double t : {0.0, 10.0, 60.0, 1500.0}) {
            EXPECT_NEAR(std::abs(glm::dot(windowed.GetRotation(t), whole.GetRotation(t))), 1.0f, 1e-6f) << t;
        }
        EXPECT_FALSE(windowed.Refused());
    }
}

// Renders of one file hold stabilisers of their own modes over one load of its samples: a mode
// set on one, on any thread, reaches none of the others.
TEST(SequenceStabilizer, EachRenderKeepsItsOwnMode) {
    SequenceStabilizer file(Turning(), nullptr, nullptr, 0, 8);
    file.SetGyroDelay(2.5f);
    file.SetSweepTime(7.0f);
    file.LoadData();
    SequenceStabilizer unlockedAlone(Turning(), nullptr, nullptr, 0, 8);
    SequenceStabilizer lockedAlone(Turning(), nullptr, nullptr, 1, 8);
    const std::vector<double> times = {150.0, 777.0, 1500.0};
    auto same = [&](SequenceStabilizer& s, SequenceStabilizer& alone) {
        for (double t : times) {
            if (std::abs(glm::dot(s.GetRotation(t), alone.GetRotation(t))) < 1.0f - 1e-6f) return false;
        }
        return true;
    };
    ASSERT_FALSE(same(unlockedAlone, lockedAlone)) << "the modes must draw differently";

    const std::shared_ptr<SequenceStabilizer> locked = file.WithMode(1);
    const std::shared_ptr<SequenceStabilizer> other = file.WithMode(0);
    EXPECT_EQ(locked->GetMode(), 1);
    EXPECT_EQ(locked->MapTime(40.0), 42.5);
    EXPECT_EQ(locked->GetSweepTime(), 7.0f);
    EXPECT_EQ(locked->GetLastFeedCount(), 1000);  // the file's samples, loaded once
    EXPECT_TRUE(same(*locked, lockedAlone));
    EXPECT_TRUE(same(*other, unlockedAlone));

    // Another render switches its mode back and forth while the locked one draws.
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::atomic<int> drawn{0};
    const glm::quat expected = lockedAlone.GetRotation(777.0);
    std::thread render([&] {
        while (!stop || drawn == 0) {
            if (std::abs(glm::dot(locked->GetRotation(777.0), expected)) < 1.0f - 1e-6f) ++wrong;
            ++drawn;
        }
    });
    for (int k = 0; k < 20; ++k) {
        other->SetMode(k % 2 == 0 ? 1 : 3);
        file.SetMode(k % 2 == 0 ? 3 : 0);
    }
    stop = true;
    render.join();
    EXPECT_EQ(wrong, 0) << "of " << drawn;
    other->SetMode(0);
    file.SetMode(0);
    EXPECT_TRUE(same(*locked, lockedAlone));
    EXPECT_TRUE(same(*other, unlockedAlone));
    EXPECT_TRUE(same(file, unlockedAlone));
}

// How a file's samples are fed is the file's: once they are loaded, or a render's stabiliser of
// the file is made, no render's setter changes it for the others; a render's timing is its own.
TEST(SequenceStabilizer, FeedingIsFixedOnceSharedAndTimingIsEachRendersOwn) {
    SequenceStabilizer file(Turning(), nullptr, nullptr, 0, 8);
    file.SetBatchSize(300);
    file.SetBackwardPass(0);
    file.SetGyroDelay(2.5f);
    file.LoadData();
    const std::shared_ptr<SequenceStabilizer> render = file.WithMode(0);
    const glm::quat before = file.GetRotation(1500.0);
    render->SetBatchSize(7);
    render->SetBackwardPass(1);
    render->SetWindowSize(4);
    file.SetWindowSize(4);
    EXPECT_EQ(file.GetBatchSize(), 300);
    EXPECT_FALSE(file.GetBackwardPass());
    EXPECT_EQ(render->GetBatchSize(), 300);
    EXPECT_EQ(file.GetRotation(1500.0), before);
    EXPECT_EQ(render->GetRotation(1500.0), before);
    render->SetGyroDelay(9.0f);
    render->SetSweepTime(3.0f);
    EXPECT_EQ(file.MapTime(40.0), 42.5);
    EXPECT_EQ(file.GetSweepTime(), 0.0f);
    EXPECT_EQ(render->MapTime(40.0), 49.0);

    // Not loaded yet, but handed to a render: fixed as well, and the file loads as it was set.
    SequenceStabilizer lazy(Turning(), nullptr, nullptr, 0, 8);
    lazy.SetBatchSize(300);
    const std::shared_ptr<SequenceStabilizer> early = lazy.WithMode(1);
    early->SetBatchSize(0);
    // Two renders that draw at once load the file's samples once.
    std::thread other([&] { early->GetRotation(1500.0); });
    lazy.GetRotation(1500.0);
    other.join();
    EXPECT_EQ(lazy.GetBatchSize(), 300);
    EXPECT_EQ(lazy.GetLastFeedCount(), 1000 % 300);
    EXPECT_DOUBLE_EQ(lazy.GetLoadedStart(), 0.0);
    EXPECT_DOUBLE_EQ(lazy.GetLoadedEnd(), 1.998);
}

TEST(SingleGyroStabilizer, LevelsTheAccelerometerReading) {
    const VelmoCamera* fourK = VelmoCamera::CameraByName("Velmora 4K");  // identity gyro matrix
    struct Row {
        double accel[3];
        double angleDegrees;
    } rows[] = {{{0, -9.8, 0}, 0.0}, {{0, 9.8, 0}, 180.0}, {{std::sin(0.2), -std::cos(0.2), 0}, 0.2 * 180 / kPi}};
    for (const Row& r : rows) {
        RawGyroItem item{0, {r.accel[0], r.accel[1], r.accel[2]}, {0, 0, 0}};
        SingleGyroStabilizer s(item, fourK);
        s.LoadData();
        const glm::quat q = s.GetRotation(0);
        EXPECT_NEAR(glm::degrees(glm::angle(q)), r.angleDegrees, 1e-3);
        const glm::vec3 down = glm::mat3(s.GetRotationMatrix(55.0)) *
                               glm::normalize(glm::vec3(float(r.accel[0]), float(r.accel[1]), float(r.accel[2])));
        EXPECT_NEAR(down.y, -1.0f, 1e-5f);
        s.SetMode(4);
        EXPECT_EQ(s.GetMode(), 4);
        EXPECT_NEAR(std::abs(glm::dot(s.GetQuaternion(1.0), q)), 1.0f, 1e-6f);
        EXPECT_EQ(s.MapTime(12.5), 12.5);
        EXPECT_EQ(s.AsSequence(), nullptr);
        EXPECT_EQ(s.AsSingleGyro(), &s);
    }
}

}  // namespace
}  // namespace kelrender
