/*
 * Pins down the contract that the file and memory byte sources share: open reports the size, read
 * and write take a length and an offset, and a write at offset -1 appends. Zero means success. The
 * two differ in how they report a read past the end: 1 from a file, -1 from memory.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "TempDir.h"
#include "TrailerBuilder.h"
#include "extra_info/file_source.h"
#include "extra_info/memory_source.h"

namespace {

using extra_info::FileSource;
using extra_info::MemorySource;
using vel_testing::Bytes;
using vel_testing::PatternBytes;
using vel_testing::ReadFileBytes;
using vel_testing::TempDir;
using vel_testing::WriteFileBytes;

TEST(FileSourceTest, OpenReadAndReadsPastTheEnd) {
    TempDir dir;
    const std::string path = dir.File("clip.velv");
    const Bytes data = PatternBytes(100, 7);
    WriteFileBytes(path, data);
    FileSource source(path);
    uint64_t size = 0;
    ASSERT_EQ(0, source.Open(&size));
    EXPECT_EQ(100u, size);

    // With 100 bytes, 90 + 10 is the last range that fits. A range that starts inside but ends
    // outside fails as a whole, and negative arguments give -1 instead.
    Bytes buffer(10);
    EXPECT_EQ(0, source.Read(buffer.data(), 10, 90));  // ends exactly at the end
    EXPECT_EQ(Bytes(data.begin() + 90, data.end()), buffer);
    EXPECT_EQ(1, source.Read(buffer.data(), 10, 91));  // one byte past the end
    EXPECT_EQ(-1, source.Read(buffer.data(), 10, -5));
    EXPECT_EQ(-1, source.Read(buffer.data(), -1, 0));
}

TEST(FileSourceTest, MissingFile) {
    TempDir dir;
    FileSource source(dir.File("missing.velv"));
    uint64_t size = 0;
    uint8_t byte = 0;
    EXPECT_EQ(1, source.Open(&size));
    EXPECT_EQ(1, source.Read(&byte, 1, 0));
    // The order matters here: the append further down creates the file, so the calls that must
    // fail on a missing file come first.
    EXPECT_EQ(1, source.Write(&byte, 1, 0));  // a positioned write needs the file
    EXPECT_EQ(-1, source.Truncate(0));
    EXPECT_EQ(0, source.Write(&byte, 1, -1));  // an append creates it
    EXPECT_EQ(Bytes{0}, ReadFileBytes(dir.File("missing.velv")));
}

TEST(FileSourceTest, PositionedWriteKeepsBinaryBytesAndTruncateCuts) {
    TempDir dir;
    const std::string path = dir.File("clip.velv");
    WriteFileBytes(path, Bytes(20, 0x11));
    FileSource source(path);
    // Line-end, null and 0x1A bytes would be altered or end the data early in a text-mode stream
    // on some platforms. The 15 bytes around them must stay 0x11, so opening for a write may not
    // empty the file.
    const Bytes newline_bytes = {0x0A, 0x0D, 0x0A, 0x00, 0x1A};
    ASSERT_EQ(0, source.Write(newline_bytes.data(), 5, 4));
    Bytes expected(20, 0x11);
    std::memcpy(expected.data() + 4, newline_bytes.data(), 5);
    EXPECT_EQ(expected, ReadFileBytes(path));

    ASSERT_EQ(0, source.Truncate(7));
    EXPECT_EQ(Bytes(expected.begin(), expected.begin() + 7), ReadFileBytes(path));
    EXPECT_EQ(-1, source.Truncate(-1));
}

TEST(MemorySourceTest, ReadsWithinItsLength) {
    const Bytes data = PatternBytes(50, 3);
    MemorySource source(data.data(), 50);
    uint64_t size = 0;
    EXPECT_EQ(0, source.Open(&size));
    EXPECT_EQ(50u, size);
    Bytes buffer(10);
    EXPECT_EQ(0, source.Read(buffer.data(), 10, 40));
    EXPECT_EQ(Bytes(data.begin() + 40, data.end()), buffer);
    EXPECT_EQ(-1, source.Read(buffer.data(), 10, 41));
    EXPECT_EQ(-1, source.Read(buffer.data(), 10, -1));
    // Adding 10 to this offset would overflow int64_t, so the range check has to work without
    // forming that sum.
    EXPECT_EQ(-1, source.Read(buffer.data(), 10, INT64_MAX - 5));  // no wrap-around
}

TEST(MemorySourceTest, WritesGrowAndTruncateOnlyShrinks) {
    // The temporary pattern is destroyed at the end of this statement, so the comparison further
    // down relies on the source holding its own copy.
    MemorySource source(PatternBytes(10, 1).data(), 10);
    const Bytes add = PatternBytes(8, 2);
    // Writing 8 bytes at offset 6 ends at 14, which becomes the new size; the append then gives 14
    // + 8 = 22.
    ASSERT_EQ(0, source.Write(add.data(), 8, 6));  // inside, running past the end
    uint64_t size = 0;
    source.Open(&size);
    EXPECT_EQ(14u, size);
    ASSERT_EQ(0, source.Write(add.data(), 8, -1));  // append
    source.Open(&size);
    EXPECT_EQ(22u, size);

    // Truncating to the present size is allowed, one byte more is not.
    EXPECT_EQ(0, source.Truncate(22));
    EXPECT_EQ(-1, source.Truncate(23));
    EXPECT_EQ(0, source.Truncate(3));
    EXPECT_EQ(-1, source.Write(add.data(), -1, 0));
    EXPECT_EQ(-1, source.Write(add.data(), 8, INT32_MAX));  // end beyond a 32-bit length

    void* copy = nullptr;
    int32_t copy_size = 0;
    // The caller owns the block handed out and releases it with free.
    source.CopyOut(&copy, &copy_size);
    ASSERT_EQ(3, copy_size);
    // These three bytes are still the original ones, because the first write began at offset 6.
    EXPECT_EQ(0, std::memcmp(copy, PatternBytes(10, 1).data(), 3));
    std::free(copy);

    MemorySource empty(nullptr, 0);
    copy = nullptr;
    // The preset 7 shows that an empty source does write the size back as 0.
    copy_size = 7;
    empty.CopyOut(&copy, &copy_size);
    EXPECT_EQ(0, copy_size);
    EXPECT_EQ(nullptr, copy);
}

}  // namespace
