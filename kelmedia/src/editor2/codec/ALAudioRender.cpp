/*
 * Plays 16-bit PCM through OpenAL from a small ring of buffers. Write opens the device if needed,
 * then DoPlay fits the block to the buffer size and QueueBuffer obtains a buffer, fills it and
 * queues it. A failed write releases everything, and the next Write opens it again with the
 * remembered format, volume and play state. Public methods take the mutex once and continue in the
 * Locked forms; since the mutex is not recursive, calling a public locking method from inside
 * would deadlock.
 */
#include "editor2/codec/ALAudioRender.h"

#include <algorithm>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "llog/llog.h"

namespace vel {
namespace {

constexpr const char* kTag = "ALAudioRender";
// Matches the 16-bit formats GetFormat returns; the duration sums below depend on it.
constexpr int kBytesPerSample = 2;
// Longest wait for one buffer. With the queue full, a buffer must finish within this time or the
// write fails, so the first block, which fixes the buffer size, should stay shorter: at 48000 Hz
// stereo, 96000 bytes last 500 ms.
constexpr auto kProcessedWaitLimit = std::chrono::milliseconds(500);
constexpr auto kProcessedPollInterval = std::chrono::milliseconds(5);

// Logs "<operation> error: <code>" when OpenAL holds an error; true when it did.
bool ReportALError(const char* operation) {
    const ALenum error = alGetError();
    if (error == AL_NO_ERROR) return false;
    STLog::Instance().Error(kTag, "%s error: %d", operation, error);
    return true;
}

}  // namespace

ALenum GetFormat(int channels) {
    switch (channels) {
        case 1: return AL_FORMAT_MONO16;
        case 2: return AL_FORMAT_STEREO16;
        default: {
            char message[64];
            std::snprintf(message, sizeof(message), "channel count %d is not support", channels);
            CHECK_MSG(false, message);
            return AL_NONE;
        }
    }
}

ALAudioRender::ALAudioRender() = default;

// The owner must call Stop before destruction; a render still configured trips this check.
ALAudioRender::~ALAudioRender() { CHECK_MSG(!configured_, "ALAudioRender not released"); }

void ALAudioRender::Configure(int channels, int sampleRate) {
    Lock lock(mutex_);
    ConfigureLocked(channels, sampleRate);
}

// Stores the format even when opening fails, so EnsureConfiguredLocked can retry with it. Success
// shows in configured_, not in a return value.
void ALAudioRender::ConfigureLocked(int channels, int sampleRate) {
    channels_ = channels;
    sampleRate_ = sampleRate;
    const bool report = reportFailure_;
    // Only the first attempt logs a failure; otherwise each Write without a device would repeat
    // the message.
    reportFailure_ = false;

    if (alcIsExtensionPresent(nullptr, "ALC_ENUMERATION_EXT") != AL_TRUE) {
        if (report) LLOG(ERROR) << "ALC_ENUMERATION_EXT not exists.";
        return;
    }
    ALCdevice* device = alcOpenDevice(alcGetString(nullptr, ALC_DEFAULT_DEVICE_SPECIFIER));
    if (!device) {
        if (report) {
            const ALenum error = alGetError();
            if (error != AL_NO_ERROR) STLog::Instance().Error(kTag, "%s error: %d", "open device", error);
            LLOG(ERROR) << "Open device failed";
        }
        return;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context) {
        if (report) LLOG(ERROR) << "Create openal context failed";
        alcCloseDevice(device);
        return;
    }
    // The al calls below act on the current context, so this has to come before the source and
    // buffers are made.
    alcMakeContextCurrent(context);
    device_ = device;
    context_ = context;

    alGenSources(1, &source_);
    alSourcef(source_, AL_GAIN, 1.0f);
    alSource3f(source_, AL_POSITION, 0, 0, 0);
    alGenBuffers(kBufferCount, buffers_);
    // Only the names of the current buffers may be free; names of deleted ones must not linger.
    freeBuffers_.clear();
    freeBuffers_.insert(buffers_, buffers_ + kBufferCount);
    configured_.exchange(true);
}

void ALAudioRender::Play() {
    Lock lock(mutex_);
    PlayLocked();
}

void ALAudioRender::PlayLocked() {
    if (configured_) alSourcePlay(source_);
    // Recorded even without a device, so that playback starts once a later attempt configures one.
    playing_ = true;
}

void ALAudioRender::Pause() {
    Lock lock(mutex_);
    if (configured_) alSourcePause(source_);
    playing_ = false;
}

void ALAudioRender::Rewind() {
    Lock lock(mutex_);
    if (!configured_) return;
    // Clears any older error, so that the next check reports the call made here. The same pattern
    // recurs below.
    alGetError();
    // Rewinding puts the source in the initial state; OpenAL refuses to detach buffers from a
    // playing or paused source.
    alSourceRewind(source_);
    ReportALError("Rewind");
    alSourcei(source_, AL_BUFFER, 0);
    ReportALError("alSourcei AL_BUFFER 0");
    // Detaching empties the queue, so all four buffers are free again.
    freeBuffers_.clear();
    freeBuffers_.insert(buffers_, buffers_ + kBufferCount);
}

void ALAudioRender::Stop() {
    Lock lock(mutex_);
    StopLocked();
}

// Releases in dependency order: the source stops and lets go of its buffers before they are
// deleted, and the context goes before its device. Format, buffer size, volume and play state are
// kept for a later reopening. A second call does nothing.
void ALAudioRender::StopLocked() {
    if (!configured_) return;
    alGetError();
    alSourceStop(source_);
    alSourcei(source_, AL_BUFFER, 0);
    ReportALError("alSourcei AL_BUFFER 0");
    alDeleteSources(1, &source_);
    ReportALError("delete source");
    alDeleteBuffers(kBufferCount, buffers_);
    ReportALError("delete buffers");
    source_ = 0;
    std::fill(buffers_, buffers_ + kBufferCount, 0u);
    freeBuffers_.clear();
    if (context_) {
        alGetError();
        // A context must not be current when it is destroyed.
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        context_ = nullptr;
    }
    if (device_) {
        alcCloseDevice(device_);
        device_ = nullptr;
    }
    configured_.exchange(false);
    STLog::Instance().Info(kTag, "released");
}

bool ALAudioRender::Write(const unsigned char* data, int bytes) {
    Lock lock(mutex_);
    if (!configured_ && !EnsureConfiguredLocked()) return false;
    if (!DoPlay(lock, data, bytes)) {
        // Also drops a buffer that was taken but never queued, which would otherwise be missing
        // from the free set. If Stop ran during the wait, this returns at once.
        StopLocked();
        return false;
    }
    return true;
}

bool ALAudioRender::EnsureConfigured() {
    Lock lock(mutex_);
    return EnsureConfiguredLocked();
}

bool ALAudioRender::EnsureConfiguredLocked() {
    if (configured_) return true;
    ConfigureLocked(channels_, sampleRate_);
    if (!configured_) return false;
    if (playing_) PlayLocked();
    // ConfigureLocked has already set the gain to 1.0, so only another volume needs restoring.
    if (volume_ != 1.0) SetVolumeLocked(volume_);
    return true;
}

bool ALAudioRender::DoPlay(Lock& lock, const unsigned char* data, int bytes) {
    CHECK_EQ(configured_, true);
    // The first block fixes the buffer size, also across a reopening. 4096 bytes at 48000 Hz
    // stereo last 4096 * 1000000 / 192000 = 21333 microseconds; the product exceeds 32 bits, hence
    // the 64-bit arithmetic.
    if (bufferSize_ == 0) {
        bufferSize_ = bytes;
        bufferDurationUs_ = static_cast<int>(static_cast<int64_t>(bytes) * 1000000 /
                                             (static_cast<int64_t>(sampleRate_) * channels_ * kBytesPerSample));
        STLog::Instance().Info(kTag, "buffer duration %d microseconds", bufferDurationUs_);
    }
    if (bytes > bufferSize_) {
        // Queued as buffer-sized pieces; the remainder goes as it is, so no silence is inserted
        // in the middle of the stream.
        STLog::Instance().Info(kTag, "block of %d bytes larger than the buffer size %d, queued in pieces", bytes,
                               bufferSize_);
        // With a buffer size of 4096, a block of 10000 bytes is queued as 4096, 4096 and 1808.
        for (int offset = 0; offset < bytes; offset += bufferSize_) {
            if (!QueueBuffer(lock, data + offset, std::min(bufferSize_, bytes - offset))) return false;
        }
        return true;
    }
    if (bytes < bufferSize_) {
        STLog::Instance().Info(kTag, "buffer size smaller than first one, assume it's the last buffer");
        // Zero is silence in signed 16-bit audio, so the padding after the data is not heard.
        silence_.assign(static_cast<size_t>(bufferSize_), 0);
        std::memcpy(silence_.data(), data, static_cast<size_t>(bytes));
        data = silence_.data();
        bytes = bufferSize_;
    }
    return QueueBuffer(lock, data, bytes);
}

// Hands out a never-queued buffer first, else waits for the source to finish one. A recycled
// buffer goes straight to the caller, not into freeBuffers_, so the set holds just the buffers
// unused since the last configure or rewind.
bool ALAudioRender::TakeBuffer(Lock& lock, ALuint* buffer) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        // The lock is let go while waiting: Stop may have released the source meanwhile.
        if (!configured_) return false;
        if (!freeBuffers_.empty()) {
            *buffer = *freeBuffers_.begin();
            freeBuffers_.erase(freeBuffers_.begin());
            return true;
        }
        alGetError();
        ALint processed = 0;
        alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
        if (ReportALError("check processed source")) return false;
        if (processed > 0) break;
        if (std::chrono::steady_clock::now() - start > kProcessedWaitLimit) {
            LLOG(ERROR) << "timed out to wait processed buffer";
            return false;
        }
        // Releasing the mutex lets Stop, Pause or volume changes through during the wait;
        // configured_ is therefore tested again on each round.
        lock.unlock();
        std::this_thread::sleep_for(kProcessedPollInterval);
        lock.lock();
    }
    alSourceUnqueueBuffers(source_, 1, buffer);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        STLog::Instance().Error(kTag, "unqueue buffer met error: %d", error);
        return false;
    }
    return true;
}

