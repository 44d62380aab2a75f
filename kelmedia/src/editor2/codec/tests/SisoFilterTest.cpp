/*
 * Runs audio through single filters and through chains of them, and checks the filter text they
 * generate, the sound, the metadata and the errors. Wrap turns raw frames into samples with
 * traceable metadata, and RunAll pushes them in order and ends with a null sample, which makes a
 * filter hand over what it still holds. For the sound, the ffmpeg program filters the same input
 * and serves as the reference. Errors are compared as pointers, because a failed filter must keep
 * returning the same one.
 */
#include "editor2/codec/SisoFilter.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/channel_layout.h>
}

#include "AudioFixtures.h"
#include "editor2/codec/AFadeFilter.h"
#include "editor2/codec/AudioVolume.h"

namespace vel {
namespace {

using Samples = std::vector<std::shared_ptr<MediaSample>>;
using Frames = std::vector<std::shared_ptr<AVFrame>>;
constexpr AVRational kMs{1, 1000};

// A filter with a description given by the test.
class DescFilter : public SisoFilter {
public:
    // Lets a test run any graph text, such as one that holds samples back or one that cannot be
    // parsed.
    DescFilter(std::string desc, AVRational timeBase) : SisoFilter(timeBase), desc_(std::move(desc)) {}
    std::string GenFilterDesc() override { return desc_; }

private:
    std::string desc_;
};

// The frames are shared with the caller, not copied. clipIndex records the position of the input,
// so an output can be traced to it, and mediaTimeMs takes the timestamp as it stands, without
// conversion.
Samples Wrap(const Frames& frames, const std::string& track = "atrack_0") {
    Samples samples;
    for (size_t i = 0; i < frames.size(); ++i) {
        auto sample = std::make_shared<MediaSample>(frames[i]);
        sample->GetMeta()->trackName = track;
        sample->GetMeta()->clipIndex = static_cast<int32_t>(i);
        sample->GetMeta()->mediaTimeMs = frames[i]->pts;
        samples.push_back(sample);
    }
    return samples;
}

Frames FramesOf(const Samples& samples) {
    Frames frames;
    for (const auto& s : samples) frames.push_back(s->GetFrame());
    return frames;
}

// Every sample through the filter (or chain), then the end marker.
template <typename F>
Samples RunAll(F& filter, const Samples& in) {
    // Works for a filter and for a chain, as it needs only a matching Filter method. Results of
    // all calls collect in one list.
    Samples out;
    for (const auto& s : in) EXPECT_EQ(filter.Filter(s, out), nullptr);
    EXPECT_EQ(filter.Filter(nullptr, out), nullptr);
    return out;
}

TEST(SisoFilterTest, VolumeDescriptions) {
    // Gains are printed with six significant digits, as a C++ stream does by default: 1.23456789
    // becomes 1.23457, and very small or large values switch to exponents.
    const std::pair<double, const char*> cases[] = {
        {1, "volume=volume=1"},           {0.5, "volume=volume=0.5"},       {1.23456789, "volume=volume=1.23457"},
        {0.00001, "volume=volume=1e-05"}, {2000000, "volume=volume=2e+06"}, {0, "volume=volume=0"},
    };
    for (const auto& [gain, want] : cases) EXPECT_EQ(AudioVolume(gain, kMs).GenFilterDesc(), want);
}

TEST(SisoFilterTest, FadeDescriptions) {
    struct Case {
        int64_t in, out, start, end;
        const char* want;
    };
    // Arguments are in milliseconds, the text is in seconds. The fade-out starts at the end minus
    // its length: 15000 - 2000 gives st=13. The fade-in is served first and the fade-out gets what
    // is left: in a window of 2000 a fade-in of 1500 leaves 500, so the fade-out starts at 1.5 and
    // lasts 0.5. An empty or reversed window leaves nothing for either and gives a plain copy.
    const Case cases[] = {
        {1000, 2000, 5000, 15000, "afade=t=in:st=5:d=1,afade=t=out:st=13:d=2"},
        {3000, 1000, 0, 2000, "afade=t=in:st=0:d=2"},  // fade-in takes the whole window
        {1500, 1000, 0, 2000, "afade=t=in:st=0:d=1.5,afade=t=out:st=1.5:d=0.5"},
        {0, 500, 1000, 3000, "afade=t=out:st=2.5:d=0.5"},
        {1234, 0, 333, 10000, "afade=t=in:st=0.333:d=1.234"},
        {0, 0, 0, 10000, "acopy"},
        {1000, 1000, 5000, 5000, "acopy"},
        {1000, 1000, 6000, 5000, "acopy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        AFadeFilter fade(c.in, c.out, c.start, c.end, kMs);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(fade.GenFilterDesc(), c.want);
        const std::string info = testing::internal::GetCapturedStdout();
        const std::string warn = testing::internal::GetCapturedStderr();
        EXPECT_NE(info.find("input start time: " + std::to_string(c.start)), std::string::npos) << info;
        const bool copies = std::string(c.want) == "acopy";
        // The warning must appear exactly when the result is acopy, which includes the rows with
        // fades of 1000 whose window is empty.
        EXPECT_EQ(warn.find("both fade in and fade out duration are zero, fallback to acopy filter") !=
                      std::string::npos,
                  copies)
            << warn;
    }
}

// Without a first frame the input format is unknown and nothing is held, so the end marker
// succeeds and adds no sample, for a filter and a chain alike.
TEST(SisoFilterTest, EndMarkerBeforeAnyFrameGivesNothing) {
    AudioVolume volume(0.5, kMs);
    Samples out;
    EXPECT_EQ(volume.Filter(nullptr, out), nullptr);
    EXPECT_TRUE(out.empty());
    SisoFilterChain chain(
        {std::make_shared<AudioVolume>(0.5, kMs), std::make_shared<AFadeFilter>(100, 100, 0, 1000, kMs)});
    EXPECT_EQ(chain.Filter(nullptr, out), nullptr);
    EXPECT_TRUE(out.empty());
}

// Our graph and ffmpeg's -af on the same 48 kHz stereo s16 input, compared sample by sample.
void ExpectMatchesFfmpeg(const std::vector<std::shared_ptr<SisoFilter>>& filters, const std::string& af) {
    vel_testing::TempDir dir;
    const auto input = vel_testing::Lavfi("sine=frequency=300:sample_rate=48000", 48000, 2, "s16le", 1.2);
    vel_testing::WriteFileBytes(dir.File("in.raw"), input);
    // Raw samples have no header, so format, rate and channels must be spelled out for the input.
    // 1.2 seconds are 57600 samples per channel, or 60 frames of 960.
    ASSERT_TRUE(vel_testing::RunFfmpeg({"-f", "s16le", "-ar", "48000", "-ac", "2", "-i", dir.File("in.raw"), "-af", af,
                                        "-f", "s16le", dir.File("ref.raw")}));
    const auto want = vel_testing::AsS16(vel_testing::ReadFileBytes(dir.File("ref.raw")));

    // 960 samples are 20 ms exactly, so millisecond timestamps lose nothing.
    const Frames in =
        vel_testing::MakeFrames(input, AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S16, 48000, AV_CH_LAYOUT_STEREO, 960);
    SisoFilterChain chain(filters);
    const Samples out = RunAll(chain, Wrap(in));
    // All output is joined into one run of samples, so it does not matter how either side cuts its
    // frames. Equal length is checked first, then each value may differ by one step of rounding.
    const auto got = vel_testing::AsS16(vel_testing::Interleave(FramesOf(out)));
    ASSERT_EQ(got.size(), want.size());
    EXPECT_LE(vel_testing::MaxAbsDiff(got, want), 1);
    for (const auto& s : out) {
        EXPECT_EQ(s->GetFrame()->format, AV_SAMPLE_FMT_S16);
        EXPECT_EQ(s->GetFrame()->sample_rate, 48000);
    }
}

TEST(SisoFilterTest, VolumeMatchesFfmpeg) {
    ExpectMatchesFfmpeg({std::make_shared<AudioVolume>(0.5, kMs)}, "volume=0.5");
}

TEST(SisoFilterTest, FadesMatchFfmpeg) {
    // The window runs from 200 to 1000 ms. The fade-in of 300 starts at 0.2 and the fade-out of
    // 400 at 1000 - 400 = 600 ms. The input is 1.2 seconds long, so it reaches past the window at
    // both ends.
    ExpectMatchesFfmpeg({std::make_shared<AFadeFilter>(300, 400, 200, 1000, kMs)},
                        "afade=t=in:st=0.2:d=0.3,afade=t=out:st=0.6:d=0.4");
}

TEST(SisoFilterTest, VolumeThenFadeChainMatchesFfmpeg) {
    ExpectMatchesFfmpeg({std::make_shared<AudioVolume>(1.25, kMs), std::make_shared<AFadeFilter>(500, 0, 0, 1200, kMs)},
                        "volume=1.25,afade=t=in:st=0:d=0.5");
}

// The layout mask goes into abuffer as "channel_layout=0x..." and comes back as the same mask.
TEST(SisoFilterTest, MultichannelLayoutsKeepTheirMask) {
    for (uint64_t layout : {uint64_t(AV_CH_LAYOUT_5POINT1), uint64_t(AV_CH_LAYOUT_5POINT1_BACK),
                            uint64_t(AV_CH_LAYOUT_7POINT1), uint64_t(AV_CH_LAYOUT_QUAD)}) {
        SCOPED_TRACE(layout);
        // One bit per speaker: six for both 5.1 masks, eight for 7.1, four for quad. The two 5.1
        // layouts have equal counts, so only the mask tells them apart. Silence will do, as the
        // sound is not checked.
        const int channels = av_popcount64(layout);
        std::vector<uint8_t> pcm(960 * channels * sizeof(float), 0);
        const Frames in = vel_testing::MakeFrames(pcm, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_FLTP, 48000, layout, 960);
        AudioVolume volume(0.5, kMs);
        const Samples out = RunAll(volume, Wrap(in));
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0]->GetFrame()->ch_layout.order, AV_CHANNEL_ORDER_NATIVE);
        EXPECT_EQ(out[0]->GetFrame()->ch_layout.u.mask, layout);
        EXPECT_EQ(out[0]->GetFrame()->nb_samples, 960);
    }
}

TEST(SisoFilterTest, OutputCarriesTheLastMetaAndMillisecondTimestamps) {
    const auto input = vel_testing::Lavfi("sine=frequency=300:sample_rate=44100", 44100, 1, "f32le", 0.2);
    // Timestamps counted in samples: the filter hands them back in milliseconds.
    Frames in = vel_testing::MakeFrames(input, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_FLT, 44100, AV_CH_LAYOUT_MONO, 1000);
    // 1000 samples at 44100 Hz are no whole number of milliseconds, so rounding is part of the
    // test: the second frame's 1000 ticks are 22.68 ms and come back as 23.
    for (size_t i = 0; i < in.size(); ++i) in[i]->pts = static_cast<int64_t>(i) * 1000;
    AudioVolume volume(2.0, AVRational{1, 44100});
    const Samples samples = Wrap(in);
    for (size_t i = 0; i < samples.size(); ++i) {
        Samples out;
        ASSERT_EQ(volume.Filter(samples[i], out), nullptr);
        // The volume filter holds nothing back, so each sample comes out in the call that took it
        // and can be matched with its own metadata.
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0]->GetFrame()->pts, av_rescale_q(static_cast<int64_t>(i) * 1000, AVRational{1, 44100}, kMs));
        EXPECT_EQ(out[0]->GetMeta()->clipIndex, static_cast<int32_t>(i));
        EXPECT_EQ(out[0]->GetMeta()->trackName, "atrack_0");
        EXPECT_NE(out[0]->GetMeta(), samples[i]->GetMeta());  // a copy, not the caller's record
    }
}

