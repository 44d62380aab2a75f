// Turns the audio tracks of the previewed timeline into one stream of mixed audio: 48 kHz stereo
// signed 16-bit, stamped with timeline milliseconds. Each track plays its clips in order: a file
// clip through a frame reader of its own and a filter chain with the clip's volume and fades, a
// gap as silence. The mixer weighs each track by its volume and is always fed from the track
// that lags furthest behind, so the tracks reach it in step.
//
// One caller at a time (the previewer's dispatcher thread).
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "editor2/MediaSample.h"
#include "editor2/codec/AudioMixer.h"
#include "editor2/codec/SisoFilter.h"
#include "editor2/preview2/AudioEmptyClipReader.h"
#include "editor2/preview2/Clip.h"
#include "editor2/preview2/FileClipFrameReader.h"
#include "editor2/preview2/RenderTrack.h"
#include "editor2/preview2/SourceManager.h"
#include "editor2/utils/Error.h"
#include "editor2/utils/SettingKeys.h"

namespace vel {

// Reader options (bool): silence the left or the right channel of every track sample.
constexpr OutputSettingKey kDisableLeftChannel = static_cast<OutputSettingKey>(40);
constexpr OutputSettingKey kDisableRightChannel = static_cast<OutputSettingKey>(41);

class AudioTrackReader {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr uint64_t kChannelLayout = 3;  // front left, front right

    struct ClipState {
        std::shared_ptr<Clip> clip;
        std::shared_ptr<FileClipFrameReader> reader;
        std::shared_ptr<AudioEmptyClipReader> emptyReader;
        std::shared_ptr<SisoFilterChain> filters;
        std::list<std::shared_ptr<MediaSample>> pending;
    };
    struct TrackState {
        int32_t index = 0;
        std::string name;
        std::shared_ptr<RenderTrack> track;
        std::vector<std::shared_ptr<ClipState>> clips;
        int32_t curClip = -1;
        int32_t nextClip = -1;
        int64_t lastMediaTimeMs = AV_NOPTS_VALUE;
        bool eof = false;
    };

    // The tracks are audio tracks already built for playback; the source manager outlives the
    // reader. Ends positioned at 0.
    AudioTrackReader(SourceManager* sourceManager, const std::vector<std::shared_ptr<RenderTrack>>& tracks,
                     const OutputSettings& settings);
    ~AudioTrackReader();
    AudioTrackReader(const AudioTrackReader&) = delete;
    AudioTrackReader& operator=(const AudioTrackReader&) = delete;

    void Seek(int64_t mediaTimeMs);
    // Success with no sample once the audio of all tracks has ended.
    std::shared_ptr<Error> NextSample(std::shared_ptr<MixedAudioSample>& out);

    // The filter chain's filters of a file clip as last built by a seek (tests and diagnostics).
    std::vector<std::shared_ptr<SisoFilter>> GetClipFilters(int32_t track, int32_t clip) const;

private:
    void ResetMixer();
    void SeekTrack(int32_t index, int64_t mediaTimeMs);
    std::shared_ptr<Error> NextSampleOfTrack(int32_t index, std::shared_ptr<MediaSample>& sample);
    std::shared_ptr<MediaSample> PostFilter(const std::shared_ptr<MediaSample>& sample);
    // Cuts a decoded frame to the clip's own source span (from the read start to the end before
    // the end cut-scene); empty when nothing of it lies inside.
    static std::shared_ptr<MediaSample> TrimToClip(const FileClip& clip, const std::shared_ptr<MediaSample>& sample);
    static void Unhook(ClipState& clip);

    SourceManager* sourceManager_;
    std::vector<std::shared_ptr<TrackState>> tracks_;
    std::list<std::shared_ptr<MixedAudioSample>> mixedSamples_;
    std::shared_ptr<AudioMixer> mixer_;
    int64_t positionMs_ = 0;
    bool dirty_ = false;
    OutputSettings settings_;
    bool disableLeft_ = false;
    bool disableRight_ = false;
    // Per track and clip: the filters of its chain (the chain does not hand them out).
    std::vector<std::vector<std::vector<std::shared_ptr<SisoFilter>>>> clipFilters_;
};

}  // namespace vel
