// The per-sample streams of a camera file's trailer that the stabilisers read besides the picture:
// gyroscope samples, exposure samples and the camera time of every timelapse frame. A record buffer
// reads them from the file on demand or holds a copy of the frame's bytes; the raw-data objects on
// top answer what the stabiliser asks.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace extra_info {
class GyroSampleScreen;
}

namespace kelrender {

// Records exactly as the trailer frames store them, packed and little-endian.
#pragma pack(push, 1)
struct RawGyroItem {
    int64_t time;     // camera clock
    double accel[3];  // x, y, z
    double gyro[3];   // x, y, z
};
struct RawExposureItem {
    int64_t time;
    double value;  // exposure time, seconds
};
struct RawTimelapseItem {
    int64_t time;  // camera time of one video frame
};
#pragma pack(pop)
static_assert(sizeof(RawGyroItem) == 56, "gyro record layout");
static_assert(sizeof(RawExposureItem) == 16, "exposure record layout");
static_assert(sizeof(RawTimelapseItem) == 8, "timelapse record layout");

template <class T>
class RawDataBuffer {
public:
    using ChunkCallback = std::function<void(T* records, size_t count, bool& stop)>;

    virtual ~RawDataBuffer() = default;
    virtual bool Read(T* out, uint64_t index) = 0;
    // Replaces the vector's contents with records index .. index + count - 1.
    virtual bool ReadRange(uint64_t index, uint64_t count, std::vector<T>& out) = 0;
    // Hands every record to the callback in chunks (0: all at once), then empties the buffer.
    virtual void ForEach(uint64_t chunkSize, const ChunkCallback& callback) = 0;
    virtual bool Seek(uint64_t index) = 0;
    virtual uint64_t Tell() const = 0;
    virtual uint64_t Size() const = 0;

protected:
    // The chunking both buffers share; `chunk` returns the records of [start, start + count) or
    // null when they cannot be read.
    template <class ChunkAt>
    void ForEachChunk(uint64_t chunkSize, const ChunkCallback& callback, ChunkAt chunk) {
        const uint64_t n = Size();
        if (chunkSize == 0 || chunkSize > n) chunkSize = n;
        for (uint64_t s = 0; s < n;) {
            const uint64_t length = std::min(chunkSize, n - s);
            T* records = chunk(s, length);
            if (records == nullptr) break;
            bool stop = false;
            callback(records, static_cast<size_t>(length), stop);
            s += length;
            if (stop) break;
        }
    }
};

// Records in [begin, end) of a file, read on demand.
template <class T>
class FileBuffer : public RawDataBuffer<T> {
public:
    FileBuffer(const std::string& fileName, int64_t begin, int64_t end)
        : stream_(fileName, std::ios::binary | std::ios::in), begin_(begin), end_(std::max(begin, end)) {
        if (stream_) stream_.seekg(begin_);
    }

    bool Read(T* out, uint64_t index) override {
        if (!Seek(index)) return false;
        if (!stream_.read(reinterpret_cast<char*>(out), sizeof(T))) return false;
        ++cursor_;
        return true;
    }

    bool ReadRange(uint64_t index, uint64_t count, std::vector<T>& out) override {
        if (count > Size() || index > Size() - count) return false;
        Seek(index);
        out.resize(count);
        if (!stream_.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(count * sizeof(T)))) {
            return false;
        }
        cursor_ += count;
        return true;
    }

    void ForEach(uint64_t chunkSize, const typename RawDataBuffer<T>::ChunkCallback& callback) override {
        std::vector<T> work;
        this->ForEachChunk(chunkSize, callback, [&](uint64_t start, uint64_t count) -> T* {
            return ReadRange(start, count, work) ? work.data() : nullptr;
        });
        cursor_ = 0;
        begin_ = end_;
    }

    // Only whole records inside the range: the bytes after it belong to other frames.
    bool Seek(uint64_t index) override {
        if (index >= Size()) return false;
        if (index == cursor_) return true;
        const uint64_t p = static_cast<uint64_t>(begin_) + index * sizeof(T);
        stream_.clear();
        if (!stream_.seekg(static_cast<std::streamoff>(p))) {
            cursor_ = Size();
            return false;
        }
        cursor_ = index;
        return true;
    }

    uint64_t Tell() const override { return cursor_; }
    uint64_t Size() const override { return static_cast<uint64_t>(end_ - begin_) / sizeof(T); }

private:
    std::ifstream stream_;
    int64_t begin_ = 0;
    int64_t end_ = 0;
    uint64_t cursor_ = 0;
};