bool ALAudioRender::QueueBuffer(Lock& lock, const unsigned char* data, int bytes) {
    ALuint buffer = 0;
    if (!TakeBuffer(lock, &buffer)) return false;
    alGetError();
    alBufferData(buffer, GetFormat(channels_), data, bytes, sampleRate_);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        STLog::Instance().Error(kTag, "buffer data error: %d", error);
        return false;
    }
    alSourceQueueBuffers(source_, 1, &buffer);
    error = alGetError();
    if (error != AL_NO_ERROR) {
        STLog::Instance().Error(kTag, "queue buffer error: %d", error);
        return false;
    }
    ALint state = 0;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    // A source that ran out of data has stopped and would not resume by itself when a buffer is
    // added.
    if (state != AL_PLAYING) alSourcePlay(source_);
    return true;
}

int ALAudioRender::GetLantencyUs() {
    Lock lock(mutex_);
    return GetLantencyUsLocked();
}

// Counts whole buffers: with one free and one processed, 4 - 1 - 1 = 2 remain, giving 42666
// microseconds at 21333 each. The part already played of the current buffer is still included.
int ALAudioRender::GetLantencyUsLocked() {
    if (!configured_) return 0;
    alGetError();
    ALint processed = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        STLog::Instance().Error(kTag, "get buffer processed met error: %d", error);
        return 0;
    }
    const int bufferProcessing = kBufferCount - static_cast<int>(freeBuffers_.size()) - processed;
    CHECK_OP(bufferProcessing, 0, >=);
    return bufferDurationUs_ * bufferProcessing;
}

