/*
 * Runs whole exports on test media and judges them by the written file and by the Outcome that
 * RunJob returns. A test fills a Job with settings, clips and hooks, runs it, passes the outcome
 * to ExpectFinished or ExpectEndedOnce, and then reads the file back. The pictures carry their
 * source and output times in milliseconds, so frame choice and timing can be checked as numbers.
 * Some tests run no job and call the size estimate, rate table, frame step or music placement
 * directly. The file size limit is process-wide state, so it has to be lifted after the run that
 * sets it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <map>
#include <new>
#include <set>
#include <system_error>
#include <thread>

#include "CutOffHttpServer.h"
#include "ExportHarness.h"
#include "TempDir.h"
#include "TestMachineBudget.h"
#include "TestMedia.h"
#include "editor2/codec/FFmpegEncoder.h"
#include "knife/MachineBudget.h"

namespace {

using vel_testing::Clip;
using vel_testing::CodedFacts;
using vel_testing::CodedFactsOf;
using vel_testing::Job;
using vel_testing::Latch;
using vel_testing::MakeInfo;
using vel_testing::Outcome;
using vel_testing::OutputCodes;
using vel_testing::RunJob;
using vel_testing::StreamSeconds;
using vel_testing::TestMedia;
using vel_testing::TestMediaPath;

// Source frame index shown by a picture whose code holds the source time in ms.
int SourceIndex(int sourceMs, const CodedFacts& facts) {
    // Codes hold whole milliseconds, so the product falls slightly beside a whole number and must
    // be rounded, not cut: at 30 fps, frame 1 is stored as 33 ms, which gives 0.99 and rounds to
    // 1.
    return static_cast<int>(std::lround(static_cast<double>(sourceMs) * facts.fpsNum / (1000.0 * facts.fpsDen)));
}

// ASSERT_TRUE returns from this helper only, so after a missed deadline the calling test still
// goes on to its own checks. Those must not rely on the outcome being complete.
void ExpectEndedOnce(const Outcome& outcome) {
    ASSERT_TRUE(outcome.ended) << "no end state within the deadline";
    EXPECT_EQ(outcome.stateCalls, 1);
    for (double p : outcome.progress) {
        EXPECT_GE(p, 0.0);
        EXPECT_LE(p, 1.0);
        EXPECT_FALSE(std::isnan(p));
    }
}

void ExpectFinished(const Outcome& outcome) {
    ExpectEndedOnce(outcome);
    EXPECT_EQ(outcome.state, vel::Exporter::kFinished);
    // The streamed message is evaluated only when the comparison fails, that is when error is not
    // null, so the dereference never meets a null pointer.
    EXPECT_EQ(outcome.error, nullptr) << *outcome.error;
    ASSERT_FALSE(outcome.progress.empty());
    EXPECT_EQ(outcome.progress.back(), 1.0);
}

// Output frame i shows the source frame of its own moment (within half an output frame), source
// pictures advance by the frame step, and the output times run on without a gap.
void ExpectShowsSourceAtOutputTimes(const std::vector<std::pair<int, int>>& codes, const CodedFacts& facts,
                                    int firstIndex, int64_t startMs, int fps, int64_t outputStartMs = 0) {
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(SourceIndex(codes.front().first, facts), firstIndex);
    const double frameMs = 1000.0 / fps;
    for (size_t i = 0; i < codes.size(); ++i) {
        const double at = static_cast<double>(i) * frameMs;
        // The first number of a code is the source time. At 30 fps half a frame is 16.7 ms, so
        // showing the next or previous output frame's picture fails. The second number is the
        // output time, held to 1 ms because codes are whole milliseconds: frame 1 stands at 33.3
        // ms.
        EXPECT_NEAR(codes[i].first, startMs + at, frameMs / 2) << "output frame " << i;
        EXPECT_NEAR(codes[i].second, outputStartMs + at, 1.0) << "output frame " << i;
    }
}

TEST(RenderExporterTest, OutputFramesShowTheExpectedSourceFramesForEachFrameStep) {
    struct Case {
        TestMedia media;
        int fps;
        int64_t start, end;
        // Printed in the trace only; the checks work from times and frame counts, not from this
        // number.
        int step;
    };
    const Case cases[] = {
        {TestMedia::kCoded30, 30, 0, 1000, 1},    {TestMedia::kCoded5994, 30, 0, 1000, 2},
        {TestMedia::kCoded100, 30, 0, 1000, 3},   {TestMedia::kCoded120, 30, 0, 1000, 4},
        {TestMedia::kCoded30, 30, 2000, 3000, 1}, {TestMedia::kCoded120, 30, 1500, 2500, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "source " << static_cast<int>(c.media) << " step " << c.step << " from " << c.start);
        vel_testing::TempDir dir;
        Job job;
        job.info = MakeInfo(dir.File("out.mp4"), c.fps);
        job.clips = {Clip(TestMediaPath(c.media), c.start, c.end)};
        ExpectFinished(RunJob(job));
        const CodedFacts facts = CodedFactsOf(c.media);
        const auto codes = OutputCodes(job.info->outputPath);
        // For the case that starts at 1500 ms in a 120 fps source this is frame 180, so an export
        // that starts at the file's beginning or at a nearby keyframe fails at once.
        const int first = SourceIndex(static_cast<int>(c.start), facts);
        // The span [start, end) at the output rate, whatever the frame step.
        EXPECT_EQ(static_cast<int>(codes.size()), (c.end - c.start) * c.fps / 1000);
        ExpectShowsSourceAtOutputTimes(codes, facts, first, c.start, c.fps);
    }
}

// The export keeps the source's primaries and transfer (BT.709 for an untagged source) beside the
// read-back's BT.601 video-range matrix; the job's own settings are left as given.
TEST(RenderExporterTest, OutputCarriesTheSourcesPrimariesAndTransfer) {
    struct Case {
        const char* retag;  // h264_metadata options, or null for the untagged source
        const char* primaries;
        const char* transfer;
    };
    const Case cases[] = {
        {nullptr, "bt709", "bt709"},
        {"colour_primaries=9:transfer_characteristics=18:matrix_coefficients=9", "bt2020", "arib-std-b67"},
        {"colour_primaries=1:transfer_characteristics=1:matrix_coefficients=1", "bt709", "bt709"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.retag ? c.retag : "untagged");
        vel_testing::TempDir dir;
        std::string source = TestMediaPath(TestMedia::kCoded30);
        // Rewrites only the colour tags in the H.264 headers. The streams are copied, not encoded
        // again, so the pictures stay those of the untagged source.
        if (c.retag) {
            source = dir.File("tagged.mp4");
            // Starts at -1 so that the check below passes only if RunProgram stored a zero exit
            // code.
            int code = -1;
            vel_testing::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-i", TestMediaPath(TestMedia::kCoded30),
                                     "-map", "0", "-c", "copy", "-bsf:v", std::string("h264_metadata=") + c.retag,
                                     source},
                                    &code);
            ASSERT_EQ(code, 0);
        }
        Job job;
        job.info = MakeInfo(dir.File("out.mp4"), 30);
        job.clips = {Clip(source, 0, 500)};
        ExpectFinished(RunJob(job));
        EXPECT_EQ(job.info->colorPrimaries, AVCOL_PRI_UNSPECIFIED);
        EXPECT_EQ(job.info->colorTransfer, AVCOL_TRC_UNSPECIFIED);
        const auto tags = vel_testing::Probe(job.info->outputPath, "stream",
                                             "color_space,color_range,color_primaries,color_transfer", "v:0");
        ASSERT_EQ(tags.size(), 1u);
        // smpte170m and tv are ffprobe's names for the BT.601 matrix and the video range. They are
        // expected in every case, even for the source tagged with a BT.2020 matrix, while
        // primaries and transfer vary with the source.
        EXPECT_EQ(tags[0].at("color_space"), "smpte170m");
        EXPECT_EQ(tags[0].at("color_range"), "tv");
        EXPECT_EQ(tags[0].at("color_primaries"), c.primaries);
        EXPECT_EQ(tags[0].at("color_transfer"), c.transfer);
    }
}

TEST(RenderExporterTest, TwoClipsFollowEachOtherOnOneTimeline) {
    vel_testing::TempDir dir;
    Job job;
    job.info = MakeInfo(dir.File("out.mp4"), 30);
    const std::string path = TestMediaPath(TestMedia::kCoded30);
    job.clips = {Clip(path, 0, 1000), Clip(path, 2000, 2500)};
    const Outcome outcome = RunJob(job);
    ExpectFinished(outcome);
    EXPECT_EQ(outcome.clipsFinished, (std::vector<int>{0, 1}));
    const auto codes = OutputCodes(job.info->outputPath);
    // 1000 ms and 500 ms at 30 fps.
    ASSERT_EQ(codes.size(), 30u + 15u);
    const CodedFacts facts = CodedFactsOf(TestMedia::kCoded30);
    // The codes are split at frame 30 because the helper expects source time to advance evenly,
    // while here it jumps from about 967 ms to 2000 ms.
    ExpectShowsSourceAtOutputTimes({codes.begin(), codes.begin() + 30}, facts, 0, 0, 30);
    // The second clip starts one frame after the last frame of the first.
    ExpectShowsSourceAtOutputTimes({codes.begin() + 30, codes.end()}, facts, 60, 2000, 30, 1000);
}

// A renderer that reads each picture after the next unit has loaded writes the same frames and
// sound, the last picture of each clip included.
TEST(RenderExporterTest, TwoStepRenderersWriteTheSameFramesAndSound) {
    const std::string path = TestMediaPath(TestMedia::kCoded30);
    std::vector<std::pair<int, int>> codes[2];
    double audio[2] = {0, 0};
    for (bool twoSteps : {false, true}) {
        SCOPED_TRACE(twoSteps ? "two steps" : "one step");
        vel_testing::TempDir dir;
        Job job;
        job.info = MakeInfo(dir.File("out.mp4"), 30);
        job.clips = {Clip(path, 0, 1000), Clip(path, 2000, 2500)};
        job.render->twoSteps = twoSteps;
        const Outcome outcome = RunJob(job);
        ExpectFinished(outcome);
        EXPECT_EQ(outcome.clipsFinished, (std::vector<int>{0, 1}));
        // The flag doubles as the index: 0 holds the one-step run, 1 the two-step run.
        codes[twoSteps] = OutputCodes(job.info->outputPath);
        audio[twoSteps] = StreamSeconds(job.info->outputPath, "a:0");
    }
    // Comparing the two runs alone would miss a picture lost by both, so the count is fixed as
    // well: 30 frames for the first clip and 15 for the second. Losing each clip's last picture
    // would leave 43.
    EXPECT_EQ(codes[1].size(), 45u);
    EXPECT_EQ(codes[1], codes[0]);
    EXPECT_EQ(audio[1], audio[0]);
}

TEST(RenderExporterTest, StretchedSegmentsShowEachKeptPictureOncePerOutputFrame) {
    struct Case {
        TestMedia media;
        int fps;
        vel::SpeedSegment segment;
        // Export rate times factor over source rate: 30 * 2 / 30 = 2 for the first case and 60 * 4
        // / 120 = 2 for the second.
        int repeats;  // output frames per kept source picture inside the segment
    };
    // 120 fps bullet time exported at 60 fps: frame step 2 under a factor of 4.
    const Case cases[] = {{TestMedia::kCoded30, 30, {2.0, 500, 1000}, 2},
                          {TestMedia::kCoded120, 60, {4.0, 250, 500}, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "factor " << c.segment.factor);
        vel_testing::TempDir dir;
        Job job;
        job.info = MakeInfo(dir.File("out.mp4"), c.fps);
        job.clips = {Clip(TestMediaPath(c.media), 0, 1000, {c.segment})};
        ExpectFinished(RunJob(job));
        const auto codes = OutputCodes(job.info->outputPath);
        // This is the length after stretching. With 500 of the 1000 ms played at factor 2 it comes
        // to about 1500 ms, or 45 frames at 30 fps; the two frames of tolerance leave room for
        // rounding where the speed changes.
        const double outputMs = static_cast<double>(job.clips[0]->getDuration());
        EXPECT_NEAR(static_cast<double>(codes.size()), outputMs * c.fps / 1000.0, 2.0);
        std::map<int, int> shown;  // source ms -> output frames inside the segment
        for (size_t i = 0; i < codes.size(); ++i) {
            ASSERT_GE(codes[i].first, 0) << "output frame " << i;
            if (i > 0) {
                EXPECT_GE(codes[i].first, codes[i - 1].first) << "output frame " << i;
            }
            // Pictures within 40 ms of a segment edge are left out, since part of their showing
            // may fall at the other speed and give a different count. 40 ms is a little more than
            // one picture at 30 fps, so the first case counts only those between 540 and 960 ms.
            if (codes[i].first > c.segment.start + 40 && codes[i].first < c.segment.end - 40) ++shown[codes[i].first];
        }
        // Without this check an empty map would let the loop below pass without comparing
        // anything.
        ASSERT_GE(shown.size(), 4u) << "the stretched segment lost its video";
        for (auto& [ms, count] : shown) EXPECT_EQ(count, c.repeats) << "source " << ms << " ms";
    }
}

TEST(RenderExporterTest, AudioRunsAsLongAsTheVideo) {
    struct Case {
        TestMedia media;
        int fps;
        bool tone;
    };
    // 48 kHz, 44.1 kHz clip audio, and a clip without audio that the catch-up fills with silence.
    const Case cases[] = {
        {TestMedia::kCoded30, 30, true}, {TestMedia::kCoded24, 24, true}, {TestMedia::kCoded100, 30, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "source " << static_cast<int>(c.media));
        vel_testing::TempDir dir;
        Job job;
        job.info = MakeInfo(dir.File("out.mp4"), c.fps);
        job.clips = {Clip(TestMediaPath(c.media), 0, 2000)};
        ExpectFinished(RunJob(job));
        const double video = StreamSeconds(job.info->outputPath, "v:0");
        const double audio = StreamSeconds(job.info->outputPath, "a:0");
        EXPECT_NEAR(video, 2.0, 0.1);
        // Sound and pictures may differ by at most one output frame, for example 33.3 ms at 30
        // fps. This also holds for the clip without audio, whose silence has to be as long as its
        // video.
        EXPECT_NEAR(audio, video, 1.0 / c.fps);
        const auto samples = vel_testing::OutputAudio(job.info->outputPath);
        double energy = 0;
        // At 48 kHz samples 4800 to 24000 run from 0.1 s to 0.5 s. That is 19200 samples, the
        // divisor used for the mean below, so the two numbers have to change together.
        for (size_t i = 4800; i < 24000 && i < samples.size(); ++i) energy += samples[i] * samples[i];
        const double rms = std::sqrt(energy / 19200);
        if (c.tone) {
            EXPECT_GT(rms, 0.05);  // the source tone's level
        } else {
            EXPECT_LT(rms, 1e-3);
        }
    }
}

TEST(RenderExporterTest, ExportsLongerThanTwoSecondsFadeOutOverTheLastTwo) {
    // 2000 ms lies exactly on the limit and must keep its level to the end; one millisecond more
    // must fade.
    for (int64_t end : {2000, 2001}) {
        SCOPED_TRACE(end);
        vel_testing::TempDir dir;
        Job job;
        job.info = MakeInfo(dir.File("out.mp4"), 30);
        job.clips = {Clip(TestMediaPath(TestMedia::kCoded30), 0, end)};
        ExpectFinished(RunJob(job));
        const auto samples = vel_testing::OutputAudio(job.info->outputPath);
        // The rms lambda indexes without a bounds check, and the later window ends at sample 91200
        // (1.9 s). A shorter output has to stop the test here.
        ASSERT_GE(samples.size(), 48000u * 19 / 10);
        auto rms = [&](size_t from, size_t to) {
            double energy = 0;
            for (size_t i = from; i < to; ++i) energy += samples[i] * samples[i];
            return std::sqrt(energy / static_cast<double>(to - from));
        };
        // Compares 1.7 s to 1.9 s with 0.1 s to 0.5 s of the same output. Taking the ratio keeps
        // the limits below independent of how loud the source tone is.
        const double ratio = rms(48000 * 17 / 10, 48000 * 19 / 10) / rms(4800, 24000);
        if (end == 2000) {
            EXPECT_GT(ratio, 0.9);
        } else {
            EXPECT_LT(ratio, 0.7);  // half way down the fade that began at second 1
        }
    }
}

// Files written from here on may not grow past `bytes` (0: no limit); writes past it fail.
void LimitFileSize(rlim_t bytes) {
    // By default SIGXFSZ ends the process when a write passes the limit. Once it is ignored, the
    // write fails with EFBIG instead, which the exporter can report as an error.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit is changed. The hard limit stays as it was, so an unprivileged process
    // can raise the soft limit again, which is what a call with 0 does.
    limit.rlim_cur = bytes ? bytes : limit.rlim_max;
    setrlimit(RLIMIT_FSIZE, &limit);
}

bool FileIsReadable(const std::string& path) {
    int exitCode = -1;
    // An MP4 file cannot be opened without the index that is written when the muxer finishes, so a
    // zero exit code shows that the output was closed properly and not just left behind.
    vel_testing::RunProgram({"ffprobe", "-v", "error", "-show_entries", "format=duration", path}, &exitCode);
    return exitCode == 0;
}

TEST(RenderExporterTest, EveryFailureEndsWithOneStateAfterTheClipFinishedCallbacks) {
    const std::string coded = TestMediaPath(TestMedia::kCoded30);
    // The length of cat's output is the file's byte count, of which the server is given 60 per
    // cent. One case reads its second clip from this server and must end with only the first
    // clip's 30 frames.
    const size_t size = vel_testing::RunProgram({"cat", coded}).size();
    vel_testing::CutOffHttpServer server(coded, size * 6 / 10);

    struct Case {
        std::string name;
        // Receives a job that already has its output path and one clip of 1000 ms, so a case
        // states only what differs. It runs before RunJob; changes that must come later go through
        // the job's hooks.
        std::function<void(Job&, Latch& gate)> setup;
        vel::Exporter::State state;
        std::function<void(const Job&, const std::shared_ptr<vel::Error>&)> checkError;
        // Indices expected from the clip-finished callback, in order. The clip being worked on
        // when the job fails is reported too, so an error in the second clip gives {0, 1}. A job
        // that fails after its only clip has been read also gives {0, 1}, and one refused before
        // its first clip gives none.
        std::vector<int> clipsFinished;
        // -1: only checked for being closed; -2: no file at all; -3: not looked at (never started or
        // not closable)
        int framesWritten;
    };
    auto isError = [](int code, const char* domain, const char* desc) {
        // Captures by value because the returned check is called long after isError has returned.
        // The domain is kept as a bare pointer, so callers must pass a string that lives as long,
        // such as a literal.
        return [=](const Job&, const std::shared_ptr<vel::Error>& error) {
            ASSERT_NE(error, nullptr);
            EXPECT_EQ(error->code, code);
            EXPECT_STREQ(error->domain, domain);
            EXPECT_EQ(error->desc, desc);
        };
    };
    auto isRenderFailure = [](const Job& job, const std::shared_ptr<vel::Error>& error) {
        // Compares pointers, not contents: the renderer's own error object has to arrive at the
        // state callback without being wrapped or replaced by a later one.
        EXPECT_EQ(error, job.render->failure);
    };
    auto isOutOfMemory = [](const Job&, const std::shared_ptr<vel::Error>& error) {
        ASSERT_NE(error, nullptr);
        EXPECT_TRUE(vel::IsOutOfMemory(error)) << *error;
        EXPECT_THAT(error->desc, testing::HasSubstr("Cannot allocate memory"));
    };
    auto none = [](const Job&, const std::shared_ptr<vel::Error>& error) { EXPECT_EQ(error, nullptr); };
    auto any = [](const Job&, const std::shared_ptr<vel::Error>& error) { EXPECT_NE(error, nullptr); };
    // Cases that fail on render call 3 do so early in a clip of 30 frames, with more pictures
    // still due. How many frames have been written by then depends on thread timing, so these use
    // -1. Exact counts appear where the point of failure fixes them, such as 30 when only the
    // second clip fails.
    std::vector<Case> cases = {
        {"cancel before start",
         [](Job& job, Latch&) { job.beforeStart = [](vel::RenderExporter& e) { e.cancel(); }; },
         vel::Exporter::kCancelled,
         none,
         {0},
         0},
        {"render error",
         [](Job& job, Latch&) { job.render->failOnCall = 3; },
         vel::Exporter::kError,
         isRenderFailure,
         {0},
         -1},
        {"render error in two steps",
         [](Job& job, Latch&) {
             job.render->twoSteps = true;
             job.render->failOnCall = 3;
         },
         vel::Exporter::kError,
         isRenderFailure,
         {0},
         -1},
        // Memory that runs out on a worker ends the job as an error that says so.
        {"allocation fails",
         [](Job& job, Latch&) {
             job.render->onRender = [](int call) {
                 // An exception that left a thread's function would end the whole process through
                 // std::terminate. The case passes only if the exception is caught on the worker
                 // and carried to the end state.
                 if (call == 3) throw std::bad_alloc();
             };
         },
         vel::Exporter::kError,
         isOutOfMemory,
         {0},
         -1},
        {"a thread cannot start",
         [](Job& job, Latch&) {
             job.render->twoSteps = true;
             job.render->onRender = [](int call) {
                 // EAGAIN is what std::thread reports when the system has no resources for another
                 // thread. It is expected to be treated like std::bad_alloc, down to the same text
                 // in the description.
                 if (call == 3) throw std::system_error(EAGAIN, std::generic_category(), "thread start");
             };
         },
         vel::Exporter::kError,
         isOutOfMemory,
         {0},
         -1},
        {"a picture without planes",
         [](Job& job, Latch&) { job.render->noPictureOnCall = 3; },
         vel::Exporter::kError,
         isError(227, "RenderComponent", "the renderer gave no picture"),
         {0},
         -1},
        {"writer error on frame 3",
         [](Job& job, Latch&) { job.render->badFrameOnCall = 3; },
         vel::Exporter::kError,
         [](const Job&, const std::shared_ptr<vel::Error>& error) {
             ASSERT_NE(error, nullptr);
             EXPECT_STREQ(error->domain, vel::kFFmpegErrorDomain);
             EXPECT_THAT(error->desc, testing::HasSubstr("send frame"));
         },
         {0},
         -1},
        {"start fails",
         [](Job& job, Latch&) { job.info->outputPath = "/dev/full"; },
         vel::Exporter::kError,
         any,
         {},
         -3},
        {"hardware encoding",
         [](Job& job, Latch&) { job.info->softwareEncoding = false; },
         vel::Exporter::kError,
         [](const Job& job, const std::shared_ptr<vel::Error>& error) {
             ASSERT_NE(error, nullptr);
             EXPECT_STREQ(error->domain, vel::kFFmpegEncoderErrorDomain);
             // No render call may have happened: the setting has to be refused while starting,
             // before any picture is drawn.
             EXPECT_EQ(job.render->calls(), 0);
         },
         {},
         -3},
        {"failed finish",
         [](Job& job, Latch&) {
             // Everything stays in the muxer's buffer until the trailer, which the size limit refuses.
             job.clips = {Clip(job.clips[0]->files[0], 0, 100)};
             // At 200000 bit/s, 100 ms of video comes to about 2500 bytes: little enough to stay
             // buffered until the end, yet more than the 1024 bytes allowed below.
             job.info->videoBitrate = 200000;
             // Set in the hook just before the start, so files written while the case is being
             // prepared are not limited.
             job.beforeStart = [](vel::RenderExporter&) { LimitFileSize(1024); };
         },
         vel::Exporter::kError,
         any,
         {0, 1},
         -3},
        {"read error in clip 2",
         [&](Job& job, Latch&) { job.clips.push_back(Clip(server.Url(), 0, 6000)); },
         vel::Exporter::kError,
         any,
         {0, 1},
         30},
        {"set-up refusal for clip 2",
         [&](Job& job, Latch&) {
             job.clips.push_back(Clip(coded, 0, 1000));
             // Only the clip with index 1 is refused, so the 30 frames of clip 0 must still reach
             // the file.
             job.refuseSetup = {1};
         },
         vel::Exporter::kError,
         isError(224, "RenderComponent", "configuration render failed!"),
         {0, 1},
         30},
        {"no render set-up",
         [](Job& job, Latch&) { job.installRenderSetup = false; },
         vel::Exporter::kError,
         isError(224, "RenderComponent", "configuration render failed!"),
         {0},
         0},
        {"late worker error",
         [](Job& job, Latch& gate) {
             // The failing render waits until the last unit was read and progress reached 1.
             job.info->renderQueueLength = 1000;
             // The queue is far longer than the clip's 30 frames, so the event thread can hand
             // over everything while call 2 waits. With a short queue it would block on the
             // waiting worker, progress would not reach 1 and the gate would stay shut.
             job.render->failOnCall = 2;
             job.render->onRender = [&gate](int call) {
                 // Call 1 passes straight through; only the call that is going to fail is held
                 // back.
                 if (call == 2) {
                     EXPECT_TRUE(gate.Wait());
                 }
             };
             job.onProgress = [&gate](double x) {
                 if (x == 1.0) gate.CountDown();
             };
         },
         vel::Exporter::kError,
         isRenderFailure,
         {0, 1},
         -1},
        {"no clips",
         [](Job& job, Latch&) { job.clips.clear(); },
         vel::Exporter::kError,
         isError(223, "RenderExporter", "no clips"),
         {},
         -2},
        {"no frame rate",
         [](Job& job, Latch&) { job.info->fps = 0; },
         vel::Exporter::kError,
         isError(223, "RenderExporter", "invalid frame rate"),
         {},
         -2},
        {"zero frame rate part",
         [](Job& job, Latch&) {
             // An exact rate outranks the fps of 30 already set on this job, so a zero denominator
             // must be refused and not replaced by that fps.
             job.info->frameRate = std::make_shared<AVRational>(AVRational{30000, 0});
         },
         vel::Exporter::kError,
         isError(223, "RenderExporter", "invalid frame rate"),
         {},
         -2},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        vel_testing::TempDir dir;
        // Declared before the job, so it is destroyed after it: hooks stored in the job hold a
        // reference to this latch.
        Latch gate;
        Job job;
        job.info = MakeInfo(dir.File("out.mp4"), 30);
        job.clips = {Clip(coded, 0, 1000)};
        c.setup(job, gate);
        const Outcome outcome = RunJob(job);
        // The limit applies to the whole process and is inherited by child processes. It is lifted
        // after every run, before the checks below start ffprobe and before the next case writes
        // its output.
        LimitFileSize(0);
        ExpectEndedOnce(outcome);
        EXPECT_EQ(outcome.state, c.state);
        c.checkError(job, outcome.error);
        EXPECT_EQ(outcome.clipsFinished, c.clipsFinished);
        // The count taken when the end state arrived must equal the final count, so no
        // clip-finished call may come after the state.
        EXPECT_EQ(outcome.clipsFinishedBeforeState, static_cast<int>(outcome.clipsFinished.size()));
        // The codes -3 and -2 leave the loop body early. -1 goes on to the check for a closed file
        // and then matches neither of the count checks.
        if (c.framesWritten == -3) continue;
        if (c.framesWritten == -2) {
            EXPECT_FALSE(std::filesystem::exists(job.info->outputPath));
            continue;
        }
        EXPECT_TRUE(FileIsReadable(job.info->outputPath)) << "the output was not closed";
        if (c.framesWritten == 0) {
            EXPECT_TRUE(vel_testing::Probe(job.info->outputPath, "packet", "pts", "v:0").empty());
        }
        if (c.framesWritten > 0) {
            EXPECT_EQ(static_cast<int>(OutputCodes(job.info->outputPath).size()), c.framesWritten);
        }
    }
}

TEST(RenderExporterTest, CancelWhileTheEventThreadIsBlockedOnAFullRenderQueue) {
    vel_testing::TempDir dir;
    Job job;
    job.info = MakeInfo(dir.File("out.mp4"), 30);
    job.info->renderQueueLength = 1;
    job.clips = {Clip(TestMediaPath(TestMedia::kCoded30), 0, 1000)};
    Latch entered, gate;
    // The first render holds the render worker; the event thread fills the one-task queue behind it.
    job.render->onRender = [&](int call) {
        // Later renders must not wait, or entered and gate would be used again by calls that this
        // test does not control.
        if (call != 1) return;
        entered.CountDown();
        EXPECT_TRUE(gate.Wait());
    };
    // Declared out here because the exporter is only available inside beforeStart, while the
    // thread has to be joined after RunJob returns. Destroying a thread that is still joinable
    // would end the process.
    std::thread canceller;
    job.beforeStart = [&](vel::RenderExporter& exporter) {
        canceller = std::thread([&] {
            EXPECT_TRUE(entered.Wait());
            exporter.cancel();
            // Opened only after cancel() has returned, so the cancel arrives while the first
            // render is still held. Opening it earlier would let the export run on and perhaps
            // finish first.
            gate.CountDown();
        });
    };
    const Outcome outcome = RunJob(job);
    canceller.join();
    ExpectEndedOnce(outcome);
    EXPECT_EQ(outcome.state, vel::Exporter::kCancelled);
    EXPECT_EQ(outcome.error, nullptr);
    // A clip cut short by cancelling is still reported as finished, once and before the end state,
    // so whoever waits for that callback is not left hanging.
    EXPECT_EQ(outcome.clipsFinished, (std::vector<int>{0}));
    EXPECT_EQ(outcome.clipsFinishedBeforeState, 1);
    // The clip has 30 output frames, so cancelling may cut the render calls short but must not add
    // to them.
    EXPECT_LT(job.render->calls(), 31);
    EXPECT_TRUE(FileIsReadable(job.info->outputPath));
}

TEST(RenderExporterTest, CallbacksRunOnTheirDocumentedThreads) {
    vel_testing::TempDir dir;
    Job job;
    job.info = MakeInfo(dir.File("out.mp4"), 30);
    const std::string path = TestMediaPath(TestMedia::kCoded5994);
    job.clips = {Clip(path, 0, 500), Clip(path, 1000, 1500)};
    const Outcome outcome = RunJob(job);
    ExpectFinished(outcome);
    // State, progress, pixel format, settings and render set-up: one event thread, not the caller's.
    ASSERT_EQ(outcome.eventThreads.size(), 1u);
    const std::thread::id eventThread = *outcome.eventThreads.begin();
    EXPECT_NE(eventThread, std::this_thread::get_id());
    EXPECT_EQ(job.render->prepareThread(), eventThread);
    // Renderer calls and clip-finished: one render thread of the job.
    const auto renderThreads = job.render->threads();
    ASSERT_EQ(renderThreads.size(), 1u);
    EXPECT_EQ(outcome.clipFinishedThreads, renderThreads);
    EXPECT_NE(*renderThreads.begin(), eventThread);
    EXPECT_NE(*renderThreads.begin(), std::this_thread::get_id());
    // Each clip's renderer is set up on the render thread before the clip's first unit.
    std::vector<int> order = job.render->setUpAndUpdates();
    // In this list -1 marks a set-up and any other number is the clip of an update. std::unique
    // joins neighbours only: -1, 0, 0, 0, -1, 1, 1 becomes -1, 0, -1, 1. An update of clip 0
    // arriving after clip 1 was set up would stay visible as an extra entry.
    order.erase(std::unique(order.begin(), order.end()), order.end());
    EXPECT_EQ(order, (std::vector<int>{-1, 0, -1, 1}));
}

// One decode thread up to 16 cores, as measured there; more on larger machines.
TEST(RenderExporterTest, EachClipsDecoderGetsTheMachinesThreads) {
    vel_testing::TempDir dir;
    const std::string path = TestMediaPath(TestMedia::kCoded5994);
    for (const auto& [cores, threads] : {std::pair{4, 1}, std::pair{16, 1}, std::pair{40, 3}}) {
        SCOPED_TRACE(cores);
        // Declared before the job, so it is in place when the job is built and outlasts it. The
        // cast has to come before the shift, since 16 << 30 is 17179869184 and does not fit in an
        // int.
        const vel_testing::TestMachineBudget machine(knife::MachineBudget(cores, int64_t(16) << 30));
        Job job;
        job.info = MakeInfo(dir.File("out.mp4"), 30);
        job.clips = {Clip(path, 0, 300), Clip(path, 600, 900)};
        const Outcome outcome = RunJob(job);
        ExpectFinished(outcome);
        // One entry per clip: the second clip's decoder must get the same number of threads as the
        // first, not what is left over.
        EXPECT_EQ(outcome.decodeThreads, (std::vector<int>{threads, threads}));
    }
}

TEST(RenderExporterTest, EstimateSizeCountsAudioAndTenPercentOverTheVideoRate) {
    // No job is started here, so neither the output nor the clip files named below need to exist;
    // the estimate rests on times and rates alone.
    auto info = MakeInfo("unused.mp4", 30);
    info->videoBitrate = 10000000;
    auto exporter = std::make_shared<vel::RenderExporter>(
        std::vector<std::shared_ptr<vel::ExporterFileClip>>{Clip("a.mp4", 0, 4000), Clip("b.mp4", 1000, 7000)},
        std::vector<std::shared_ptr<vel::ExporterFileClip>>{}, 0.0, info);
    // The clips last 4000 and 6000 ms, 10 s together. Video is 10000000 bit/s * 1.1 * 10 s / 8 =
    // 13750000 bytes; the 80000 bytes of audio correspond to 64000 bit/s over the same 10 s.
    EXPECT_EQ(exporter->estimateSize(), 80000 + 13750000);
    EXPECT_EQ(exporter->getProgress(), 0.0);
    exporter->Release();
}

TEST(RenderExporterTest, FrameRateTableFollowsFpsOrTheExactRate) {
    struct Case {
        int fps;
        std::shared_ptr<AVRational> frameRate;
        int wantFps, timeBaseDen, rateNum, rateDen;
    };
    auto exact = [](int num, int den) { return std::make_shared<AVRational>(AVRational{num, den}); };
    // Without an exact rate, 30 and 25 are written over 1000, but 24, 50 and 60 over 1001, so 60
    // really means 60000/1001, about 59.94. An exact rate replaces fps even when both are given:
    // 30 with 60000/1001 resolves to 60. The fps reported for an exact rate is a whole number, 30
    // for 30000/1001.
    const Case cases[] = {
        {30, nullptr, 30, 30000, 30000, 1000},
        {25, nullptr, 25, 25000, 25000, 1000},
        {24, nullptr, 24, 24000, 24000, 1001},
        {50, nullptr, 50, 50000, 50000, 1001},
        {60, nullptr, 60, 60000, 60000, 1001},
        {0, exact(30000, 1001), 30, 30000, 30000, 1001},
        {30, exact(60000, 1001), 60, 60000, 60000, 1001},
        {0, exact(24, 1), 24, 24, 24, 1},
    };
    for (const Case& c : cases) {
        vel::ExporterInfo info;
        info.fps = c.fps;
        info.frameRate = c.frameRate;
        vel::ExportVideoRate rate;
        ASSERT_EQ(vel::ResolveExportVideoRate(info, rate), nullptr);
        EXPECT_EQ(rate.fps, c.wantFps);
        EXPECT_EQ(rate.timeBase.num, 1);
        EXPECT_EQ(rate.timeBase.den, c.timeBaseDen);
        EXPECT_EQ(rate.frameRate.num, c.rateNum);
        EXPECT_EQ(rate.frameRate.den, c.rateDen);
        // The time base is one over the rate's numerator, so a frame lasts as many ticks as the
        // denominator says: 1001 ticks of 1/60000 s are 16.68 ms. All frame times then stay whole
        // numbers.
        EXPECT_EQ(rate.frameDuration, c.rateDen);
    }
    // The valid fps of 30 is no fallback for a bad exact rate. The last value, 1/3, has two
    // positive parts but stands for less than one frame a second, and is refused as well.
    for (auto bad : {exact(0, 1), exact(30000, 0), exact(-30, 1), exact(1, 3)}) {
        vel::ExporterInfo info;
        info.fps = 30;
        info.frameRate = bad;
        vel::ExportVideoRate rate;
        const auto error = vel::ResolveExportVideoRate(info, rate);
        ASSERT_NE(error, nullptr) << bad->num << "/" << bad->den;
        EXPECT_EQ(error->code, 223);
        EXPECT_EQ(error->desc, "invalid frame rate");
    }
}

TEST(RenderExporterTest, FrameStepIsTheExactRateRatio) {
    struct Case {
        AVRational source;
        AVRational exportRate;
        double step;
    };
    // The step is source rate over export rate. 60000/1001 against 30 gives 2000/1001, about 1.998
    // and not 2, a difference that would add up over a long clip. Below 1, as for 25 to 30
    // (0.833), source pictures have to be repeated. A rate with a zero part on either side gives
    // 1.0, so nothing is divided by zero.
    const Case cases[] = {
        {{30000, 1001}, {30000, 1000}, 1000.0 / 1001},
        {{60000, 1001}, {30000, 1000}, 2000.0 / 1001},
        {{120000, 1001}, {30000, 1000}, 4000.0 / 1001},
        {{100, 1}, {30000, 1000}, 10.0 / 3},
        {{25, 1}, {30000, 1000}, 25.0 / 30},
        {{25, 1}, {60000, 1001}, 25.0 * 1001 / 60000},
        {{30, 0}, {30000, 1000}, 1.0},
        {{120, 1}, {60, 1}, 2.0},
        {{30, 1}, {0, 1}, 1.0},
    };
    for (const Case& c : cases) {
        // EXPECT_DOUBLE_EQ allows only a few units in the last place, so a step rounded to a whole
        // or short decimal number fails.
        EXPECT_DOUBLE_EQ(vel::ExportFrameStep(c.source, c.exportRate), c.step)
            << c.source.num << "/" << c.source.den << " to " << c.exportRate.num << "/" << c.exportRate.den;
    }
}

// An export at a rate other than the source's keeps the clip's length: source frames are repeated
// (or dropped) by time, each output frame shows the source frame of its moment, and the sound
// stays as long as the pictures.
TEST(RenderExporterTest, AnotherRateKeepsTheClipsLengthAndItsSound) {
    struct Case {
        TestMedia media;
        int fps;
        double frameMs;  // of the written rate
        int frames;
    };
    // 5 s give 150 frames at 30 fps and 125 at 25. At 60000/1001 they give 299.7, and the begun
    // last frame is written too, which makes 300.
    const Case cases[] = {
        {TestMedia::kCoded25, 30, 1000.0 / 30, 150},
        {TestMedia::kCoded25, 60, 1001.0 / 60, 300},  // written at 60000/1001
        {TestMedia::kCoded30, 25, 1000.0 / 25, 125},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "source " << static_cast<int>(c.media) << " at " << c.fps);
        vel_testing::TempDir dir;
        Job job;
        job.info = MakeInfo(dir.File("out.mp4"), c.fps);
        job.clips = {Clip(TestMediaPath(c.media), 0, 5000)};
        ExpectFinished(RunJob(job));
        const auto codes = OutputCodes(job.info->outputPath);
        EXPECT_EQ(static_cast<int>(codes.size()), c.frames);
        const double video = StreamSeconds(job.info->outputPath, "v:0");
        const double audio = StreamSeconds(job.info->outputPath, "a:0");
        // The length can exceed the clip's by part of a frame: 300 frames of 1001/60000 s last
        // 5.005 s.
        EXPECT_NEAR(video, 5.0, c.frameMs / 1000.0);
        EXPECT_NEAR(audio, video, c.frameMs / 1000.0);
        const CodedFacts facts = CodedFactsOf(c.media);
        // The tolerance for both times below, 40 ms for a 25 fps source. Between two source
        // pictures an output frame has to show one of them, so its code can lie up to this far
        // from its own moment.
        const double sourceFrameMs = 1000.0 * facts.fpsDen / facts.fpsNum;
        std::set<int> shown;
        for (size_t i = 0; i < codes.size(); ++i) {
            const double at = static_cast<double>(i) * c.frameMs;
            // A repeated picture is drawn once, for the last output time it stands at.
            EXPECT_NEAR(codes[i].second, at, sourceFrameMs) << "output frame " << i;
            EXPECT_NEAR(codes[i].first, at, sourceFrameMs) << "output frame " << i;
            if (i > 0) {
                EXPECT_GE(codes[i].first, codes[i - 1].first) << "output frame " << i;
            }
            shown.insert(SourceIndex(codes[i].first, facts));
        }
        // Going faster every source frame is shown; going slower none is shown twice.
        const int sourceFrames = static_cast<int>(std::lround(5.0 * facts.fpsNum / facts.fpsDen));
        // From 25 to 30 fps, 150 output frames must show all 125 source frames. From 30 to 25 fps,
        // 125 output frames must show 125 different ones out of 150.
        if (c.frames >= sourceFrames) {
            EXPECT_EQ(static_cast<int>(shown.size()), sourceFrames);
        } else {
            EXPECT_EQ(shown.size(), codes.size());
        }
    }
}

// A source that gives fewer frames than its index promised (cut before the export, or cut while
// it runs) ends the job with an error, never as finished.
TEST(RenderExporterTest, ASourceThatEndsEarlyEndsTheJobWithAnError) {
    enum Cut { kBefore, kWhileRunning, kLensWhileRunning };
    for (Cut cut : {kBefore, kWhileRunning, kLensWhileRunning}) {
        SCOPED_TRACE(cut == kBefore ? "cut before" : cut == kWhileRunning ? "cut while exporting" : "lens cut");
        vel_testing::TempDir dir;
        Job job;
        job.info = MakeInfo(dir.File("out.mp4"), 30);
        // This file is already short when the job opens it, so the first case needs neither a copy
        // nor a hook.
        std::vector<std::string> files{TestMediaPath(TestMedia::kTruncated)};
        int64_t end = 4000;
        if (cut != kBefore) {
            const bool pair = cut == kLensWhileRunning;
            files = {dir.File("source.mp4")};
            // The sources are copied because the hook below shortens one of them on disk; the
            // shared test media must stay whole for other tests.
            std::filesystem::copy_file(TestMediaPath(pair ? TestMedia::kCodedLens0 : TestMedia::kCoded30), files[0]);
            if (pair) {
                files.push_back(dir.File("lens1.mp4"));
                std::filesystem::copy_file(TestMediaPath(TestMedia::kCodedLens1), files[1]);
            }
            end = pair ? 5000 : 6000;
            // The first lens, the one with sound: its partner is small enough to be read at once.
            const std::string victim = files.front();
            // Taken before the export starts. Path and size are captured by value in the hook,
            // since both locals are gone by the time the job runs.
            const auto size = std::filesystem::file_size(victim);
            // Cut at half, once the tenth picture is drawn: well ahead of what was read.
            job.render->onRender = [victim, size](int call) {
                if (call == 10) std::filesystem::resize_file(victim, size / 2);
            };
        }
        job.clips = {std::make_shared<vel::ExporterFileClip>(files, 0, end, std::vector<vel::SpeedSegment>{})};
        const Outcome outcome = RunJob(job);
        ExpectEndedOnce(outcome);
        EXPECT_EQ(outcome.state, vel::Exporter::kError);
        ASSERT_NE(outcome.error, nullptr);
        EXPECT_EQ(outcome.error->code, 226) << *outcome.error;
        EXPECT_STREQ(outcome.error->domain, "SingleVideoReader");
        // The message must name the file that gave out. With two lenses that is the first file,
        // the one that was cut, so blaming its partner would fail.
        EXPECT_NE(outcome.error->desc.find(files.front()), std::string::npos) << outcome.error->desc;
        // The job must stop before its planned end: for 6000 ms, 180 frames are due and fewer than
        // 179 may be drawn.
        EXPECT_LT(job.render->calls(), end * 30 / 1000 - 1);
    }
}

// Without any sound in the clips or the music the track is silent, or left out when asked; a
// clip without sound after one with it is filled with silence either way.
TEST(RenderExporterTest, SoundTrackOfClipsWithoutSound) {
    struct Case {
        std::vector<TestMedia> clips;
        bool silentAudioTrack;
        bool track;
    };
    // In the last two cases one clip with sound is enough to need a track, though silentAudioTrack
    // is off. The last one has its silent clip first, so the choice cannot rest on the first clip
    // alone, and the track must still cover both clips.
    const Case cases[] = {
        {{TestMedia::kCoded100}, true, true},
        {{TestMedia::kCoded100}, false, false},
        {{TestMedia::kCoded30, TestMedia::kCoded100}, false, true},
        {{TestMedia::kCoded100, TestMedia::kCoded30}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.clips.size() << " clips, silent track " << c.silentAudioTrack);
        vel_testing::TempDir dir;
        Job job;
        job.info = MakeInfo(dir.File("out.mp4"), 30);
        job.info->silentAudioTrack = c.silentAudioTrack;
        for (TestMedia media : c.clips) job.clips.push_back(Clip(TestMediaPath(media), 0, 1000));
        ExpectFinished(RunJob(job));
        const double video = StreamSeconds(job.info->outputPath, "v:0");
        EXPECT_NEAR(video, static_cast<double>(c.clips.size()), 0.1);
        const double audio = StreamSeconds(job.info->outputPath, "a:0");
        if (c.track) {
            EXPECT_NEAR(audio, video, 1.0 / 30);
        } else {
            // StreamSeconds is expected to give -1 for a stream that does not exist, which sets a
            // missing track apart from an empty one.
            EXPECT_EQ(audio, -1);
        }
    }
}

TEST(RenderExporterTest, LoopingMusicIsRepeatedToCoverTheExportAndEndsTheList) {
    auto music = [](int64_t start, int64_t end, bool loop) {
        auto clip = Clip("music.m4a", start, end);
        clip->loop = loop;
        return clip;
    };
    auto before = music(0, 1000, false), looping = music(0, 3000, true), after = music(0, 500, false);
    auto placed = vel::ExpandMusicClips({before, looping, after}, 10000);
    // One entry for the clip before and five for the looping one: 1000 + 5 * 3000 = 16000 ms, more
    // than the 10000 ms to be covered. The clip after the looping one does not appear.
    ASSERT_EQ(placed.size(), 1u + 5u);
    EXPECT_EQ(placed[0], before);
    // Pointers are compared: the list repeats the same clip object and holds no copies, so
    // changing one entry would change them all.
    for (size_t i = 1; i < placed.size(); ++i) EXPECT_EQ(placed[i], looping);
    // Without a looping clip nothing is repeated or dropped, even though 1500 ms of music leave
    // most of the 10000 ms uncovered.
    EXPECT_EQ(vel::ExpandMusicClips({before, after}, 10000).size(), 2u);
    // A looping clip without length cannot be repeated: it is placed once, still ending the list.
    auto empty = music(2000, 2000, true);
    // The capture spans only the next call, so the warning checked below must come from it.
    testing::internal::CaptureStderr();
    placed = vel::ExpandMusicClips({empty, after}, 10000);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(placed, (std::vector<std::shared_ptr<vel::ExporterFileClip>>{empty}));
    EXPECT_THAT(log, testing::HasSubstr("looping music clip without length"));
}

TEST(RenderExporterTest, ExportOfNoLengthReportsZeroProgressUntilTheEnd) {
    vel_testing::TempDir dir;
    Job job;
    job.info = MakeInfo(dir.File("out.mp4"), 30);
    // Start equals end, so progress cannot be computed as time over length: 0 / 0 would be NaN,
    // which ExpectEndedOnce rejects for every reported value.
    job.clips = {Clip(TestMediaPath(TestMedia::kCoded30), 1000, 1000)};
    const Outcome outcome = RunJob(job);
    ExpectFinished(outcome);
    // Written as i + 1 < size() because the list may be empty when ExpectFinished has failed;
    // size() - 1 would then wrap round to a huge number.
    for (size_t i = 0; i + 1 < outcome.progress.size(); ++i) {
        if (outcome.progress[i] == 1.0) break;  // the end reports 1.0 twice
        EXPECT_EQ(outcome.progress[i], 0.0);
    }
}

}  // namespace
