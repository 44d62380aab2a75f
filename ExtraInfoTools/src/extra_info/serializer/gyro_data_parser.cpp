#include "extra_info/serializer/gyro_data_parser.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <utility>

#include "llog/llog.h"

namespace extra_info {

std::ostream& operator<<(std::ostream& out, const GyroSample& sample) {
    return out << sample.timestamp << "_" << sample.ax << "_" << sample.ay << "_" << sample.az << "_" << sample.gx
               << "_" << sample.gy << "_" << sample.gz;
}

namespace {

// MEMS gyroscopes end at a few thousand degrees a second, accelerometers at a few dozen g.
constexpr double kMostRate = 100.0;    // rad/s
constexpr double kMostAccel = 1000.0;  // g, or m/s^2 for cameras that log so
// Cameras log at hundreds of samples a second; a second without one is not the next sample.
constexpr int64_t kMostGapMs = 1000;
// A jump in time is a hole in the record when this many samples in a row bear it out.
constexpr size_t kConfirming = 3;
// The first samples are held back until this many: a damaged sector (a 4 KiB one holds 73 samples)
// at the head must not become the record that everything after it is judged against.
constexpr int64_t kHeadRun = 256;
// Across a stretch that cannot be held, a run this many times the head's length is the record.
constexpr int64_t kMuchLonger = 4;
// Samples that wait for the record to resume: more than the longest held stretch holds at 2 kHz.
// Past them the clock has stepped away for good, and the rest are left out as they come.
constexpr size_t kMostWaiting = 8192;

bool Within(double v, double most) { return std::isfinite(v) && std::fabs(v) <= most; }

// How far `to` lies after `from` (0 when before it): file times span the whole 64-bit range.
uint64_t Span(int64_t from, int64_t to) {
    return to > from ? static_cast<uint64_t>(to) - static_cast<uint64_t>(from) : 0;
}

// `next` may follow `previous` in a camera's record. Unsigned: far-apart times do not overflow.
bool Follows(const GyroSample& previous, const GyroSample& next) {
    return next.timestamp >= previous.timestamp &&
           static_cast<uint64_t>(next.timestamp) - static_cast<uint64_t>(previous.timestamp) <=
               static_cast<uint64_t>(kMostGapMs);
}

GyroSample Read(const uint8_t* bytes, size_t i) {
    GyroSample s;
    std::memcpy(&s, bytes + i * kGyroSampleSize, kGyroSampleSize);
    return s;
}

void Append(const GyroSample& s, std::vector<uint8_t>* out) {
    const size_t at = out->size();
    out->resize(at + kGyroSampleSize);
    std::memcpy(out->data() + at, &s, kGyroSampleSize);
}

GyroSample WithoutRotation(GyroSample s) {
    s.gx = s.gy = s.gz = 0;
    return s;
}

std::string Seconds(double ms) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f s", ms / 1000.0);
    return text;
}

}  // namespace

std::string GyroReadingFault(const GyroSample& s) {
    if (!Within(s.ax, kMostAccel) || !Within(s.ay, kMostAccel) || !Within(s.az, kMostAccel)) {
        return "acceleration no sensor reads";
    }
    if (!Within(s.gx, kMostRate) || !Within(s.gy, kMostRate) || !Within(s.gz, kMostRate)) {
        return "rotation rate no gyroscope reaches";
    }
    return {};
}

GyroSampleScreen::GyroSampleScreen(uint64_t bytes, int64_t holdStepMs, int64_t originMs, std::string name)
    : holdStep_(holdStepMs > 0 ? static_cast<uint64_t>(holdStepMs) : 0), origin_(originMs), name_(std::move(name)) {
    if (bytes % kGyroSampleSize != 0) {
        Refuse(std::to_string(bytes) + " bytes are not a whole number of " + std::to_string(kGyroSampleSize) +
               "-byte samples");
    }
}

void GyroSampleScreen::Refuse(const std::string& fault) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fault_.empty()) fault_ = fault;
}

// The usual chunk: every sample follows the one before, nothing waits and nothing was left out.
bool GyroSampleScreen::TakeRegular(const uint8_t* samples, size_t count) {
    if (!pending_.empty() || gap_.open || count == 0) return false;
    // A chunk that starts the block with a whole head's run needs no holding back.
    if (!released_ && (hasLast_ || count < static_cast<size_t>(kHeadRun))) return false;
    GyroSample previous = last_;
    for (size_t i = 0; i < count; ++i) {
        const GyroSample s = Read(samples, i);
        if (!GyroReadingFault(s).empty()) return false;
        if ((hasLast_ || i > 0) && !Follows(previous, s)) return false;
        previous = s;
    }
    if (kept_ == 0) firstKept_ = Read(samples, 0).timestamp;
    last_ = previous;
    hasLast_ = true;
    released_ = true;
    seen_ += static_cast<int64_t>(count);
    kept_ += static_cast<int64_t>(count);
    return true;
}

