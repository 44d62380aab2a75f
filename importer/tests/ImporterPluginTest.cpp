// The plug-in as the host loads it, in this process, over a media library of the tests' own whose
// sources take their properties from the path and log their calls: life cycle, descriptions,
// frame times, the frame cache and preferences, audio ranges and failures.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FilePrivateData.h"
#include "ImporterHost.h"
#include "TempDir.h"
#include "importer_util.h"

using namespace importer;
using vel_testing::ImporterHost;

namespace {

// FAKE_LIBRARY_DIR has to be defined by the build as a string literal, because the two literals
// are joined at compile time.
const std::string kFakeFull = FAKE_LIBRARY_DIR "/fake-full";

// The search restarts one character past each hit, so overlapping hits count too: "aa" is found
// twice in "aaa". The tests use it to count log entries by a word.
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class PluginTest : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test calls into a plug-in that
    // did not load.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(host_.Load(IMPORTER_PLUGIN, &error)) << error;
    }
    // Runs after tests that have already shut the host down as well, so a second Shutdown has to
    // be harmless. Clearing the variable keeps one test's library folder from leaking into the
    // next.
    void TearDown() override {
        host_.Shutdown();
        unsetenv("VELMORA_INSTALL_LOCATION");
    }
    // The variable has to be set before Initialize, since that is how the plug-in learns its
    // library folder. Callers that do not care about the answer record get a zeroed scratch one,
    // so the plug-in still has somewhere to write.
    int32_t InitWith(const std::string& dir, ImporterInfoRec* info = nullptr) {
        setenv("VELMORA_INSTALL_LOCATION", dir.c_str(), 1);
        ImporterInfoRec scratch{};
        return host_.Initialize(info != nullptr ? info : &scratch);
    }
    void InitFake() {
        ASSERT_EQ(InitWith(kFakeFull), 0);
        // RTLD_NOLOAD gives a handle only if the library is already in the process. A non-null
        // result therefore also proves that the plug-in loaded this very file, and the log read
        // below belongs to the instance it uses.
        void* library = dlopen((kFakeFull + "/libVelMedia.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(library, nullptr);
        log_ = reinterpret_cast<const char* (*)()>(dlsym(library, "fakeLog"));
        clearLog_ = reinterpret_cast<void (*)()>(dlsym(library, "fakeClearLog"));
        // This gives back just the reference taken above. The two function pointers stay valid
        // because the plug-in holds its own reference, so they must not be called after the
        // plug-in has let the library go.
        dlclose(library);
        // Drops whatever initialisation logged, so that tests compare against the calls they cause
        // themselves.
        clearLog_();
    }
    // Returns a copy, so a text taken earlier survives a later clearLog_. InitFake must have run
    // first, as log_ is null until then.
    std::string Log() const { return log_(); }

    // Open and describe; the description in *info.
    void OpenDescribed(ImporterHost::File* file, const std::string& filePath, int32_t type,
                       std::vector<uint8_t>* info) {
        // Path and type have to be in place before Open. The assertions here leave this helper
        // alone, not the calling test, which goes on after a failure.
        file->path = filePath;
        file->fileType = type;
        ASSERT_EQ(host_.Open(file), 0);
        // Zeroed at full record size, so a field that Describe leaves alone reads as 0 in the
        // expectations.
        info->assign(sizeof(FileInfoRec), 0);
        ASSERT_EQ(host_.Describe(file, Info(*info)), 0);
    }
    // Views the bytes in place, so the pointer lasts only until the vector is reassigned to a
    // larger size or destroyed.
    static FileInfoRec* Info(std::vector<uint8_t>& bytes) { return reinterpret_cast<FileInfoRec*>(bytes.data()); }
    // Reaches into the plug-in's own record behind the host's handle, which lets tests check state
    // that no selector reports, such as the clip header.
    static FilePrivateData* Data(const ImporterHost::File& file) { return PrivateData(file.privateData); }

    ImporterHost host_;
    const char* (*log_)() = nullptr;
    void (*clearLog_)() = nullptr;
};

// The separators before the last component go with it, even a run of them: "C:/a//b" becomes
// "C:/a". A text without a separator, or one that ends in a separator, comes back unchanged.
TEST(ImporterRules, LastComponentRuleCutsTheFinalComponentOnly) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"C:\\Programs\\Studio\\app.exe", "C:\\Programs\\Studio"},
                 {"C:/a//b", "C:/a"},
                 {"app.exe", "app.exe"},
                 {"C:\\a\\", "C:\\a\\"},
                 {"/opt/velmora/VelmoraImporter.so", "/opt/velmora"},
                 {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(StripLastComponent(c.in), c.out) << c.in;
}

// The prefix is removed only when complete, so the three characters of the third case stay. The
// long case covers UTF-8 lengths of two, three and four bytes, the last one from a surrogate pair.
// Ill-formed UTF-16 yields an empty string instead of a partial path.
TEST(ImporterRules, HostPathsBecomeUtf8WithoutTheLongPathPrefix) {
    EXPECT_EQ(Utf8FromHostPath(u"\\\\?\\/tmp/clip.velv"), "/tmp/clip.velv");
    EXPECT_EQ(Utf8FromHostPath(u"/tmp/clip.velv"), "/tmp/clip.velv");
    EXPECT_EQ(Utf8FromHostPath(u"\\\\?"), "\\\\?");
    EXPECT_EQ(Utf8FromHostPath(u"/tmp/\u00e9t\u00e9-\u65e5\U0001F600.velv"),
              "/tmp/\xc3\xa9t\xc3\xa9-\xe6\x97\xa5\xf0\x9f\x98\x80.velv");
    // A high surrogate followed by an ordinary letter.
    const char16_t lone[] = {u'/', 0xD800, u'a', 0};
    EXPECT_EQ(Utf8FromHostPath(lone), "");
    // A low surrogate with no high one before it.
    const char16_t trailing[] = {u'/', 0xDC00, 0};
    EXPECT_EQ(Utf8FromHostPath(trailing), "");
}

TEST(ImporterRules, AudioRangesContinueAndStopAtTheEnd) {
    // Carried from row to row, so the order of the cases matters: a start of -1 continues at the
    // value the previous row left here.
    int64_t next = 0;
    const struct {
        int64_t start, count, total, wantStart, wantCount, wantNext;
    } cases[] = {{-1, 48000, 100000, 0, 48000, 48000},
                 {-1, 48000, 100000, 48000, 48000, 96000},
                 {-1, 48000, 100000, 96000, 4000, 100000},
                 {-1, 48000, 100000, 100000, 0, 100000},
                 {10, 5, 100000, 10, 5, 15},
                 {200000, 5, 100000, 200000, 0, 200000}};
    // Third row: next is 96000, and 96000 + 48000 passes the total of 100000, so 4000 samples
    // remain. An explicit start moves next as well, 10 + 5 = 15. A start beyond the total gives a
    // count of 0 and leaves next at that start, not at the total.
    for (const auto& c : cases) {
        const AudioRange range = NextAudioRange(c.start, c.count, c.total, &next);
        // The unary plus hands gtest a temporary value in place of a reference to the field. A
        // packed field could not be bound to a reference, and byte-sized ones print as numbers
        // this way.
        EXPECT_EQ(+range.start, c.wantStart);
        EXPECT_EQ(+range.count, c.wantCount);
        EXPECT_EQ(next, c.wantNext);
    }
}

