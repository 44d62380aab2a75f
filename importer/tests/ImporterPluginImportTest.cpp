// Clips described with their rates and frame tables; frames rendered at their source time, cached
// and scaled; preferences pushed to the source; audio ranges.
#include <gtest/gtest.h>

#include <cstdint>

#include "PluginTest.h"
#include "importer_util.h"

using namespace importer;

namespace vel_testing {
namespace {

TEST_F(PluginTest, NtscVideoIsDescribedWithItsRatePairAndFrameTable) {
    for (int32_t version : {5, 6}) {
        host_.SetInterfaceVersion(version);
        InitFake();
        ImporterHost::File file;
        std::vector<uint8_t> bytes;
        OpenDescribed(&file, "fake:w=384,h=192,num=30000,den=1001,dur=10,ch=2,sr=48000,samples=480000", kFileTypeVideo,
                      &bytes);
        const FileInfoRec& info = *Info(bytes);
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
        EXPECT_EQ(+header.headerCode, 5);
        EXPECT_EQ(+header.frameCount, 299);
        EXPECT_EQ(+header.pixelFormat, 0x46697659);
        EXPECT_EQ(+header.channelLayout, 1);
        EXPECT_EQ(+header.ticksPerFrame, ImporterHost::TicksPerFrame(kRate2997));

        FrameTableRec table{};
        table.privateData = file.privateData;
        ASSERT_EQ(host_.Call(kDescribeFrames, nullptr, &table), 0);
        EXPECT_EQ(+table.tableSize, 299 * 8);
        // One entry more than described: the plug-in stays inside the table it was given.
        std::vector<FrameTableEntry> entries(300, FrameTableEntry{1, 1});
        table.table = entries.data();
        table.field28 = 9;
        ASSERT_EQ(host_.Call(kDescribeFrames, nullptr, &table), 0);
        EXPECT_EQ(+table.field28, 0);
        EXPECT_EQ(+entries[0].sampleSize, 0x80000000u + 1001);
        EXPECT_EQ(+entries[298].sampleSize, 0x80000000u + 1001);
        EXPECT_EQ(+entries[0].frameBytes, 4u * 384 * 192);
        EXPECT_EQ(+entries[299].sampleSize, 1u);
        host_.Close(&file);
        host_.Shutdown();
    }
}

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
    table.tableSize = int32_t(entries.size() * 8);
    table.table = entries.data();
    ASSERT_EQ(host_.Call(kDescribeFrames, nullptr, &table), 0);
    EXPECT_EQ(+entries[49].sampleSize, 0x80000001u);
    host_.Close(&file);
}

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
    size.index = 1;
    EXPECT_EQ(host_.Call(kPreferredFrameSize, &size, nullptr), 5);

    clearLog_();
    const ImporterHost::Frame* frame = nullptr;
    EXPECT_EQ(host_.ImportFrame(&file, 12345678, 0, 0, kPixelFormatBgra, nullptr, &frame), 0);
    EXPECT_EQ(Log(), "bgra 0\n");
    std::vector<std::vector<float>> audio;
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
    ASSERT_EQ(host_.ImportFrame(&file, 30 * ticksPerFrame, 0, 0, kPixelFormatBgra, nullptr, &frame), 0);
    EXPECT_EQ(Log(), "bgra 1001\n");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(+frame->width, 384);
    EXPECT_EQ(+frame->pixels[2], uint8_t(1001));
    // Half a frame later is the same frame: served from the cache.
    const ImporterHost::Frame* cached = nullptr;
    ASSERT_EQ(
        host_.ImportFrame(&file, 30 * ticksPerFrame + ticksPerFrame / 2, 0, 0, kPixelFormatBgra, nullptr, &cached), 0);
    EXPECT_EQ(Log(), "bgra 1001\n");
    EXPECT_EQ(cached, frame);
    EXPECT_EQ(host_.cacheHits(), 1);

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
    prefs.changed = 1;
    ASSERT_EQ(host_.ImportFrame(&file, 0, 0, 0, kPixelFormatBgra, &prefs, &frame), 0);
    EXPECT_EQ(Log(), "bgra 0\nset-options 1,2,1\nbgra 0\n");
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
    for (int64_t expectedStart : {0, 48000, 96000}) {
        ASSERT_EQ(host_.ImportAudio(&file, -1, 48000, 2, &audio), 0);
        EXPECT_EQ(audio[0][0], float(expectedStart));
        EXPECT_EQ(audio[1][0], float(expectedStart) + 0.5f);
    }
    EXPECT_EQ(Log(), "audio 0 48000\naudio 48000 48000\naudio 96000 4000\n");
    EXPECT_EQ(audio[0][3999], 99999.0f);
    EXPECT_EQ(audio[0][4000], -7.0f) << "past the end the buffers stay as they were";
    ASSERT_EQ(host_.ImportAudio(&file, 10, 5, 2, &audio), 0);
    EXPECT_EQ(audio[0][0], 10.0f);

    ImporterHost::File silent;
    OpenDescribed(&silent, "fake:num=30,den=1", kFileTypeVideo, &bytes);
    clearLog_();
    EXPECT_EQ(host_.ImportAudio(&silent, -1, 100, 2, &audio), 0);
    EXPECT_EQ(audio[0][0], -7.0f);
    EXPECT_EQ(Log(), "");
    host_.Close(&file);
    host_.Close(&silent);
}

}  // namespace
}  // namespace vel_testing
