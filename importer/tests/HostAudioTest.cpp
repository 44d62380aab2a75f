// Sound as a host reads it, through the plug-in and through the library itself: the stated length
// is the number of samples ffmpeg decodes, and every run of samples, asked for in any order, is
// ffmpeg's decoding bit for bit; the end answers like any other place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "HostedLibrary.h"
#include "ImporterHost.h"
#include "PluginLoadedTest.h"
#include "TempDir.h"
#include "TestMedia.h"

using namespace importer;
using vel_testing::FixturePath;
using vel_testing::ImporterHost;

namespace {

constexpr float kUntouched = -7.0f;
// The AAC decoder draws the noise of noise-substituted bands from a state that only a decode from
// the file's start reproduces: after a seek those bands hold other noise of the same energy. Sound
// with such bands is held to this; sound without them to the bit. A read one sample off misses the
// tones by up to 0.01.
constexpr float kNoiseBands = 2e-3f;

// The first audio track as the ffmpeg command decodes it, channels interleaved.
struct Decoded {
    int channels = 0;
    std::vector<float> samples;
    int64_t Count() const { return channels > 0 ? int64_t(samples.size()) / channels : 0; }
    float At(int64_t i, int c) const { return samples[size_t(i * channels + c)]; }
};

Decoded FfmpegDecode(const std::string& path, int channels) {
    vel_testing::TempDir dir;
    int code = -1;
    vel_testing::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:a:0", "-f", "f32le", "-acodec",
                             "pcm_f32le", dir.File("audio.raw")},
                            &code);
    EXPECT_EQ(code, 0) << path;
    const std::vector<uint8_t> raw = vel_testing::ReadFileBytes(dir.File("audio.raw"));
    Decoded decoded;
    decoded.channels = channels;
    decoded.samples.resize(raw.size() / sizeof(float));
    std::memcpy(decoded.samples.data(), raw.data(), decoded.samples.size() * sizeof(float));
    return decoded;
}

struct Read {
    int64_t start = 0;
    int64_t count = 0;
};

// Random starts and lengths inside the sound, the starts hosts were seen to get wrong among them,
// some asked again right away, all in random order.
std::vector<Read> RandomReads(int64_t total, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<Read> reads;
    for (int64_t start : {int64_t(0), int64_t(1), int64_t(1000), int64_t(1025), int64_t(47999), int64_t(60001)}) {
        if (start < total) reads.push_back({start, std::min<int64_t>(2048, total - start)});
    }
    while (reads.size() < 180) {
        const int64_t start = std::uniform_int_distribution<int64_t>(0, total - 1)(random);
        const int64_t count = std::uniform_int_distribution<int64_t>(1, std::min<int64_t>(9000, total - start))(random);
        reads.push_back({start, count});
    }
    std::shuffle(reads.begin(), reads.end(), random);
    // Repeats, and steps back by one sample.
    for (size_t i = 0; i < 10; ++i) {
        const size_t at = std::uniform_int_distribution<size_t>(0, reads.size() - 1)(random);
        const Read again = reads[at];
        reads.insert(reads.begin() + long(at) + 1, again);
        if (again.start > 0) reads.insert(reads.begin() + long(at) + 2, Read{again.start - 1, again.count});
    }
    reads.resize(200);
    return reads;
}

