/*
 * Checks how packed gyro samples are judged, repaired and read back, by building runs of samples
 * in memory, damaging them and comparing the outcome. Bytes from Pack go two ways: through Screen,
 * which feeds a GyroSampleScreen chunk by chunk and gathers what it hands on, and into
 * GyroDataParser, which is then read, sought, repeated or dumped. Screening has a fixed order:
 * Take for the chunks in sequence, then Finish, then the verdict and the stretches. The one-call
 * GyroSampleFault must reach the same verdict as the chunked path. Tests where memory is the point
 * run in a forked child with a capped address space.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TempDir.h"
#include "extra_info/serializer/cpp_pb_serializer.h"
#include "extra_info/serializer/gyro_data_parser.h"

namespace extra_info {
namespace {

// The result is the samples' own memory followed by `extra_bytes` of 0xEE, which stand for a torn
// tail. An empty list skips the copy, since data() of an empty vector may be null and memcpy must
// not be given null.
std::vector<uint8_t> Pack(const std::vector<GyroSample>& samples, size_t extra_bytes = 0) {
    std::vector<uint8_t> bytes(samples.size() * kGyroSampleSize + extra_bytes, 0xEE);
    if (!samples.empty()) std::memcpy(bytes.data(), samples.data(), samples.size() * kGyroSampleSize);
    return bytes;
}

// The six readings run from g to g + 5, so a swapped or shifted field shows up as a wrong value.
GyroSample At(int64_t t, double g = 0) { return GyroSample{t, g, g + 1, g + 2, g + 3, g + 4, g + 5}; }

// A sample is read and written as raw memory, so field order is part of the format: eight bytes of
// time, then six doubles at offsets 8 to 48, 56 bytes in total.
TEST(GyroSampleTest, LayoutIsTimestampThenAccelerationsThenRates) {
    GyroSample s{};
    s.timestamp = 0x0102030405060708;
    s.ax = 1;
    s.ay = 2;
    s.az = 3;
    s.gx = 4;
    s.gy = 5;
    s.gz = 6;
    uint8_t raw[kGyroSampleSize];
    std::memcpy(raw, &s, sizeof raw);
    // The lowest byte comes first, so the layout is little-endian.
    EXPECT_EQ(raw[0], 0x08);
    double value;
    std::memcpy(&value, raw + 8, 8);
    EXPECT_EQ(value, 1.0);  // ax
    std::memcpy(&value, raw + 32, 8);
    EXPECT_EQ(value, 4.0);  // gx
    std::memcpy(&value, raw + 48, 8);
    EXPECT_EQ(value, 6.0);  // gz
    std::ostringstream out;
    out << s;
    // The same time in decimal: the text form joins the fields with underscores in memory order.
    EXPECT_EQ(out.str(), "72623859790382856_1_2_3_4_5_6");
}

// A camera's run of samples: 2 ms apart, gravity along z, a slow turn.
std::vector<GyroSample> CameraRun(size_t n) {
    // Times start at 3600000, not zero, so a zeroed sample lies far outside the run. Sample i is
    // at 2 * i ms from the start, which is how the expected stretches below are worked out.
    std::vector<GyroSample> run;
    for (size_t i = 0; i < n; ++i)
        run.push_back(GyroSample{3600000 + int64_t(i) * 2, 0.01, -0.02, 0.99, 0.3, -0.1, 0.05});
    return run;
}

// The stabiliser's step across a held stretch.
constexpr int64_t kHoldStepMs = 450;

// What the screen hands on of packed samples taken in chunks of `chunk`, and its verdict.
struct Screened {
    std::vector<GyroSample> kept;
    // Empty when the block serves.
    std::string fault;
    std::vector<GyroStretch> stretches;
    std::string described;
};
// The default origin is the first time of CameraRun, so described stretches count from zero. An
// incomplete last sample is not fed in, but the screen is told the full byte size up front and can
// still report it.
Screened Screen(const std::vector<uint8_t>& bytes, size_t chunk, int64_t origin = 3600000) {
    GyroSampleScreen screen(bytes.size(), kHoldStepMs, origin);
    Screened out;
    // One buffer serves all the calls, so its content has to be copied out before the next Take or
    // Finish.
    std::vector<uint8_t> changed;
    const auto append = [&](const uint8_t* p, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            GyroSample s;
            // Copied out rather than cast, because a byte buffer need not be aligned for a
            // GyroSample.
            std::memcpy(&s, p + i * kGyroSampleSize, kGyroSampleSize);
            out.kept.push_back(s);
        }
    };
    const size_t n = bytes.size() / kGyroSampleSize;
    for (size_t at = 0; at < n; at += chunk) {
        const size_t count = std::min(chunk, n - at);
        const uint8_t* p = bytes.data() + at * kGyroSampleSize;
        // True means the chunk passes as it stands and the caller's own bytes are used; `changed`
        // is read only on false, when it holds what replaces the chunk, possibly nothing.
        if (screen.Take(p, count, &changed)) {
            append(p, count);
        } else {
            append(changed.data(), changed.size() / kGyroSampleSize);
        }
    }
    // Samples may still be waiting for later ones to settle them. Without Finish they would be
    // lost, and the verdict below would be taken too early.
    screen.Finish(&changed);
    append(changed.data(), changed.size() / kGyroSampleSize);
    out.fault = screen.Fault();
    out.stretches = screen.LeftOut();
    out.described = screen.Describe();
    return out;
}

// The samples no camera records are left out, a jump that later samples bear out is a hole, and
// the orientation is held across each stretch; a block is refused only when broken as a whole. The
// same whatever the chunks the samples come in.
TEST(GyroSampleScreenTest, LeavesOutWhatNoCameraRecordsAndRefusesOnlyABrokenBlock) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each case damages a fresh run of 100 samples. A stretch is named by the sound samples on
    // either side: with sample 7 bad, those are sample 6 at 12 ms and sample 8 at 16 ms, hence
    // "0.01 s to 0.02 s".
    const struct {
        const char* what;
        std::function<void(std::vector<GyroSample>&)> damage;
        size_t extra;
        std::vector<size_t> leftOut;  // indices of the run's samples not handed on
        const char* stretch;          // the stretch described; empty: none
        const char* fault;            // empty: the block serves
    } cases[] = {
        {"sound", [](auto&) {}, 0, {}, "", ""},
        {"equal times", [](auto& s) { s[5].timestamp = s[4].timestamp; }, 0, {}, "", ""},
        {"fast but real turn", [](auto& s) { s[3].gz = 35.0; }, 0, {}, "", ""},
        {"rate not a number", [&](auto& s) { s[7].gy = nan; }, 0, {7}, "0.01 s to 0.02 s", ""},
        {"acceleration infinite", [&](auto& s) { s[2].ax = -inf; }, 0, {2}, "0.00 s to 0.01 s", ""},
        {"rate no gyroscope reaches", [](auto& s) { s[9].gx = 1e190; }, 0, {9}, "0.02 s to 0.02 s", ""},
        {"time goes back", [](auto& s) { s[6].timestamp -= 20; }, 0, {6}, "0.01 s to 0.01 s", ""},
        {"time jumps", [](auto& s) { s[8].timestamp = 0x6F6C20776F726220; }, 0, {8}, "0.01 s to 0.02 s", ""},
        {"a hole of a second and a half",
         [](auto& s) {
             // Sample 39 is at 78 ms and sample 40 moves from 80 to 1580 ms. The later samples
             // agree with the new time, so none is dropped and the gap itself is the stretch.
             for (size_t i = 40; i < s.size(); ++i) s[i].timestamp += 1500;
         },
         0,
         {},
         "0.08 s to 1.58 s",
         ""},
        {"the first sample's time",
         [](auto& s) { s[0].timestamp = 0x2065687420657265; },
         0,
         {0},
         "the start to 0.00 s",
         ""},
        {"three zeroed samples at the head",
         [](auto& s) {
             // The zeroed times come first and agree with one another, yet the long run after them
             // must win. The stretch ends at sample 3, 6 ms in.
             for (size_t i = 0; i < 3; ++i) s[i] = GyroSample{};
         },
         0,
         {0, 1, 2},
         "the start to 0.01 s",
         ""},
        {"three zeroed samples in the middle",
         [](auto& s) {
             // Bounded by sample 49 at 98 ms and sample 53 at 106 ms, which round to 0.10 and
             // 0.11.
             for (size_t i = 50; i < 53; ++i) s[i] = GyroSample{};
         },
         0,
         {50, 51, 52},
         "0.10 s to 0.11 s",
         ""},
        {"the last sample's readings", [&](auto& s) { s.back().az = nan; }, 0, {99}, "0.20 s to the end", ""},
        {"bytes past the last sample", [](auto&) {}, 13, {}, "", "not a whole number"},
        {"a hole of four seconds",
         [](auto& s) {
             // From 78 ms to 4080 ms is 4002 ms, too long to hold, so the block is refused
             // although no sample in it is bad.
             for (size_t i = 40; i < s.size(); ++i) s[i].timestamp += 4000;
         },
         0,
         {},
         "0.08 s to 4.08 s",
         "4.00 s of motion from sample 40 are damaged or missing"},
        {"every third sample",
         [&](auto& s) {
             // Indices 0, 3, up to 99 make 34 samples. No gap is long here; the share of damaged
             // samples is what refuses the block.
             for (size_t i = 0; i < s.size(); i += 3) s[i].gx = nan;
         },
         0,
         {0, 3, 6},
         "",
         "34 of 100 samples are damaged (first: sample 0: rotation rate"},
        {"all of them",
         [&](auto& s) {
             for (auto& x : s) x.ay = inf;
         },
         0,
         {},
         "",
         "no two samples a camera records"},
    };
    for (const auto& c : cases) {
        // The whole run at once, chunks that end in a short one (14 of 7, then 2), and single
        // samples, where a sample's neighbours always arrive in other calls.
        for (size_t chunk : {size_t{100}, size_t{7}, size_t{1}}) {
            SCOPED_TRACE(std::string(c.what) + ", chunks of " + std::to_string(chunk));
            std::vector<GyroSample> run = CameraRun(100);
            c.damage(run);
            const std::vector<uint8_t> bytes = Pack(run, c.extra);
            const Screened screened = Screen(bytes, chunk);
            // For a refused block only the messages are compared; what was handed on before the
            // verdict is not looked at.
            if (*c.fault != 0) {
                EXPECT_NE(screened.fault.find(c.fault), std::string::npos) << screened.fault;
                // Taking the block in one call must give the same words, not merely also fail.
                EXPECT_EQ(GyroSampleFault(bytes.data(), bytes.size()), screened.fault);
                if (*c.stretch != 0) {
                    EXPECT_NE(screened.described.find(c.stretch), std::string::npos) << screened.described;
                }
                continue;
            }
            EXPECT_EQ(screened.fault, "");
            EXPECT_EQ(GyroSampleFault(bytes.data(), bytes.size()), "");
            EXPECT_EQ(screened.described, c.stretch);
            // The sound samples in order, two samples without rotation standing for each stretch
            // between sound ones.
            std::vector<GyroSample> expected;
            for (size_t i = 0; i < run.size(); ++i) {
                if (std::find(c.leftOut.begin(), c.leftOut.end(), i) != c.leftOut.end()) continue;
                // True at the first sound sample after the stretch. A stretch from the start has
                // no sound sample before it to hold from, so nothing stands in for it. One entry
                // is enough to look at, as no serving case has more than one stretch.
                if (!expected.empty() && !screened.stretches.empty() && screened.stretches[0].to == run[i].timestamp &&
                    screened.stretches[0].from != GyroStretch::kStart) {
                    // Stepped over at most 450 ms apart.
                    GyroSample a = expected.back(), b = run[i];
                    // Zero rates keep the orientation still, while the accelerations stay those of
                    // the two neighbours.
                    a.gx = a.gy = a.gz = b.gx = b.gy = b.gz = 0;
                    for (; a.timestamp < b.timestamp; a.timestamp += kHoldStepMs) expected.push_back(a);
                    expected.push_back(b);
                }
                expected.push_back(run[i]);
            }
            ASSERT_EQ(screened.kept.size(), expected.size());
            for (size_t i = 0; i < expected.size(); ++i) {
                // Compared as bytes, so even a zero of the wrong sign would count as a difference.
                EXPECT_EQ(std::memcmp(&screened.kept[i], &expected[i], kGyroSampleSize), 0) << "sample " << i;
            }
            GyroDataParser parser(0);
            ASSERT_TRUE(parser.Parse(bytes));
            EXPECT_EQ(parser.Fault(), "");
        }
    }
    // A null pointer is accepted together with a length of zero.
    EXPECT_EQ(GyroSampleFault(nullptr, 0), "");
    // Damaged ends too long to hold, though a fifth of the samples: four seconds at 2 ms; three hold.
    for (const bool atStart : {false, true}) {
        std::vector<GyroSample> run = CameraRun(10000);
        // Counts inwards from the chosen end: 2000 samples at 2 ms are 4 s, and the 1500 below are
        // 3 s.
        for (size_t i = 0; i < 2000; ++i) run[atStart ? i : run.size() - 1 - i].gz = nan;
        std::vector<uint8_t> bytes = Pack(run);
        EXPECT_NE(GyroSampleFault(bytes.data(), bytes.size())
                      .find(std::string("4.00 s of motion at the ") + (atStart ? "start" : "end") + " are damaged"),
                  std::string::npos);
        run = CameraRun(10000);
        for (size_t i = 0; i < 1500; ++i) run[atStart ? i : run.size() - 1 - i].gz = nan;
        bytes = Pack(run);
        EXPECT_EQ(GyroSampleFault(bytes.data(), bytes.size()), "");
    }
    // One sample, or two, is no sequence to judge; two sound ones serve.
    const std::vector<uint8_t> two = Pack(CameraRun(2));
    EXPECT_EQ(Screen(two, 1).kept.size(), 2u);
    EXPECT_EQ(GyroSampleFault(two.data(), two.size()), "");
    EXPECT_EQ(GyroSampleFault(two.data(), kGyroSampleSize), "");
}

// Runs `screen` in a child whose address space ends `headroomMiB` above this process's: false when
// the child does not finish well (a failed allocation, a crash). Sanitizers reserve more address
// space than any limit allows, so their builds run it here.
bool FinishesWithin(size_t headroomMiB, const std::function<bool()>& screen) {
#ifdef VEL_SANITIZED
    return screen();
#else
    // The limit is lowered in a child because it would otherwise stay in force for the remaining
    // tests, and a crash there leaves the test process standing.
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        long pages = 0;
        // The first number in statm is the total size of the address space in pages, which is what
        // RLIMIT_AS limits. It is read after the fork, so it covers what the child inherited.
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t bytes = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) +
                             (static_cast<rlim_t>(headroomMiB) << 20);
        const rlimit limit{bytes, bytes};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
        try {
            // _exit skips exit handlers and does not flush the stdio buffers copied from the
            // parent, which would print test output twice. Any status but 0 is read as failure by
            // the parent.
            _exit(screen() ? 0 : 1);
        } catch (...) {
            _exit(2);
        }
    }
    int status = 0;
    // Waiting also reaps the child. One killed by a signal has not exited normally, so the check
    // below yields false.
    if (waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
#endif
}

// Times crafted over a sound run, the readings untouched: every difference of 64-bit times is taken
// without overflow, and the stand-ins across a stretch stay as few as the stretch may hold.
TEST(GyroSampleScreenTest, CraftedTimesCostNoMoreThanTheSamples) {
    constexpr int64_t kTop = std::numeric_limits<int64_t>::max();
    constexpr int64_t kBottom = std::numeric_limits<int64_t>::min();
    constexpr size_t n = 1000;
    const struct {
        const char* what;
        std::function<int64_t(size_t)> time;
        const char* fault;  // empty: the block serves
    } cases[] = {
        {"four just above 2^63, the rest from 2^62",
         [](size_t i) { return i < 4 ? kBottom + int64_t(i) * 2 : (int64_t(1) << 62) + int64_t(i) * 2; }, ""},
        {"near the top, a 2 s hole before the last dozen",
         [](size_t i) { return kTop - 4300 + int64_t(i) * 2 + (i >= n - 12 ? 2000 : 0); }, ""},
        {"from the bottom to the top",
         [](size_t i) { return i < n / 2 ? kBottom + int64_t(i) * 2 : kTop - 2 * int64_t(n - i); },
         "of motion from sample 500 are damaged or missing"},
        {"from the top to the bottom",
         [](size_t i) { return i < n / 2 ? kTop - 2 * int64_t(n / 2 - i) : kBottom + int64_t(i) * 2; },
         "500 of 1000 samples are damaged"},
    };
    for (const auto& c : cases) {
        std::vector<GyroSample> run = CameraRun(n);
        for (size_t i = 0; i < n; ++i) run[i].timestamp = c.time(i);
        const std::vector<uint8_t> bytes = Pack(run);
        for (size_t chunk : {n, size_t{7}, size_t{1}}) {
            SCOPED_TRACE(std::string(c.what) + ", chunks of " + std::to_string(chunk));
            // Eight stand-ins at the most for the one stretch held.
            const auto bounded = [&] { return Screen(bytes, chunk, run[0].timestamp).kept.size() <= n + 8; };
            ASSERT_TRUE(FinishesWithin(256, bounded));
            const Screened screened = Screen(bytes, chunk, run[0].timestamp);
            if (*c.fault == 0) {
                EXPECT_EQ(screened.fault, "");
            } else {
                EXPECT_NE(screened.fault.find(c.fault), std::string::npos) << screened.fault;
            }
            EXPECT_EQ(GyroSampleFault(bytes.data(), bytes.size()), screened.fault);
        }
    }
}

// A clock that steps back for good: the samples after the step wait for the record to resume only
// so long, then are left out as they come, so an hour of them costs no more than a few seconds.
TEST(GyroSampleScreenTest, AClockThatStepsBackForGoodCostsABoundedMemory) {
    constexpr size_t kSamples = 1000 * 4096;  // over an hour at 1 kHz
    constexpr size_t kChunk = 4096;
    // A single chunk is refilled throughout, so the test itself needs little memory and growth
    // comes from the screen. The samples total 4096000 * 56 bytes, about 229 MB, far above the 64
    // MiB allowed below.
    const auto screen = [&] {
        GyroSampleScreen screen(kSamples * kGyroSampleSize, kHoldStepMs);
        std::vector<GyroSample> chunk(kChunk, CameraRun(1)[0]);
        std::vector<uint8_t> kept;
        for (size_t at = 0; at < kSamples; at += kChunk) {
            for (size_t i = 0; i < kChunk; ++i) {
                // Times run 0 to 999, then fall back by 10^10 ms and go on rising by 1 ms from
                // there, so they never catch up with the record.
                chunk[i].timestamp = int64_t(at + i) - (at + i >= 1000 ? 10000000000 : 0);
            }
            screen.Take(reinterpret_cast<const uint8_t*>(chunk.data()), kChunk, &kept);
        }
        screen.Finish(&kept);
        return screen.Fault().find("samples are damaged (first: sample 1000: time goes back)") != std::string::npos;
    };
    // The waiting samples of today's hour take over 300 MB.
    EXPECT_TRUE(FinishesWithin(64, screen));
}

// A stretch before the clip's first frame is named as its start.
TEST(GyroSampleScreenTest, AStretchBeforeTheFirstFrameStartsAtTheStart) {
    std::vector<GyroSample> run = CameraRun(100);
    for (size_t i = 40; i < run.size(); ++i) run[i].timestamp += 2000;
    // The origin is the time of sample 40, where the hole ends. The hole from 78 to 2080 ms
    // therefore lies wholly before zero.
    const Screened screened = Screen(Pack(run), 7, run[40].timestamp);
    EXPECT_EQ(screened.fault, "");
    EXPECT_EQ(screened.described, "the start to 0.00 s");
}

// Readings are judged alone for the single reading a photo is levelled from.
TEST(GyroSampleScreenTest, ReadingFaultJudgesOneSample) {
    EXPECT_EQ(GyroReadingFault(CameraRun(1)[0]), "");
    GyroSample s = CameraRun(1)[0];
    s.gz = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(GyroReadingFault(s), "rotation rate no gyroscope reaches");
    s = CameraRun(1)[0];
    // A finite number is refused too when it is beyond the range for its kind, and the message
    // tells acceleration from rotation.
    s.ax = 4e6;
    EXPECT_EQ(GyroReadingFault(s), "acceleration no sensor reads");
}

TEST(GyroDataParserTest, RawPayloadCountsWholeSamplesOnly) {
    GyroDataParser parser(0);
    ASSERT_TRUE(parser.Parse(Pack({At(100), At(110)}, 8)));  // 120 bytes
    EXPECT_EQ(parser.Count(), 2);
    // The payload is kept whole, with its 8 trailing bytes; Count comes from whole samples, 120 /
    // 56 = 2.
    EXPECT_EQ(parser.Samples().size(), 120u);
    // A raw payload carries no type, and -1 stands for that.
    EXPECT_EQ(parser.DataType(), -1);
    GyroSample s;
    ASSERT_TRUE(parser.NextSample(&s));
    EXPECT_EQ(s.timestamp, 100);
    ASSERT_TRUE(parser.NextSample(&s));
    EXPECT_EQ(s.timestamp, 110);
    EXPECT_EQ(parser.CurrentTime(), 110);
    EXPECT_FALSE(parser.NextSample(&s));
    EXPECT_EQ(parser.Cursor(), 2);
}

TEST(GyroDataParserTest, StartTimestampIsGivenOrTheFirstSamples) {
    // Zero means no start was given, so the first sample's time is taken; a nonzero start is kept
    // even when the samples begin later.
    GyroDataParser unset(0);
    ASSERT_TRUE(unset.Parse(Pack({At(100), At(110)})));
    EXPECT_EQ(unset.StartTimestamp(), 100);
    GyroDataParser given(50);
    ASSERT_TRUE(given.Parse(Pack({At(100)})));
    EXPECT_EQ(given.StartTimestamp(), 50);
    GyroDataParser empty(0);
    // One byte short of a sample: parsing succeeds with nothing in it, and reads and seeks then
    // fail, index 0 included.
    ASSERT_TRUE(empty.Parse(std::vector<uint8_t>(55, 1)));
    EXPECT_EQ(empty.Count(), 0);
    EXPECT_EQ(empty.StartTimestamp(), 0);
    GyroSample s;
    EXPECT_FALSE(empty.NextSample(&s));
    EXPECT_FALSE(empty.SeekToTime(0));
    EXPECT_FALSE(empty.SeekToIndex(0));
}

TEST(GyroDataParserTest, DecodingFormTakesSamplesTimeAndTypeFromTheDecoder) {
    auto pb = std::make_shared<CppPbSerializer>();
    std::string payload;
    pb->SerializeGyro(Pack({At(1, 0.5), At(2)}), 777, 2, &payload);
    GyroDataParser parser(pb);
    EXPECT_EQ(parser.DataType(), -1);
    ASSERT_TRUE(parser.Parse(std::vector<uint8_t>(payload.begin(), payload.end())));
    EXPECT_EQ(parser.Count(), 2);
    // The start comes from the payload, not from the first sample, whose time is 1.
    EXPECT_EQ(parser.StartTimestamp(), 777);
    EXPECT_EQ(parser.DataType(), 2);
    GyroSample s;
    ASSERT_TRUE(parser.NextSample(&s));
    EXPECT_EQ(s.ax, 0.5);

    // The decoder rejects these bytes. The count and the cursor, which one read had moved to 1,
    // must survive.
    EXPECT_FALSE(parser.Parse({0x0A, 0x7F}));
    EXPECT_EQ(parser.Count(), 2);  // a failed parse changes nothing
    EXPECT_EQ(parser.Cursor(), 1);
}

TEST(GyroDataParserTest, Seeking) {
    GyroDataParser parser(0);
    ASSERT_TRUE(parser.Parse(Pack({At(100), At(110), At(120)})));
    EXPECT_FALSE(parser.SeekToTime(121));
    EXPECT_TRUE(parser.SeekToTime(100));
    EXPECT_EQ(parser.Cursor(), 0);
    // Between samples the cursor goes to the first one at or after the time, here 110, while
    // CurrentTime keeps the 105 asked for. A time past the last sample is refused.
    EXPECT_TRUE(parser.SeekToTime(105));
    EXPECT_EQ(parser.Cursor(), 1);
    EXPECT_EQ(parser.CurrentTime(), 105);
    EXPECT_TRUE(parser.SeekToTime(120));
    EXPECT_EQ(parser.Cursor(), 2);

    EXPECT_FALSE(parser.SeekToIndex(3));
    EXPECT_FALSE(parser.SeekToIndex(-1));
    EXPECT_EQ(parser.Cursor(), 2);
    // Seeking by index takes the current time from the sample itself, and the next read returns
    // that sample, not the one after it.
    EXPECT_TRUE(parser.SeekToIndex(1));
    EXPECT_EQ(parser.CurrentTime(), 110);
    GyroSample s;
    ASSERT_TRUE(parser.NextSample(&s));
    EXPECT_EQ(s.timestamp, 110);
}

TEST(GyroDataParserTest, RepeatToCountLaysCopiesEndToEnd) {
    GyroDataParser parser(0);
    ASSERT_TRUE(parser.Parse(Pack({At(100), At(110)})));
    // The second copy starts 3 ms after the first ends, so copies are shifted by 13 ms: 100, 110,
    // then 113, 123, then 126. The last copy is cut at the count, and the last time is returned.
    EXPECT_EQ(parser.RepeatToCount(5), 126);
    ASSERT_EQ(parser.Count(), 5);
    std::vector<int64_t> times;
    GyroSample s;
    while (parser.NextSample(&s)) times.push_back(s.timestamp);
    EXPECT_EQ(times, (std::vector<int64_t>{100, 110, 113, 123, 126}));

    // A count below the present one cuts the samples down.
    EXPECT_EQ(parser.RepeatToCount(1), 100);
    EXPECT_EQ(parser.Count(), 1);
    EXPECT_EQ(parser.Samples().size(), kGyroSampleSize);
}

TEST(GyroDataParserTest, DumpWritesOneLinePerSampleRelativeToTheStart) {
    GyroDataParser parser(90);
    // The three spare bytes must not produce a line.
    ASSERT_TRUE(parser.Parse(Pack({At(100, 0.1), At(110)}, 3)));
    const vel_testing::TempDir dir;
    const std::string path = dir.File("gyro.txt");
    parser.DumpToFile(path);
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Times are relative to the given start of 90. Doubles are written with 17 significant digits,
    // enough to read back the same value, which is why 0.1 looks inexact.
    EXPECT_EQ(text.str(),
              "10_0.10000000000000001_1.1000000000000001_2.1000000000000001_3.1000000000000001_"
              "4.0999999999999996_5.0999999999999996\n"
              "20_0_1_2_3_4_5\n");
    parser.DumpToFile("/nonexistent-dir/gyro.txt");  // nothing happens
}

}  // namespace
}  // namespace extra_info
