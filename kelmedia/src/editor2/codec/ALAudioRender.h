// AudioRender on OpenAL: one device, one context, one source and four buffers that are filled,
// queued and recycled as the source plays them.
#pragma once

#include <atomic>
#include <mutex>
#include <set>
#include <vector>

#include <AL/al.h>
#include <AL/alc.h>

#include "editor2/codec/AudioRender.h"

namespace vel {

// 1 -> AL_FORMAT_MONO16, 2 -> AL_FORMAT_STEREO16; any other count is a fatal check.
ALenum GetFormat(int channels);

class ALAudioRender : public AudioRender {
public:
    static constexpr int kBufferCount = 4;

    ALAudioRender();
    ~ALAudioRender() override;
    ALAudioRender(const ALAudioRender&) = delete;
    ALAudioRender& operator=(const ALAudioRender&) = delete;

    void Configure(int channels, int sampleRate) override;
    void Play() override;
    void Pause() override;
    void Rewind() override;
    void Stop() override;
    bool Write(const unsigned char* data, int bytes) override;
    int GetLantencyUs() override;
    int GetPendingUs() override;
    void SetVolume(double gain) override;
    double GetVolume() override;

    bool EnsureConfigured();
    static bool HasOutputDevice();

private:
    using Lock = std::unique_lock<std::mutex>;

    // The *Locked forms run with mutex_ held.
    void ConfigureLocked(int channels, int sampleRate);
    void PlayLocked();
    void StopLocked();
    void SetVolumeLocked(double gain);
    bool EnsureConfiguredLocked();
    int GetLantencyUsLocked();
    bool DoPlay(Lock& lock, const unsigned char* data, int bytes);
    // Fills one buffer with the bytes and queues it; may wait (without the lock) for the source
    // to finish a buffer.
    bool QueueBuffer(Lock& lock, const unsigned char* data, int bytes);
    bool TakeBuffer(Lock& lock, ALuint* buffer);

    ALCcontext* context_ = nullptr;
    ALCdevice* device_ = nullptr;
    ALuint source_ = 0;
    ALuint buffers_[kBufferCount] = {0, 0, 0, 0};
    std::set<ALuint> freeBuffers_;
    int channels_ = 0;
    int sampleRate_ = 0;
    int bufferSize_ = 0;
    int bufferDurationUs_ = 0;
    std::vector<unsigned char> silence_;
    bool reportFailure_ = true;
    std::atomic<bool> configured_{false};
    bool playing_ = false;
    double volume_ = 1.0;

    // Serialises every OpenAL call of this render: Write runs on the audio thread while the
    // owner's control paths stop, rewind, pause or change the volume.
    std::mutex mutex_;
};

}  // namespace vel
