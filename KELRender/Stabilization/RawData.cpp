/*
 * Answers the stabiliser's questions from buffers of trailer records. Gyroscope samples go through
 * once, from the buffer past the optional screen and the time shift to the callback, and are then
 * dropped. Exposure and timelapse lookups can be repeated: they rely on records in time order, and
 * two of them keep a cursor under a mutex so that rising query times read on from the last hit.
 */
#include "Stabilization/RawData.h"

#include <cmath>
#include <limits>

#include "extra_info/serializer/gyro_data_parser.h"

namespace kelrender {
namespace {

// A file's sample time relative to its clip: times far outside the clip end at the range's ends
// rather than wrap, and stay in order.
int64_t ClipTime(int64_t time, int64_t offset) {
    int64_t relative = 0;
    if (!__builtin_sub_overflow(time, offset, &relative)) return relative;
    // Subtracting a negative offset can only overflow upwards and a positive one only downwards,
    // so the offset's sign picks the end.
    return offset < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

}  // namespace

FixedGyroRawData::FixedGyroRawData(int kind, int64_t timeOffset, std::shared_ptr<RawDataBuffer<RawGyroItem>> buffer,
                                   std::shared_ptr<extra_info::GyroSampleScreen> screen)
    : GyroRawData(kind, timeOffset), buffer_(std::move(buffer)), screen_(std::move(screen)) {}

void FixedGyroRawData::ReadAll(uint64_t chunkSize, const ChunkCallback& callback) {
    if (!buffer_) return;
    int chunkIndex = 0;
    bool stopped = false;
    const auto deliver = [&](RawGyroItem* records, size_t count, bool& stop) {
        // A chunk the screen empties uses up no index, so the receiver still sees index 0 on the
        // first records it gets.
        if (count == 0) return;
        for (size_t i = 0; i < count; ++i) records[i].time = ClipTime(records[i].time, timeOffset_);
        callback(records, count, chunkIndex, stop);
        ++chunkIndex;
        stopped = stop;
    };
    // The screen's own copy, only for chunks it changes.
    std::vector<uint8_t> kept;
    buffer_->ForEach(chunkSize, [&](RawGyroItem* records, size_t count, bool& stop) {
        // The screen sees the times as stored; the offset is taken off afterwards, in deliver.
        if (screen_ && !screen_->Take(reinterpret_cast<const uint8_t*>(records), count, &kept)) {
            deliver(reinterpret_cast<RawGyroItem*>(kept.data()), kept.size() / sizeof(RawGyroItem), stop);
        } else {
            deliver(records, count, stop);
        }
    });
    // A stop asked for by the callback also suppresses this last delivery.
    if (screen_ && !stopped) {
        screen_->Finish(&kept);
        bool stop = false;
        deliver(reinterpret_cast<RawGyroItem*>(kept.data()), kept.size() / sizeof(RawGyroItem), stop);
    }
    // The samples can be read once.
    buffer_.reset();
}

// Zero after ReadAll has dropped the buffer, which is how SequenceStabilizer::LoadData knows there
// is nothing left to load.
uint64_t FixedGyroRawData::Size() const { return buffer_ ? buffer_->Size() : 0; }

std::string FixedGyroRawData::Fault() const { return screen_ ? screen_->Fault() : std::string(); }

FixedExposureRawData::FixedExposureRawData(int64_t baseTime, std::shared_ptr<RawDataBuffer<RawExposureItem>> buffer)
    : ExposureRawData(baseTime), buffer_(std::move(buffer)) {}

double FixedExposureRawData::ValueAt(int64_t t) {
    std::lock_guard<std::mutex> lock(mutex_);
    const int64_t target = t + baseTime_;
    // The cursor only moves forward, so an earlier target starts again at record 0.
    if (!current_ || target < current_->time) {
        RawExposureItem first{};
        if (!buffer_ || !buffer_->Read(&first, 0)) {
            current_.reset();
            return 0;
        }
        current_ = first;
        currentIndex_ = 0;
    }
    if (current_->time >= target) return current_->value;
    RawExposureItem next{};
    // With records at 100, 200 and 300, a target of 250 stops at 200. The buffer is not null here,
    // because current_ is set only by a successful read.
    while (buffer_->Read(&next, currentIndex_ + 1) && next.time <= target) {
        current_ = next;
        ++currentIndex_;
    }
    return current_->value;
}

uint64_t FixedExposureRawData::Size() const { return buffer_ ? buffer_->Size() : 0; }

FixedTimelapseRawData::FixedTimelapseRawData(double interval, double frameRate,
                                             std::shared_ptr<RawDataBuffer<RawTimelapseItem>> buffer)
    : TimelapseRawData(interval, frameRate), buffer_(std::move(buffer)) {}

double FixedTimelapseRawData::MediaTimeToCameraTime(double mediaMs) {
    std::lock_guard<std::mutex> lock(mutex_);
    const uint64_t n = Size();
    if (n == 0) return mediaMs;
    // Clamped to the frames there are: before the first frame is the first, after the last the last.
    const double rounded = std::round(frameRate_ * mediaMs / 1000.0);
    uint64_t index = 0;
    // Compared as doubles before the cast, since converting a negative or too large double to an
    // integer is undefined. At 30 frames per second, 500 ms gives index 15.
    if (rounded >= static_cast<double>(n - 1)) {
        index = n - 1;
    } else if (rounded > 0) {
        index = static_cast<uint64_t>(rounded);
    }
    RawTimelapseItem item{};
    if (!buffer_->Read(&item, index)) return mediaMs;
    return static_cast<double>(item.time);
}

// Finds the last frame at or before cameraTime and returns that frame's media time. At 30 frames
// per second with frames at 0, 2000 and 4000, a camera time of 3000 gives frame 1, about 33.3 ms;
// a time before the first frame gives 0.
double FixedTimelapseRawData::CameraTimeToMediaTime(double cameraTime) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!current_ || static_cast<double>(current_->second) > cameraTime) {
        RawTimelapseItem first{};
        if (!buffer_ || !buffer_->Read(&first, 0)) {
            current_.reset();
            return 0;
        }
        current_ = std::make_pair(uint64_t{0}, first.time);
    }
    if (static_cast<double>(current_->second) < cameraTime) {
        RawTimelapseItem next{};
        while (buffer_->Read(&next, current_->first + 1) && static_cast<double>(next.time) <= cameraTime) {
            current_ = std::make_pair(current_->first + 1, next.time);
        }
    }
    return static_cast<double>(current_->first) / frameRate_ * 1000.0;
}

uint64_t FixedTimelapseRawData::Size() const { return buffer_ ? buffer_->Size() : 0; }

}  // namespace kelrender
