// The importer's path and audio-range rules, and the plug-in's resource record, start-up, selectors,
// file types and pixel formats.
#include <gtest/gtest.h>

#include <cstring>

#include "PluginTest.h"
#include "importer_util.h"

using namespace importer;

namespace vel_testing {
namespace {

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

TEST(ImporterRules, HostPathsBecomeUtf8WithoutTheLongPathPrefix) {
    EXPECT_EQ(Utf8FromHostPath(u"\\\\?\\/tmp/clip.velv"), "/tmp/clip.velv");
    EXPECT_EQ(Utf8FromHostPath(u"/tmp/clip.velv"), "/tmp/clip.velv");
    EXPECT_EQ(Utf8FromHostPath(u"\\\\?"), "\\\\?");
    EXPECT_EQ(Utf8FromHostPath(u"/tmp/\u00e9t\u00e9-\u65e5\U0001F600.velv"),
              "/tmp/\xc3\xa9t\xc3\xa9-\xe6\x97\xa5\xf0\x9f\x98\x80.velv");
    const char16_t lone[] = {u'/', 0xD800, u'a', 0};
    EXPECT_EQ(Utf8FromHostPath(lone), "");
    const char16_t trailing[] = {u'/', 0xDC00, 0};
    EXPECT_EQ(Utf8FromHostPath(trailing), "");
}

TEST(ImporterRules, AudioRangesContinueAndStopAtTheEnd) {
    int64_t next = 0;
    const struct {
        int64_t start, count, total, wantStart, wantCount, wantNext;
    } cases[] = {{-1, 48000, 100000, 0, 48000, 48000},
                 {-1, 48000, 100000, 48000, 48000, 96000},
                 {-1, 48000, 100000, 96000, 4000, 100000},
                 {-1, 48000, 100000, 100000, 0, 100000},
                 {10, 5, 100000, 10, 5, 15},
                 {200000, 5, 100000, 200000, 0, 200000}};
    for (const auto& c : cases) {
        const AudioRange range = NextAudioRange(c.start, c.count, c.total, &next);
        EXPECT_EQ(+range.start, c.wantStart);
        EXPECT_EQ(+range.count, c.wantCount);
        EXPECT_EQ(next, c.wantNext);
    }
}

TEST_F(PluginTest, ResourceRecordCarriesTheImporterCode) {
    void* plugin = dlopen(IMPORTER_PLUGIN, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(plugin, nullptr);
    const auto* record = static_cast<const uint8_t*>(dlsym(plugin, kResourceName));
    ASSERT_NE(record, nullptr);
    const uint8_t expected[6] = {0, 0, 0x5F, 0x4B, 0x44, 0x53};
    EXPECT_EQ(std::memcmp(record, expected, 6), 0);
    dlclose(plugin);
}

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
        std::memset(&info, 0x5A, sizeof(info));
        EXPECT_EQ(+InitWith(c.dir, &info), c.result) << c.dir;
        if (c.result != 0) {
            EXPECT_EQ(+info.canSave, 0x5A5A5A5A) << "a failed start touches nothing";
        }
        EXPECT_EQ(host_.Shutdown(), 0);
    }
}

TEST_F(PluginTest, InitialisationAnnouncesServicesAndTheInterfaceVersionFlag) {
    for (int32_t version : {5, 6}) {
        host_.SetInterfaceVersion(version);
        ImporterInfoRec info{};
        std::memset(&info, 0x77, sizeof(info));
        ASSERT_EQ(InitWith(kFakeFull, &info), 0);
        EXPECT_EQ(+info.canSave, 1);
        EXPECT_EQ(+info.canDelete, 1);
        EXPECT_EQ(+info.hasSetup, 1);
        EXPECT_EQ(+info.canCalcSize, 1);
        EXPECT_EQ(+info.canTrim, 1);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(+info.cleared[i], 0);
        EXPECT_EQ(+info.version6Flag, version >= 6 ? 1 : 0x77777777);
        host_.Shutdown();
    }
}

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
    ASSERT_EQ(host_.Call(kFileTypes, reinterpret_cast<void*>(0), &type), 0);
    EXPECT_EQ(+type.code, FourCC('v', 'e', 'l', 'v'));
    EXPECT_STREQ(type.formatName, "Velmora Video File");
    EXPECT_STREQ(type.shortName, "Velmora Video File");
    EXPECT_STREQ(type.extensions, "velv");
    ASSERT_EQ(host_.Call(kFileTypes, reinterpret_cast<void*>(1), &type), 0);
    EXPECT_EQ(+type.code, FourCC('v', 'e', 'l', 'p'));
    EXPECT_STREQ(type.extensions, "velp");
    FileTypeRec untouched;
    std::memset(&untouched, 0x33, sizeof(untouched));
    FileTypeRec after = untouched;
    EXPECT_EQ(host_.Call(kFileTypes, reinterpret_cast<void*>(2), &after), 301);
    EXPECT_EQ(std::memcmp(&after, &untouched, sizeof(after)), 0);

    ImporterHost::File video;
    std::vector<uint8_t> info;
    OpenDescribed(&video, "fake:num=30,den=1", kFileTypeVideo, &info);
    PixelFormatRec format{};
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

}  // namespace
}  // namespace vel_testing
