/*
 * Turns gyroscope samples into view rotations for frame times. The first rotation query loads the
 * samples: each chunk is fed to the shared gyro stabiliser, then the smoothers known so far run
 * over the span it added. A query multiplies the stabiliser's orientation by the smoothed one of
 * its own mode and converts the axes. Stabilisers of one file share this state; where both locks
 * are needed, loadMutex is taken before mutex. The feeding settings must be made before loading or
 * WithMode.
 */
#include "Stabilization/SequenceStabilizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <vector>

#include <glm/gtx/euler_angles.hpp>

#include "gyrostab/GyroSample.h"
#include "gyrostab/GyroStabilizer.h"
#include "gyrostab/OrientationAKF.h"
#include "llog/llog.h"

namespace kelrender {
namespace {

constexpr double kHalfPi = 1.57079632679489661923;

// Angles are in radians and the turns multiply as Y * X * Z, so roll acts on a vector first.
glm::dquat EulerYXZ(double yaw, double pitch, double roll) {
    return glm::quat_cast(glm::eulerAngleYXZ(yaw, pitch, roll));
}

}  // namespace

int64_t SequenceStabilizer::HoldStepMs() {
    return static_cast<int64_t>(vel::Stabilizer::OrientationAKF::kGapSeconds * 1000.0 * 0.9);
}

SequenceStabilizer::SequenceStabilizer(std::shared_ptr<GyroRawData> gyro, std::shared_ptr<ExposureRawData> exposure,
                                       std::shared_ptr<TimelapseRawData> timelapse, int32_t mode, int32_t type)
    : shared_(std::make_shared<Shared>()), mode_(mode) {
    Shared& s = *shared_;
    s.gyro = std::move(gyro);
    s.exposure = std::move(exposure);
    s.timelapse = std::move(timelapse);
    s.type = type;
    s.gyroKind = s.gyro ? s.gyro->GetType() : 0;
    s.timeOffset = s.gyro ? s.gyro->GetTimeOffset() : 0;
    s.gyroStabilizer = std::make_unique<vel::Stabilizer::GyroStabilizer>(s.gyroKind, s.type, 1);
    // Made up front so that it is run as the chunks arrive. SmoothingStep reads the shared
    // timelapse, which therefore has to be set above.
    s.smoothers[mode] = std::make_shared<FootageSmoother>(s.gyroKind, static_cast<uint32_t>(mode), SmoothingStep(mode));
}

SequenceStabilizer::SequenceStabilizer(std::shared_ptr<Shared> shared, int32_t mode, float gyroDelay, float sweepTime)
    : shared_(std::move(shared)), mode_(mode), gyroDelay_(gyroDelay), sweepTime_(sweepTime) {}

SequenceStabilizer::~SequenceStabilizer() = default;

std::shared_ptr<SequenceStabilizer> SequenceStabilizer::WithMode(int mode) {
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->settled = true;
    }
    std::shared_ptr<SequenceStabilizer> other(new SequenceStabilizer(shared_, mode, gyroDelay_, sweepTime_));
    // Smooths the new mode now over whatever is loaded; if nothing is, the smoother waits in the
    // map for the chunks.
    other->Smoother();
    return other;
}

double SequenceStabilizer::SmoothingStep(int32_t mode) const {
    double step = FootageSmoother::DefaultStep(static_cast<uint32_t>(mode));
    // Stretches the step from video time to camera time: an interval of 2 at 30 frames per second
    // turns 0.05 into 3.0.
    if (shared_->timelapse) step *= shared_->timelapse->GetSecondValue() * shared_->timelapse->GetFirstValue();
    return step;
}

bool SequenceStabilizer::FeedingOpen(const char* setter) const {
    if (!shared_->settled) return true;
    LLOG(WARNING) << setter << " ignored: the samples' feeding is fixed once they are loaded or shared";
    return false;
}

// Zero reads the samples in one go and, for type 8, also selects the feed that can run a reverse
// pass; other sizes take the centred feed, which does not look at backwardPass.
void SequenceStabilizer::SetBatchSize(int64_t size) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (FeedingOpen("SetBatchSize")) shared_->batchSize = size;
}

void SequenceStabilizer::SetBackwardPass(int on) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (FeedingOpen("SetBackwardPass")) shared_->backwardPass = on != 0;
}

