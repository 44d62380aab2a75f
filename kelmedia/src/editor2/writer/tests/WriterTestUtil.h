// Helpers of the writer tests: MP4 fragment listing, decoding a written file back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vel_testing {

// One track run of a movie fragment: the track and its sample count.
struct FragmentRun {
    uint32_t trackId = 0;
    uint32_t sampleCount = 0;
};
struct Mp4Layout {
    bool hasMvex = false;                         // the movie header announces fragments
    std::vector<std::vector<FragmentRun>> moofs;  // one entry per movie fragment, in file order
};
// Walks the top-level boxes of an MP4 file and the runs inside each moof.
Mp4Layout ReadMp4Layout(const std::string& path);

// A decoded video frame: its time in the stream's time base and its mean luma.
struct DecodedFrame {
    int64_t pts = 0;
    double meanLuma = 0;
};
// Reads the first video track through the media asset reader (software decoding); the time base
// is the track's.
std::vector<DecodedFrame> DecodeVideo(const std::string& path, int* timeBaseNum, int* timeBaseDen);

}  // namespace vel_testing
