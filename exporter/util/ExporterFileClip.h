// One clip of an export: its files, its source range and the speed of each stretch of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vel {

struct SpeedSegment {
    double factor = 1.0;  // output duration per unit of source duration: 2.0 is slow motion
    int64_t start = 0;    // first source moment, ms
    int64_t end = 0;      // last source moment, ms
};

class ExporterFileClip {
public:
    // Two files for a lens pair, one for a single file, none for a still image.
    ExporterFileClip(std::vector<std::string> files, int64_t start, int64_t end, std::vector<SpeedSegment> segments);
    ExporterFileClip(const std::string& path, int64_t start, int64_t end, std::vector<SpeedSegment> segments);

    // Output length in ms; the product of each segment is truncated as it is added.
    int64_t getDuration() const;
    std::vector<SpeedSegment> getSpeedSegments() const { return speedSegments; }
    // Segments whose factor equals `factor` exactly, in list order.
    std::vector<SpeedSegment> getSegmentsWithFactor(double factor) const;
    std::vector<std::string> getFiles() const { return files; }

    bool muteAudio = false;
    bool loop = false;  // background music: repeat to cover the export
    int64_t start = 0;
    int64_t end = 0;
    std::vector<SpeedSegment> speedSegments;
    std::vector<std::string> files;
};

// Sorts the segments by start and fills the gaps before, between and after them with factor 1.0
// stretches; segments are neither merged nor clipped to the clip.
std::vector<SpeedSegment> normalizeSegments(std::vector<SpeedSegment> segments, int64_t start, int64_t end);

}  // namespace vel
