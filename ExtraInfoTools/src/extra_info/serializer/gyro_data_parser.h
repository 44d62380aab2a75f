#pragma once

#include <cstdint>
#include <cstddef>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "extra_info/serializer/metadata_serializer.h"

namespace extra_info {

// One gyroscope sample as it lies in a frame: 56 bytes, packed, little-endian. The render core
// and the stabiliser read the accelerations before the angular rates, so the file has them so.
struct GyroSample {
    int64_t timestamp;
    double ax, ay, az;  // accelerations
    double gx, gy, gz;  // angular rates
};
constexpr size_t kGyroSampleSize = 56;
static_assert(sizeof(GyroSample) == kGyroSampleSize, "gyro sample layout");

// Why a sample's readings cannot be a camera's (not finite, or beyond any sensor's range); empty
// when they can be.
std::string GyroReadingFault(const GyroSample& sample);

// A stretch of a block that the screen left out: the times (camera clock) of the sound samples on
// either side, across which the orientation is held, and how many samples lay between them.
struct GyroStretch {
    static constexpr int64_t kStart = INT64_MIN;  // `from` of a stretch before the first sound sample
    static constexpr int64_t kEnd = INT64_MAX;    // `to` of a stretch after the last one
    int64_t from = 0;
    int64_t to = 0;
    int64_t samples = 0;
};

// Judges a gyroscope block's samples in one pass as they stream, and hands on the ones to stabilise
// from. A sample is left out when no camera records it: a reading that is not finite or beyond any
// sensor's range, a time that goes back, or a time that jumps and is not borne out by the samples
// after it (a jump they bear out is a hole in the record). Across each stretch left out the
// orientation is held: two samples without rotation, at the sound times on either side, stand in
// for it. The block is broken as a whole when its bytes are not whole samples, a stretch lasts more
// than kMostHoldMs, more than a quarter of its samples are left out (past that the damage is no
// longer a few stretches, and the samples that pass one by one are as likely damaged), or fewer
// than two are sound.
// Take and Finish run on one thread; the verdict may be read from any.
class GyroSampleScreen {
public:
    // Across a held stretch the camera's turn is lost until the readings after it level the
    // picture again; a hand-held camera turns tens of degrees in a few seconds, more than holding
    // may hide without the user being told the clip is not stabilised.
    static constexpr int64_t kMostHoldMs = 3000;

    // `bytes`: the block's size. `holdStepMs`: the longest step the stabiliser's orientation filter
    // turns across (the stand-ins over a stretch come no farther apart; 0: only the two at its
    // ends). `originMs`: the camera time of the clip's start, for Describe. `name`: the file, for
    // the log lines of the verdict; none without one.
    GyroSampleScreen(uint64_t bytes, int64_t holdStepMs, int64_t originMs = 0, std::string name = {});

    // The next `count` packed samples. True when all of them go on as they are; otherwise `kept`
    // holds the packed samples that go on instead.
    bool Take(const uint8_t* samples, size_t count, std::vector<uint8_t>* kept);
    // Ends the stream: `kept` holds the last samples that go on (often none).
    void Finish(std::vector<uint8_t>* kept);

    bool Finished() const;
    // Why the block is broken as a whole; empty while it is not (or not yet read).
    std::string Fault() const;
    std::vector<GyroStretch> LeftOut() const;
    // The stretches left out in seconds of the clip, e.g. "1.20 s to 2.25 s"; empty when none.
    std::string Describe() const;

private:
    // Samples left out in a row, since the last one handed on or waiting.
    struct Gap {
        bool open = false;
        int64_t samples = 0;
        int64_t first = 0;  // index of the first
    };
    struct Pending {
        GyroSample sample;
        int64_t index;
        Gap before;
    };
    bool TakeRegular(const uint8_t* samples, size_t count);
    void TakeOne(const GyroSample& s, std::vector<uint8_t>* kept);
    void Keep(const GyroSample& s, int64_t index, bool hole, std::vector<uint8_t>* kept);
    // Keeps the waiting samples in order, a hole before the first when `hole`.
    void KeepPending(bool hole, std::vector<uint8_t>* kept);
    // Hands on the samples held back at the head.
    void Release(std::vector<uint8_t>* kept);
    // Leaves out the head held back, for the waiting run that outlasts it.
    void DropHead();
    std::string ClipTime(int64_t time) const;
    void Widen(int64_t index, int64_t samples);
    void LeaveOut(int64_t index, const std::string& reason);
    void DropPending();
    void Refuse(const std::string& fault);

    const uint64_t holdStep_;
    const int64_t origin_;
    const std::string name_;
    int64_t seen_ = 0;
    int64_t kept_ = 0;
    int64_t firstKept_ = 0;  // time of the first sample handed on
    int64_t leftOut_ = 0;
    bool hasLast_ = false;
    GyroSample last_{};
    // Until the head is released the samples kept wait here.
    bool released_ = false;
    std::vector<uint8_t> head_;
    std::vector<Pending> pending_;
    std::string pendingReason_;
    Gap gap_;
    std::string firstReason_;

    mutable std::mutex mutex_;
    bool finished_ = false;
    std::string fault_;
    std::vector<GyroStretch> stretches_;
};

// The screen's verdict on a whole block: why it is broken; empty when its sound samples serve.
std::string GyroSampleFault(const uint8_t* bytes, size_t size);

// Absolute timestamp, then "_" and each of the six readings in field order, in the stream's
// number format.
std::ostream& operator<<(std::ostream& out, const GyroSample& sample);

// The samples of a gyroscope frame with a read cursor. The raw form takes the payload as
// packed samples; the decoding form lets a GyroDataSerializer unpack it first.
class GyroDataParser {
public:
    explicit GyroDataParser(int64_t start_timestamp);
    explicit GyroDataParser(std::shared_ptr<GyroDataSerializer> decoder);
    virtual ~GyroDataParser();

    bool Parse(const std::vector<uint8_t>& payload);

    std::vector<uint8_t>& Samples() { return samples_; }
    const std::vector<uint8_t>& Samples() const { return samples_; }
    int64_t Count() const { return count_; }
    // GyroSampleFault of the samples as stored.
    std::string Fault() const;
    // The time origin: given to the raw form, else the decoder's time offset; 0 is unset.
    int64_t StartTimestamp() const { return start_timestamp_; }
    // The decoder's gyroscope data type code; -1 until one was delivered.
    int32_t DataType() const { return type_; }
    int32_t Cursor() const { return cursor_; }
    int64_t CurrentTime() const { return current_time_; }

    bool NextSample(GyroSample* sample);
    bool SeekToIndex(int64_t index);
    bool SeekToTime(int64_t time);
    // Repeats the samples end to end (each copy shifted by the span plus 3) or cuts them to
    // exactly n; returns the start time of the last copy. Needs at least one sample.
    int64_t RepeatToCount(uint64_t n);
    // One text line per sample, times relative to the start timestamp.
    void DumpToFile(const std::string& path) const;

private:
    GyroSample SampleAt(int64_t index) const;

    std::vector<uint8_t> samples_;
    int64_t count_ = 0;
    int64_t start_timestamp_ = 0;
    int32_t type_ = -1;
    int32_t cursor_ = 0;
    int64_t current_time_ = 0;
    std::shared_ptr<GyroDataSerializer> decoder_;
};

}  // namespace extra_info
