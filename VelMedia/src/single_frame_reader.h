// Decodes one track of one file on demand: the video frame of a time, or a run of audio samples
// from a sample position. Nothing is read ahead; a call decodes only as far as it needs and seeks
// only to go back or to jump a second or more. One caller at a time decodes (the reader's lock).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "editor2/MediaSample.h"
#include "editor2/utils/SettingKeys.h"

struct AVFrame;

namespace vel {
class AudioResampler;
class FileClip;
class MediaAssetReader;
class MediaAssetReaderFrameOutput;
struct MediaAssetTrack;
}  // namespace vel

namespace velmedia {

class SingleFrameReader {
public:
    static constexpr int32_t kOk = 0;
    static constexpr int32_t kWrongMediaType = -1;
    static constexpr int32_t kNoFrame = -2;
    static constexpr int32_t kAudioEnded = -3;

    // mediaType: 0 video, 1 audio; trackIndex among the file's tracks of that type.
    SingleFrameReader(std::shared_ptr<vel::FileClip> clip, int32_t mediaType, int32_t trackIndex);
    ~SingleFrameReader();
    SingleFrameReader(const SingleFrameReader&) = delete;
    SingleFrameReader& operator=(const SingleFrameReader&) = delete;

    // Opens the clip's first file and sets up the decoder with the settings. Called once, before
    // the reader is shared.
    bool Prepare(vel::OutputSettings settings);

    // The first frame at or after the clip time (the last one when the search meets the end);
    // its metadata carries the frame's file time. kNoFrame leaves the sample empty.
    int32_t ReadFrame(std::shared_ptr<vel::MediaSample>& sample, int64_t timeMs);

    // Writes sampleCount 32-bit float samples from the clip's sample position `startSample` into
    // one buffer per channel of the track (ChannelCount buffers): exactly the samples a decode of
    // the whole track from its start gives there, whatever was read before (after a seek into the
    // track, AAC's noise-substituted bands hold other noise of the same energy: the decoder's noise
    // generator is only reproduced from the start). A start at or past
    // the last decodable sample writes nothing and gives kOk; a run that reaches past it writes
    // the samples up to it and gives kAudioEnded.
    int32_t ExtractAudio(int64_t startSample, int64_t sampleCount, float** channels);

    // Samples per channel that decode from the clip's start to the track's end (the tail is
    // decoded to find it). Audio readers only; 0 otherwise.
    int64_t DecodedSampleCount();

    int32_t GetMediaType() const { return mediaType_; }
    // Channels of the audio track as its file announces them (0 before Prepare or for video).
    int32_t ChannelCount() const { return channels_; }

private:
    // A decoded audio frame in 32-bit float planar at the track's channel count, and the file's
    // sample position of its first sample.
    struct AudioChunk {
        std::shared_ptr<AVFrame> frame;
        int64_t position = 0;
        int64_t End() const;
    };

    void StartReadingOnce();
    bool NeedsSeek(int64_t fileTimeMs) const;
    // Lands on the key frame at or before the target (track time base) and drops what was queued.
    void SeekTo(int64_t target);
    int64_t MsToTrack(int64_t ms) const;
    int64_t TrackToMs(int64_t pts) const;
    // Turns a decoded frame into chunks (appended to pendingAudio_); false when it cannot.
    bool QueueAudioFrame(const std::shared_ptr<vel::MediaSample>& sample);
    // The next chunk in decoding order; false at the end of the track.
    bool NextAudioChunk(AudioChunk& chunk);
    // Samples decoded and dropped before a position reached by a seek.
    int64_t PrerollSamples() const;
    // Seeks ahead of the position and forgets every decoded chunk.
    void SeekAudio(int64_t position);
    // Reopens the file with a fresh decoder at its start; false when it cannot.
    bool RestartAudio();
    // The file position right after the last sample that decodes.
    int64_t DecodeToEnd();
    // The chunk holding the file's sample position, decoded exactly; false past the track's end.
    bool FindAudioChunk(int64_t position, AudioChunk& chunk);

    std::shared_ptr<vel::FileClip> clip_;
    std::shared_ptr<vel::MediaAssetTrack> track_;
    std::shared_ptr<vel::MediaAssetReader> assetReader_;
    std::shared_ptr<vel::MediaAssetReaderFrameOutput> output_;
    int64_t lastTimeMs_ = 0;
    std::shared_ptr<vel::MediaSample> lastSample_;
    int32_t mediaType_ = 0;
    std::mutex mutex_;
    int32_t trackIndex_ = 0;
    vel::OutputSettings settings_;

    // Audio.
    int32_t channels_ = 0;
    int32_t sampleRate_ = 0;
    std::unique_ptr<vel::AudioResampler> resampler_;
    // The frame the last request stopped in: a request that continues there starts with it.
    AudioChunk held_;
    // Converted frames not handed out yet (a conversion may give more than one).
    std::deque<AudioChunk> pendingAudio_;
    // Position right after the last chunk, for frames without a timestamp.
    int64_t nextPosition_ = 0;
    static constexpr int64_t kUnknownPosition = INT64_MIN;
    // Position right after the last chunk handed out since the decoder last started: where
    // decoding on continues exactly; unknown after a seek.
    int64_t cursor_ = 0;
    // The file position right after the last decodable sample; -1 until it is known.
    int64_t decodedEnd_ = -1;
};

}  // namespace velmedia
