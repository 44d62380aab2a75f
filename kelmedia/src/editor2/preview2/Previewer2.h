// The timeline preview player. Its owner hands it one video track and any audio tracks, a video
// render callback and a notifier, then prepares, plays, pauses, seeks, loops and releases it.
// Everything that touches readers runs on the player's own dispatcher thread in posting order;
// the public operations are cheap and may be called from any thread. Video groups are released
// at their media time by the video queue's play clock; the audio player plays the mixed audio of
// every track and, while the device plays, leads that clock with the device's played position.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "editor2/MediaSample.h"
#include "editor2/codec/AudioMixer.h"
#include "editor2/preview2/AudioTrackReader.h"
#include "editor2/preview2/CSVideoTrackReader.h"
#include "editor2/preview2/PreviewAudioPlayer.h"
#include "editor2/preview2/RenderTrack.h"
#include "editor2/preview2/SourceManager.h"
#include "editor2/preview2/VideoQueue.h"
#include "editor2/utils/Error.h"
#include "editor2/utils/PreviewerNotifyType.h"
#include "editor2/utils/SettingKeys.h"
#include "eventloop/EventDispatcher.h"

namespace vel {

enum PreviewerState : int32_t { IDLE = 0, PREPARED = 1, PLAYING = 2 };
std::ostream& operator<<(std::ostream& os, PreviewerState state);

enum PreviewerEventType : int {
    kPrepareEvent = 1,
    kPlayEvent = 2,
    kReleaseEvent = 4,
    kSeekEvent = 5,
    kPullEvent = 20,
};

class Previewer2 : public EventHandler, public std::enable_shared_from_this<Previewer2> {
public:
    using VideoRender = std::function<void(const std::shared_ptr<VideoSampleGroup>&)>;

    struct TrackPosition {
        std::string trackName;
        int32_t clipIndex = 0;
        int64_t srcTimeMs = AV_NOPTS_VALUE;
        int64_t repeatOffsetMs = AV_NOPTS_VALUE;
    };
    struct PlayPosition {
        std::map<std::string, TrackPosition> tracks;
        int64_t position = 0;
    };

    Previewer2();
    // Release must have run.
    ~Previewer2() override;
    Previewer2(const Previewer2&) = delete;
    Previewer2& operator=(const Previewer2&) = delete;

    void SetSource(const std::vector<std::shared_ptr<RenderTrack>>& tracks);
    void SetVideoRender(const VideoRender& render);
    void SetNotifier(const PreviewerNotifier& notifier);
    void SetOutputSettings(const OutputSettings& settings);
    void SetCutscenesCacheRoot(const std::string& root);

    // Once only; the outcome arrives as a PREPARE notification.
    void PrepareAsync(int64_t startMs);
    void Play();
    void Pause();
    // Answers the seek's serial (-1 when refused); the outcome arrives as a SEEK notification.
    int32_t Seek(int64_t ms);
    // A rate that is not a finite number above 0 is refused.
    void SetPlayRate(double rate);
    void SetVolume(double volume);
    double GetVolume();
    PlayPosition GetPlayPosition();
    // Media time of the audio being heard (see PreviewAudioPlayer::GetHeardMs); AV_NOPTS_VALUE
    // before any audio was written or without audio.
    int64_t GetAudioPlayingMs();

    int64_t GetDurationMs();
    bool IsPaused() const { return paused_.load(); }
    bool IsSeeking() const { return seek_time_ms_.load() != -1; }
    int32_t GetSerialId() const { return serial_id_.load(); }

    // Blocks until the readers and threads of the playback are gone. Never from the notifier.
    void Release();

    // Test seam: while held, every preparation waits before it opens its readers (as on a loaded
    // machine) until the hold is lifted or its player is released.
    static void HoldPreparationsForTesting(bool hold);
    // Test seam: players prepared from now on show each picture this much after its sound.
    static void DelayPicturesForTesting(int64_t ms);

    void HandleEvent(const std::shared_ptr<Event>& event) override;

private:
    void Notify(PreviewerNotifyType type, int value, int extra, const std::string& domain, const std::string& desc);
    void NotifyError(PreviewerNotifyType type, const Error& error, int extra);
    void Post(int type);

    void PerformPrepareAsync(const std::shared_ptr<Event>& event);
    void PerformPlay();
    void PerformSeek(const std::shared_ptr<Event>& event);
    void PerformPull();
    void PerformRelease(const std::shared_ptr<Event>& event);
    std::shared_ptr<Error> NextSampleGroup(bool firstGroup);

    std::atomic<bool> released_{false};
    std::vector<std::shared_ptr<RenderTrack>> tracks_;
    VideoRender video_render_;
    PreviewerNotifier notifier_;
    std::shared_ptr<EventDispatcher> dispatcher_;
    std::atomic<bool> prepared_{false};
    PreviewerState state_ = IDLE;
    std::atomic<int64_t> seek_time_ms_{-1};
    double play_rate_ = 1.0;
    double duration_ms_ = 0;
    std::mutex audio_mutex_;
    std::shared_ptr<PreviewAudioPlayer> audio_player_;
    double volume_ = 1.0;
    std::mutex mutex_;
    std::shared_ptr<VideoQueue> video_queue_;
    std::shared_ptr<SourceManager> source_manager_;
    std::shared_ptr<CSVideoTrackReader> video_reader_;
    std::shared_ptr<AudioTrackReader> audio_reader_;
    std::shared_ptr<MixedAudioSample> parked_audio_sample_;
    std::atomic<bool> paused_{true};
    int64_t audio_time_ms_ = AV_NOPTS_VALUE;
    bool audio_end_ = false;
    bool video_end_ = false;
    bool complete_pending_ = false;
    std::atomic<int32_t> serial_id_{0};
    int32_t current_serial_id_ = 0;
    OutputSettings output_settings_;
    std::string cutscenes_cache_root_;
};

}  // namespace vel
