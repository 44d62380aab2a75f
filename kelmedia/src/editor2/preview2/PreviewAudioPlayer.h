// Plays the preview's mixed audio and leads the play clock that paces the video with what the
// device has played. Incoming PCM (48 kHz stereo, signed 16-bit interleaved) is cut into 20 ms
// buffers; the audio thread writes a buffer to the render once the clock is within kAheadMs of its
// time, and drops buffers the clock has passed by more than 100 ms. While the device plays, the
// clock reads the device's played position; while it has run dry with the next buffer at hand,
// the clock waits at the end of what was played.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "editor2/MediaSample.h"
#include "editor2/codec/AudioMixer.h"
#include "editor2/codec/AudioRender.h"
#include "editor2/preview2/MonotonicClock.h"
#include "editor2/preview2/PlayClock.h"
#include "editor2/utils/Error.h"

namespace vel {

class PreviewAudioPlayer : public ClockMaster {
public:
    static constexpr int32_t kBufferMs = 20;
    // How far ahead of the clock a buffer is written: what the device holds beyond the one playing.
    static constexpr int32_t kAheadMs = 2 * kBufferMs;

    struct AudioData {
        std::vector<uint8_t> data;
        std::vector<std::shared_ptr<MediaSampleMeta>> metas;
        int32_t size = 0;
        int64_t timeMs = 0;
    };
    struct TrackPlayStatus {
        std::string trackName;
        int32_t clipIndex = -1;
        int64_t srcTimeMs = AV_NOPTS_VALUE;
    };
    struct PlayStatus {
        int64_t lastPlayedMs = AV_NOPTS_VALUE;
        std::map<std::string, TrackPlayStatus> tracks;
    };

    // The clock may be null (detached). Without a render the OpenAL render is used; the wait
    // clock times the audio thread's short waits.
    explicit PreviewAudioPlayer(PlayClock* clock, std::shared_ptr<AudioRender> render = nullptr,
                                std::shared_ptr<MonotonicClock> waitClock = SteadyClock());
    ~PreviewAudioPlayer() override;
    PreviewAudioPlayer(const PreviewAudioPlayer&) = delete;
    PreviewAudioPlayer& operator=(const PreviewAudioPlayer&) = delete;

    // Once only: a second call ends the process.
    void StartPlay();
    // From one thread only. The frame must be 48 kHz stereo S16; anything else ends the process.
    std::shared_ptr<Error> EnqueueSample(const std::shared_ptr<MixedAudioSample>& sample);
    void SetPlayClock(PlayClock* clock);
    // Drops queued and partly filled buffers and what the device holds.
    void Flush();
    void SetVolume(double volume);
    double GetVolume();
    void SetMute(bool mute);
    bool IsQueueEmpty();
    PlayStatus GetPlayStatus();
    // Media time of the audio being heard: the end of the last buffer the device took less what it
    // has not played yet (without a device, the end of the last buffer written); AV_NOPTS_VALUE
    // before the first write.
    int64_t GetHeardMs();
    void Release();

    bool LeadMs(int64_t* ms) override;

private:
    using Lock = std::unique_lock<std::mutex>;

    void Loop();
    // Parks the audio thread, runs the work with mutex_ held, lets the thread go again.
    template <typename Work>
    void Suspended(Work&& work);
    // False when the wait was cut short by a release or a suspension request.
    bool WaitFor(int64_t ms);
    bool Interrupted() const { return released_ || suspendRequested_; }

    std::thread thread_;
    bool released_ = false;
    std::atomic<bool> started_{false};
    bool suspendRequested_ = false;
    std::atomic<bool> suspended_{false};
    const int32_t channels_ = 2;
    const int32_t sampleRate_ = 48000;
    const int32_t frameBytes_ = 2 * channels_;
    const int32_t bufferSamples_ = sampleRate_ * kBufferMs / 1000;
    const int32_t bufferBytes_ = frameBytes_ * bufferSamples_;
    std::atomic<PlayClock*> clock_;
    std::mutex mutex_;
    std::condition_variable cond_;
    std::deque<std::shared_ptr<AudioData>> queue_;
    std::shared_ptr<AudioData> filling_;
    std::shared_ptr<AudioRender> render_;
    std::shared_ptr<MonotonicClock> waitClock_;
    double volume_ = 1.0;
    int64_t lastPlayedMs_ = AV_NOPTS_VALUE;
    // End of what the device took since the last flush; AV_NOPTS_VALUE when it took nothing.
    int64_t deviceEndMs_ = AV_NOPTS_VALUE;
    // Time of the buffer the audio thread holds.
    int64_t heldMs_ = AV_NOPTS_VALUE;
    std::map<std::string, TrackPlayStatus> trackStatus_;
};

}  // namespace vel