// asetnsamples holds samples back, so the old graph has something to hand over on a change.
TEST(SisoFilterTest, FormatChangeFlushesTheOldGraphFirst) {
    // 0.04 seconds at 48 kHz are 1920 samples, two frames of 960. The second input is a single
    // frame of 2000, and its timestamp of 40 follows on directly.
    const auto a = vel_testing::Lavfi("sine=frequency=300:sample_rate=48000", 48000, 2, "s16le", 0.04);
    const auto b = vel_testing::Lavfi("sine=frequency=300:sample_rate=44100", 44100, 1, "f32le", 2000.0 / 44100);
    Frames first = vel_testing::MakeFrames(a, AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S16, 48000, AV_CH_LAYOUT_STEREO, 960);
    Frames second = vel_testing::MakeFrames(b, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_FLT, 44100, AV_CH_LAYOUT_MONO, 2000);
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 1u);
    second[0]->pts = 40;

    DescFilter filter("asetnsamples=n=1500:p=0", kMs);
    Samples out;
    // This first capture keeps the log of the initial graph out of the one examined below.
    testing::internal::CaptureStdout();
    ASSERT_EQ(filter.Filter(Wrap(first)[0], out), nullptr);
    ASSERT_EQ(filter.Filter(Wrap(first)[1], out), nullptr);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(out.size(), 1u);  // 1500 out, 420 held

    Samples changed;
    testing::internal::CaptureStdout();
    ASSERT_EQ(filter.Filter(Wrap(second, "atrack_1")[0], changed), nullptr);
    const std::string log = testing::internal::GetCapturedStdout();
    // One call returns both parts in order: the 420 samples left in the old graph (1920 - 1500),
    // then the first 1500 of the new one. The old part keeps the old track's name although the new
    // sample triggered the flush.
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[0]->GetFrame()->sample_rate, 48000);
    EXPECT_EQ(changed[0]->GetFrame()->nb_samples, 420);
    EXPECT_EQ(changed[0]->GetMeta()->trackName, "atrack_0");
    EXPECT_EQ(changed[1]->GetFrame()->sample_rate, 44100);
    EXPECT_EQ(changed[1]->GetFrame()->format, AV_SAMPLE_FMT_FLT);
    EXPECT_EQ(changed[1]->GetFrame()->nb_samples, 1500);
    EXPECT_EQ(changed[1]->GetMeta()->trackName, "atrack_1");
    EXPECT_NE(log.find("sample format changed, re-create filtersamplerate: 48000, channel layout: stereos16 -> "
                       "samplerate: 44100, channel layout: monoflt"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("filter desc: asetnsamples=n=1500:p=0"), std::string::npos) << log;
    EXPECT_NE(log.find("SisoFilter Output: srate:44100Hz fmt: flt chlayout:mono"), std::string::npos) << log;

    Samples tail;
    // The end marker releases the remaining 2000 - 1500 = 500 samples, unpadded because of p=0.
    ASSERT_EQ(filter.Filter(nullptr, tail), nullptr);
    ASSERT_EQ(tail.size(), 1u);
    EXPECT_EQ(tail[0]->GetFrame()->nb_samples, 500);
}

