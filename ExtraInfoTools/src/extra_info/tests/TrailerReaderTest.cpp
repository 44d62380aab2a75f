/*
 * Tests how trailers are recognised, indexed and read for both layouts, and how damaged ones are
 * turned down. Setup probes the end of the source, walks back over the frames and fills an index,
 * from which lookups and range-checked reads are then answered. A version-3 trailer is a chain of
 * payloads, each followed by a 6-byte header, closed by a 72-byte tail. A version-2 trailer is an
 * optional gyroscope block followed by a metadata block, each a payload with its record behind it.
 * Frame offsets count from the start of the trailer, not of the file.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "InstrumentedSource.h"
#include "TempDir.h"
#include "TrailerBuilder.h"
#include "extra_info/file_source.h"
#include "extra_info/io_tool.h"
#include "extra_info/memory_source.h"
#include "extra_info/reader/v2_reader.h"
#include "extra_info/reader/v3_reader.h"

namespace {

using extra_info::FrameInfo;
using extra_info::IOTool;
using extra_info::kNoTrailer;
using extra_info::MemorySource;
using namespace vel_testing;

// Wraps the bytes in a memory source; the cast limits test files to what a 32-bit length can hold.
MemorySource Source(const Bytes& bytes) { return MemorySource(bytes.data(), static_cast<int32_t>(bytes.size())); }

// Stands in front of the trailers as media, which is why the base offset is 1000 in the tests
// below.
const Bytes kMedia = PatternBytes(1000, 42);

TEST(VersionTest, RecognisesEachVersion) {
    const Bytes meta = PatternBytes(20, 1);
    // Each file goes through both probes, with one expected code per probe. A layout match alone
    // is not enough: a tail or record carrying another version number counts as no trailer.
    struct Case {
        const char* name;
        Bytes file;
        int32_t v3;
        int32_t v2;
    } cases[] = {
        {"v3", Concat(kMedia, V3Trailer({{1, 1, meta}})), 0, kNoTrailer},
        {"v2", Concat(kMedia, V2Trailer(meta)), kNoTrailer, 0},
        {"none", kMedia, kNoTrailer, kNoTrailer},
        {"v3 tail of version 4", Concat(kMedia, V3Tail(72, 4)), kNoTrailer, kNoTrailer},
        {"v2 record of version 1", Concat(kMedia, V2MetaRecord(20, 1)), kNoTrailer, kNoTrailer},
        // Shorter than a tail: the read before the start of the source is refused.
        {"50 bytes", Concat(PatternBytes(10, 1), V2MetaRecord(5)), -1, 0},
        {"30 bytes", PatternBytes(30, 1), -1, kNoTrailer},
    };
    // The 50-byte file tells the probes apart: it is too short for the 72-byte version-3 tail, but
    // the 40-byte version-2 record fits.
    for (auto& c : cases) {
        MemorySource source = Source(c.file);
        EXPECT_EQ(c.v3, extra_info::IsV3Trailer(&source)) << c.name;
        EXPECT_EQ(c.v2, extra_info::IsV2Trailer(&source)) << c.name;
    }
    TempDir dir;
    extra_info::FileSource missing(dir.File("missing.velv"));
    // The file source's own code for a missing file comes through unchanged, so an I/O failure is
    // not mistaken for a missing trailer.
    EXPECT_EQ(1, extra_info::IsV3Trailer(&missing));
    EXPECT_EQ(1, extra_info::IsV2Trailer(&missing));
}

TEST(V3ReaderTest, NewestOccurrenceOfATypeIsIndexed) {
    // The payloads have different lengths, so each offset shows which frame was picked. Type 1
    // occurs twice, and the later copy has to win.
    const Bytes first = PatternBytes(10, 1), gyro = PatternBytes(30, 2), second = PatternBytes(12, 3);
    const Bytes file = Concat(kMedia, V3Trailer({{1, 1, first}, {3, 0, gyro}, {1, 7, second}}));
    MemorySource source = Source(file);
    IOTool tool(&source);
    ASSERT_EQ(0, tool.SetupReader());
    EXPECT_EQ(3, tool.GetVersion());
    EXPECT_EQ(1000, tool.GetBaseOffset());
    EXPECT_EQ(10 + 6 + 30 + 6 + 12 + 6 + 72, tool.GetTotalLength());
    FrameInfo info;
    ASSERT_EQ(0, tool.ReadFrameInfo(1, info));
    EXPECT_EQ(7, info.aux);
    // The first frame takes 10 + 6 = 16 bytes and the gyroscope frame 30 + 6 = 36, so the second
    // type 1 payload starts at 52.
    EXPECT_EQ(52, info.offset);
    EXPECT_EQ(12, info.size);
    Bytes payload(12);
    ASSERT_EQ(0, tool.ReadFrame(1, payload.data(), 12, 0));
    EXPECT_EQ(second, payload);
    ASSERT_EQ(0, tool.ReadFrameInfo(3, info));
    EXPECT_EQ(16, info.offset);

    std::istringstream stream(std::string(file.begin(), file.end()));
    // The stream overload copies nothing out; it leaves the stream positioned at the payload, here
    // base 1000 + offset 16.
    ASSERT_EQ(0, tool.ReadFrame(3, stream));
    EXPECT_EQ(1016, stream.tellg());
}

TEST(V3ReaderTest, EveryFrameTypeReadsBack) {
    std::vector<TestFrame> frames;
    // Type 200 lies outside the run 0 to 7 and must be indexed all the same. Length, aux and
    // content differ per type, so swapped frames would be noticed.
    for (int type : {0, 1, 2, 3, 4, 5, 6, 7, 200}) {
        frames.push_back({uint8_t(type), uint8_t(type + 10), PatternBytes(5 + type, type)});
    }
    MemorySource source = Source(Concat(kMedia, V3Trailer(frames)));
    IOTool tool(&source);
    ASSERT_EQ(0, tool.SetupReader());
    for (const auto& frame : frames) {
        FrameInfo info;
        ASSERT_EQ(0, tool.ReadFrameInfo(frame.type, info)) << int(frame.type);
        EXPECT_EQ(frame.aux, info.aux);
        Bytes payload(frame.payload.size());
        ASSERT_EQ(0, tool.ReadFrame(frame.type, payload.data(), info.size, 0));
        EXPECT_EQ(frame.payload, payload) << int(frame.type);
    }
}

TEST(V3ReaderTest, TailOnlyIndexesNothing) {
    // A declared total of 72 covers just the tail itself. This is a valid trailer without frames,
    // so setup succeeds and the version is 3, unlike a file that has no trailer.
    MemorySource source = Source(Concat(kMedia, V3Tail(72)));
    IOTool tool(&source);
    EXPECT_EQ(0, tool.SetupReader());
    EXPECT_EQ(3, tool.GetVersion());
    EXPECT_EQ(1000, tool.GetBaseOffset());
    FrameInfo info;
    EXPECT_EQ(-1, tool.ReadFrameInfo(1, info));
}

TEST(V3ReaderTest, LongChainOfEmptyFramesEndsAtOnceWithFewReads) {
    // A sparse file whose tail declares a 1 GiB trailer: every header before it reads as an empty
    // frame, so only a bound on the chain ends the walk.
    TempDir dir;
    const std::string path = dir.File("huge-trailer.velv");
    constexpr int64_t kTrailer = int64_t(1) << 30;
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // The hole plus the 72-byte tail make the file exactly as long as the declared trailer, so
        // the size check alone cannot reject it.
        ASSERT_EQ(0, ::ftruncate(fileno(f), kTrailer - 72));
        ASSERT_EQ(0, std::fseek(f, 0, SEEK_END));
        const Bytes tail = V3Tail(uint32_t(kTrailer));
        ASSERT_EQ(tail.size(), std::fwrite(tail.data(), 1, tail.size(), f));
        ASSERT_EQ(0, std::fclose(f));
    }
    extra_info::FileSource file(path);
    InstrumentedSource source(&file);
    IOTool tool(&source);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_EQ(-1, tool.SetupReader());
    const std::string log = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("too many frames in trailer"), std::string::npos) << log;
    EXPECT_EQ(0, tool.GetVersion());
    // At 6 bytes per header the chain could run to about 179 million frames. The two limits show
    // that the walk stops early and fetches headers in blocks rather than one by one.
    EXPECT_LE(source.reads(), 16);
    EXPECT_LE(source.bytes_read(), 64 * 1024);

    // A chain of exactly 4096 empty frames is still a trailer.
    const Bytes headers(4096 * 6, 0);
    // 4096 headers of 6 bytes plus the tail declare 24648 bytes. The limit is inclusive, so this
    // chain must pass.
    MemorySource memory = Source(Concat(Concat(kMedia, headers), V3Tail(uint32_t(headers.size() + 72))));
    InstrumentedSource counted(&memory);
    IOTool ok(&counted);
    EXPECT_EQ(0, ok.SetupReader());
    FrameInfo info;
    // A zero header is a frame of type 0 and size 0. It is indexed and found, which differs from
    // an absent type, where the lookup gives -1.
    ASSERT_EQ(0, ok.ReadFrameInfo(0, info));
    EXPECT_EQ(info.size, 0);
    EXPECT_LE(counted.reads(), 16);
}

TEST(V2ReaderTest, GyroBlockComesFirst) {
    const Bytes meta = PatternBytes(20, 1), gyro = PatternBytes(50, 2);
    MemorySource source = Source(Concat(kMedia, V2Trailer(meta, &gyro)));
    IOTool tool(&source);
    ASSERT_EQ(0, tool.SetupReader());
    EXPECT_EQ(2, tool.GetVersion());
    // Gyroscope payload 50 and its 44-byte record, then metadata payload 20 and its 40-byte
    // record: 154 bytes in all. The metadata payload therefore starts at 94.
    EXPECT_EQ(50 + 44 + 20 + 40, tool.GetTotalLength());
    EXPECT_EQ(1000, tool.GetBaseOffset());
    FrameInfo info;
    ASSERT_EQ(0, tool.ReadFrameInfo(1, info));
    EXPECT_EQ(2, info.aux);
    EXPECT_EQ(50 + 44, info.offset);
    EXPECT_EQ(20, info.size);
    ASSERT_EQ(0, tool.ReadFrameInfo(3, info));
    EXPECT_EQ(1, info.aux);
    EXPECT_EQ(0, info.offset);
    Bytes payload(50);
    ASSERT_EQ(0, tool.ReadFrame(3, payload.data(), 50, 0));
    EXPECT_EQ(gyro, payload);
    payload.resize(20);
    ASSERT_EQ(0, tool.ReadFrame(1, payload.data(), 20, 0));
    EXPECT_EQ(meta, payload);
}

TEST(V2ReaderTest, MetadataOnly) {
    const Bytes meta = PatternBytes(33, 1);
    MemorySource source = Source(Concat(kMedia, V2Trailer(meta)));
    IOTool tool(&source);
    ASSERT_EQ(0, tool.SetupReader());
    EXPECT_EQ(1000, tool.GetBaseOffset());
    FrameInfo info;
    EXPECT_EQ(0, tool.ReadFrameInfo(1, info));
    EXPECT_EQ(0, info.offset);
    // Without a gyroscope block the metadata starts the trailer, and type 3 is reported as absent
    // rather than empty.
    EXPECT_EQ(-1, tool.ReadFrameInfo(3, info));
}

TEST(ReadFrameTest, RangeChecks) {
    MemorySource source = Source(Concat(kMedia, V3Trailer({{1, 1, PatternBytes(10, 1)}})));
    IOTool tool(&source);
    ASSERT_EQ(0, tool.SetupReader());
    Bytes buffer(16);
    EXPECT_EQ(0, tool.ReadFrame(1, buffer.data(), 10, 0));
    // 7 + 3 = 10 ends exactly at the payload's end and is allowed; 7 + 4 in the table is not.
    EXPECT_EQ(0, tool.ReadFrame(1, buffer.data(), 3, 7));
    // The table covers a length or offset that is too large or negative, a sum that overflows 32
    // bits, and a type that is not indexed. The last has its own message.
    struct Case {
        uint8_t type;
        int32_t length;
        int32_t offset;
        const char* log;
    } cases[] = {
        {1, 11, 0, "read frame out of range."},
        {1, 4, 7, "read frame out of range."},
        {1, 2, -1, "read frame out of range."},
        {1, -2, 0, "read frame out of range."},
        {1, INT32_MAX, INT32_MAX, "read frame out of range."},
        {5, 1, 0, "no frame found. type: 5"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(-1, tool.ReadFrame(c.type, buffer.data(), c.length, c.offset));
        EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find(c.log)) << c.log;
    }
}

TEST(ReadFrameTest, ReaderWithoutTrailer) {
    // The readers are used directly here, both on one shared state, as no tool is there to choose
    // between them.
    extra_info::TrailerInfo state;
    MemorySource source = Source(kMedia);
    extra_info::V3Reader reader(&source, &state);
    uint8_t byte;
    testing::internal::CaptureStderr();
    EXPECT_EQ(-1, reader.ReadFrame(1, &byte, 1, 0));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("no extra info found."));
    EXPECT_EQ(kNoTrailer, reader.Open());
    extra_info::V2Reader v2(&source, &state);
    EXPECT_EQ(kNoTrailer, v2.Open());
    // Neither failed open may leave a version in the shared state.
    EXPECT_EQ(0, state.version);
}

// One damaged file: the trailer version to build, the kind of damage, and the code that setup must
// return.
struct DamageCase {
    int version;
    Damage damage;
    int32_t expected;
};

class DamagedTrailerTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedTrailerTest, EndsWithACodeAndChangesNothing) {
    const DamageCase& c = GetParam();
    const Bytes file = DamagedFile(c.version, c.damage);
    ASSERT_FALSE(file.empty());
    MemorySource memory = Source(file);
    InstrumentedSource source(&memory);
    IOTool tool(&source);
    EXPECT_EQ(c.expected, tool.SetupReader());
    // A failed setup leaves no partial index, even if frames were walked before the damage was
    // met.
    EXPECT_EQ(0, tool.GetVersion());
    EXPECT_EQ(0, tool.GetTotalLength());
    FrameInfo info;
    for (int type = 0; type < 8; ++type) EXPECT_EQ(-1, tool.ReadFrameInfo(uint8_t(type), info));
    if (c.damage != Damage::kShorterThanTail) {
        // The bad size has to be noticed from the values already read, before a read outside the
        // source is tried. A file shorter than the tail is exempt, as probing for the tail is
        // itself such a read.
        EXPECT_EQ(0, source.failed_reads());
    }
    // Nothing may be written to a damaged file through the tool.
    const Bytes payload = PatternBytes(8, 9);
    // The lookups above all failed, so the type is set by hand to make the write request a
    // plausible one.
    info.type = 1;
    EXPECT_EQ(-1, tool.WriteFrameCurrentVersion(info, payload.data(), 8));
    EXPECT_EQ(0, source.writes());
    EXPECT_EQ(0, source.truncates());
}

// A file too short for a tail has no trailer, hence kNoTrailer. The other cases have a
// recognisable tail or record with an impossible size and give -1.
INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedTrailerTest,
    ::testing::Values(DamageCase{3, Damage::kFrameSizePastStart, -1}, DamageCase{3, Damage::kNegativeFrameSize, -1},
                      DamageCase{3, Damage::kTotalLargerThanFile, -1}, DamageCase{3, Damage::kTotalBelowTail, -1},
                      DamageCase{3, Damage::kShorterThanTail, kNoTrailer},
                      DamageCase{2, Damage::kTotalLargerThanFile, -1}, DamageCase{2, Damage::kNegativeFrameSize, -1},
                      DamageCase{2, Damage::kGyroSizePastStart, -1},
                      DamageCase{2, Damage::kShorterThanTail, kNoTrailer}),
    [](const ::testing::TestParamInfo<DamageCase>& info) {
        // Names the cases by version and damage. GoogleTest requires these names to be unique
        // within the suite.
        return "V" + std::to_string(info.param.version) + DamageName(info.param.damage);
    });

}  // namespace