void SequenceStabilizer::SetWindowSize(int n) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (!FeedingOpen("SetWindowSize")) return;
    // A value below 1 leaves the sizing automatic: LoadData and FeedChunk then fit the window to
    // the samples.
    shared_->windowOverride = n;
    if (n > 0) shared_->gyroStabilizer->SetWindowSize(n);
}

void SequenceStabilizer::LoadData() {
    Shared& s = *shared_;
    // A second caller waits here until the load is over, then finds the size zero and returns.
    std::lock_guard<std::mutex> load(s.loadMutex);
    const uint64_t n = s.gyro ? s.gyro->Size() : 0;
    if (n == 0) return;
    {
        // Released before ReadAll, because FeedChunk locks the same non-recursive mutex for each
        // chunk.
        std::lock_guard<std::mutex> lock(s.mutex);
        s.settled = true;
        if (s.windowOverride < 1) s.gyroStabilizer->SetWindowSize(static_cast<int>(n));
    }
    LLOG(INFO) << "gyro data count:" << n;
    vel::PerformanceTrackingObj timer("Load Gyro Data Time");
    // The batch size can be read without the mutex here: settled already keeps the setters from
    // changing it.
    s.gyro->ReadAll(
        static_cast<uint64_t>(std::max<int64_t>(s.batchSize, 0)),
        [this](RawGyroItem* records, size_t count, int chunkIndex, bool&) { FeedChunk(records, count, chunkIndex); });
    // What was fed of a broken block cannot be trusted to keep the picture level.
    if (!s.gyro->Fault().empty()) s.refused = true;
}

void SequenceStabilizer::FeedChunk(const RawGyroItem* records, size_t count, int chunkIndex) {
    if (count == 0) return;
    Shared& sh = *shared_;
    std::lock_guard<std::mutex> lock(sh.mutex);
    // The screen stands samples in across the stretches it holds: the window holds all that is fed.
    sh.fedCount += static_cast<int64_t>(count);
    // LoadData sized the window by the records before screening, so the count fed can outgrow it.
    if (sh.windowOverride < 1 && sh.fedCount > sh.gyroStabilizer->GetWindowSize()) {
        sh.gyroStabilizer->SetWindowSize(static_cast<int>(std::min<int64_t>(sh.fedCount, INT32_MAX)));
    }
    // A later chunk starts where the last one ended, so no stretch between chunks is left out.
    // Chunks ending at 1000 and 2000 ms give spans up to 1 s and from 1 to 2 s; Run stops short of
    // the end, so the joint is not sampled twice.
    const double a = chunkIndex != 0 ? sh.loadedEnd : static_cast<double>(records[0].time) / 1000.0;
    const double b = static_cast<double>(records[count - 1].time) / 1000.0;
    sh.loadedEnd = b;
    if (!sh.fed) sh.loadedStart = a;
    sh.fed = true;

    std::vector<GyroSample> samples(count);
    for (size_t i = 0; i < count; ++i) {
        GyroSample& s = samples[i];
        const RawGyroItem& r = records[i];
        s.values[0] = r.accel[0];
        s.values[1] = r.accel[1];
        s.values[2] = r.accel[2];
        s.values[3] = r.gyro[0];
        s.values[4] = r.gyro[1];
        s.values[5] = r.gyro[2];
        // Record times are milliseconds, while the stabiliser and the smoothers work in seconds.
        s.values[9] = static_cast<double>(r.time) / 1000.0;
    }
    sh.lastFeedCount = static_cast<int64_t>(count);
    vel::Stabilizer::GyroStabilizer& gyroStabilizer = *sh.gyroStabilizer;
    if (sh.type == 8) {
        if (sh.batchSize != 0) {
            for (const GyroSample& s : samples) gyroStabilizer.PushCentredSample(s, false);
            // Flushed per chunk, before the smoothers below ask for orientations up to b.
            gyroStabilizer.FlushCentredSamples();
        } else {
            // The reverse pass refuses a record it cannot pair with a forward one; whatever it
            // blended by then stays.
            try {
                gyroStabilizer.FeedSamples(samples, sh.backwardPass, false);
            } catch (const std::exception& e) {
                LLOG(ERROR) << "gyro reverse pass stopped: " << e.what();
            }
        }
    } else {
        for (const GyroSample& s : samples) gyroStabilizer.InputGyroData(s);
        if (sh.backwardPass) {
            // A window smaller than the chunk cannot take the reverse pass past its oldest
            // orientation: the forward record stands for the rest.
            try {
                // Runs from newest to oldest, after the whole chunk has gone forward. An exception
                // ends only this pass; the smoothers still run.
                for (auto it = samples.rbegin(); it != samples.rend(); ++it) gyroStabilizer.InputGyroDataBackWard(*it);
            } catch (const std::exception& e) {
                LLOG(ERROR) << "gyro reverse pass stopped: " << e.what();
            }
        }
    }
    // Still under the mutex, so a smoother being added by Smoother() either gets this chunk here
    // or catches up on it there.
    for (auto& entry : sh.smoothers) entry.second->Run(gyroStabilizer, a, b);
}

