/*
 * Builds media samples and groups them by moment. Each constructor gives its sample a fresh meta
 * record, while a group copies vectors of shared pointers, so its samples remain the same objects
 * other holders see.
 */
#include "editor2/MediaSample.h"

namespace vel {

MediaSample::MediaSample(const std::shared_ptr<AVFrame>& frame) : meta_(std::make_shared<MediaSampleMeta>()) {
    SetFrame(frame);
}

MediaSample::MediaSample(const std::shared_ptr<AVPacket>& packet)
    : packet_(packet), meta_(std::make_shared<MediaSampleMeta>()) {}

VideoSampleGroup::VideoSampleGroup(const std::vector<std::shared_ptr<MediaSample>>& samples) : samples(samples) {}

VideoSampleGroup::VideoSampleGroup(const std::vector<std::shared_ptr<MediaSample>>& samples,
                                   const std::vector<std::shared_ptr<MediaSample>>& cutsceneSamples)
    : samples(samples), cutsceneSamples(cutsceneSamples) {}

std::vector<std::shared_ptr<MediaSample>> VideoSampleGroup::GetAllSamples() const {
    std::vector<std::shared_ptr<MediaSample>> all(samples);
    all.insert(all.end(), cutsceneSamples.begin(), cutsceneSamples.end());
    return all;
}

// Writes through the shared meta records, so other holders see the new serial too; no sample or
// meta may be null.
void VideoSampleGroup::SetSerialId(int32_t serialId) {
    for (const auto& sample : samples) sample->GetMeta()->serialId = serialId;
    for (const auto& sample : cutsceneSamples) sample->GetMeta()->serialId = serialId;
}

}  // namespace vel