bool GyroSampleScreen::Take(const uint8_t* samples, size_t count, std::vector<uint8_t>* kept) {
    if (TakeRegular(samples, count)) return true;
    kept->clear();
    for (size_t i = 0; i < count; ++i) TakeOne(Read(samples, i), kept);
    return false;
}

void GyroSampleScreen::Widen(int64_t index, int64_t samples) {
    if (!gap_.open) gap_ = Gap{true, 0, index};
    gap_.samples += samples;
}

void GyroSampleScreen::LeaveOut(int64_t index, const std::string& reason) {
    ++leftOut_;
    Widen(index, 1);
    if (firstReason_.empty()) firstReason_ = "sample " + std::to_string(index) + ": " + reason;
}

void GyroSampleScreen::DropPending() {
    if (pending_.empty()) return;
    // One stretch from before the first waiting sample to after the last.
    const Gap after = gap_;
    gap_ = pending_.front().before;
    for (const Pending& p : pending_) {
        if (&p != &pending_.front() && p.before.open) Widen(p.before.first, p.before.samples);
        LeaveOut(p.index, pendingReason_);
    }
    if (after.open) Widen(after.first, after.samples);
    pending_.clear();
}

void GyroSampleScreen::Release(std::vector<uint8_t>* kept) {
    if (released_) return;
    released_ = true;
    kept->insert(kept->end(), head_.begin(), head_.end());
    head_.clear();
    head_.shrink_to_fit();
}

void GyroSampleScreen::DropHead() {
    // Everything before the waiting run is left out: one stretch from the start of the block.
    const int64_t before = pending_.front().index;
    leftOut_ += kept_;
    firstReason_ = "samples 0 to " + std::to_string(before - 1) + ": " + pendingReason_;
    pending_.front().before = Gap{true, before, 0};
    head_.clear();
    kept_ = 0;
    hasLast_ = false;
    std::lock_guard<std::mutex> lock(mutex_);
    stretches_.clear();
}

void GyroSampleScreen::Keep(const GyroSample& s, int64_t index, bool hole, std::vector<uint8_t>* kept) {
    std::vector<uint8_t>* out = released_ ? kept : &head_;
    if (gap_.open || hole) {
        const GyroStretch stretch{hasLast_ ? last_.timestamp : GyroStretch::kStart, s.timestamp, gap_.samples};
        if (hasLast_) {
            // The camera's turn over the stretch is unknown: none is taken for it. Stand-ins within
            // the filter's gap keep it stepping, so the readings after the stretch level it again.
            // A stretch too long to hold refuses the block and gets none. Counted before any is
            // written, so that their times stay between the two sound ones.
            const uint64_t span = Span(last_.timestamp, s.timestamp);
            const bool held = span <= static_cast<uint64_t>(kMostHoldMs);
            const uint64_t between = held && span > 0 && holdStep_ > 0 ? (span - 1) / holdStep_ : 0;
            GyroSample standIn = WithoutRotation(last_);
            Append(standIn, out);
            for (uint64_t k = 1; k <= between; ++k) {
                standIn.timestamp = last_.timestamp + static_cast<int64_t>(k * holdStep_);
                Append(standIn, out);
            }
            Append(WithoutRotation(s), out);
            if (!held) {
                Refuse(Seconds(static_cast<double>(span)) + " of motion from sample " +
                       std::to_string(gap_.open ? gap_.first : index) + " are damaged or missing");
            }
        }
        std::lock_guard<std::mutex> lock(mutex_);
        stretches_.push_back(stretch);
        gap_ = Gap{};
    }
    Append(s, out);
    if (kept_ == 0) firstKept_ = s.timestamp;
    last_ = s;
    hasLast_ = true;
    ++kept_;
    if (kept_ >= kHeadRun) Release(kept);
}

void GyroSampleScreen::KeepPending(bool hole, std::vector<uint8_t>* kept) {
    for (size_t i = 0; i < pending_.size(); ++i) {
        gap_ = pending_[i].before;
        Keep(pending_[i].sample, pending_[i].index, hole && i == 0, kept);
    }
    pending_.clear();
}

