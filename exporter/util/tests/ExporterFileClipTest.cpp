/*
 * Runs clips through normalisation and checks the resulting segment list, the output duration, the
 * lookup by factor and the stored files and flags. The table cases compare the whole list, fillers
 * included, as well as the length in ms.
 */
#include <gtest/gtest.h>

#include "exporter/util/ExporterFileClip.h"

namespace vel {

// Defined in vel, beside SpeedSegment, so that argument-dependent lookup finds it when vectors of
// segments are compared; the struct has no comparison of its own.
bool operator==(const SpeedSegment& a, const SpeedSegment& b) {
    return a.factor == b.factor && a.start == b.start && a.end == b.end;
}

// GoogleTest finds this by the same lookup and prints readable segments when a comparison fails.
std::ostream& operator<<(std::ostream& os, const SpeedSegment& s) {
    return os << "{" << s.factor << ", " << s.start << ", " << s.end << "}";
}

}  // namespace vel

namespace {

using vel::ExporterFileClip;
using vel::SpeedSegment;

// `given` goes to the constructor, `normalised` is the full list expected back, and `duration` is
// the expected output length in ms, written as a sum where that shows the parts.
struct SegmentCase {
    const char* name;
    int64_t start;
    int64_t end;
    std::vector<SpeedSegment> given;
    std::vector<SpeedSegment> normalised;
    int64_t duration;
};

TEST(ExporterFileClipTest, NormalisesSegmentsAndSumsTheOutputDuration) {
    // Durations follow from overlap times factor: "reversed input" gives 1000 + 500 + 1000 + 2000
    // + 1000 = 5500. A segment that only touches the clip adds 0 yet stays in the list.
    const std::vector<SegmentCase> cases = {
        {"no segments", 0, 5000, {}, {{1.0, 0, 5000}}, 5000},
        {"slow middle", 0, 5000, {{2.0, 1000, 2000}}, {{1.0, 0, 1000}, {2.0, 1000, 2000}, {1.0, 2000, 5000}}, 6000},
        {"reversed input",
         0,
         5000,
         {{2.0, 3000, 4000}, {0.5, 1000, 2000}},
         {{1.0, 0, 1000}, {0.5, 1000, 2000}, {1.0, 2000, 3000}, {2.0, 3000, 4000}, {1.0, 4000, 5000}},
         5500},
        {"adjacent segments need no filler",
         0,
         3000,
         {{2.0, 1000, 2000}, {0.5, 0, 1000}},
         {{0.5, 0, 1000}, {2.0, 1000, 2000}, {1.0, 2000, 3000}},
         500 + 2000 + 1000},
        // 1.5 becomes 1, then 1 + 1.5 becomes 2; truncating once at the end would give 3.
        {"truncation at every step", 0, 6, {{0.5, 0, 3}, {0.5, 3, 6}}, {{0.5, 0, 3}, {0.5, 3, 6}}, 2},
        {"half of 3 ms adds 1", 0, 3, {{0.5, 0, 3}}, {{0.5, 0, 3}}, 1},
        {"segment touching the clip's end", 0, 5000, {{2.0, 5000, 6000}}, {{1.0, 0, 5000}, {2.0, 5000, 6000}}, 5000},
        {"segment touching the clip's start", 0, 5000, {{2.0, -1000, 0}}, {{2.0, -1000, 0}, {1.0, 0, 5000}}, 5000},
        {"segment crossing the start stays whole",
         0,
         5000,
         {{2.0, -1000, 1000}},
         {{2.0, -1000, 1000}, {1.0, 1000, 5000}},
         2000 + 4000},
        {"segment past the clip's end counts its overlap",
         1000,
         3000,
         {{3.0, 2000, 9000}},
         {{1.0, 1000, 2000}, {3.0, 2000, 9000}},
         1000 + 3000},
    };
    for (const SegmentCase& c : cases) {
        ExporterFileClip clip("a.mp4", c.start, c.end, c.given);
        EXPECT_EQ(clip.getSpeedSegments(), c.normalised) << c.name;
        EXPECT_EQ(clip.getDuration(), c.duration) << c.name;
    }
}

TEST(ExporterFileClipTest, KeepsFilesAndStartsWithBothFlagsOff) {
    ExporterFileClip single("/media/one.mp4", 10, 20, {});
    EXPECT_EQ(single.getFiles(), std::vector<std::string>{"/media/one.mp4"});
    EXPECT_FALSE(single.muteAudio);
    EXPECT_FALSE(single.loop);
    EXPECT_EQ(single.start, 10);
    EXPECT_EQ(single.end, 20);

    ExporterFileClip pair(std::vector<std::string>{"a.mp4", "b.mp4"}, 0, 1, {});
    EXPECT_EQ(pair.getFiles(), (std::vector<std::string>{"a.mp4", "b.mp4"}));
    // The vector type is spelled out because a bare {} would fit both constructors.
    ExporterFileClip still(std::vector<std::string>{}, 0, 3000, {});
    EXPECT_TRUE(still.getFiles().empty());
    // The length comes from the range and its segments alone, so a clip without files still has
    // one.
    EXPECT_EQ(still.getDuration(), 3000);
}

TEST(ExporterFileClipTest, MatchesSegmentFactorsExactly) {
    // As a double 2.0000001 differs from 2.0, but as a float it would round to 2.0, so a narrower
    // comparison would fail here. The four segments leave five gaps, which begin at 0, 2000, 4000,
    // 6000 and 8000.
    ExporterFileClip clip("a.mp4", 0, 10000,
                          {{2.0, 1000, 2000}, {2.0000001, 3000, 4000}, {2.0, 5000, 6000}, {0.5, 7000, 8000}});
    EXPECT_EQ(clip.getSegmentsWithFactor(2.0), (std::vector<SpeedSegment>{{2.0, 1000, 2000}, {2.0, 5000, 6000}}));
    EXPECT_EQ(clip.getSegmentsWithFactor(2.0000001), (std::vector<SpeedSegment>{{2.0000001, 3000, 4000}}));
    EXPECT_TRUE(clip.getSegmentsWithFactor(2.01).empty());
    EXPECT_TRUE(clip.getSegmentsWithFactor(1.9999999).empty());
    // The fillers are segments too.
    EXPECT_EQ(clip.getSegmentsWithFactor(1.0).size(), 5u);
}

}  // namespace
