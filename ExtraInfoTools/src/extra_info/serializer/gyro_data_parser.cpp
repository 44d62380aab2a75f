#include "extra_info/serializer/gyro_data_parser.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <utility>

namespace extra_info {

std::ostream& operator<<(std::ostream& out, const GyroSample& sample) {
    return out << sample.timestamp << "_" << sample.ax << "_" << sample.ay << "_" << sample.az << "_" << sample.gx
               << "_" << sample.gy << "_" << sample.gz;
}

namespace {

// MEMS gyroscopes end at a few thousand degrees a second, accelerometers at a few dozen g.
constexpr double kMostRate = 100.0;    // rad/s
constexpr double kMostAccel = 1000.0;  // g, or m/s^2 for cameras that log so
// Cameras log at hundreds of samples a second; a second without one is a broken record.
constexpr int64_t kMostGapMs = 1000;

bool Within(double v, double most) { return std::isfinite(v) && std::fabs(v) <= most; }

}  // namespace

std::string GyroSampleFault(const uint8_t* bytes, size_t size) {
    if (size % kGyroSampleSize != 0) {
        return std::to_string(size) + " bytes are not a whole number of " + std::to_string(kGyroSampleSize) +
               "-byte samples";
    }
    const size_t n = size / kGyroSampleSize;
    GyroSample previous{};
    for (size_t i = 0; i < n; ++i) {
        GyroSample s;
        std::memcpy(&s, bytes + i * kGyroSampleSize, kGyroSampleSize);
        const std::string at = "sample " + std::to_string(i);
        if (!Within(s.ax, kMostAccel) || !Within(s.ay, kMostAccel) || !Within(s.az, kMostAccel)) {
            return at + ": acceleration no sensor reads";
        }
        if (!Within(s.gx, kMostRate) || !Within(s.gy, kMostRate) || !Within(s.gz, kMostRate)) {
            return at + ": rotation rate no gyroscope reaches";
        }
        if (i > 0) {
            if (s.timestamp < previous.timestamp) return at + ": time goes back";
            // Unsigned: the difference of two far-apart times does not overflow.
            if (static_cast<uint64_t>(s.timestamp) - static_cast<uint64_t>(previous.timestamp) >
                static_cast<uint64_t>(kMostGapMs)) {
                return at + ": time jumps";
            }
        }
        previous = s;
    }
    return {};
}

GyroDataParser::GyroDataParser(int64_t start_timestamp) : start_timestamp_(start_timestamp) {}

GyroDataParser::GyroDataParser(std::shared_ptr<GyroDataSerializer> decoder) : decoder_(std::move(decoder)) {}

GyroDataParser::~GyroDataParser() = default;

bool GyroDataParser::Parse(const std::vector<uint8_t>& payload) {
    if (decoder_) {
        if (!decoder_->DeserializeGyro(payload, &samples_, &start_timestamp_, &type_)) return false;
        count_ = static_cast<int64_t>(samples_.size() / kGyroSampleSize);
        return true;
    }
    samples_ = payload;
    count_ = static_cast<int64_t>(samples_.size() / kGyroSampleSize);
    if (start_timestamp_ == 0 && count_ > 0) start_timestamp_ = SampleAt(0).timestamp;
    return true;
}

std::string GyroDataParser::Fault() const { return GyroSampleFault(samples_.data(), samples_.size()); }

GyroSample GyroDataParser::SampleAt(int64_t index) const {
    GyroSample sample;
    std::memcpy(&sample, samples_.data() + index * kGyroSampleSize, kGyroSampleSize);
    return sample;
}

bool GyroDataParser::NextSample(GyroSample* sample) {
    if (cursor_ < 0 || count_ < static_cast<int64_t>(cursor_) + 1) return false;
    *sample = SampleAt(cursor_);
    ++cursor_;
    current_time_ = sample->timestamp;
    return true;
}

bool GyroDataParser::SeekToIndex(int64_t index) {
    if (index < 0 || index >= count_) return false;
    cursor_ = static_cast<int32_t>(index);
    current_time_ = SampleAt(index).timestamp;
    return true;
}

bool GyroDataParser::SeekToTime(int64_t time) {
    if (count_ == 0 || SampleAt(count_ - 1).timestamp < time) return false;
    for (int64_t i = 0; i < count_; ++i) {
        if (SampleAt(i).timestamp >= time) {
            cursor_ = static_cast<int32_t>(i);
            break;
        }
    }
    current_time_ = time;
    return true;
}

int64_t GyroDataParser::RepeatToCount(uint64_t n) {
    if (count_ == 0) return 0;  // outside the precondition: nothing to repeat
    const int64_t first = SampleAt(0).timestamp;
    const int64_t period = SampleAt(count_ - 1).timestamp - first + 3;
    std::vector<uint8_t> repeated(n * kGyroSampleSize);
    int64_t last_copy = 0;
    for (uint64_t i = 0; i < n; ++i) {
        const int64_t copy = static_cast<int64_t>(i / static_cast<uint64_t>(count_));
        GyroSample sample = SampleAt(static_cast<int64_t>(i % static_cast<uint64_t>(count_)));
        sample.timestamp += period * copy;
        std::memcpy(repeated.data() + i * kGyroSampleSize, &sample, kGyroSampleSize);
        last_copy = copy;
    }
    samples_ = std::move(repeated);
    count_ = static_cast<int64_t>(n);
    return first + period * last_copy;
}

void GyroDataParser::DumpToFile(const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return;
    out << std::setprecision(17);
    for (int64_t i = 0; i < count_; ++i) {
        GyroSample sample = SampleAt(i);
        sample.timestamp -= start_timestamp_;
        out << sample << '\n';
    }
}

}  // namespace extra_info