// Finer than GetLantencyUs, as it subtracts the play position. With 1024-frame buffers, three
// queued and an offset of 1500, 1572 frames are left, or 32750 microseconds at 48000 Hz.
int ALAudioRender::GetPendingUs() {
    Lock lock(mutex_);
    if (!configured_ || bufferSize_ == 0) return 0;
    alGetError();
    ALint state = 0;
    ALint offset = 0;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
    if (ReportALError("get source offset")) return 0;
    // A stopped source has played all it held; the offset counts from the first buffer still queued.
    if (state != AL_PLAYING && state != AL_PAUSED) return state == AL_INITIAL ? GetLantencyUsLocked() : 0;
    const int64_t frames = static_cast<int64_t>(bufferSize_) / (channels_ * kBytesPerSample);
    // Includes processed buffers not yet unqueued; the offset covers them too, so they cancel out.
    const int64_t queued = kBufferCount - static_cast<int64_t>(freeBuffers_.size());
    const int64_t left = std::max<int64_t>(0, queued * frames - offset);
    return static_cast<int>(left * 1000000 / sampleRate_);
}

void ALAudioRender::SetVolume(double gain) {
    Lock lock(mutex_);
    SetVolumeLocked(gain);
}

void ALAudioRender::SetVolumeLocked(double gain) {
    // Remembered before the check, so a volume set without a device is applied on opening.
    volume_ = gain;
    if (!configured_) return;
    alGetError();
    alSourcef(source_, AL_GAIN, static_cast<float>(gain));
    ReportALError("alSourcef AL_GAIN");
}

double ALAudioRender::GetVolume() {
    Lock lock(mutex_);
    if (!configured_) return volume_;
    alGetError();
    ALfloat gain = 0;
    alGetSourcef(source_, AL_GAIN, &gain);
    if (ReportALError("alGetSourcef AL_GAIN")) return volume_;
    // The gain comes back in float precision, so 0.1 does not compare equal to the double that was
    // set.
    return gain;
}

// Looks at the default device's name without opening it, so true does not promise that Configure
// will succeed.
bool ALAudioRender::HasOutputDevice() {
    if (alcIsExtensionPresent(nullptr, "ALC_ENUMERATION_EXT") != AL_TRUE) {
        STLog::Instance().Info(kTag, "ALC_ENUMERATION_EXT not exists.");
        return false;
    }
    const ALCchar* name = alcGetString(nullptr, ALC_DEFAULT_DEVICE_SPECIFIER);
    return name != nullptr && name[0] != '\0';
}

}  // namespace vel