void GyroSampleScreen::TakeOne(const GyroSample& s, std::vector<uint8_t>* kept) {
    const int64_t index = seen_++;
    const std::string reading = GyroReadingFault(s);
    if (!reading.empty()) {
        LeaveOut(index, reading);
        return;
    }
    if (hasLast_ && Follows(last_, s)) {
        DropPending();
        Keep(s, index, false, kept);
        return;
    }
    // Not the record's next sample: it may start the record again after a hole.
    if (pending_.empty() || !Follows(pending_.back().sample, s)) {
        DropPending();
        pendingReason_ = hasLast_ && s.timestamp < last_.timestamp ? "time goes back" : "time jumps";
    }
    if (pending_.size() >= kMostWaiting) {
        // The first of them is the first left out, should they never be taken.
        if (firstReason_.empty())
            firstReason_ = "sample " + std::to_string(pending_.front().index) + ": " + pendingReason_;
        LeaveOut(index, pendingReason_);
        return;
    }
    pending_.push_back({s, index, gap_});
    gap_ = Gap{};
    if (pending_.size() < kConfirming) return;
    if (!hasLast_) {
        KeepPending(false, kept);
        return;
    }
    const GyroSample& front = pending_.front().sample;
    const bool forward = front.timestamp > last_.timestamp;
    if (released_) {
        if (forward) KeepPending(true, kept);
        return;
    }
    // The head is still held back: a stretch after it that can be held is a hole as anywhere; across
    // one that cannot, a much longer run is the record and the head is left out.
    if (forward && Span(last_.timestamp, front.timestamp) <= static_cast<uint64_t>(kMostHoldMs)) {
        KeepPending(true, kept);
    } else if (static_cast<int64_t>(pending_.size()) >= kMuchLonger * kept_) {
        DropHead();
        KeepPending(false, kept);
    }
}

void GyroSampleScreen::Finish(std::vector<uint8_t>* kept) {
    kept->clear();
    // A short block bears itself out; a lone sample is no sequence to judge.
    if (!hasLast_ && (pending_.size() >= 2 || (seen_ == 1 && pending_.size() == 1))) {
        const Gap after = gap_;
        KeepPending(false, kept);
        gap_ = after;
    }
    // A run after the head that never outgrew it is judged as a jump after any record.
    if (!released_ && hasLast_ && pending_.size() >= kConfirming &&
        pending_.front().sample.timestamp > last_.timestamp) {
        KeepPending(true, kept);
    }
    Release(kept);
    DropPending();
    std::string fault;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (gap_.open) {
            stretches_.push_back({hasLast_ ? last_.timestamp : GyroStretch::kStart, GyroStretch::kEnd, gap_.samples});
        }
        gap_ = Gap{};
        const std::string first = firstReason_.empty() ? std::string() : " (first: " + firstReason_ + ")";
        // One sample, or none, is no sequence to judge.
        if (fault_.empty() && seen_ >= 2 && kept_ < 2) {
            fault_ = "no two samples a camera records" + first;
        } else if (fault_.empty() && seen_ >= 2 && leftOut_ * 4 > seen_) {
            fault_ = std::to_string(leftOut_) + " of " + std::to_string(seen_) + " samples are damaged" + first;
        } else if (!fault_.empty() && !firstReason_.empty() && fault_.find(firstReason_) == std::string::npos) {
            fault_ += first;
        }
        // A stretch at either end has no sound time beyond it: its samples at the sound ones'
        // mean interval tell how long it lasts.
        const double interval =
            kept_ > 1 ? static_cast<double>(Span(firstKept_, last_.timestamp)) / static_cast<double>(kept_ - 1) : 0.0;
        for (const GyroStretch& stretch : stretches_) {
            if (!fault_.empty() || (stretch.from != GyroStretch::kStart && stretch.to != GyroStretch::kEnd)) continue;
            const double lasts = static_cast<double>(stretch.samples) * interval;
            if (lasts > static_cast<double>(kMostHoldMs)) {
                fault_ = Seconds(lasts) + " of motion at the " +
                         (stretch.from == GyroStretch::kStart ? "start" : "end") + " are damaged" + first;
            }
        }
        finished_ = true;
        fault = fault_;
    }
    if (name_.empty()) return;
    if (!fault.empty()) {
        LLOG(WARNING) << "motion data of " << name_ << " is damaged (" << fault << "), not stabilised";
    } else if (!LeftOut().empty()) {
        LLOG(WARNING) << "motion data of " << name_ << " is damaged"
                      << (firstReason_.empty() ? std::string() : " (" + firstReason_ + ")") << " from " << Describe()
                      << ": the orientation is held across";
    }
}

bool GyroSampleScreen::Finished() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return finished_;
}

std::string GyroSampleScreen::Fault() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fault_;
}

std::vector<GyroStretch> GyroSampleScreen::LeftOut() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stretches_;
}

// A time before the clip's first frame is its start.
std::string GyroSampleScreen::ClipTime(int64_t time) const {
    if (time == GyroStretch::kStart || time < origin_) return "the start";
    return Seconds(static_cast<double>(Span(origin_, time)));
}

std::string GyroSampleScreen::Describe() const {
    std::string text;
    for (const GyroStretch& s : LeftOut()) {
        if (!text.empty()) text += ", ";
        text += ClipTime(s.from);
        text += " to ";
        text += s.to == GyroStretch::kEnd ? "the end" : ClipTime(s.to);
    }
    return text;
}

std::string GyroSampleFault(const uint8_t* bytes, size_t size) {
    // The verdict only: no stand-ins between the ends of a stretch.
    GyroSampleScreen screen(size, 0);
    std::vector<uint8_t> kept;
    screen.Take(bytes, size / kGyroSampleSize, &kept);
    screen.Finish(&kept);
    return screen.Fault();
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
