/*
 * Tests how frames are added, replaced and erased, comparing the whole file byte for byte with a
 * trailer built independently. In version 3 a replaced frame is taken out, the frames behind it
 * move down, and the new copy goes last before a fresh tail. In version 2 the metadata block must
 * stay last, so gyroscope changes write it again. A refused or failed change must leave the file
 * as it was and the tool's index still matching it. Many tests therefore read the result back
 * through a new tool as well.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "InstrumentedSource.h"
#include "TempDir.h"
#include "TrailerBuilder.h"
#include "extra_info/file_source.h"
#include "extra_info/io_tool.h"
#include "extra_info/memory_source.h"
#include "extra_info/writer/v2_writer.h"
#include "extra_info/writer/v3_writer.h"

namespace {

using extra_info::FileSource;
using extra_info::FrameInfo;
using extra_info::IOTool;
using namespace vel_testing;

const Bytes kMedia = PatternBytes(1000, 42);

// Turns pairs of hex digits into bytes, so "5b01" gives 0x5B, 0x01. A single digit left at the end
// is ignored.
Bytes HexBytes(const std::string& hex) {
    Bytes bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Describes a frame to be written. Type and aux are all the caller supplies; a successful write
// fills in offset and size.
FrameInfo Record(uint8_t type, uint8_t aux = 0) {
    FrameInfo info;
    info.type = type;
    info.aux = aux;
    return info;
}

// Every frame of a fresh tool's index with its payload, for comparing whole trailers.
std::map<uint8_t, Bytes> ReadAllFrames(extra_info::IOSource* source) {
    IOTool tool(source);
    std::map<uint8_t, Bytes> frames;
    // Without a usable trailer the result is an empty map, which lets callers compare it directly
    // with {}.
    if (tool.SetupReader() != 0) return frames;
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never
    // end.
    for (int type = 0; type < 256; ++type) {
        FrameInfo info;
        if (tool.ReadFrameInfo(uint8_t(type), info) != 0) continue;
        Bytes payload(info.size);
        // A frame that is indexed but cannot be read is left out, so it shows up as a difference
        // in the comparison.
        if (tool.ReadFrame(uint8_t(type), payload.data(), info.size, 0) == 0) frames[uint8_t(type)] = payload;
    }
    return frames;
}

// Gives each test its own directory and one file in it. The bytes are set and inspected outside
// the source under test, so an error there cannot hide itself.
class WriterTest : public ::testing::Test {
protected:
    std::string Write(const Bytes& bytes) {
        WriteFileBytes(path_, bytes);
        return path_;
    }
    Bytes Contents() const { return ReadFileBytes(path_); }

    // Must be declared before path_, whose initialiser uses it: members are initialised in
    // declaration order.
    TempDir dir_;
    std::string path_ = dir_.File("clip.velv");
};

TEST_F(WriterTest, FirstAndSecondFrameHaveTheExactLayout) {
    Write(kMedia);
    FileSource source(path_);
    IOTool tool(&source);
    // With no trailer found there is no current version, so the writes below name version 3
    // explicitly.
    EXPECT_EQ(extra_info::kNoTrailer, tool.SetupReader());
    const Bytes first = PatternBytes(10, 1), second = PatternBytes(20, 2);
    FrameInfo info = Record(1, 1);
    ASSERT_EQ(0, tool.WriteFrame(info, first.data(), 10, 3));
    // The write reports back through the record where the payload went, relative to the trailer's
    // start.
    EXPECT_EQ(0, info.offset);
    EXPECT_EQ(10, info.size);
    EXPECT_EQ(1000, tool.GetBaseOffset());
    // 10 payload bytes, a 6-byte header and the 72-byte tail make 88.
    EXPECT_EQ(88, tool.GetTotalLength());
    EXPECT_EQ(Concat(kMedia, V3Trailer({{1, 1, first}})), Contents());
    EXPECT_EQ(1088u, Contents().size());

    FrameInfo gyro = Record(3);
    ASSERT_EQ(0, tool.WriteFrame(gyro, second.data(), 20, 3));
    // The second payload starts where the first tail stood, at 10 + 6 = 16. The tail is written
    // anew behind it, so the total rises by 20 + 6 to 114 and there is still one tail.
    EXPECT_EQ(16, gyro.offset);
    EXPECT_EQ(114, tool.GetTotalLength());
    EXPECT_EQ(Concat(kMedia, V3Trailer({{1, 1, first}, {3, 0, second}})), Contents());
    EXPECT_EQ(1114u, Contents().size());
}

TEST_F(WriterTest, V3RewriteOfEveryTypeMovesItLast) {
    std::vector<TestFrame> frames;
    for (int type = 0; type < 8; ++type) frames.push_back({uint8_t(type), uint8_t(type), PatternBytes(7 + type, type)});
    for (int type = 0; type < 8; ++type) {
        SCOPED_TRACE(type);
        // The file is rebuilt for each type, so every rewrite starts from the same order of
        // frames.
        Write(Concat(kMedia, V3Trailer(frames)));
        FileSource source(path_);
        IOTool tool(&source);
        ASSERT_EQ(0, tool.SetupReader());
        FrameInfo info;
        ASSERT_EQ(0, tool.ReadFrameInfo(uint8_t(type), info));
        // 25 bytes is longer than all the old payloads, which have 7 to 14, so each rewrite makes
        // the file grow.
        const Bytes payload = PatternBytes(25, 100 + type);
        ASSERT_EQ(0, tool.WriteFrameCurrentVersion(info, payload.data(), 25));

        // The expected order is the old one without the rewritten type, which then follows at the
        // end with its old aux value.
        std::vector<TestFrame> expected;
        for (const auto& f : frames) {
            if (f.type != type) expected.push_back(f);
        }
        expected.push_back({uint8_t(type), uint8_t(type), payload});
        EXPECT_EQ(Concat(kMedia, V3Trailer(expected)), Contents());
        // The writer's index matches what a fresh reader finds.
        IOTool fresh(&source);
        ASSERT_EQ(0, fresh.SetupReader());
        // Frames behind the removed one have new offsets, and the tool has to have adjusted them
        // without reading the trailer again.
        for (const auto& f : expected) {
            FrameInfo a, b;
            ASSERT_EQ(0, tool.ReadFrameInfo(f.type, a));
            ASSERT_EQ(0, fresh.ReadFrameInfo(f.type, b));
            EXPECT_EQ(a.offset, b.offset);
            EXPECT_EQ(a.size, b.size);
            EXPECT_EQ(a.aux, b.aux);
        }
    }
}

TEST_F(WriterTest, MetadataRewriteKeepsOtherFramesReadable) {
    const Bytes meta = PatternBytes(30, 1), gyro = PatternBytes(40, 3), exposure = PatternBytes(15, 4);
    Write(Concat(kMedia, V3Trailer({{1, 1, meta}, {3, 0, gyro}, {4, 0, exposure}})));
    FileSource source(path_);
    IOTool tool(&source);
    ASSERT_EQ(0, tool.SetupReader());
    FrameInfo info;
    ASSERT_EQ(0, tool.ReadFrameInfo(1, info));
    const Bytes updated = PatternBytes(33, 9);
    ASSERT_EQ(0, tool.WriteFrameCurrentVersion(info, updated.data(), 33));
    EXPECT_EQ(46 + 21, info.offset);  // after the gyroscope and exposure frames, which moved down by 36

    IOTool fresh(&source);
    ASSERT_EQ(0, fresh.SetupReader());
    FrameInfo gyro_info, exposure_info;
    ASSERT_EQ(0, fresh.ReadFrameInfo(3, gyro_info));
    ASSERT_EQ(0, fresh.ReadFrameInfo(4, exposure_info));
    // The old metadata frame took 30 + 6 = 36 bytes, so the gyroscope frame moves from 36 to 0.
    // The exposure frame follows it at 40 + 6 = 46.
    EXPECT_EQ(0, gyro_info.offset);
    EXPECT_EQ(46, exposure_info.offset);
    EXPECT_EQ((std::map<uint8_t, Bytes>{{1, updated}, {3, gyro}, {4, exposure}}), ReadAllFrames(&source));
}

TEST_F(WriterTest, EraseFirstOfThreeFrames) {
    const Bytes a = PatternBytes(11, 1), b = PatternBytes(22, 2), c = PatternBytes(33, 3);
    Write(Concat(kMedia, V3Trailer({{1, 1, a}, {2, 0, b}, {3, 0, c}})));
    FileSource source(path_);
    IOTool tool(&source);
    ASSERT_EQ(0, tool.SetupReader());
    // Taking out the first frame moves both others down by 11 + 6 = 17 bytes, in the file and in
    // the index.
    ASSERT_EQ(0, tool.EraseFrame(1));
    EXPECT_EQ(Concat(kMedia, V3Trailer({{2, 0, b}, {3, 0, c}})), Contents());
    FrameInfo info;
    EXPECT_EQ(-1, tool.ReadFrameInfo(1, info));
    ASSERT_EQ(0, tool.ReadFrameInfo(3, info));
    EXPECT_EQ(22 + 6, info.offset);
    EXPECT_EQ(22 + 6 + 33 + 6 + 72, tool.GetTotalLength());
    // Erasing an absent type succeeds without doing anything, so callers need not look it up
    // first.
    EXPECT_EQ(0, tool.EraseFrame(1));  // nothing left to erase

    // Erasing the rest leaves a bare tail.
    ASSERT_EQ(0, tool.EraseFrame(2));
    // After the last frame the tail stays, with a declared total of 72. The file keeps its version
    // and can take new frames.
    ASSERT_EQ(0, tool.EraseFrame(3));
    EXPECT_EQ(Concat(kMedia, V3Tail(72)), Contents());
}

TEST_F(WriterTest, EraseDropsStaleCopiesBeforeTheNextIndexedFrame) {
    const Bytes g = PatternBytes(9, 1), stale = PatternBytes(5, 2), meta = PatternBytes(8, 3);
    // Type 1 is stored twice, and the index knows just the newer copy, at offset 26. The older one
    // at 15 belongs to no index entry.
    Write(Concat(kMedia, V3Trailer({{3, 0, g}, {1, 1, stale}, {1, 1, meta}})));
    FileSource source(path_);
    IOTool tool(&source);
    ASSERT_EQ(0, tool.SetupReader());
    // The cut runs from the erased frame to the next indexed one, bytes 0 to 26, and so takes the
    // stale copy along.
    ASSERT_EQ(0, tool.EraseFrame(3));
    EXPECT_EQ(Concat(kMedia, V3Trailer({{1, 1, meta}})), Contents());
    EXPECT_EQ((std::map<uint8_t, Bytes>{{1, meta}}), ReadAllFrames(&source));
}

TEST_F(WriterTest, ZeroLengthWriteOnlyErases) {
    Write(Concat(kMedia, V3Trailer({{1, 1, PatternBytes(10, 1)}, {3, 0, PatternBytes(10, 2)}})));
    FileSource source(path_);
    IOTool tool(&source);
    ASSERT_EQ(0, tool.SetupReader());
    FrameInfo info = Record(1, 1);
    // With length 0 the old frame is removed and nothing is appended. The null payload is accepted
    // here, while a null payload with a positive length is refused.
    ASSERT_EQ(0, tool.WriteFrameCurrentVersion(info, nullptr, 0));
    EXPECT_EQ(Concat(kMedia, V3Trailer({{3, 0, PatternBytes(10, 2)}})), Contents());
}

TEST_F(WriterTest, V2RewritesKeepTheCanonicalLayout) {
    const Bytes meta = PatternBytes(20, 1), gyro = PatternBytes(50, 2);
    const Bytes new_meta = PatternBytes(27, 5), new_gyro = PatternBytes(35, 6);
    // The cases change the metadata and the gyroscope block with longer and shorter payloads. Each
    // result must equal a trailer built from scratch, with no remains of the old blocks.
    struct Case {
        const char* name;
        bool with_gyro;
        uint8_t type;
        Bytes payload;
        Bytes expected;
    } cases[] = {
        {"metadata, no gyro", false, 1, new_meta, V2Trailer(new_meta)},
        {"metadata behind gyro", true, 1, new_meta, V2Trailer(new_meta, &gyro)},
        {"gyro replaced", true, 3, new_gyro, V2Trailer(meta, &new_gyro)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write(Concat(kMedia, c.with_gyro ? V2Trailer(meta, &gyro) : V2Trailer(meta)));
        FileSource source(path_);
        IOTool tool(&source);
        ASSERT_EQ(0, tool.SetupReader());
        ASSERT_EQ(2, tool.GetVersion());
        FrameInfo info;
        ASSERT_EQ(0, tool.ReadFrameInfo(c.type, info));
        // Replacing the gyroscope block shifts the metadata block behind it, so the metadata has
        // to be read before it is overwritten.
        ASSERT_EQ(0, tool.WriteFrameCurrentVersion(info, c.payload.data(), int32_t(c.payload.size())));
        EXPECT_EQ(Concat(kMedia, c.expected), Contents());
        Bytes read_back(c.payload.size());
        EXPECT_EQ(0, tool.ReadFrame(c.type, read_back.data(), int32_t(read_back.size()), 0));
        EXPECT_EQ(c.payload, read_back);
    }
}

TEST_F(WriterTest, V2GyroWriteAndErase) {
    const Bytes meta = PatternBytes(20, 1), gyro = PatternBytes(50, 2);
    Write(Concat(kMedia, V2Trailer(meta)));
    FileSource source(path_);
    IOTool tool(&source);
    ASSERT_EQ(0, tool.SetupReader());
    FrameInfo info = Record(3);
    // Adding a block, unlike replacing one, does not reclaim the old metadata block. Its 20 + 40 =
    // 60 bytes stay in front, and the new trailer of 50 + 44 + 20 + 40 bytes follows.
    ASSERT_EQ(0, tool.WriteFrameCurrentVersion(info, gyro.data(), 50));
    // The new gyroscope block goes behind the old metadata block, then the metadata again.
    EXPECT_EQ(Concat(Concat(kMedia, V2Trailer(meta)), V2Trailer(meta, &gyro)), Contents());
    EXPECT_EQ((std::map<uint8_t, Bytes>{{1, meta}, {3, gyro}}), ReadAllFrames(&source));

    ASSERT_EQ(0, tool.EraseFrame(3));
    // Erasing takes out the gyroscope block and moves the metadata up, but the 60 bytes left by
    // the earlier write remain.
    EXPECT_EQ(Concat(Concat(kMedia, V2Trailer(meta)), V2Trailer(meta)), Contents());
    EXPECT_EQ((std::map<uint8_t, Bytes>{{1, meta}}), ReadAllFrames(&source));
}

// A reader finds the gyroscope block by the record just ahead of the metadata block. A rewrite
// that would put the metadata block behind media bytes looking like such a record is refused
// before the file is touched; a record of size 0 is no gyroscope block and is no obstacle.
TEST_F(WriterTest, V2RewriteBehindAGyroLookalikeIsRefused) {
    const Bytes meta = PatternBytes(20, 1), gyro = PatternBytes(50, 2), new_meta = PatternBytes(9, 3);
    // The record claims 500 bytes of gyroscope data with 1000 media bytes ahead of it. That is a
    // believable size, so a metadata block placed right behind it would make a reader take media
    // for gyroscope data.
    const Bytes lookalike = Concat(kMedia, V2GyroRecord(500));
    const Bytes empty_record = Concat(kMedia, V2GyroRecord(0));
    auto erase_gyro = [](IOTool& tool) { return tool.EraseFrame(3); };
    auto erase_meta = [](IOTool& tool) { return tool.EraseFrame(1); };
    // Uses the call with an explicit version, since the files it is meant for have no trailer to
    // take one from.
    auto new_trailer = [&](IOTool& tool) {
        FrameInfo info = Record(1, 1);
        return tool.WriteFrame(info, new_meta.data(), int32_t(new_meta.size()), 2);
    };
    // Each case states the code to expect and the frames left afterwards. Erasing the metadata
    // while a gyroscope block exists is refused as well, and both frames remain.
    struct Case {
        const char* name;
        Bytes file;
        std::function<int32_t(IOTool&)> change;
        int32_t rc;
        std::map<uint8_t, Bytes> frames;  // what a fresh reader finds afterwards
    } cases[] = {
        {"erase gyro behind lookalike",
         Concat(lookalike, V2Trailer(meta, &gyro)),
         erase_gyro,
         -1,
         {{1, meta}, {3, gyro}}},
        {"erase gyro behind empty record", Concat(empty_record, V2Trailer(meta, &gyro)), erase_gyro, 0, {{1, meta}}},
        {"erase metadata in front of gyro",
         Concat(kMedia, V2Trailer(meta, &gyro)),
         erase_meta,
         -1,
         {{1, meta}, {3, gyro}}},
        {"first trailer behind lookalike", lookalike, new_trailer, -1, {}},
        {"first trailer behind empty record", empty_record, new_trailer, 0, {{1, new_meta}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.file);
        FileSource source(path_);
        IOTool tool(&source);
        // The result is not checked because some of the files have no trailer and setup then
        // reports just that.
        tool.SetupReader();
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.rc, c.change(tool));
        const std::string log = testing::internal::GetCapturedStderr();
        if (c.rc != 0) {
            // Refused means untouched: the bytes are compared, not merely the frames a reader
            // finds.
            EXPECT_EQ(c.file, Contents());
            EXPECT_NE(std::string::npos, log.find("rewrite refused"));
        }
        EXPECT_EQ(c.frames, ReadAllFrames(&source));
    }
}

// A version-2 file whose media bytes end in a gyroscope record of an impossible size: after a
// metadata rewrite, erasing the gyroscope block would leave a trailer no reader accepts.
TEST_F(WriterTest, V2EraseFoundByFuzzingKeepsTheFileReadable) {
    const Bytes file = HexBytes(
        "5b01020304ffffffff8900000000000039633739326231616335356334303431386433366666623064316431366235387bffff"
        "ffffffffffffffffff79726f0010000000008900000000000039633739326231616335356334303431386433366666623064"
        "316431366235387b22612201007d070000000200000038646234326436393463636334313837393065646666343339666530"
        "32366266");
    // Guards the long literal above: a lost or added pair of digits would change the length.
    ASSERT_EQ(155u, file.size());
    Write(file);
    FileSource source(path_);
    IOTool tool(&source);
    ASSERT_EQ(0, tool.SetupReader());
    // Taken before any change, to be compared at the end. at() throws if the file unexpectedly has
    // no gyroscope frame.
    const Bytes gyro = ReadAllFrames(&source).at(3);
    const Bytes meta = {1, 2};
    FrameInfo info = Record(1, 1);
    // This rewrite is allowed, because the gyroscope block still stands between the metadata and
    // the media bytes. Without that block the metadata would end up right behind them.
    ASSERT_EQ(0, tool.WriteFrameCurrentVersion(info, meta.data(), 2));
    // The successful rewrite has changed the file, so this becomes the state that the refused
    // erase must preserve.
    const Bytes rewritten = Contents();
    testing::internal::CaptureStderr();
    EXPECT_EQ(-1, tool.EraseFrame(3));
    // Ends the capture; the text itself is not examined here.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(rewritten, Contents());
    EXPECT_EQ((std::map<uint8_t, Bytes>{{1, meta}, {3, gyro}}), ReadAllFrames(&source));
}

TEST_F(WriterTest, RefusedWrites) {
    Write(Concat(kMedia, V2Trailer(PatternBytes(20, 1))));
    FileSource source(path_);
    IOTool tool(&source);
    ASSERT_EQ(0, tool.SetupReader());
    const Bytes payload = PatternBytes(4, 1);
    FrameInfo thumbnail = Record(2);
    EXPECT_EQ(-1, tool.WriteFrameCurrentVersion(thumbnail, payload.data(), 4));  // not in version 2
    FrameInfo meta = Record(1);
    testing::internal::CaptureStderr();
    // A negative length and a null payload with a positive length are both caught before the old
    // frame is removed. Otherwise the metadata would be gone with nothing to replace it.
    EXPECT_EQ(-1, tool.WriteFrameCurrentVersion(meta, payload.data(), -3));
    EXPECT_EQ(-1, tool.WriteFrameCurrentVersion(meta, nullptr, 4));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("write frame error."));
    // The writer side is asked for version 4 and the reader side for version 1, and neither
    // exists.
    EXPECT_EQ(-1, tool.SetupWriter(4));
    EXPECT_EQ(-1, tool.SetupReaderForVersion(1));
    std::istringstream stream("abc");
    // The stream overload does not support version 2 and says so with -1.
    EXPECT_EQ(-1, tool.WriteFrame(meta, stream, 2));
    // After the whole series of refusals the file must still equal the one written at the start.
    EXPECT_EQ(Concat(kMedia, V2Trailer(PatternBytes(20, 1))), Contents());  // nothing was lost

    // The source is created before its file exists, which works because the file is first needed
    // at setup.
    FileSource plain_source(dir_.File("plain.mp4"));
    WriteFileBytes(dir_.File("plain.mp4"), kMedia);
    IOTool plain(&plain_source);
    EXPECT_EQ(extra_info::kNoTrailer, plain.SetupReader());
    testing::internal::CaptureStderr();
    EXPECT_EQ(-1, plain.WriteFrameCurrentVersion(meta, payload.data(), 4));
    // Without a trailer an erase is an error, unlike erasing an absent type from a file that has
    // one.
    EXPECT_EQ(-1, plain.EraseFrame(1));
    uint8_t byte;
    EXPECT_EQ(-1, plain.ReadFrame(1, &byte, 1, 0));
    const std::string log = testing::internal::GetCapturedStderr();
    // Version 0 in both messages is the unset state, for which there is neither a writer nor a
    // reader.
    EXPECT_NE(std::string::npos, log.find("cannot setup writer. ver=0"));
    EXPECT_NE(std::string::npos, log.find("cannot setup reader. ver=0"));
    EXPECT_EQ(kMedia, ReadFileBytes(dir_.File("plain.mp4")));
}

// A rewrite whose Nth write or truncation fails leaves the file exactly as it was.
struct FaultCase {
    const char* name;
    Bytes file;
    // Runs one change on a tool that has already been set up and returns its code.
    std::function<int32_t(IOTool&)> change;
};

// Builds the changes to be interrupted: frames at the start, middle and end, payloads that grow
// and shrink, both versions, and a first trailer on plain media. The sizes vary so that the writes
// differ in length and number.
std::vector<FaultCase> FaultCases() {
    const Bytes a = PatternBytes(30, 1), b = PatternBytes(200, 2), c = PatternBytes(90, 3), d = PatternBytes(12, 4);
    const Bytes v3 = Concat(kMedia, V3Trailer({{1, 1, a}, {3, 0, b}, {4, 0, c}}));
    const Bytes v3_small = Concat(kMedia, V3Trailer({{1, 1, d}, {6, 0, d}}));
    const Bytes v2 = Concat(kMedia, V2Trailer(a, &b));
    // Type and payload are captured by value because the returned functions run after this
    // function has ended. The record is made inside the call, since the write modifies it.
    auto replace = [](uint8_t type, Bytes payload) {
        return [type, payload](IOTool& tool) {
            FrameInfo info = Record(type, 1);
            return tool.WriteFrameCurrentVersion(info, payload.data(), int32_t(payload.size()));
        };
    };
    auto erase = [](uint8_t type) { return [type](IOTool& tool) { return tool.EraseFrame(type); }; };
    return {
        {"v3 replace first", v3, replace(1, PatternBytes(500, 9))},
        {"v3 replace first smaller", v3, replace(1, PatternBytes(5, 9))},
        {"v3 replace last", v3, replace(4, PatternBytes(64, 9))},
        {"v3 add new type", v3, replace(7, PatternBytes(64, 9))},
        {"v3 erase first", v3, erase(1)},
        {"v3 erase middle", v3, erase(3)},
        {"v3 erase last", v3, erase(4)},
        {"v3 erase small first", v3_small, erase(1)},
        {"v3 first trailer", kMedia,
         [](IOTool& tool) {
             FrameInfo info = Record(1, 1);
             const Bytes payload = PatternBytes(40, 9);
             return tool.WriteFrame(info, payload.data(), 40, 3);
         }},
        {"v2 replace metadata", v2, replace(1, PatternBytes(300, 9))},
        {"v2 replace gyro", v2, replace(3, PatternBytes(10, 9))},
        {"v2 erase gyro", v2, erase(3)},
    };
}

TEST_F(WriterTest, FailedRewriteLosesNothing) {
    for (const auto& c : FaultCases()) {
        // Counts the runs in which the fault was really reached, so a case that never triggers one
        // cannot pass unnoticed.
        int injected_runs = 0;
        // One fault per run: the first, second or third write, or the first truncation.
        for (int fail_write = 0; fail_write <= 3; ++fail_write) {
            for (int fail_truncate = 0; fail_truncate <= 1; ++fail_truncate) {
                for (bool partial : {false, true}) {
                    // Skips the combinations with no fault or with two. Of the eight pairs, three
                    // write faults and one truncation fault remain, each run with and without the
                    // partial flag.
                    if ((fail_write == 0) == (fail_truncate == 0)) continue;
                    SCOPED_TRACE(std::string(c.name) + " write " + std::to_string(fail_write) + " truncate " +
                                 std::to_string(fail_truncate) + (partial ? " partial" : ""));
                    // Each run needs the original file again, as the one before may have changed
                    // it successfully.
                    Write(c.file);
                    FileSource file(path_);
                    InstrumentedSource source(&file);
                    IOTool tool(&source);
                    // The plain media case has no trailer, so a nonzero result is acceptable here.
                    tool.SetupReader();
                    // Read through the inner source, so these reads bypass the instrumented one.
                    // For plain media the map is empty.
                    const std::map<uint8_t, Bytes> before = ReadAllFrames(&file);
                    // The faults are armed after setup, so they can hit nothing but the change
                    // itself. A 0 means that no fault is set.
                    source.FailWriteAt(fail_write, partial);
                    source.FailTruncateAt(fail_truncate);
                    const int32_t rc = c.change(tool);
                    // A change may need fewer writes or truncations than the fault number. With
                    // two writes, for example, a fault on the third is never reached, and the
                    // change must then succeed.
                    const bool injected = (fail_write > 0 && source.writes() >= fail_write) ||
                                          (fail_truncate > 0 && source.truncates() >= fail_truncate);
                    if (!injected) {
                        EXPECT_EQ(0, rc);
                        continue;
                    }
                    ++injected_runs;
                    EXPECT_NE(0, rc);
                    // Whatever was written before the fault has to be undone, so that the file
                    // matches its starting bytes in length and content.
                    EXPECT_EQ(c.file, Contents());
                    EXPECT_EQ(before, ReadAllFrames(&file));
                    // The tool's own index still describes the file.
                    for (const auto& entry : before) {
                        Bytes payload(entry.second.size());
                        // A fresh reader cannot show this: the index must have been restored, or
                        // not yet updated, when the change failed. Stale offsets would return
                        // wrong bytes here.
                        EXPECT_EQ(0, tool.ReadFrame(entry.first, payload.data(), int32_t(payload.size()), 0));
                        EXPECT_EQ(entry.second, payload);
                    }
                }
            }
        }
        EXPECT_GT(injected_runs, 0) << c.name;
    }
}

}  // namespace