TEST_F(PluginTest, ResourceRecordCarriesTheImporterCode) {
    // SetUp has already loaded the plug-in, so this finds the same image again. The record is
    // plain exported data and can be read without initialising.
    void* plugin = dlopen(IMPORTER_PLUGIN, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(plugin, nullptr);
    const auto* record = static_cast<const uint8_t*>(dlsym(plugin, kResourceName));
    ASSERT_NE(record, nullptr);
    const uint8_t expected[6] = {0, 0, 0x5F, 0x4B, 0x44, 0x53};
    // Compared byte by byte, so the expectation does not depend on the byte order or alignment of
    // the machine.
    EXPECT_EQ(std::memcmp(record, expected, 6), 0);
    dlclose(plugin);
}

// Three folders are refused with 99, among them a relative path. The library in fake-nogui is
// still accepted, so what it lacks is not required for a start.
TEST_F(PluginTest, InitialisationFailsWithoutAUsableLibrary) {
    const struct {
        std::string dir;
        int32_t result;
    } cases[] = {{FAKE_LIBRARY_DIR "/empty", 99},
                 {"relative/folder", 99},
                 {FAKE_LIBRARY_DIR "/fake-noalloc", 99},
                 {FAKE_LIBRARY_DIR "/fake-nogui", 0},
                 {kFakeFull, 0}};
    for (const auto& c : cases) {
        ImporterInfoRec info{};
        // A non-zero pattern makes writes visible: a field nobody touched still reads 0x5A5A5A5A
        // after a refused start.
        std::memset(&info, 0x5A, sizeof(info));
        EXPECT_EQ(+InitWith(c.dir, &info), c.result) << c.dir;
        if (c.result != 0) {
            EXPECT_EQ(+info.canSave, 0x5A5A5A5A) << "a failed start touches nothing";
        }
        // Shutdown must answer 0 after a failed start too, and it lets the next row begin from an
        // unloaded state with a different folder.
        EXPECT_EQ(host_.Shutdown(), 0);
    }
}

TEST_F(PluginTest, InitialisationAnnouncesServicesAndTheInterfaceVersionFlag) {
    for (int32_t version : {5, 6}) {
        host_.SetInterfaceVersion(version);
        ImporterInfoRec info{};
        // With zeroed memory, a plug-in that forgot to write the cleared fields would pass. The
        // pattern forces it to store the zeros.
        std::memset(&info, 0x77, sizeof(info));
        ASSERT_EQ(InitWith(kFakeFull, &info), 0);
        EXPECT_EQ(+info.canSave, 1);
        EXPECT_EQ(+info.canDelete, 1);
        EXPECT_EQ(+info.hasSetup, 1);
        EXPECT_EQ(+info.canCalcSize, 1);
        EXPECT_EQ(+info.canTrim, 1);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(+info.cleared[i], 0);
        // Under version 5 the field must not be written at all, so the fill pattern is expected
        // and not 0.
        EXPECT_EQ(+info.version6Flag, version >= 6 ? 1 : 0x77777777);
        host_.Shutdown();
    }
}

// The calls pass null for both records, so the handlers of 23, 24, 43 and 36 must answer without
// reading them. A negative selector is covered because an index check with an upper bound alone
// would let it through.
TEST_F(PluginTest, SelectorsOutsideTheTableAnswerThree) {
    InitFake();
    const struct {
        int32_t selector;
        int32_t result;
    } cases[] = {{2, 3}, {54, 3}, {1000, 3}, {-1, 3}, {23, 0}, {24, 0}, {43, 0}, {36, 101}};
    for (const auto& c : cases) EXPECT_EQ(host_.Call(c.selector, nullptr, nullptr), c.result) << c.selector;
}

TEST_F(PluginTest, FileTypesAndPixelFormats) {
    InitFake();
    FileTypeRec type{};
    // The index travels as the value of the first pointer argument; it is not an address. The host
    // counts up from 0 until the answer is 301.
    ASSERT_EQ(host_.Call(kFileTypes, reinterpret_cast<void*>(0), &type), 0);
    EXPECT_EQ(+type.code, FourCC('v', 'e', 'l', 'v'));
    EXPECT_STREQ(type.formatName, "Velmora Video File");
    EXPECT_STREQ(type.shortName, "Velmora Video File");
    EXPECT_STREQ(type.extensions, "velv");
    ASSERT_EQ(host_.Call(kFileTypes, reinterpret_cast<void*>(1), &type), 0);
    EXPECT_EQ(+type.code, FourCC('v', 'e', 'l', 'p'));
    EXPECT_STREQ(type.extensions, "velp");
    // The pattern shows that the call past the last type leaves the caller's record exactly as it
    // was, since the whole record is compared.
    FileTypeRec untouched;
    std::memset(&untouched, 0x33, sizeof(untouched));
    FileTypeRec after = untouched;
    EXPECT_EQ(host_.Call(kFileTypes, reinterpret_cast<void*>(2), &after), 301);
    EXPECT_EQ(std::memcmp(&after, &untouched, sizeof(after)), 0);

    ImporterHost::File video;
    std::vector<uint8_t> info;
    OpenDescribed(&video, "fake:num=30,den=1", kFileTypeVideo, &info);
    PixelFormatRec format{};
    // The formats depend on the open file, so its handle has to be in the record before asking.
    // Index 0 gives the one format of a video and index 1 ends the list; below, the image gives a
    // different format for the same index.
    format.privateData = video.privateData;
    EXPECT_EQ(host_.Call(kPixelFormat, reinterpret_cast<void*>(0), &format), 0);
    EXPECT_EQ(+format.pixelFormat, 0x46317659);
    EXPECT_EQ(host_.Call(kPixelFormat, reinterpret_cast<void*>(1), &format), 301);
    ImporterHost::File image;
    OpenDescribed(&image, "fake:image=1", kFileTypeImage, &info);
    format.privateData = image.privateData;
    EXPECT_EQ(host_.Call(kPixelFormat, reinterpret_cast<void*>(0), &format), 0);
    EXPECT_EQ(+format.pixelFormat, 0x61726762);
    host_.Close(&video);
    host_.Close(&image);
}

TEST_F(PluginTest, NtscVideoIsDescribedWithItsRatePairAndFrameTable) {
    // The whole life cycle runs once for each interface version, because the version is set on the
    // host before Initialize and affects the description.
    for (int32_t version : {5, 6}) {
        host_.SetInterfaceVersion(version);
        InitFake();
        ImporterHost::File file;
        std::vector<uint8_t> bytes;
        OpenDescribed(&file, "fake:w=384,h=192,num=30000,den=1001,dur=10,ch=2,sr=48000,samples=480000", kFileTypeVideo,
                      &bytes);
        const FileInfoRec& info = *Info(bytes);
        // The flag is the one field in this test whose value depends on the version: 4 from
        // version 6 on, 0 before.
        EXPECT_EQ(+info.interfaceFlag, version >= 6 ? 4 : 0);
        EXPECT_EQ(+info.hasVideo, 1);
        EXPECT_EQ(+info.width, 384);
        EXPECT_EQ(+info.height, 192);
        EXPECT_EQ(+info.depth, 32);
        EXPECT_EQ(+info.subType, kSubtypeRle);
        EXPECT_EQ(+info.alphaType, 1);
        EXPECT_EQ(+info.pixelAspectNum, 1);
        EXPECT_EQ(+info.pixelAspectDen, 1);
        EXPECT_EQ(+info.timeScale, 30000);
        EXPECT_EQ(+info.sampleSize, 1001);
        // Ten seconds at 30000/1001 are 299.7 frames, and the fraction is dropped. The duration is
        // counted in units of the time scale, so it is 299 * 1001 = 299299 and not a number of
        // frames.
        EXPECT_EQ(+info.duration, 299 * 1001);
        EXPECT_EQ(+info.reserved54Value, 1);
        EXPECT_EQ(+info.byte214, 1);
        EXPECT_EQ(+info.vrProjection, 1);
        EXPECT_EQ(+info.vrLayout, 0);
        EXPECT_EQ(+info.vrHorizontalView, 360);
        EXPECT_EQ(+info.vrVerticalView, 180);
        EXPECT_EQ(+info.hasAudio, 1);
        EXPECT_EQ(+info.audioChannels, 2);
        EXPECT_EQ(+info.audioSampleRate, 48000.0f);
        EXPECT_EQ(+info.audioSampleType, 6);
        EXPECT_EQ(+info.audioSamples, 480000);
        const ClipHeader& header = Data(file)->header;
        // From here on the checks read the plug-in's stored clip header, which later calls work
        // from, and not the record filled for the host.
        EXPECT_EQ(+header.headerCode, 5);
        EXPECT_EQ(+header.frameCount, 299);
        EXPECT_EQ(+header.pixelFormat, 0x46697659);
        EXPECT_EQ(+header.channelLayout, 1);
        EXPECT_EQ(+header.ticksPerFrame, ImporterHost::TicksPerFrame(kRate2997));

        FrameTableRec table{};
        table.privateData = file.privateData;
        // With a null table the call only reports the bytes needed: 8 for each frame, 2392 here.
        // The host allocates and then calls again with the same record.
        ASSERT_EQ(host_.Call(kDescribeFrames, nullptr, &table), 0);
        EXPECT_EQ(+table.tableSize, 299 * 8);
        // One entry more than described: the plug-in stays inside the table it was given.
        std::vector<FrameTableEntry> entries(300, FrameTableEntry{1, 1});
        table.table = entries.data();
        // Set to a non-zero value so that the second call can be seen to clear it.
        table.field28 = 9;
        ASSERT_EQ(host_.Call(kDescribeFrames, nullptr, &table), 0);
        EXPECT_EQ(+table.field28, 0);
        // The top bit is set on top of the sample size, so an entry is not equal to the plain
        // 1001. The first and the last described entries are both checked to catch a loop that
        // ends early.
        EXPECT_EQ(+entries[0].sampleSize, 0x80000000u + 1001);
        EXPECT_EQ(+entries[298].sampleSize, 0x80000000u + 1001);
        // Four bytes a pixel, 384 * 192 * 4 = 294912.
        EXPECT_EQ(+entries[0].frameBytes, 4u * 384 * 192);
        // The spare entry still holds the 1 it was filled with. A loop running one frame too far
        // would overwrite it.
        EXPECT_EQ(+entries[299].sampleSize, 1u);
        host_.Close(&file);
        host_.Shutdown();
    }
}

// With a denominator of 1, frames and time units coincide: 25 a second for 2 seconds gives a
// duration of 50. Without ch in the path the clip has no sound.
TEST_F(PluginTest, WholeRatesGiveSampleSizeOne) {
    InitFake();
    ImporterHost::File file;
    std::vector<uint8_t> bytes;
    OpenDescribed(&file, "fake:num=25,den=1,dur=2", kFileTypeVideo, &bytes);
    EXPECT_EQ(+Info(bytes)->timeScale, 25);
    EXPECT_EQ(+Info(bytes)->sampleSize, 1);
    EXPECT_EQ(+Info(bytes)->duration, 50);
    EXPECT_EQ(+Info(bytes)->hasAudio, 0);
    std::vector<FrameTableEntry> entries(50);
    FrameTableRec table{};
    table.privateData = file.privateData;
    // Here the size is given by the caller, 50 * 8 = 400 bytes, without the sizing call first.
    table.tableSize = int32_t(entries.size() * 8);
    table.table = entries.data();
    ASSERT_EQ(host_.Call(kDescribeFrames, nullptr, &table), 0);
    EXPECT_EQ(+entries[49].sampleSize, 0x80000001u);
    host_.Close(&file);
}

// A still is described as one frame at one frame a second, so its frame lasts exactly the host's
// ticks of one second.
TEST_F(PluginTest, ImageIsOneStillFrameWithoutSound) {
    InitFake();
    ImporterHost::File file;
    std::vector<uint8_t> bytes;
    OpenDescribed(&file, "fake:image=1,w=512,h=256", kFileTypeImage, &bytes);
    const FileInfoRec& info = *Info(bytes);
    EXPECT_EQ(+info.isStill, 1);
    EXPECT_EQ(+info.noDuration, 2);
    EXPECT_EQ(+info.timeScale, 1);
    EXPECT_EQ(+info.sampleSize, 1);
    EXPECT_EQ(+info.duration, 1);
    EXPECT_EQ(+info.hasAudio, 0);
    EXPECT_EQ(+info.width, 512);
    const ClipHeader& header = Data(file)->header;
    EXPECT_EQ(+header.frameCount, 1);
    EXPECT_EQ(+header.pixelFormat, 0x61726762);
    EXPECT_EQ(+header.ticksPerFrame, ImporterHost::kTicksPerSecond);

    PreferredFrameSizeRec size{};
    size.privateData = file.privateData;
    EXPECT_EQ(host_.Call(kPreferredFrameSize, &size, nullptr), 0);
    EXPECT_EQ(+size.width, 512);
    EXPECT_EQ(+size.height, 256);
    // An image offers a single size, its own. Index 1 is past that list, which this selector
    // reports with 5.
    size.index = 1;
    EXPECT_EQ(host_.Call(kPreferredFrameSize, &size, nullptr), 5);

    clearLog_();
    const ImporterHost::Frame* frame = nullptr;
    // The requested time is arbitrary and must be ignored: the log shows the picture being asked
    // for at time 0.
    EXPECT_EQ(host_.ImportFrame(&file, 12345678, 0, 0, kPixelFormatBgra, nullptr, &frame), 0);
    EXPECT_EQ(Log(), "bgra 0\n");
    std::vector<std::vector<float>> audio;
    // No sound is not an error. The call answers 0 and leaves the buffers alone, so the first
    // sample is still the value the host fills them with, -7.
    EXPECT_EQ(host_.ImportAudio(&file, -1, 1000, 2, &audio), 0);
    EXPECT_EQ(audio[0][0], -7.0f);
    host_.Close(&file);
}

TEST_F(PluginTest, FramesAreRenderedAtTheirSourceTimeAndCached) {
    InitFake();
    ImporterHost::File file;
    std::vector<uint8_t> bytes;
    OpenDescribed(&file, "fake:num=30000,den=1001,dur=10", kFileTypeVideo, &bytes);
    const int64_t ticksPerFrame = ImporterHost::TicksPerFrame(kRate2997);
    clearLog_();
    const ImporterHost::Frame* frame = nullptr;
    // A width and height of 0 ask for the clip's own size. Frame 30 starts at 30 * 1001 / 30000 =
    // 1.001 seconds, and the source is asked in milliseconds, hence 1001 in the log.
    ASSERT_EQ(host_.ImportFrame(&file, 30 * ticksPerFrame, 0, 0, kPixelFormatBgra, nullptr, &frame), 0);
    EXPECT_EQ(Log(), "bgra 1001\n");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(+frame->width, 384);
    // The fake source puts the time into this byte of the picture, so the pixels prove which frame
    // was rendered: 1001 modulo 256 is 233.
    EXPECT_EQ(+frame->pixels[2], uint8_t(1001));
    // Half a frame later is the same frame: served from the cache.
    const ImporterHost::Frame* cached = nullptr;
    ASSERT_EQ(
        host_.ImportFrame(&file, 30 * ticksPerFrame + ticksPerFrame / 2, 0, 0, kPixelFormatBgra, nullptr, &cached), 0);
    // An unchanged log means the source was not called again. The same pointer and the one cache
    // hit show that the host's cache supplied the frame.
    EXPECT_EQ(Log(), "bgra 1001\n");
    EXPECT_EQ(cached, frame);
    EXPECT_EQ(host_.cacheHits(), 1);

    // Frame 31 starts at 31 * 1001 / 30000 = 1.03437 seconds, cut to 1034 milliseconds. The
    // different pixel format also takes the planar path and acquires the suite it needs.
    ASSERT_EQ(host_.ImportFrame(&file, 31 * ticksPerFrame, 0, 0, kPixelFormatYuv420, nullptr, &frame), 0);
    EXPECT_EQ(Log(), "bgra 1001\nyuv 1034\n");
    EXPECT_EQ(frame->planes[0][0], uint8_t(1034 & 0xFF));
    EXPECT_EQ(frame->planes[1][0], 100);
    EXPECT_EQ(host_.acquired("Premiere PPix 2 Suite 3"), 1);
    host_.Close(&file);
    // The planar suite stays acquired; the five of the file are given back.
    for (const char* suite : {"Premiere PPix Creator Suite 1", "Premiere PPix Cache Suite 6", "Premiere PPix Suite 1",
                              "Premiere Time Suite 1", "Premiere Audio Suite 1"}) {
        EXPECT_EQ(host_.acquired(suite), 1) << suite;
        EXPECT_EQ(host_.released(suite), 1) << suite;
    }
    // Handles made for the file must be gone after Close; one left over here would be a leak in
    // the host's memory.
    EXPECT_EQ(host_.liveHandles(), 0);
}

TEST_F(PluginTest, SmallerFramesAreScaledFromTheClipSize) {
    InitFake();
    ImporterHost::File file;
    std::vector<uint8_t> bytes;
    OpenDescribed(&file, "fake:w=64,h=32", kFileTypeVideo, &bytes);
    const ImporterHost::Frame* frame = nullptr;
    ASSERT_EQ(host_.ImportFrame(&file, 0, 32, 16, kPixelFormatBgra, nullptr, &frame), 0);
    ASSERT_EQ(frame->pixels.size(), 32u * 16 * 4);
    // Blue is x, green y in the full frame: halved by the box filter.
    EXPECT_NEAR(frame->pixels[(5 * 32 + 10) * 4 + 0], 20.5, 1.0);
    EXPECT_NEAR(frame->pixels[(5 * 32 + 10) * 4 + 1], 10.5, 1.0);
    // The same size through the planar path. The first plane carries the time, 0 here, and the
    // third a constant, so scaling must leave both values as they are.
    ASSERT_EQ(host_.ImportFrame(&file, 0, 32, 16, kPixelFormatYuv420, nullptr, &frame), 0);
    EXPECT_EQ(frame->planes[0][0], 0);
    EXPECT_EQ(frame->planes[2][7], 200);
    host_.Close(&file);
}

TEST_F(PluginTest, ChangedPreferencesArePushedAndClearedElseRefreshed) {
    InitFake();
    ImporterHost::File file;
    std::vector<uint8_t> bytes;
    OpenDescribed(&file, "fake:num=30,den=1", kFileTypeVideo, &bytes);
    MediaOptions prefs;
    // Values that differ from the source's own, so that the write back below is visible.
    prefs.stabilizationOn = 0;
    prefs.mediaCase = 3;
    prefs.changed = 0;
    clearLog_();
    const ImporterHost::Frame* frame = nullptr;
    // Byte clear: the source's own options come back, the source is left alone.
    ASSERT_EQ(host_.ImportFrame(&file, 0, 0, 0, kPixelFormatBgra, &prefs, &frame), 0);
    EXPECT_EQ(+prefs.stabilizationOn, 1);
    EXPECT_EQ(+prefs.mediaCase, 0);
    EXPECT_EQ(Count(Log(), "set-options"), 0);
    EXPECT_EQ(host_.cachedFrames(), 1u);

    prefs.mediaCase = 2;
    // The byte now marks the host's values as newer, so they go to the source. stabilizationOn is
    // still the 1 written back by the first request, which is why the log shows 1 and not the 0
    // set at the start.
    prefs.changed = 1;
    ASSERT_EQ(host_.ImportFrame(&file, 0, 0, 0, kPixelFormatBgra, &prefs, &frame), 0);
    // Both requests are for time 0. Without the cache flush the second would be served from the
    // cache, the last "bgra 0" would be missing and the picture would still show the old options.
    EXPECT_EQ(Log(), "bgra 0\nset-options 1,2,1\nbgra 0\n");
    // Clearing the byte stops the next request from pushing the same options and flushing the
    // cache again.
    EXPECT_EQ(+prefs.changed, 0);
    EXPECT_EQ(host_.cacheFlushes(), 1);
    EXPECT_EQ(+frame->pixels[2], uint8_t(80)) << "the new frame follows the new options";
    host_.Close(&file);
}

TEST_F(PluginTest, AudioRequestsContinueAndTheLastIsShortened) {
    InitFake();
    ImporterHost::File file;
    std::vector<uint8_t> bytes;
    OpenDescribed(&file, "fake:ch=2,samples=100000", kFileTypeVideo, &bytes);
    clearLog_();
    std::vector<std::vector<float>> audio;
    // Each request says -1, so the plug-in has to remember per file where the last one ended. The
    // fake source writes the sample's index as its value, plus 0.5 in the second channel; floats
    // hold these numbers exactly, so equality is a fair check.
    for (int64_t expectedStart : {0, 48000, 96000}) {
        ASSERT_EQ(host_.ImportAudio(&file, -1, 48000, 2, &audio), 0);
        EXPECT_EQ(audio[0][0], float(expectedStart));
        EXPECT_EQ(audio[1][0], float(expectedStart) + 0.5f);
    }
    EXPECT_EQ(Log(), "audio 0 48000\naudio 48000 48000\naudio 96000 4000\n");
    // The last block starts at 96000 and has 4000 samples, so index 3999 is sample 99999, the
    // final one of the clip.
    EXPECT_EQ(audio[0][3999], 99999.0f);
    EXPECT_EQ(audio[0][4000], -7.0f) << "past the end the buffers stay as they were";
    // An explicit start goes back in the clip regardless of where the sequence had arrived.
    ASSERT_EQ(host_.ImportAudio(&file, 10, 5, 2, &audio), 0);
    EXPECT_EQ(audio[0][0], 10.0f);

    ImporterHost::File silent;
    OpenDescribed(&silent, "fake:num=30,den=1", kFileTypeVideo, &bytes);
    clearLog_();
    EXPECT_EQ(host_.ImportAudio(&silent, -1, 100, 2, &audio), 0);
    EXPECT_EQ(audio[0][0], -7.0f);
    // The empty log shows that a clip without sound is answered before the source is asked.
    EXPECT_EQ(Log(), "");
    host_.Close(&file);
    host_.Close(&silent);
}

TEST_F(PluginTest, SuspendAndReopenKeepTheFileAndReplaceTheSource) {
    InitFake();
    ImporterHost::File file;
    std::vector<uint8_t> bytes;
    OpenDescribed(&file, "fake:num=30,den=1", kFileTypeVideo, &bytes);
    // Kept to compare after reopening: the host may hold on to both values, so a reopened file
    // must come back under the same ones.
    const FileRef holder = file.ref;
    const Handle privateData = file.privateData;
    // Clears the first allocation from the log, so the counts below begin with the suspend.
    clearLog_();
    ASSERT_EQ(host_.Suspend(&file), 0);
    EXPECT_EQ(Count(Log(), "destroy"), 1);
    const ImporterHost::Frame* frame = nullptr;
    // Between suspend and reopen the file has no source. A frame request must be refused with 6
    // and not reach the destroyed one.
    EXPECT_EQ(host_.ImportFrame(&file, 0, 0, 0, kPixelFormatBgra, nullptr, &frame), 6);
    ASSERT_EQ(host_.Open(&file), 0);
    EXPECT_EQ(+file.ref, holder);
    EXPECT_EQ(+file.privateData, privateData);
    // The reopen makes one new source and destroys nothing more, as the suspend already took the
    // old one. Close then brings the count to two destroys.
    EXPECT_EQ(Count(Log(), "allocate"), 1);
    EXPECT_EQ(Count(Log(), "destroy"), 1);
    bytes.assign(sizeof(FileInfoRec), 0);
    ASSERT_EQ(host_.Describe(&file, Info(bytes)), 0);
    EXPECT_EQ(host_.ImportFrame(&file, 0, 0, 0, kPixelFormatBgra, nullptr, &frame), 0);
    ASSERT_EQ(host_.Close(&file), 0);
    EXPECT_EQ(Count(Log(), "destroy"), 2);
    EXPECT_EQ(host_.liveHandles(), 0);
    // Described twice, given back once: each suite is held once per file.
    EXPECT_EQ(host_.acquired("Premiere Time Suite 1"), 1);
    EXPECT_EQ(host_.released("Premiere Time Suite 1"), 1);
}

TEST_F(PluginTest, FailedOpensAnswerSixAndDescribingThemTwo) {
    InitFake();
    // Paths that turn out empty once the prefix is removed, or that are not valid UTF-16, are
    // refused before the library is asked. The others reach it and fail there.
    const struct {
        std::u16string path;
        bool reachesLibrary;
    } cases[] = {{u"\\\\?\\fake:fail=1", true},
                 {u"\\\\?\\/no/such.velv", true},
                 {u"", false},
                 {u"\\\\?\\", false},
                 {std::u16string(u"\\\\?\\fake:") + char16_t(0xD800), false}};
    for (const auto& c : cases) {
        clearLog_();
        FileRef ref = NoFileRef();
        // The record is built by hand to pass the raw UTF-16 text, because a lone surrogate cannot
        // come from a valid UTF-8 path.
        FileOpenRec open{};
        open.fileType = kFileTypeVideo;
        open.path = c.path.c_str();
        open.importerId = 3;
        EXPECT_EQ(host_.Call(kOpenFile, &ref, &open), 6);
        EXPECT_EQ(Count(Log(), "allocate"), c.reachesLibrary ? 1 : 0);
        // A source that was allocated but could not be opened must be destroyed in the same call,
        // so both counts agree in each row.
        EXPECT_EQ(Count(Log(), "destroy"), c.reachesLibrary ? 1 : 0);
        ImporterHost::File file;
        // The results of the failed open are taken over by the file record, so the later calls
        // meet exactly what a host would pass on, and Close can free it.
        file.ref = ref;
        file.privateData = open.privateData;
        std::vector<uint8_t> bytes(sizeof(FileInfoRec), 0);
        EXPECT_EQ(host_.Describe(&file, Info(bytes)), 2);
        EXPECT_EQ(+Info(bytes)->vrHorizontalView, 360) << "the fixed fields come first";
        const ImporterHost::Frame* frame = nullptr;
        // The size is given explicitly, since a file that never opened has no clip size to fall
        // back on.
        EXPECT_EQ(host_.ImportFrame(&file, 0, 64, 32, kPixelFormatBgra, nullptr, &frame), 6);
        std::vector<std::vector<float>> audio;
        EXPECT_EQ(host_.ImportAudio(&file, -1, 10, 1, &audio), 6);
        EXPECT_EQ(host_.Close(&file), 0);
    }
    // Never opened: the host's private data is made on the spot.
    ImporterHost::File never;
    std::vector<uint8_t> bytes(sizeof(FileInfoRec), 0);
    EXPECT_EQ(host_.Describe(&never, Info(bytes)), 2);
    EXPECT_NE(+never.privateData, nullptr);
    EXPECT_EQ(host_.Close(&never), 0);
    // Covers the handles of the failed opens as well as the one Describe made for the file that
    // was never opened.
    EXPECT_EQ(host_.liveHandles(), 0);
}

// The open itself succeeds and the exception comes up while describing. It has to be turned into 2
// inside the plug-in, because the host expects a result code, and the file must still close
// normally afterwards.
TEST_F(PluginTest, ThrowingSourceIsAnsweredWithTheFailureCode) {
    InitFake();
    ImporterHost::File file;
    file.path = "fake:throw=1";
    file.fileType = kFileTypeVideo;
    ASSERT_EQ(host_.Open(&file), 0);
    std::vector<uint8_t> bytes(sizeof(FileInfoRec), 0);
    EXPECT_EQ(host_.Describe(&file, Info(bytes)), 2);
    EXPECT_EQ(host_.Close(&file), 0);
}

TEST_F(PluginTest, NonAsciiPathsReachTheLibraryAsUtf8) {
    InitFake();
    ImporterHost::File file;
    file.path = "fake:name=\xc3\xa9t\xc3\xa9\xe6\x97\xa5";
    file.fileType = kFileTypeVideo;
    clearLog_();
    ASSERT_EQ(host_.Open(&file), 0);
    // The line end is part of the search text, so a path that was cut short or had bytes added
    // would not match.
    EXPECT_NE(Log().find("allocate fake:name=\xc3\xa9t\xc3\xa9\xe6\x97\xa5\n"), std::string::npos);
    host_.Close(&file);
}

TEST_F(PluginTest, TimeTextsRoundTripAndAnalysisTextIsBounded) {
    InitFake();
    ImporterHost::File file;
    std::vector<uint8_t> bytes;
    OpenDescribed(&file, "fake:num=30,den=1", kFileTypeVideo, &bytes);
    TimeInfoRec set{};
    set.privateData = file.privateData;
    std::strcpy(set.timecode1, "01:02:03:04");
    std::strcpy(set.timecode2, "05:06:07:08");
    std::strcpy(set.reel1, "reel one");
    std::strcpy(set.reel2, "reel two");
    std::memset(set.comment, 'c', sizeof(set.comment));  // no terminating zero: cut to fit
    EXPECT_EQ(host_.Call(kSetTimeInfo, nullptr, &set), 0);
    TimeInfoRec get{};
    get.privateData = file.privateData;
    EXPECT_EQ(host_.Call(kGetTimeInfo, nullptr, &get), 0);
    EXPECT_STREQ(get.timecode1, "01:02:03:04");
    EXPECT_STREQ(get.timecode2, "05:06:07:08");
    EXPECT_STREQ(get.reel1, "reel one");
    EXPECT_STREQ(get.reel2, "reel two");
    // The unterminated text comes back as 255 characters, which leaves the last byte read for the
    // terminating zero. An unbounded copy would have run on into whatever follows.
    EXPECT_EQ(std::string(get.comment), std::string(255, 'c'));

    char text[10];
    std::memset(text, 'x', sizeof(text));
    AnalysisRec analysis{};
    analysis.privateData = file.privateData;
    // The buffer has 10 bytes but only 8 are declared: seven characters and the zero fit, "RLE
    // Com". The x at index 8 shows that nothing was written past the declared size.
    analysis.bufferSize = 8;
    analysis.buffer = text;
    EXPECT_EQ(host_.Call(kAnalysis, nullptr, &analysis), 0);
    EXPECT_STREQ(text, "RLE Com");
    EXPECT_EQ(text[8], 'x');
    char full[64];
    analysis.bufferSize = sizeof(full);
    analysis.buffer = full;
    EXPECT_EQ(host_.Call(kAnalysis, nullptr, &analysis), 0);
    EXPECT_STREQ(full, "RLE Compressed 8-bit RGB");
    host_.Close(&file);
}

}  // namespace

