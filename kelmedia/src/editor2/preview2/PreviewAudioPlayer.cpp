/*
 * Cuts mixed PCM into fixed buffers on the caller's thread and writes them to the render from an
 * audio thread that follows the play clock. EnqueueSample fills the queue, Loop takes buffers from
 * it and writes, waits or drops, and LeadMs feeds the device position back to the clock. mutex_
 * guards the queue, the render and the times; cond_ carries new buffers, suspension and release.
 * Changes that the audio thread must not run across go through Suspended. SetMaster is called
 * without mutex_, because the clock holds its master mutex while LeadMs takes mutex_.
 */
#include "editor2/preview2/PreviewAudioPlayer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavutil/samplefmt.h>
}

#include "editor2/codec/ALAudioRender.h"
#include "llog/llog.h"

namespace vel {

namespace {
constexpr int64_t kNsPerMs = 1000000;
constexpr int64_t kLateMs = 100;
// Longest wait between two looks at the clock, since a pause, seek or rate change of the clock
// does not signal cond_.
constexpr int64_t kClockPollMs = 10;
}  // namespace

PreviewAudioPlayer::PreviewAudioPlayer(PlayClock* clock, std::shared_ptr<AudioRender> render,
                                       std::shared_ptr<MonotonicClock> waitClock)
    : clock_(clock), render_(std::move(render)), waitClock_(std::move(waitClock)) {
    LLOG(INFO) << "audio player create: " << static_cast<const void*>(this);
    if (!render_) render_ = std::make_shared<ALAudioRender>();
    render_->Configure(channels_, sampleRate_);
    thread_ = std::thread([this] {
        LLOG(INFO) << "audio player feeding thread start";
        Loop();
        LLOG(INFO) << "audio player feeding thread end";
    });
    // Last, because the clock may call LeadMs from another thread as soon as it is set.
    if (clock) clock->SetMaster(this);
}

PreviewAudioPlayer::~PreviewAudioPlayer() { Release(); }

void PreviewAudioPlayer::StartPlay() {
    LLOG(INFO) << "start play";
    const bool started = started_.exchange(true);
    CHECK_NE(started, true);
    Lock lock(mutex_);
    if (render_) render_->Play();
}

// filling_ stays partly filled between calls, and a buffer takes the time and metas of the sample
// that gave its first byte. With filling_ empty, a 1024-sample frame at 1000 ms holds 4096 bytes:
// 3840 complete a buffer timed 1000, and the other 256 begin one timed 1020. filling_ is used here
// without the lock, so Flush must not overlap this call.
std::shared_ptr<Error> PreviewAudioPlayer::EnqueueSample(const std::shared_ptr<MixedAudioSample>& sample) {
    const std::shared_ptr<AVFrame> frame = sample->sample->GetFrame();
    LLOG_CHECK(frame->sample_rate == sampleRate_);
    LLOG_CHECK(frame->ch_layout.nb_channels == channels_);
    LLOG_CHECK(frame->format == AV_SAMPLE_FMT_S16);
    const int64_t total = static_cast<int64_t>(frame->nb_samples) * frame->ch_layout.nb_channels * 2;
    const int64_t startMs = sample->sample->GetMeta()->mediaTimeMs;
    int64_t dataOffset = 0;
    while (dataOffset < total) {
        if (!filling_) {
            filling_ = std::make_shared<AudioData>();
            filling_->data.resize(bufferBytes_);
            filling_->metas = sample->metas;
            filling_->timeMs = startMs + dataOffset * 1000 / frameBytes_ / sampleRate_;
        }
        const int64_t n = std::min<int64_t>(total - dataOffset, bufferBytes_ - filling_->size);
        std::memcpy(filling_->data.data() + filling_->size, frame->data[0] + dataOffset, n);
        filling_->size += static_cast<int32_t>(n);
        dataOffset += n;
        if (filling_->size == bufferBytes_) {
            Lock lock(mutex_);
            queue_.push_back(std::move(filling_));
            filling_.reset();
            cond_.notify_all();
        }
    }
    LLOG_CHECK(dataOffset == static_cast<int64_t>(frame->nb_samples) * frame->ch_layout.nb_channels * 2);
    return nullptr;
}

// The work runs with mutex_ held, so it must not lock it again. After a release the ended audio
// thread leaves suspended_ true, so the call does not hang.
template <typename Work>
void PreviewAudioPlayer::Suspended(Work&& work) {
    Lock lock(mutex_);
    suspendRequested_ = true;
    cond_.notify_all();
    // The audio thread parks at its next look at the flags (at once unless it is writing).
    cond_.wait(lock, [this] { return suspended_.load(); });
    work();
    suspendRequested_ = false;
    cond_.notify_all();
}

void PreviewAudioPlayer::SetPlayClock(PlayClock* clock) {
    PlayClock* previous = nullptr;
    Suspended([&] {
        previous = clock_.load();
        clock_ = clock;
    });
    if (previous && previous != clock) previous->SetMaster(nullptr);
    if (clock) clock->SetMaster(this);
}

void PreviewAudioPlayer::Flush() {
    Suspended([&] {
        queue_.clear();
        filling_.reset();
        // With no device end LeadMs answers false, so the clock is not pulled back to the position
        // before the flush.
        deviceEndMs_ = AV_NOPTS_VALUE;
        if (render_) render_->Rewind();
    });
}

void PreviewAudioPlayer::SetVolume(double volume) {
    Lock lock(mutex_);
    if (render_) render_->SetVolume(volume);
    volume_ = volume;
}

double PreviewAudioPlayer::GetVolume() {
    Lock lock(mutex_);
    return render_ ? render_->GetVolume() : volume_;
}

void PreviewAudioPlayer::SetMute(bool mute) {
    LLOG(INFO) << "setMute: " << (mute ? "yes" : "no");
    Lock lock(mutex_);
    if (released_ || !render_) return;
    if (mute) {
        volume_ = render_->GetVolume();
        render_->SetVolume(0);
    } else {
        render_->SetVolume(volume_);
    }
}

bool PreviewAudioPlayer::IsQueueEmpty() {
    Lock lock(mutex_);
    return queue_.empty();
}

PreviewAudioPlayer::PlayStatus PreviewAudioPlayer::GetPlayStatus() {
    Lock lock(mutex_);
    PlayStatus status;
    status.lastPlayedMs = lastPlayedMs_;
    status.tracks = trackStatus_;
    return status;
}

int64_t PreviewAudioPlayer::GetHeardMs() {
    Lock lock(mutex_);
    if (lastPlayedMs_ == AV_NOPTS_VALUE) return AV_NOPTS_VALUE;
    if (deviceEndMs_ == AV_NOPTS_VALUE || !render_) return lastPlayedMs_ + kBufferMs;
    return deviceEndMs_ - render_->GetPendingUs() / 1000;
}

bool PreviewAudioPlayer::LeadMs(int64_t* ms) {
    Lock lock(mutex_);
    if (deviceEndMs_ == AV_NOPTS_VALUE || !render_) return false;
    const int64_t pendingUs = render_->GetPendingUs();
    if (pendingUs > 0) {
        *ms = deviceEndMs_ - pendingUs / 1000;
        return true;
    }
    // Run dry: the picture waits for the sound only while its next buffer is here to be written.
    const int64_t next = heldMs_ != AV_NOPTS_VALUE ? heldMs_ : queue_.empty() ? AV_NOPTS_VALUE : queue_.front()->timeMs;
    // A clock held at 1020 would never come within kAheadMs of a buffer at 1200, which would then
    // never be written; across such a gap the clock runs on by itself.
    if (next == AV_NOPTS_VALUE || std::llabs(next - deviceEndMs_) > kBufferMs) return false;
    *ms = deviceEndMs_;
    return true;
}

void PreviewAudioPlayer::Release() {
    LLOG(INFO) << "audio player release: " << static_cast<const void*>(this);
    {
        Lock lock(mutex_);
        if (released_) return;
        released_ = true;
        cond_.notify_all();
    }
    if (PlayClock* clock = clock_.load()) clock->SetMaster(nullptr);
    // Joined without mutex_, which Loop needs to see the flag; render_ is taken away only
    // afterwards, as Loop writes to it without a null test.
    if (thread_.joinable()) thread_.join();
    std::shared_ptr<AudioRender> render;
    {
        Lock lock(mutex_);
        render = std::move(render_);
        render_.reset();
    }
    if (render) render->Stop();
}

bool PreviewAudioPlayer::WaitFor(int64_t ms) {
    Lock lock(mutex_);
    if (released_) return false;
    waitClock_->WaitUntil(cond_, lock, waitClock_->NowNs() + ms * kNsPerMs, [this] { return Interrupted(); });
    return !Interrupted();
}

void PreviewAudioPlayer::Loop() {
    std::shared_ptr<AudioData> cur;
    // Late buffers are let through up to 100 ms, but once one is dropped the limit is 0 until a
    // buffer lies ahead of the clock. At clock 1150 the buffer at 1000 is dropped, then those up
    // to 1140 too, and the one at 1160 sets the limit back.
    int64_t tolerance = kLateMs;
    auto letGo = [&] {
        cur.reset();
        Lock lock(mutex_);
        heldMs_ = AV_NOPTS_VALUE;
    };
    for (;;) {
        {
            Lock lock(mutex_);
            if (released_) {
                suspended_ = true;
                cond_.notify_all();
                break;
            }
            if (suspendRequested_) {
                cur.reset();
                heldMs_ = AV_NOPTS_VALUE;
                suspended_ = true;
                cond_.notify_all();
                cond_.wait(lock, [this] { return !suspendRequested_ || released_; });
                continue;
            }
            suspended_ = false;
        }
        if (!cur) {
            Lock lock(mutex_);
            cond_.wait(lock, [this] { return suspendRequested_ || released_ || !queue_.empty(); });
            if (!Interrupted()) {
                cur = std::move(queue_.front());
                queue_.pop_front();
                heldMs_ = cur->timeMs;
            }
            if (!cur) continue;
        }
        PlayClock* clock = clock_.load();
        if (!clock || !clock->IsRunning()) {
            WaitFor(kClockPollMs);
            continue;
        }
        const int64_t now = clock->GetMediaTime();
        const double rate = clock->GetRate();
        const int64_t t = cur->timeMs;
        if (now > t + tolerance) {
            if (rate <= 1.0) {
                LLOG(INFO) << "audio buffer delayed " << (now - t) << "ms, dropped"
                           << ", buffer time: " << t;
            }
            letGo();
            tolerance = 0;
            continue;
        }
        if (now < t) {
            tolerance = kLateMs;
            if (now < t - kAheadMs) {
                const int64_t w = static_cast<int64_t>((t - now) / rate);
                // Buffer at 1100, clock at 1000, rate 1: w is 100, so it waits 10 ms and reads the
                // clock again. At rate 20 w is 5, and after that wait the buffer is written at
                // once.
                if (!WaitFor(std::min(w, kClockPollMs)) || w > kClockPollMs) continue;
            }
        }
        {
            // Written under the lock, so that the played position is never read between the write
            // and the end it moves.
            Lock lock(mutex_);
            // A flush may have been requested while the lock was free; writing now would send the
            // device a buffer from before it.
            if (Interrupted()) continue;
            const bool taken = render_->Write(cur->data.data(), cur->size);
            // A refused buffer leaves no device end, so the master stops leading and GetHeardMs
            // falls back to lastPlayedMs_ + 20.
            deviceEndMs_ = taken ? t + kBufferMs : AV_NOPTS_VALUE;
            lastPlayedMs_ = t;
            heldMs_ = AV_NOPTS_VALUE;
            for (const auto& meta : cur->metas) {
                if (!meta) continue;
                trackStatus_[meta->trackName] = {meta->trackName, meta->clipIndex, meta->sourceTimeMs};
            }
        }
        cur.reset();
    }
    cur.reset();
}

}  // namespace vel