// How many samples of a read differ from ffmpeg's, and where the first one is; samples past
// `written` must be untouched.
::testing::AssertionResult SameSamples(const std::vector<std::vector<float>>& got, const Decoded& want, Read read,
                                       int64_t written, float tolerance) {
    for (int c = 0; c < want.channels; ++c) {
        for (int64_t i = 0; i < read.count; ++i) {
            const float expected = i < written ? want.At(read.start + i, c) : kUntouched;
            const float actual = got[size_t(c)][size_t(i)];
            const bool same = tolerance == 0 ? std::memcmp(&expected, &actual, sizeof(float)) == 0
                                             : std::fabs(expected - actual) <= tolerance;
            if (!same) {
                return ::testing::AssertionFailure()
                       << "read " << read.start << "+" << read.count << ": sample " << read.start + i << " of channel "
                       << c << " is " << actual << ", ffmpeg decodes " << expected;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// The library's source, read as the plug-in reads it: one buffer per channel.
int32_t LibraryRead(Source* source, int channels, Read read, std::vector<std::vector<float>>* out) {
    out->assign(size_t(channels), std::vector<float>(size_t(read.count), kUntouched));
    std::vector<float*> buffers;
    for (auto& channel : *out) buffers.push_back(channel.data());
    return source->GetAudioFrame(read.start, read.count, buffers.data());
}

class HostAudioTest : public PluginLoadedTest {};

TEST_F(HostAudioTest, EveryReadInAnyOrderIsFfmpegsDecodingAndTheLengthIsWhatDecodes) {
    // The generator's camera files come from an encoder that substitutes noise in some bands.
    const struct {
        const char* fixture;
        double rate;
        float tolerance;
    } cases[] = {{"plainaac", 48000, 0},
                 {"merged", 48000, kNoiseBands},
                 {"two", 48000, kNoiseBands},
                 {"long", 48000, kNoiseBands},
                 {"rate44", 44100, kNoiseBands}};
    uint32_t seed = 81;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string path = FixturePath(c.fixture);

        // The plug-in's description.
        ImporterHost::File file;
        file.path = path;
        ASSERT_EQ(host_.Open(&file), 0);
        std::vector<uint8_t> bytes(sizeof(FileInfoRec), 0);
        FileInfoRec& info = *reinterpret_cast<FileInfoRec*>(bytes.data());
        ASSERT_EQ(host_.Describe(&file, &info), 0);
        ASSERT_EQ(+info.hasAudio, 1);
        EXPECT_EQ(+info.audioSampleRate, float(c.rate));
        const int channels = info.audioChannels;
        ASSERT_EQ(channels, 2);

        // The library's own source on the same file.
        vel_testing::SourceHandle source = vel_testing::Allocate(path);
        ASSERT_TRUE(source && source->Prepare());
        EXPECT_EQ(source->GetAudioSampleRate(), c.rate);
        ASSERT_EQ(source->GetAudioChannels(), channels);

        const Decoded decoded = FfmpegDecode(path, channels);
        const int64_t total = decoded.Count();
        ASSERT_GT(total, int64_t(c.rate / 2));
        EXPECT_EQ(int64_t(info.audioSamples), total);
        EXPECT_EQ(source->GetAudioSampleCount(), total);
        ASSERT_EQ(int64_t(info.audioSamples), total);

        const std::vector<Read> reads = RandomReads(total, seed++);
        for (const Read& read : reads) {
            std::vector<std::vector<float>> audio;
            ASSERT_EQ(host_.ImportAudio(&file, read.start, uint32_t(read.count), channels, &audio), 0)
                << "plug-in read " << read.start << "+" << read.count;
            ASSERT_TRUE(SameSamples(audio, decoded, read, read.count, c.tolerance)) << "through the plug-in";
            ASSERT_EQ(LibraryRead(source.get(), channels, read, &audio), 0)
                << "library read " << read.start << "+" << read.count;
            ASSERT_TRUE(SameSamples(audio, decoded, read, read.count, c.tolerance)) << "through the library";
        }

        // Up to the last sample: whole. One further: the plug-in shortens the read to what is
        // there, the library gives what is there and says the sound ended; neither writes past it.
        const Read toEnd{total - 300, 300};
        const Read pastEnd{total - 300, 301};
        std::vector<std::vector<float>> audio;
        EXPECT_EQ(host_.ImportAudio(&file, toEnd.start, uint32_t(toEnd.count), channels, &audio), 0);
        EXPECT_TRUE(SameSamples(audio, decoded, toEnd, toEnd.count, c.tolerance));
        EXPECT_EQ(host_.ImportAudio(&file, pastEnd.start, uint32_t(pastEnd.count), channels, &audio), 0);
        EXPECT_TRUE(SameSamples(audio, decoded, pastEnd, 300, c.tolerance));
        EXPECT_EQ(host_.ImportAudio(&file, total, 100, channels, &audio), 0);
        EXPECT_TRUE(SameSamples(audio, decoded, Read{total, 100}, 0, c.tolerance));
        EXPECT_EQ(LibraryRead(source.get(), channels, toEnd, &audio), 0);
        EXPECT_TRUE(SameSamples(audio, decoded, toEnd, toEnd.count, c.tolerance));
        EXPECT_EQ(LibraryRead(source.get(), channels, pastEnd, &audio), -3);
        EXPECT_TRUE(SameSamples(audio, decoded, pastEnd, 300, c.tolerance));
        EXPECT_EQ(LibraryRead(source.get(), channels, Read{total, 100}, &audio), 0);
        EXPECT_TRUE(SameSamples(audio, decoded, Read{total, 100}, 0, c.tolerance));
        // And a read from the start after the end is exact again.
        EXPECT_EQ(LibraryRead(source.get(), channels, Read{0, 5000}, &audio), 0);
        EXPECT_TRUE(SameSamples(audio, decoded, Read{0, 5000}, 5000, c.tolerance));

        source.reset();
        EXPECT_EQ(host_.Close(&file), 0);
    }
}

}  // namespace