namespace {

namespace fs = std::filesystem;

// Opened in binary so that the bytes are compared unchanged. A file that cannot be opened gives an
// empty string, not an error.
std::string TextOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
// Replaces the content of an existing file. The temporary stream is closed at the end of the
// statement, so the text is on disk before the next call looks at it.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A clip of the fake library and the host's records for sizing and trimming it.
class FileServicesTest : public PluginTest {
protected:
    void SetUp() override {
        // The base has to load the plug-in first; InitFake starts it.
        PluginTest::SetUp();
        InitFake();
    }
    // Call once per test and before Size or Trim, which use the time scale and sample size kept
    // here. The clip's path names a file in the temporary folder that does not exist until a test
    // writes it, while the pictures and sound come from the fake source.
    void Open(const std::string& filePath) {
        std::vector<uint8_t> bytes;
        OpenDescribed(&file_, filePath, kFileTypeVideo, &bytes);
        timeScale_ = Info(bytes)->timeScale;
        sampleSize_ = Info(bytes)->sampleSize;
        clipPath_ = HostPath(dir_.File("clip.velv"));
        // Points into clipPath_, so that string must stay unchanged as long as access_ is in use.
        access_.path = clipPath_.c_str();
        access_.fileRef = file_.ref;
    }
    // The file is closed while the plug-in is still running; the base then shuts it down.
    void TearDown() override {
        host_.Close(&file_);
        PluginTest::TearDown();
    }
    int32_t Size(int32_t duration, int64_t* size) {
        CalcSizeRec rec{};
        rec.privateData = file_.privateData;
        rec.duration = duration;
        rec.timeScale = timeScale_;
        rec.sampleSize = sampleSize_;
        // An impossible size, so a result the plug-in did not write cannot pass for a real one.
        rec.size = -1;
        const int32_t result = host_.Call(kCalcSize, &rec, &access_);
        *size = rec.size;
        return result;
    }
    // Trims into `to`; progress reports land in progress_, and the stop'th report answers 0.
    int32_t Trim(int32_t start, int32_t duration, bool audio, bool video, const std::string& to, int stop = -1) {
        // The record holds a bare pointer to this text, so it has to be a named variable that
        // lives until the call returns.
        const std::u16string destination = HostPath(to);
        TrimFileRec rec{};
        rec.privateData = file_.privateData;
        rec.start = start;
        rec.duration = duration;
        rec.keepAudio = audio ? 1 : 0;
        rec.keepVideo = video ? 1 : 0;
        rec.destinationPath = destination.c_str();
        rec.timeScale = timeScale_;
        rec.sampleSize = sampleSize_;
        // The callback is a plain function pointer, so the lambda cannot capture anything and
        // receives the fixture through the context.
        rec.progress = [](int32_t done, int32_t total, void* context) -> int32_t {
            auto* self = static_cast<FileServicesTest*>(context);
            self->progress_.push_back(done);
            EXPECT_EQ(total, 100);
            // Reports are counted from 1, so with stop = 3 the third one answers 0 and asks for
            // the trim to end. The default of -1 never matches a count.
            return int(self->progress_.size()) == self->stop_ ? 0 : 1;
        };
        rec.progressContext = this;
        progress_.clear();
        stop_ = stop;
        // The access record comes first here and second for kCalcSize; swapping them would make
        // the plug-in read one record as the other.
        return host_.Call(kTrimFile, &access_, &rec);
    }
    static std::u16string HostPath(const std::string& path) { return ImporterHost::HostPath(path); }
    // A reference to the plug-in's live header, so assigning to it changes what the following
    // selectors compute from.
    ClipHeader& Header() { return Data(file_)->header; }

