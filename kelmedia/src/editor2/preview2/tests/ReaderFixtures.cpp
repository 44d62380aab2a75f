/*
 * Builds clips and tracks over media files and reads clips back without a player. A clip goes onto
 * a track or into a SoloReader, which pairs one frame reader with one source; pictures that come
 * out can be told apart by the index FrameIndexOf reads from them.
 */
#include "ReaderFixtures.h"

#include "editor2/preview2/FileSource.h"

namespace vel_testing {

std::shared_ptr<vel::FileClip> MakeClip(const std::vector<std::string>& uris, int64_t srcStart, int64_t srcEnd,
                                        vel::TrackType type, const std::vector<vel::TimeScale>& scales,
                                        int64_t endCutscenes, double minScale) {
    return std::make_shared<vel::FileClip>(uris, srcStart, srcEnd, type, scales, endCutscenes, minScale, 1.0, 0, 0);
}

std::shared_ptr<vel::FileClip> MakeClip(TestMedia media, int64_t srcStart, int64_t srcEnd, vel::TrackType type,
                                        const std::vector<vel::TimeScale>& scales, int64_t endCutscenes,
                                        double minScale) {
    return MakeClip(std::vector<std::string>{vel_testing::TestMediaPath(media)}, srcStart, srcEnd, type, scales,
                    endCutscenes, minScale);
}

std::shared_ptr<vel::RenderTrack> MakeTrack(vel::TrackType type, const std::vector<std::shared_ptr<vel::Clip>>& clips) {
    auto track = std::make_shared<vel::RenderTrack>(type);
    for (const auto& clip : clips) track->AddClip(clip);
    return track;
}

int FrameIndexOf(const std::shared_ptr<vel::MediaSample>& sample) {
    if (!sample || !sample->GetFrame()) return -1;
    const AVFrame* frame = sample->GetFrame().get();
    // Only the first plane is looked at, with its own stride.
    return vel_testing::ReadFrameIndex(frame->data[0], frame->linesize[0], frame->width, frame->height);
}

SoloReader::SoloReader(const std::shared_ptr<vel::FileClip>& clip, vel::DecoderPool* pool,
                       const vel::OutputSettings& options)
    : reader(std::make_unique<vel::FileClipFrameReader>(clip, pool, options)) {
    // The source gets a bare pointer, so the reader must exist first and outlive it; members are
    // destroyed in reverse order, source before reader.
    source = std::make_unique<vel::FileSource>(vel::ShareGroup{reader.get()});
    prepareError = source->Prepare();
    // After a failed Prepare the reader stays unconnected, so check prepareError before reading.
    if (!prepareError) reader->Connect();
}

SoloReader::~SoloReader() {
    reader->Disconnect();
    reader->DetachSource();
}

std::vector<std::shared_ptr<vel::MediaSample>> SoloReader::ReadAll(std::shared_ptr<vel::Error>* error) {
    std::vector<std::shared_ptr<vel::MediaSample>> samples;
    for (;;) {
        std::shared_ptr<vel::MediaSample> sample;
        auto result = reader->NextSample(sample);
        // If the fourth call fails, the three samples already read are still returned and `error`
        // holds that failure; after a plain end it is null.
        if (error) *error = result;
        if (result || !sample) return samples;
        samples.push_back(sample);
    }
}

}  // namespace vel_testing