std::shared_ptr<FootageSmoother> SequenceStabilizer::Smoother() {
    Shared& s = *shared_;
    // Read once, so that a concurrent SetMode cannot make the lookup and the insertion use
    // different modes.
    const int32_t mode = mode_;
    std::unique_lock<std::mutex> lock(s.mutex);
    auto found = s.smoothers.find(mode);
    if (found != s.smoothers.end()) return found->second;
    const bool fed = s.fed;
    const double start = s.loadedStart;
    const double end = s.loadedEnd;
    lock.unlock();
    // Smoothed without the lock: the renders of the other modes keep drawing meanwhile.
    auto smoother = std::make_shared<FootageSmoother>(s.gyroKind, static_cast<uint32_t>(mode), SmoothingStep(mode));
    if (fed) smoother->Run(*s.gyroStabilizer, start, end);
    lock.lock();
    const auto placed = s.smoothers.emplace(mode, smoother);
    if (!placed.second) return placed.first->second;  // another render smoothed it first
    // Chunks fed meanwhile have run the smoothers in the map only.
    if (s.fed && (!fed || s.loadedEnd != end)) smoother->Run(*s.gyroStabilizer, fed ? end : s.loadedStart, s.loadedEnd);
    return smoother;
}

glm::quat SequenceStabilizer::GetRotation(double timeMs) {
    LoadData();
    // Tested after LoadData, which sets it; the identity leaves the picture unturned.
    if (shared_->refused) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    const double t = timeMs / 1000.0;
    Eigen::Quaterniond e;
    shared_->gyroStabilizer->GetOrientation(e, t);
    // Fetched before the lock below, since Smoother() takes the same mutex itself.
    const std::shared_ptr<FootageSmoother> smoother = Smoother();
    glm::dquat smooth;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        smooth = smoother->Get(t);
    }
    const glm::dquat q = glm::dquat(e.w(), e.x(), e.y(), e.z()) * smooth;
    static const glm::dquat qa = EulerYXZ(kHalfPi, -kHalfPi, 0.0);
    static const glm::dquat qb = EulerYXZ(-kHalfPi, 0.0, -kHalfPi);
    // The fixed quarter turns on both sides change the axes, and the conjugate inverts the unit
    // quaternion. Precision drops to float only at the end.
    return glm::quat(glm::conjugate(qa * q * qb));
}

glm::mat4 SequenceStabilizer::GetRotationMatrix(double timeMs) { return glm::mat4_cast(GetRotation(timeMs)); }

double SequenceStabilizer::MapTime(double frameTimeMs) {
    const Shared& s = *shared_;
    double c = frameTimeMs;
    // Taking the offset off puts the frame on the same clock as the samples, whose times ReadAll
    // reduced by it.
    if (s.timelapse) c = s.timelapse->MediaTimeToCameraTime(frameTimeMs) - static_cast<double>(s.timeOffset);
    double d = gyroDelay_;
    // Moves the time back by half the exposure, converted from seconds to milliseconds: with no
    // delay, 0.02 s moves a frame at 500 ms to 490.
    if (s.exposure) d -= s.exposure->ValueAt(static_cast<int64_t>(d + frameTimeMs)) * 0.5 * 1000.0;
    return d + c;
}

void SequenceStabilizer::SetMode(int mode) {
    mode_ = mode;
    // Smooths at once rather than at the next query. Earlier modes stay in the map, so switching
    // back needs no new run.
    Smoother();
}

}  // namespace kelrender
