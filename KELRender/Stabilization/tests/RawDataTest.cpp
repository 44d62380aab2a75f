/*
 * Checks the record buffers and the gyro, exposure and timelapse readers built on them. Bytes
 * packs typed records into raw bytes, and Buffers wraps the same bytes as a memory buffer and as a
 * range of a file; most cases loop over both, so the two kinds must answer alike. Expected values
 * follow from the evenly spaced records each test makes.
 */
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Stabilization/RawData.h"
#include "TempDir.h"

namespace kelrender {
namespace {

template <class T>
std::vector<uint8_t> Bytes(const std::vector<T>& records, size_t extra = 0) {
    // The extra bytes hold 0xAB rather than zero, so a partial record taken for a real one would
    // show up as odd values.
    std::vector<uint8_t> out(records.size() * sizeof(T) + extra, 0xAB);
    std::memcpy(out.data(), records.data(), records.size() * sizeof(T));
    return out;
}

// The same records in memory and in a file between other bytes, as a trailer holds them.
template <class T>
std::vector<std::shared_ptr<RawDataBuffer<T>>> Buffers(const vel_testing::TempDir& dir, const std::vector<T>& records,
                                                       size_t extra = 0) {
    const std::vector<uint8_t> payload = Bytes(records, extra);
    std::vector<uint8_t> file(100, 0x11);
    file.insert(file.end(), payload.begin(), payload.end());
    file.resize(file.size() + 64, 0x22);  // the next frame
    // Record size and count make the name, so two gyro records go to "records56_2". A second call
    // with the same type and count in one directory writes to the same path.
    const std::string path = dir.File("records" + std::to_string(sizeof(T)) + "_" + std::to_string(records.size()));
    vel_testing::WriteFileBytes(path, file);
    // The file range begins after the 100 leading bytes and ends at 100 plus the payload length,
    // which keeps the 0x11 and 0x22 filler outside it.
    return {std::make_shared<MemoryBuffer<T>>(payload),
            std::make_shared<FileBuffer<T>>(path, 100, 100 + static_cast<int64_t>(payload.size()))};
}

std::vector<RawGyroItem> Gyro(int n) {
    std::vector<RawGyroItem> out;
    // Each record differs from its neighbours: index 1 has time 1010, accel x 0.1 and gyro y 0.2,
    // so a read at the wrong index is noticed.
    for (int i = 0; i < n; ++i) out.push_back({1000 + 10 * i, {0.1 * i, -1.0, 0.0}, {0.0, 0.2 * i, 0.0}});
    return out;
}

TEST(RawDataBuffers, ReadSeekAndTrailingBytes) {
    vel_testing::TempDir dir;
    // 125 bytes: two records; the 13 bytes after them are never read.
    for (auto& buffer : Buffers(dir, Gyro(2), 13)) {
        EXPECT_EQ(buffer->Size(), 2u);
        RawGyroItem item{};
        // The second argument is a record index counted from 0, so this reads the later of the two
        // records.
        ASSERT_TRUE(buffer->Read(&item, 1));
        EXPECT_EQ(item.time, 1010);
        EXPECT_EQ(item.gyro[1], 0.2);
        EXPECT_FALSE(buffer->Read(&item, 2));
        // The position just past the last record is refused too: with two records only 0 and 1 can
        // be sought.
        EXPECT_FALSE(buffer->Seek(2));
        EXPECT_TRUE(buffer->Seek(0));
        EXPECT_EQ(buffer->Tell(), 0u);
        std::vector<RawGyroItem> range;
        ASSERT_TRUE(buffer->ReadRange(0, 2, range));
        ASSERT_EQ(range.size(), 2u);
        EXPECT_EQ(range[0].time, 1000);
    }
    // A file that does not open: every read fails.
    FileBuffer<RawGyroItem> missing(dir.File("missing"), 0, 112);
    RawGyroItem item{};
    // The range 0 to 112 would span two whole records, yet even index 0 fails and ForEach makes no
    // call.
    EXPECT_FALSE(missing.Read(&item, 0));
    bool called = false;
    missing.ForEach(0, [&](RawGyroItem*, size_t, bool&) { called = true; });
    EXPECT_FALSE(called);
}

TEST(RawDataBuffers, ForEachChunksThenEmpties) {
    vel_testing::TempDir dir;
    struct Row {
        uint64_t chunk;
        bool stopAfterFirst;
        std::vector<size_t> counts;
    } rows[] = {{0, false, {5}}, {2, false, {2, 2, 1}}, {9, false, {5}}, {2, true, {2}}};
    for (const Row& r : rows) {
        for (auto& buffer : Buffers(dir, Gyro(5))) {
            std::vector<size_t> counts;
            int64_t firstTime = -1;
            buffer->ForEach(r.chunk, [&](RawGyroItem* records, size_t count, bool& stop) {
                if (counts.empty()) firstTime = records[0].time;
                counts.push_back(count);
                stop = r.stopAfterFirst;
            });
            EXPECT_EQ(counts, r.counts) << r.chunk;
            EXPECT_EQ(firstTime, 1000);
            // The pass uses the buffer up, even when the callback stopped it with three records
            // still undelivered, so a second pass makes no calls.
            EXPECT_EQ(buffer->Size(), 0u);
            counts.clear();
            buffer->ForEach(r.chunk, [&](RawGyroItem*, size_t count, bool&) { counts.push_back(count); });
            EXPECT_TRUE(counts.empty());
        }
    }
}

TEST(GyroRawData, ReadAllOnceWithTimesReducedByTheOffset) {
    vel_testing::TempDir dir;
    for (auto& buffer : Buffers(dir, Gyro(5))) {
        FixedGyroRawData data(16, 1000, buffer);
        EXPECT_EQ(data.GetType(), 16);
        EXPECT_EQ(data.GetTimeOffset(), 1000);
        EXPECT_EQ(data.Size(), 5u);
        std::vector<int> indices;
        std::vector<int64_t> times;
        // The index passed along counts chunks, not records: five records in chunks of 2 arrive as
        // chunks 0, 1 and 2. The first time becomes 1000 - 1000 = 0.
        data.ReadAll(2, [&](RawGyroItem* records, size_t count, int index, bool&) {
            indices.push_back(index);
            for (size_t i = 0; i < count; ++i) times.push_back(records[i].time);
        });
        EXPECT_EQ(indices, (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(times, (std::vector<int64_t>{0, 10, 20, 30, 40}));
        EXPECT_EQ(data.Size(), 0u);
        bool again = false;
        data.ReadAll(2, [&](RawGyroItem*, size_t, int, bool&) { again = true; });
        EXPECT_FALSE(again);
    }
    // A null buffer is accepted and counts as holding no samples.
    FixedGyroRawData none(0, 0, nullptr);
    EXPECT_EQ(none.Size(), 0u);
    // Times at the range's ends, far from the clip, end there rather than wrap.
    constexpr int64_t kTop = std::numeric_limits<int64_t>::max();
    constexpr int64_t kBottom = std::numeric_limits<int64_t>::min();
    for (const int64_t offset : {int64_t(1000), int64_t(-1000)}) {
        std::vector<RawGyroItem> far = Gyro(2);
        far[0].time = kBottom + 5;
        far[1].time = kTop - 5;
        FixedGyroRawData data(0, offset, std::make_shared<MemoryBuffer<RawGyroItem>>(Bytes(far)));
        std::vector<int64_t> times;
        data.ReadAll(2, [&](RawGyroItem* records, size_t count, int, bool&) {
            for (size_t i = 0; i < count; ++i) times.push_back(records[i].time);
        });
        // With offset 1000 the low time would fall below the range and stops at kBottom, while the
        // high one becomes kTop - 5 - 1000. With offset -1000 the subtraction adds, so the low
        // time becomes kBottom + 1005 and the high one stops at kTop.
        EXPECT_EQ(times, offset > 0 ? (std::vector<int64_t>{kBottom, kTop - 1005})
                                    : (std::vector<int64_t>{kBottom + 1005, kTop}));
    }
}

TEST(ExposureRawData, LastSampleAtOrBeforeTheTime) {
    vel_testing::TempDir dir;
    const std::vector<RawExposureItem> records = {{10, 0.1}, {20, 0.2}, {30, 0.3}};
    for (auto& buffer : Buffers(dir, records)) {
        FixedExposureRawData data(0, buffer);
        EXPECT_EQ(data.Size(), 3u);
        // A time before the first record takes the first value, and one past the last keeps the
        // last. The queries step back from 100 to 15 on purpose: an earlier time must be found
        // again after a later one.
        const std::pair<int64_t, double> queries[] = {{5, 0.1}, {25, 0.2}, {30, 0.3}, {100, 0.3}, {15, 0.1}, {20, 0.2}};
        for (const auto& [t, value] : queries) EXPECT_EQ(data.ValueAt(t), value) << t;
    }
    for (auto& buffer : Buffers(dir, records)) {
        FixedExposureRawData shifted(10, buffer);  // the base time is added to the query
        // 10 + 10 = 20 falls exactly on the second record, and an exact match takes that record's
        // own value.
        EXPECT_EQ(shifted.ValueAt(10), 0.2);
        EXPECT_EQ(shifted.GetValue(), 10);
    }
    FixedExposureRawData empty(0, std::make_shared<MemoryBuffer<RawExposureItem>>(std::vector<uint8_t>{}));
    // Without records there is no first value to fall back on, so the answer is 0.0.
    EXPECT_EQ(empty.ValueAt(10), 0.0);
}

TEST(TimelapseRawData, MediaAndCameraTimes) {
    vel_testing::TempDir dir;
    std::vector<RawTimelapseItem> ten;
    for (int i = 0; i < 10; ++i) ten.push_back({5000 + 1000 * i});
    for (auto& buffer : Buffers(dir, ten)) {
        FixedTimelapseRawData data(0.5, 30.0, buffer);
        EXPECT_EQ(data.Size(), 10u);
        EXPECT_EQ(data.GetFirstValue(), 0.5);
        EXPECT_EQ(data.GetSecondValue(), 30.0);
        // 100 ms at 30 frames per second is index 3, and that record holds 5000 + 3 * 1000 = 8000.
        EXPECT_EQ(data.MediaTimeToCameraTime(100.0), 8000.0);    // frame 3
        EXPECT_EQ(data.MediaTimeToCameraTime(1000.0), 14000.0);  // index 30 clamps to the last frame
        EXPECT_EQ(data.MediaTimeToCameraTime(-50.0), 5000.0);    // before the first frame: the first
        // Camera time 100 lies before the first record at 5000, so it maps to the start of the
        // clip.
        EXPECT_EQ(data.CameraTimeToMediaTime(100.0), 0.0);
        EXPECT_DOUBLE_EQ(data.CameraTimeToMediaTime(9000.0), 4 / 30.0 * 1000.0);
        // 9500 lies between records 4 and 5 and takes the earlier one without interpolating,
        // giving the same 133.3 ms as 9000.
        EXPECT_DOUBLE_EQ(data.CameraTimeToMediaTime(9500.0), 4 / 30.0 * 1000.0);
        EXPECT_DOUBLE_EQ(data.CameraTimeToMediaTime(8000.0), 3 / 30.0 * 1000.0);  // earlier: from the start again
        EXPECT_DOUBLE_EQ(data.CameraTimeToMediaTime(1e9), 9 / 30.0 * 1000.0);
    }
    std::vector<RawTimelapseItem> thirty;
    for (int i = 0; i < 30; ++i) thirty.push_back({100 * i});
    FixedTimelapseRawData full(1.0, 30.0, std::make_shared<MemoryBuffer<RawTimelapseItem>>(Bytes(thirty)));
    EXPECT_EQ(full.MediaTimeToCameraTime(1000.0), 2900.0);  // index 30 = Size: the last frame
    FixedTimelapseRawData empty(1.0, 30.0, std::make_shared<MemoryBuffer<RawTimelapseItem>>(std::vector<uint8_t>{}));
    // With no records the two directions differ: media time passes through unchanged, while camera
    // time gives 0.
    EXPECT_EQ(empty.MediaTimeToCameraTime(123.0), 123.0);
    EXPECT_EQ(empty.CameraTimeToMediaTime(123.0), 0.0);
}

}  // namespace
}  // namespace kelrender
