/*
 * Reads written files back for the tests at two levels: the raw box structure of an MP4, and its
 * decoded frames. The layout reader loads the file into memory and uses one bounded box walk at
 * each depth, from the top level down to the track fragments. The decoder goes through the asset
 * reader, where the output has to be added before reading starts. A box that does not fit or a
 * failed decoding step just ends the work early, so a short or empty result is the only sign of
 * trouble.
 */
#include "WriterTestUtil.h"

#include "EncoderTestUtil.h"
#include "TempDir.h"
#include "editor2/MediaAsset.h"
#include "editor2/reader/MediaAssetReader.h"
#include "editor2/reader/MediaAssetReaderOutput.h"

namespace vel_testing {
namespace {

// The caller must ensure four readable bytes. Each is widened before shifting, because a byte of
// 0x80 or more shifted by 24 would overflow a signed int.
uint32_t Be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

struct Box {
    std::string type;
    size_t payload = 0;  // offset of the payload
    size_t end = 0;
};

// The boxes between begin and end; stops at a box that does not fit.
std::vector<Box> Children(const std::vector<uint8_t>& d, size_t begin, size_t end) {
    std::vector<Box> boxes;
    size_t at = begin;
    while (at + 8 <= end) {
        uint64_t size = Be32(&d[at]);
        size_t header = 8;
        // Two sizes are special in MP4: 1 means a 64-bit size follows the type, making the header
        // 16 bytes, and 0 means the box runs to the end.
        if (size == 1) {
            if (at + 16 > end) break;
            size = (uint64_t(Be32(&d[at + 8])) << 32) | Be32(&d[at + 12]);
            header = 16;
        } else if (size == 0) {
            size = end - at;
        }
        // A size smaller than its header, such as 4, would put the payload beyond the box's own
        // end.
        if (size < header || at + size > end) break;
        boxes.push_back({std::string(reinterpret_cast<const char*>(&d[at + 4]), 4), at + header, at + size});
        at += size;
    }
    return boxes;
}

}  // namespace

Mp4Layout ReadMp4Layout(const std::string& path) {
    const std::vector<uint8_t> d = vel_testing::ReadFileBytes(path);
    Mp4Layout layout;
    for (const Box& top : Children(d, 0, d.size())) {
        if (top.type == "moov") {
            for (const Box& child : Children(d, top.payload, top.end)) layout.hasMvex |= child.type == "mvex";
        } else if (top.type == "moof") {
            std::vector<FragmentRun> runs;
            for (const Box& traf : Children(d, top.payload, top.end)) {
                if (traf.type != "traf") continue;
                FragmentRun run;
                for (const Box& box : Children(d, traf.payload, traf.end)) {
                    // Full boxes: version and flags first.
                    if (box.type == "tfhd" && box.payload + 8 <= box.end) run.trackId = Be32(&d[box.payload + 4]);
                    // Several runs in one track fragment are summed: counts of 30 and 12 give a
                    // single entry of 42.
                    if (box.type == "trun" && box.payload + 8 <= box.end) run.sampleCount += Be32(&d[box.payload + 4]);
                }
                runs.push_back(run);
            }
            layout.moofs.push_back(runs);
        }
    }
    return layout;
}

std::vector<DecodedFrame> DecodeVideo(const std::string& path, int* timeBaseNum, int* timeBaseDen) {
    std::vector<DecodedFrame> frames;
    auto asset = std::make_shared<vel::MediaAsset>(path);
    if (asset->Open() != nullptr) return frames;
    const auto tracks = asset->GetTracksOfType(AVMEDIA_TYPE_VIDEO);
    // Up to here the time base outputs are untouched, so callers should initialise them.
    if (tracks.empty()) return frames;
    *timeBaseNum = tracks[0]->timeBase.num;
    *timeBaseDen = tracks[0]->timeBase.den;
    auto reader = std::make_shared<vel::MediaAssetReader>(asset);
    auto output = std::make_shared<vel::MediaAssetReaderFrameOutput>(
        tracks[0], vel::OutputSettings{{vel::OutputSettingKey::kEnableVideoHwaccel, false}});
    reader->AddOutput(output);
    if (reader->StartReading() != nullptr) return frames;
    while (true) {
        std::shared_ptr<vel::MediaSample> sample;
        // End of stream and a read error both stop here, keeping the frames decoded so far.
        if (output->NextSample(sample) != nullptr || !sample) break;
        const auto frame = sample->GetFrame();
        frames.push_back({frame->pts, vel_testing::MeanLuma(*frame)});
    }
    return frames;
}

}  // namespace vel_testing
