// Tracks whose decoder needs the stream's own parameters: raw PCM cannot open without its sample
// rate, format and layout, and codecs that trim an encoder delay move the first timestamp by it.
#include <gtest/gtest.h>

#include "ReaderTestUtil.h"
#include "TempDir.h"

namespace {

using vel_testing::CaptureAll;
using vel_testing::MakeWithFFmpeg;
using vel_testing::ProbedFramePts;
using vel_testing::Reading;

// One file to generate and read back. The args hold everything between the common ffmpeg options
// and the output path, the extension in file selects the container, and video says whether a video
// track is checked besides the audio.
struct Case {
    const char* name;
    const char* file;
    std::vector<std::string> args;
    bool video;
};

// The tone is generated, so no input file is needed. The -t 1 comes after the last input and
// therefore limits the output; in the mov case it also stops the endless test picture.
const std::vector<std::string> kTone = {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", "1"};

// Takes the first list by value and appends to that copy, so kTone stays unchanged for the next
// case.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(StreamParametersTest, EveryTrackDecodesWithTheTimesFFprobeFinds) {
    const Case cases[] = {
        {"wav pcm 16-bit", "tone.wav", Join(kTone, {"-c:a", "pcm_s16le"}), false},
        {"mov h264 + pcm", "clip.mov",
         Join({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=30"},
              Join(kTone, {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le", "-shortest"})),
         true},
        {"mp3", "tone.mp3", Join(kTone, {"-c:a", "libmp3lame"}), false},
        {"opus in mkv", "tone.mkv", Join(kTone, {"-c:a", "libopus"}), false},
    };
    vel_testing::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = MakeWithFFmpeg(dir.File(c.file), c.args);
        const std::vector<int64_t> audioProbed = ProbedFramePts(path, "a:0");
        ASSERT_FALSE(audioProbed.empty());
        std::vector<int64_t> video;
        std::vector<int64_t> audio;
        // An ASSERT that fails in here leaves only the lambda, not the test. The result vectors
        // live outside it, and the check for empty audio after it catches an early exit.
        CaptureAll([&] {
            Reading r(path);
            ASSERT_TRUE(r.audioOut);
            r.Start(true);  // every output opens its decoder here
            if (c.video) {
                ASSERT_TRUE(r.videoOut);
                // Video is drained first, so audio met on the way has to wait in the reader until
                // its own output is pulled.
                EXPECT_EQ(vel_testing::PullAll(*r.videoOut, video), nullptr);
            }
            EXPECT_EQ(vel_testing::PullAll(*r.audioOut, audio), nullptr);
        });
        ASSERT_FALSE(audio.empty());
        // Checked apart from the full list so that a shift by the encoder delay shows up as one
        // clear difference.
        EXPECT_EQ(audio.front(), audioProbed.front());
        EXPECT_EQ(audio, audioProbed);
        if (c.video) {
            EXPECT_EQ(video, ProbedFramePts(path, "v:0"));
        }
    }
}

}  // namespace