// Records over a private copy of a frame's bytes.
template <class T>
class MemoryBuffer : public RawDataBuffer<T> {
public:
    explicit MemoryBuffer(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    bool Read(T* out, uint64_t index) override {
        if (index >= Size()) return false;
        std::memcpy(out, bytes_.data() + index * sizeof(T), sizeof(T));
        return true;
    }

    // A range past the end is cut at the last record.
    bool ReadRange(uint64_t index, uint64_t count, std::vector<T>& out) override {
        const uint64_t n = Size();
        const uint64_t first = std::min(index, n);
        const uint64_t last = std::min(n, first + count);
        out.resize(last - first);
        if (!out.empty()) std::memcpy(out.data(), bytes_.data() + first * sizeof(T), out.size() * sizeof(T));
        return true;
    }

    // The callback may change the records in place.
    void ForEach(uint64_t chunkSize, const typename RawDataBuffer<T>::ChunkCallback& callback) override {
        this->ForEachChunk(chunkSize, callback, [&](uint64_t start, uint64_t) -> T* {
            return reinterpret_cast<T*>(bytes_.data() + start * sizeof(T));
        });
        cursor_ = 0;
        bytes_.clear();
        bytes_.shrink_to_fit();
    }

    bool Seek(uint64_t index) override {
        if (index >= Size()) return false;
        cursor_ = index;
        return true;
    }

    uint64_t Tell() const override { return cursor_; }
    uint64_t Size() const override { return bytes_.size() / sizeof(T); }

private:
    std::vector<uint8_t> bytes_;
    uint64_t cursor_ = 0;
};

class GyroRawData {
public:
    using ChunkCallback = std::function<void(RawGyroItem* records, size_t count, int chunkIndex, bool& stop)>;

    GyroRawData(int kind, int64_t timeOffset) : kind_(kind), timeOffset_(timeOffset) {}
    virtual ~GyroRawData() = default;

    // All samples once, in chunks, their times reduced by the time offset. The data is consumed.
    virtual void ReadAll(uint64_t chunkSize, const ChunkCallback& callback) = 0;
    virtual uint64_t Size() const = 0;
    // Why the samples read were refused as a whole; empty when they serve (or were not read yet).
    virtual std::string Fault() const { return {}; }

    int GetType() const { return kind_; }
    int64_t GetTimeOffset() const { return timeOffset_; }

protected:
    int kind_ = 0;
    int64_t timeOffset_ = 0;
};

// Samples a file-backed read hands on at once: a few megabytes, so an hour of samples is never held.
constexpr int64_t kGyroChunkSamples = 65536;

class FixedGyroRawData : public GyroRawData {
public:
    // With a screen, ReadAll hands on only what the screen lets through, and the screen keeps the
    // verdict on the samples.
    FixedGyroRawData(int kind, int64_t timeOffset, std::shared_ptr<RawDataBuffer<RawGyroItem>> buffer,
                     std::shared_ptr<extra_info::GyroSampleScreen> screen = nullptr);
    void ReadAll(uint64_t chunkSize, const ChunkCallback& callback) override;
    uint64_t Size() const override;
    std::string Fault() const override;

private:
    std::shared_ptr<RawDataBuffer<RawGyroItem>> buffer_;
    std::shared_ptr<extra_info::GyroSampleScreen> screen_;
};

class ExposureRawData {
public:
    explicit ExposureRawData(int64_t baseTime) : baseTime_(baseTime) {}
    virtual ~ExposureRawData() = default;
    // The exposure of the last sample at or before baseTime + t (the first sample before it).
    virtual double ValueAt(int64_t t) = 0;
    virtual uint64_t Size() const = 0;
    int64_t GetValue() const { return baseTime_; }

protected:
    int64_t baseTime_ = 0;
};

class FixedExposureRawData : public ExposureRawData {
public:
    FixedExposureRawData(int64_t baseTime, std::shared_ptr<RawDataBuffer<RawExposureItem>> buffer);
    double ValueAt(int64_t t) override;
    uint64_t Size() const override;

private:
    std::shared_ptr<RawDataBuffer<RawExposureItem>> buffer_;
    std::optional<RawExposureItem> current_;
    uint64_t currentIndex_ = 0;
    std::mutex mutex_;
};

class TimelapseRawData {
public:
    TimelapseRawData(double interval, double frameRate) : interval_(interval), frameRate_(frameRate) {}
    virtual ~TimelapseRawData() = default;
    virtual double MediaTimeToCameraTime(double mediaMs) = 0;
    virtual double CameraTimeToMediaTime(double cameraTime) = 0;
    virtual uint64_t Size() const = 0;
    // The file's timelapse interval and the video's real frame rate.
    double GetFirstValue() const { return interval_; }
    double GetSecondValue() const { return frameRate_; }

protected:
    double interval_ = 1.0;
    double frameRate_ = 1.0;
};

class FixedTimelapseRawData : public TimelapseRawData {
public:
    FixedTimelapseRawData(double interval, double frameRate, std::shared_ptr<RawDataBuffer<RawTimelapseItem>> buffer);
    double MediaTimeToCameraTime(double mediaMs) override;
    double CameraTimeToMediaTime(double cameraTime) override;
    uint64_t Size() const override;

private:
    std::shared_ptr<RawDataBuffer<RawTimelapseItem>> buffer_;
    std::optional<std::pair<uint64_t, int64_t>> current_;  // frame index, camera time
    std::mutex mutex_;
};

}  // namespace kelrender