TEST(SisoFilterTest, ErrorIsKeptForGood) {
    const auto input = vel_testing::Lavfi("sine", 48000, 2, "s16le", 0.05);
    const Samples in =
        Wrap(vel_testing::MakeFrames(input, AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S16, 48000, AV_CH_LAYOUT_STEREO, 960));
    auto broken = std::make_shared<DescFilter>("no_such_filter_name", kMs);
    Samples out;
    const auto error = broken->Filter(in[0], out);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->domain, std::string(kFFmpegErrorDomain));
    EXPECT_NE(error->desc.find("SisoFilter graph parse"), std::string::npos) << error->desc;
    // Neither another sample nor the end marker starts a new attempt; the stored error comes back
    // each time.
    EXPECT_EQ(broken->Filter(in[1], out), error);
    EXPECT_EQ(broken->Filter(nullptr, out), error);
    EXPECT_TRUE(out.empty());

    // A chain keeps the first error of its filters and appends nothing.
    SisoFilterChain chain(
        {std::make_shared<AudioVolume>(0.5, kMs), std::make_shared<DescFilter>("no_such_filter_name", kMs)});
    // The volume filter in front succeeds, but its result must not reach the output once the next
    // filter fails.
    const auto chainError = chain.Filter(in[0], out);
    ASSERT_NE(chainError, nullptr);
    EXPECT_EQ(chain.Filter(in[1], out), chainError);
    EXPECT_TRUE(out.empty());
}

TEST(SisoFilterTest, EmptyChainPassesSamplesAndSwallowsTheMarker) {
    const auto input = vel_testing::Lavfi("sine", 48000, 2, "s16le", 0.05);
    const Samples in =
        Wrap(vel_testing::MakeFrames(input, AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S16, 48000, AV_CH_LAYOUT_STEREO, 960));
    // With no filter in it the chain hands on the very same sample object. The null marker must
    // not turn up in the output, where a reader would take it for a sample.
    SisoFilterChain chain({});
    Samples out;
    ASSERT_EQ(chain.Filter(in[0], out), nullptr);
    ASSERT_EQ(chain.Filter(nullptr, out), nullptr);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], in[0]);
}

}  // namespace
}  // namespace vel