    vel_testing::TempDir dir_;
    ImporterHost::File file_;
    std::u16string clipPath_;
    FileAccessRec access_{};
    int32_t timeScale_ = 0;
    int32_t sampleSize_ = 0;
    std::vector<int32_t> progress_;
    int stop_ = -1;
};

TEST_F(FileServicesTest, SizesOfTrimmedCopiesAndOfTheWholeFile) {
    Open("fake:w=100,h=50,num=10,den=1,dur=1,ch=1,sr=48000,samples=48000");
    ASSERT_EQ(+Header().frameCount, 10);
    int64_t size = 0;
    Header().hasAudio = 0;
    EXPECT_EQ(Size(10 * sampleSize_, &size), 0);
    // A header of 602 bytes, then for each frame 100 * 50 * 4 bytes of pixels and 4 more: 602 +
    // 200040 = 200642.
    EXPECT_EQ(size, 602 + 10 * 20004);
    Header().hasAudio = 1;
    EXPECT_EQ(Size(10 * sampleSize_, &size), 0);
    // Sound adds 4 bytes a sample for the one channel: 192000 more.
    EXPECT_EQ(size, 602 + 10 * 20004 + 48000 * 4);
    Header().hasVideo = 0;
    // Once the clip has no video, the duration counts samples and not frames, so 48000 is the
    // whole second.
    EXPECT_EQ(Size(48000, &size), 0);
    EXPECT_EQ(size, 602 + 192000);
    // Duration 0: the clip's own file, which is none yet.
    EXPECT_EQ(Size(0, &size), 4);
    WriteText(dir_.File("clip.velv"), std::string(1234, 'c'));
    EXPECT_EQ(Size(0, &size), 0);
    EXPECT_EQ(size, 1234);
}

TEST_F(FileServicesTest, TrimWritesTheHeaderTheSourcesFramesAndEachChannelsBlock) {
    Open("fake:w=8,h=4,num=100,den=1,dur=1,ch=2,sr=1000,samples=1000");
    ASSERT_EQ(+Header().frameCount, 100);
    Header().channelLayout = 2;
    const std::string to = dir_.File("trim.bin");
    ASSERT_EQ(Trim(10, 10, true, true, to), 0);
    // The ten frames take up the first half of the scale in steps of 5, and the sound part reports
    // 50. The exact list also fixes how many reports a trim makes, which the stop tests rely on.
    const std::vector<int32_t> expectedProgress = {0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 50};
    EXPECT_EQ(progress_, expectedProgress);
    const std::string bytes = TextOf(to);
    const size_t frameBytes = 8 * 4 * 4;
    const size_t samples = 100;  // 10 frames of 10 ms at 1000 samples a second
    // Worked out: 602 + 10 * 132 + 2 * 400 = 2722 bytes.
    ASSERT_EQ(bytes.size(), 602 + 10 * (frameBytes + 4) + 2 * samples * 4);
    // Copied out of the text instead of cast in place, so the alignment of the string's memory
    // does not matter.
    ClipHeader header;
    std::memcpy(&header, bytes.data(), sizeof(header));
    EXPECT_EQ(+header.frameCount, 10);
    EXPECT_EQ(+header.audioSamples, int64_t(samples));
    EXPECT_EQ(+header.width, 8);
    EXPECT_EQ(+header.hasVideo, 1);
    EXPECT_EQ(+header.hasAudio, 1);
    const int64_t ticksPerFrame = Header().ticksPerFrame;
    for (int i = 0; i < 10; ++i) {
        const ImporterHost::Frame* frame = nullptr;
        // Frame i of the trimmed file is frame 10 + i of the clip. Comparing with a normal import
        // shows that the trim neither shifts nor alters the pictures.
        ASSERT_EQ(host_.ImportFrame(&file_, (10 + i) * ticksPerFrame, 0, 0, kPixelFormatBgra, nullptr, &frame), 0);
        const size_t at = 602 + i * (frameBytes + 4);
        const std::vector<uint8_t> picture = frame->Packed();
        EXPECT_EQ(bytes.substr(at, frameBytes), std::string(picture.begin(), picture.end())) << "frame " << i;
        // Each frame is followed by four plus signs; they are the 4 extra bytes in the size
        // formula.
        EXPECT_EQ(bytes.substr(at + frameBytes, 4), "++++");
    }
    std::vector<std::vector<float>> audio;
    // The matching sound starts at sample 100, because frame 10 at 100 frames a second is 0.1
    // seconds into 1000 samples a second.
    ASSERT_EQ(host_.ImportAudio(&file_, 100, samples, 2, &audio), 0);
    const size_t audioAt = 602 + 10 * (frameBytes + 4);
    for (size_t c = 0; c < 2; ++c) {
        // The channels are stored one after the other, not interleaved: the first block begins at
        // byte 1922, the second 400 bytes later at 2322.
        EXPECT_EQ(std::memcmp(bytes.data() + audioAt + c * samples * 4, audio[c].data(), samples * 4), 0)
            << "channel " << c;
    }

    // Sound only: no frames, the samples right after the header.
    const std::string soundOnly = dir_.File("sound.bin");
    // Without video, start and duration are in samples: 250 samples from sample 300 on. The start
    // would be far past the last frame if it were read as a frame number.
    ASSERT_EQ(Trim(300, 250, true, false, soundOnly), 0);
    const std::string sound = TextOf(soundOnly);
    ASSERT_EQ(sound.size(), 602u + 2 * 250 * 4);
    std::memcpy(&header, sound.data(), sizeof(header));
    EXPECT_EQ(+header.hasVideo, 0);
    EXPECT_EQ(+header.frameCount, 0);
    EXPECT_EQ(+header.audioSamples, 250);
    ASSERT_EQ(host_.ImportAudio(&file_, 300, 250, 2, &audio), 0);
    // The second channel is checked because its place, byte 1602, also depends on the length of
    // the first.
    EXPECT_EQ(std::memcmp(sound.data() + 602 + 250 * 4, audio[1].data(), 250 * 4), 0);
}

TEST_F(FileServicesTest, WholeClipIsACopyOfItsFile) {
    Open("fake:w=8,h=4,num=100,den=1,dur=1,ch=1,sr=1000,samples=1000");
    // The text is no valid clip, so finding it in the destination proves that the file was copied
    // byte for byte and not rendered anew.
    WriteText(dir_.File("clip.velv"), "the camera file");
    const std::string to = dir_.File("copy.velv");
    EXPECT_EQ(Trim(0, 100, true, true, to), 0);
    EXPECT_EQ(TextOf(to), "the camera file");
    WriteText(to, "kept");
    // An existing destination is refused on the copy path too, and its content survives.
    EXPECT_EQ(Trim(0, 100, true, true, to), 22);
    EXPECT_EQ(TextOf(to), "kept");
}

TEST_F(FileServicesTest, FailedOrStoppedTrimsLeaveNoFile) {
    Open("fake:w=8,h=4,num=100,den=1,dur=1,ch=1,sr=1000,samples=1000");
    const std::string to = dir_.File("trim.bin");
    // The ranges overrun by plain sums: 95 + 10 passes 100 frames, 900 + 200 passes 1000 samples.
    // Ten frames account for the first ten reports, so stopping at the 11th falls in the sound,
    // when most of the file has already been written.
    const struct {
        const char* name;
        int32_t start, duration;
        bool audio, video;
        int stop;
    } cases[] = {
        {"longer than the clip", 0, 101, true, true, -1},    {"past the last frame", 95, 10, false, true, -1},
        {"past the last sample", 900, 200, true, false, -1}, {"stopped at a frame", 10, 10, true, true, 3},
        {"stopped in the sound", 10, 10, true, true, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Trim(c.start, c.duration, c.audio, c.video, to, c.stop), 22);
        // symlink_status does not follow links, so even a dangling link left at the destination
        // would be noticed.
        EXPECT_FALSE(fs::exists(fs::symlink_status(to)));
    }
    // An existing destination, or a link planted there, is left as it was.
    WriteText(to, "kept");
    const std::string link = dir_.File("link.bin");
    fs::create_symlink(to, link);
    EXPECT_EQ(Trim(10, 10, true, true, to), 22);
    EXPECT_EQ(Trim(10, 10, true, true, link), 22);
    EXPECT_EQ(TextOf(to), "kept");
    // A write that fails part way: a file-size limit below what the trim needs.
    fs::remove(to);
    struct rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    // By default this signal ends the process when the limit is passed. Ignored, it lets the write
    // fail with an error that the plug-in has to handle.
    void (*savedHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // The trim needs 2322 bytes. The header and three frames end at 998, so the limit falls inside
    // the fourth frame. Only the soft limit is lowered, so it can be raised again without special
    // rights.
    limited.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &limited);
    const int32_t result = Trim(10, 10, true, true, to);
    // Put back before any expectation runs, as the limit applies to the whole process, including a
    // log the test run may be writing.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, savedHandler);
    EXPECT_EQ(result, 22);
    EXPECT_FALSE(fs::exists(to));
}

// Uses a host of its own and never calls Initialize, so saving and deleting must work without the
// media library.
TEST(FileServices, SaveMovesOrCopiesAndDeleteRemoves) {
    ImporterHost host;
    std::string error;
    ASSERT_TRUE(host.Load(IMPORTER_PLUGIN, &error)) << error;
    vel_testing::TempDir dir;
    // The two converted paths are locals because the record only points to them; they last until
    // the call has returned.
    auto save = [&](const std::string& from, const std::string& to, bool move) {
        const std::u16string source = ImporterHost::HostPath(from);
        const std::u16string destination = ImporterHost::HostPath(to);
        SaveFileRec rec{};
        rec.sourcePath = source.c_str();
        rec.destinationPath = destination.c_str();
        rec.move = move ? 1 : 0;
        return host.Call(kSaveFile, &rec, nullptr);
    };
    auto remove = [&](const std::string& path) {
        const std::u16string hostPath = ImporterHost::HostPath(path);
        DeleteFileRec rec{};
        rec.path = hostPath.c_str();
        return host.Call(kDeleteFile, &rec, nullptr);
    };
    const std::string a = dir.File("a.velv");
    const std::string b = dir.File("b.velv");
    const std::string c = dir.File("c.velv");
    WriteText(a, "clip a");
    EXPECT_EQ(save(a, b, false), 0);
    EXPECT_EQ(TextOf(b), "clip a");
    EXPECT_EQ(TextOf(a), "clip a");
    // Copying and moving both refuse an existing destination with 14. After the refused move
    // below, the source must still be there, or the clip would be lost.
    EXPECT_EQ(save(a, b, false), 14) << "copy onto an existing file";
    EXPECT_EQ(save(a, c, true), 0);
    EXPECT_FALSE(fs::exists(a));
    EXPECT_EQ(TextOf(c), "clip a");
    EXPECT_EQ(save(c, b, true), 14) << "move onto an existing file";
    EXPECT_EQ(TextOf(c), "clip a");
    // A missing source gives the same 14. The destination a is free at this point, since the file
    // was moved to c, so the destination cannot be the cause.
    EXPECT_EQ(save(dir.File("missing.velv"), a, true), 14);
    // Across file systems: copied, then the source removed.
    const std::string shm = "/dev/shm/vel-importer-move-" + std::to_string(getpid());
    WriteText(shm, "from memory");
    EXPECT_EQ(save(shm, a, true), 0);
    EXPECT_FALSE(fs::exists(shm));
    EXPECT_EQ(TextOf(a), "from memory");

    EXPECT_EQ(remove(a), 0);
    EXPECT_FALSE(fs::exists(a));
    // Deleting what is already gone is reported with 15 and not taken as success.
    EXPECT_EQ(remove(a), 15);
}

}  // namespace
