// The shared temporary folder: its bytes helpers, and its removal however a test leaves it.
#include "TempDir.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using vel_testing::ReadFileBytes;
using vel_testing::TempDir;
using vel_testing::WriteFileBytes;

TEST(TempDirTest, BytesRoundTripAndEverythingIsRemoved) {
    fs::path kept;
    {
        const TempDir a;
        const TempDir b;
        EXPECT_NE(a.path(), b.path());
        kept = a.path();
        // Values that text handling could alter or stop at: zero, 0xff, both line-end characters
        // and 0x1a.
        const std::vector<uint8_t> bytes = {0, 1, 0xff, '\n', '\r', 0x1a};
        WriteFileBytes(a.File("x.bin"), bytes);
        EXPECT_EQ(ReadFileBytes(a.File("x.bin")), bytes);
        // One byte over six: without truncation the old five would remain behind it.
        WriteFileBytes(a.File("x.bin"), {7});
        EXPECT_EQ(ReadFileBytes(a.File("x.bin")), std::vector<uint8_t>{7});
        WriteFileBytes(a.File("empty.bin"), {});
        EXPECT_TRUE(ReadFileBytes(a.File("empty.bin")).empty());
        // A nested, filled folder makes the removal check cover recursion.
        fs::create_directories(a.path() / "sub" / "deeper");
        WriteFileBytes((a.path() / "sub" / "deeper" / "y.bin").string(), bytes);

        EXPECT_THROW(ReadFileBytes(a.File("missing.bin")), std::runtime_error);
        EXPECT_THROW(WriteFileBytes(a.File("no-folder/z.bin"), bytes), std::runtime_error);
    }
    EXPECT_FALSE(fs::exists(kept));
}

// At namespace scope because EXPECT_FATAL_FAILURE runs its statement in a separate static
// function, which can't reach the test's locals.
fs::path failedTestFolder;

TEST(TempDirTest, RemovedWhenTheTestFailsOrThrows) {
    // FAIL returns from that function, so the folder's destructor runs on an early return.
    EXPECT_FATAL_FAILURE(
        {
            const TempDir dir;
            failedTestFolder = dir.path();
            WriteFileBytes(dir.File("left.bin"), {1, 2, 3});
            FAIL() << "stopped here";
        },
        "stopped here");
    // An empty path would mean the block never got as far as making its folder, and the check for
    // absence would then pass without proving anything.
    ASSERT_FALSE(failedTestFolder.empty());
    EXPECT_FALSE(fs::exists(failedTestFolder));

    fs::path thrown;
    // Here the destructor runs by stack unwinding instead. EXPECT_THROW keeps its statement in the
    // test body, so a local can hold the path.
    EXPECT_THROW(
        {
            const TempDir dir;
            thrown = dir.path();
            WriteFileBytes(dir.File("left.bin"), {1, 2, 3});
            throw std::logic_error("stopped here");
        },
        std::logic_error);
    ASSERT_FALSE(thrown.empty());
    EXPECT_FALSE(fs::exists(thrown));
}

}  // namespace
