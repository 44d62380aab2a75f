/*
 * Tests the frame tool as a whole: it indexes nothing until setup, then serves reads and writes
 * from one shared index. Instrumented reads on a sparse 4 GiB file show that the cost depends on
 * the trailer's size and not on the media's. The tool works through a pointer to its source, so
 * the source is declared first and outlives it.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "InstrumentedSource.h"
#include "TempDir.h"
#include "TrailerBuilder.h"
#include "extra_info/file_source.h"
#include "extra_info/io_tool.h"
#include "extra_info/memory_source.h"

namespace {

using extra_info::FileSource;
using extra_info::FrameInfo;
using extra_info::IOTool;
using namespace vel_testing;

// The trailer is there, but constructing the tool does not look for it: version, offsets and
// lookups behave as for a file without one.
TEST(IOToolTest, BeforeSetupNothingIsIndexed) {
    const Bytes file = Concat(PatternBytes(100, 1), V3Trailer({{1, 1, PatternBytes(10, 1)}}));
    extra_info::MemorySource source(file.data(), int32_t(file.size()));
    IOTool tool(&source);
    EXPECT_EQ(0, tool.GetVersion());
    EXPECT_EQ(0, tool.GetBaseOffset());
    EXPECT_EQ(0, tool.GetTotalLength());
    FrameInfo info;
    testing::internal::CaptureStdout();
    // The loop ends with type 7, so that is the message searched for in the captured output.
    for (int type = 0; type < 8; ++type) EXPECT_EQ(-1, tool.ReadFrameInfo(uint8_t(type), info));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("cannot find frame. type=7"));
}

TEST(IOToolTest, ReaderAndWriterShareTheState) {
    const Bytes meta = PatternBytes(10, 1);
    const Bytes file = Concat(PatternBytes(100, 1), V2Trailer(meta));
    extra_info::MemorySource source(file.data(), int32_t(file.size()));
    IOTool tool(&source);
    ASSERT_EQ(0, tool.SetupReader());
    ASSERT_EQ(0, tool.SetupReader());  // again: same reader, same index
    FrameInfo info;
    ASSERT_EQ(0, tool.ReadFrameInfo(1, info));
    const Bytes updated = PatternBytes(14, 2);
    ASSERT_EQ(0, tool.WriteFrameCurrentVersion(info, updated.data(), 14));
    Bytes read_back(14);
    // The write has already updated the index the reader uses. The total is the 14 new payload
    // bytes plus the 40-byte metadata record.
    ASSERT_EQ(0, tool.ReadFrame(1, read_back.data(), 14, 0));  // no new setup needed
    EXPECT_EQ(updated, read_back);
    EXPECT_EQ(14 + 40, tool.GetTotalLength());
}

// Reading the index of a 4 GiB file touches only the trailer's bytes.
TEST(IOToolTest, SparseFourGigabyteFileReadsOnlyTheTrailer) {
    TempDir dir;
    const std::string path = dir.File("long.velv");
    // 4294967296 is one more than an unsigned 32-bit integer can hold, so a narrowed offset
    // anywhere would show up here.
    const int64_t media = int64_t(4) << 30;
    {
        int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        // Extending the empty file leaves a hole, so the media part needs next to no disk space.
        ASSERT_EQ(0, ::ftruncate(fd, media));
        ::close(fd);
    }
    const Bytes trailer = V3Trailer({{1, 1, PatternBytes(300, 1)},
                                     {3, 0, PatternBytes(5000, 2)},
                                     {4, 0, PatternBytes(700, 3)},
                                     {6, 0, PatternBytes(900, 4)}});
    FileSource file(path);
    ASSERT_EQ(0, file.Write(trailer.data(), int32_t(trailer.size()), media));

    InstrumentedSource source(&file);
    IOTool tool(&source);
    ASSERT_EQ(0, tool.SetupReader());
    EXPECT_EQ(media, tool.GetBaseOffset());
    // No read may start before the trailer.
    EXPECT_GE(source.lowest_read_offset(), media);
    // Two tail probes, then the headers through a window that stays inside the trailer.
    EXPECT_LE(source.reads(), 2 + 4);
    // The trailer has 6900 payload bytes, four 6-byte headers and a 72-byte tail, 6996 in all. The
    // extra 72 allow the tail to be read twice.
    EXPECT_LE(source.bytes_read(), int64_t(72 + trailer.size()));

    FrameInfo info;
    ASSERT_EQ(0, tool.ReadFrameInfo(3, info));
    Bytes gyro(info.size);
    ASSERT_EQ(0, tool.ReadFrame(3, gyro.data(), info.size, 0));
    EXPECT_EQ(PatternBytes(5000, 2), gyro);

    // Rewriting the metadata moves only trailer bytes as well.
    source.ResetCounts();
    ASSERT_EQ(0, tool.ReadFrameInfo(1, info));
    const Bytes meta = PatternBytes(320, 7);
    ASSERT_EQ(0, tool.WriteFrameCurrentVersion(info, meta.data(), 320));
    EXPECT_GE(source.lowest_read_offset(), media);
    uint64_t size = 0;
    ASSERT_EQ(0, file.Open(&size));
    // The payload grows from 300 to 320 bytes while the number of frames stays the same, so the
    // file grows by 20.
    EXPECT_EQ(uint64_t(media) + trailer.size() + 20, size);
}

}  // namespace
