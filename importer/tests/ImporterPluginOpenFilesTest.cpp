// Open files suspended and reopened, opens that fail, throwing sources, non-ASCII paths, and the
// time and analysis texts of a file.
#include <gtest/gtest.h>

#include <cstring>

#include "PluginTest.h"
#include "importer_util.h"

using namespace importer;

namespace vel_testing {
namespace {

TEST_F(PluginTest, SuspendAndReopenKeepTheFileAndReplaceTheSource) {
    InitFake();
    ImporterHost::File file;
    std::vector<uint8_t> bytes;
    OpenDescribed(&file, "fake:num=30,den=1", kFileTypeVideo, &bytes);
    const FileRef holder = file.ref;
    const Handle privateData = file.privateData;
    clearLog_();
    ASSERT_EQ(host_.Suspend(&file), 0);
    EXPECT_EQ(Count(Log(), "destroy"), 1);
    const ImporterHost::Frame* frame = nullptr;
    EXPECT_EQ(host_.ImportFrame(&file, 0, 0, 0, kPixelFormatBgra, nullptr, &frame), 6);
    ASSERT_EQ(host_.Open(&file), 0);
    EXPECT_EQ(+file.ref, holder);
    EXPECT_EQ(+file.privateData, privateData);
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
        FileOpenRec open{};
        open.fileType = kFileTypeVideo;
        open.path = c.path.c_str();
        open.importerId = 3;
        EXPECT_EQ(host_.Call(kOpenFile, &ref, &open), 6);
        EXPECT_EQ(Count(Log(), "allocate"), c.reachesLibrary ? 1 : 0);
        EXPECT_EQ(Count(Log(), "destroy"), c.reachesLibrary ? 1 : 0);
        ImporterHost::File file;
        file.ref = ref;
        file.privateData = open.privateData;
        std::vector<uint8_t> bytes(sizeof(FileInfoRec), 0);
        EXPECT_EQ(host_.Describe(&file, Info(bytes)), 2);
        EXPECT_EQ(+Info(bytes)->vrHorizontalView, 360) << "the fixed fields come first";
        const ImporterHost::Frame* frame = nullptr;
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
    EXPECT_EQ(host_.liveHandles(), 0);
}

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
    EXPECT_EQ(std::string(get.comment), std::string(255, 'c'));

    char text[10];
    std::memset(text, 'x', sizeof(text));
    AnalysisRec analysis{};
    analysis.privateData = file.privateData;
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
}  // namespace vel_testing
