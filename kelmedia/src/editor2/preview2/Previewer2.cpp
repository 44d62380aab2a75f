/*
 * Runs a preview player whose main calls post events that the dispatcher hands to HandleEvent,
 * where the readers, the queue and the audio player are built, fed and torn down. After a
 * preparation, pull events repost themselves: each moves one video group to the queue and tops up
 * the audio. A seek stores its target and begins the flush at once, then its event repositions the
 * readers. mutex_ covers the video queue pointer and settings shared with callers, audio_mutex_
 * the audio player and volume. PrepareAsync comes once, after the setters for source, render and
 * notifier, and Release has to precede destruction.
 */
#include "editor2/preview2/Previewer2.h"

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <future>

#include "av_toolbox/ffmpeg_util.h"
#include "editor2/preview2/PreviewError.h"
#include "llog/llog.h"

namespace vel {

namespace {

std::atomic<int32_t> g_serial{0};
constexpr int64_t kAudioAheadMs = 150;

// Test gate shared by every previewer in the process; a held preparation also leaves the wait when
// its previewer is released.
std::mutex g_prepare_hold_mutex;
std::condition_variable g_prepare_hold_cond;
bool g_prepare_held = false;
std::atomic<int64_t> g_picture_delay_ms{0};

const void* Ptr(const Previewer2* p) { return static_cast<const void*>(p); }

template <typename T>
T Read(const std::shared_ptr<Event>& event, const std::string& key) {
    T value{};
    const bool found = event->GetDataCopy(key, value);
    LLOG_CHECK(found && "event->GetDataCopy") << "missing event data: " << key;
    return value;
}

int64_t TimeOf(const VideoSampleGroup& group) {
    if (group.samples.empty()) return 0;
    return group.samples.front()->GetMeta()->mediaTimeMs;
}

}  // namespace

void Previewer2::HoldPreparationsForTesting(bool hold) {
    std::lock_guard<std::mutex> lock(g_prepare_hold_mutex);
    g_prepare_held = hold;
    g_prepare_hold_cond.notify_all();
}

void Previewer2::DelayPicturesForTesting(int64_t ms) { g_picture_delay_ms = ms; }

std::ostream& operator<<(std::ostream& os, PreviewerState state) {
    switch (state) {
        case IDLE: return os << "IDLE";
        case PREPARED: return os << "PREPARED";
        case PLAYING: return os << "PLAYING";
    }
    return os << "Unknown";
}

Previewer2::Previewer2() {
    LLOG(INFO) << "Previewer2: " << Ptr(this);
    InitFFmpeg();
    // No-op callbacks let the handlers call both without a null test when the caller sets neither.
    video_render_ = [](const std::shared_ptr<VideoSampleGroup>&) {};
    notifier_ = [](Previewer2*, PreviewerNotifyType, int, int, const std::string&, const std::string&, const any&) {};
    dispatcher_ = std::make_shared<EventDispatcher>();
    dispatcher_->SetName("Previewer2");
    dispatcher_->Run();
    serial_id_ = g_serial.fetch_add(1);
}

// The destructor cannot call Release itself: Release posts an event with shared_from_this(), which
// no longer works once the last reference is gone.
Previewer2::~Previewer2() { LLOG_CHECK(released_) << "Previewer2 MUST release before destruct: " << Ptr(this); }

void Previewer2::SetSource(const std::vector<std::shared_ptr<RenderTrack>>& tracks) {
    if (prepared_) {
        LLOG(VERBOSE) << "set source after prepare";
        return;
    }
    LLOG(INFO) << "set source: " << Ptr(this);
    tracks_ = tracks;
}

void Previewer2::SetVideoRender(const VideoRender& render) {
    if (prepared_) {
        LLOG(WARNING) << "set video render after prepare";
        return;
    }
    LLOG(INFO) << "set video render: " << Ptr(this);
    std::lock_guard<std::mutex> lock(mutex_);
    video_render_ = render;
}

void Previewer2::SetNotifier(const PreviewerNotifier& notifier) {
    if (prepared_) {
        LLOG(WARNING) << "set notifier after prepare";
        return;
    }
    LLOG(INFO) << "set notifier: " << Ptr(this);
    notifier_ = notifier;
}

void Previewer2::SetOutputSettings(const OutputSettings& settings) {
    std::lock_guard<std::mutex> lock(mutex_);
    output_settings_ = settings;
}

void Previewer2::SetCutscenesCacheRoot(const std::string& root) {
    static const std::string kScheme = "file://";
    std::lock_guard<std::mutex> lock(mutex_);
    cutscenes_cache_root_ = root.compare(0, kScheme.size(), kScheme) == 0 ? root.substr(kScheme.size()) : root;
}

void Previewer2::Post(int type) { NewEvent(type, shared_from_this(), dispatcher_)->Post(); }

void Previewer2::PrepareAsync(int64_t startMs) {
    LLOG_CHECK(!prepared_) << "prepare multiple times";
    LLOG(INFO) << "prepare async: " << Ptr(this) << ", start time: " << startMs;
    prepared_ = true;
    NewEvent(kPrepareEvent, shared_from_this(), dispatcher_)
        ->SetData("mediaTimeMs", startMs)
        ->SetData("serialId", serial_id_.load())
        ->Post();
}

void Previewer2::Play() {
    LLOG(INFO) << "play: " << Ptr(this);
    if (released_) {
        LLOG(VERBOSE) << "play on bad state, released: " << Ptr(this);
        return;
    }
    if (!prepared_) {
        LLOG(VERBOSE) << "play on bad state, not prepare: " << Ptr(this);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (paused_) {
            paused_ = false;
            // Resumed here and not in the event, which would come only after the handler now
            // running. While state_ is IDLE nothing is started; the end of the preparation sees
            // paused_ false and starts the queue.
            if (state_ != IDLE && video_queue_) video_queue_->Start(0);
        }
    }
    Post(kPlayEvent);
}

void Previewer2::Pause() {
    if (released_) {
        LLOG(VERBOSE) << "pause on bad state, released: " << Ptr(this);
        return;
    }
    LLOG(INFO) << "pause: " << Ptr(this);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!paused_) {
        paused_ = true;
        if (video_queue_) video_queue_->Pause();
    }
}

// Returns the serial that the SEEK notification carries as its extra value, or -1 when refused.
int32_t Previewer2::Seek(int64_t ms) {
    if (released_) {
        LLOG(VERBOSE) << "seek on bad state, released: " << Ptr(this);
        return -1;
    }
    if (!prepared_) {
        LLOG(VERBOSE) << "seek on bad state, not prepare: " << Ptr(this);
        return -1;
    }
    LLOG(INFO) << "seek to: " << ms;
    const int32_t serial = g_serial.fetch_add(1) + 1;
    serial_id_ = serial;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The target and the flush change under one lock, the same one PerformSeek holds to clear
        // the target and end the flush, so an older seek cannot end the flush of a newer one. -1
        // means that no seek is pending.
        seek_time_ms_.exchange(ms);
        if (video_queue_) video_queue_->BeginFlush();
    }
    NewEvent(kSeekEvent, shared_from_this(), dispatcher_)->SetData("serialId", serial)->Post();
    return serial;
}

void Previewer2::SetPlayRate(double rate) {
    LLOG(INFO) << "set play rate: " << Ptr(this) << " " << rate;
    // The audio thread divides by the rate, so 0 must not get through; NaN and infinity are
    // refused with it.
    if (!std::isfinite(rate) || rate <= 0) {
        LLOG(WARNING) << "play rate refused: " << rate;
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    play_rate_ = rate;
    if (video_queue_) video_queue_->SetRate(rate);
}

void Previewer2::SetVolume(double volume) {
    std::lock_guard<std::mutex> lock(audio_mutex_);
    volume_ = volume;
    if (audio_player_) audio_player_->SetVolume(volume);
}

double Previewer2::GetVolume() {
    std::lock_guard<std::mutex> lock(audio_mutex_);
    return audio_player_ ? audio_player_->GetVolume() : volume_;
}

int64_t Previewer2::GetDurationMs() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::llround(duration_ms_);
}

Previewer2::PlayPosition Previewer2::GetPlayPosition() {
    PlayPosition result;
    const int64_t pending = seek_time_ms_.load();
    // A pending seek answers with its target and no tracks, so callers do not see the old
    // picture's position while the seek is under way.
    if (pending != -1) {
        result.position = pending;
        return result;
    }
    PresentedRecord video;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (video_queue_) video = video_queue_->GetLastPresented();
    }
    PreviewAudioPlayer::PlayStatus audio;
    {
        std::lock_guard<std::mutex> lock(audio_mutex_);
        if (audio_player_) audio = audio_player_->GetPlayStatus();
    }
    // Video wins; the audio time serves only before a picture has been presented. The two locks
    // above are taken one after the other, not nested, so the two readings can be moments apart.
    if (video.time != AV_NOPTS_VALUE) {
        result.position = video.time;
    } else if (audio.lastPlayedMs != AV_NOPTS_VALUE) {
        result.position = audio.lastPlayedMs;
    }
    if (!video.trackName.empty()) {
        result.tracks[video.trackName] = {video.trackName, video.clipIndex, video.sourceTimeMs, video.mediaTimeDeltaMs};
    }
    for (const auto& entry : audio.tracks) {
        const auto& status = entry.second;
        if (status.trackName.empty()) continue;
        result.tracks[status.trackName] = {status.trackName, status.clipIndex, status.srcTimeMs, AV_NOPTS_VALUE};
    }
    return result;
}

int64_t Previewer2::GetAudioPlayingMs() {
    std::lock_guard<std::mutex> lock(audio_mutex_);
    if (!audio_player_) return AV_NOPTS_VALUE;
    return audio_player_->GetHeardMs();
}

// Blocks until the release event has been handled, so a call from inside the notifier, which runs
// in a handler, would wait for itself.
void Previewer2::Release() {
    LLOG(INFO) << "Previewer2 release: " << Ptr(this);
    if (released_.exchange(true)) return;
    {
        // released_ is set before this lock is taken, so a preparation at the gate either sees it
        // in its test or is already waiting when the signal comes.
        std::lock_guard<std::mutex> lock(g_prepare_hold_mutex);
        g_prepare_hold_cond.notify_all();
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Stopped from here because the handler now running may be waiting for the queue to empty,
        // with the release event lined up behind it.
        if (video_queue_) video_queue_->Stop();
    }
    std::promise<void> reply;
    auto done = reply.get_future();
    NewEvent(kReleaseEvent, shared_from_this(), dispatcher_)->SetData("reply", &reply)->Post();
    done.wait();
    dispatcher_->Release();
    prepared_ = false;
    LLOG(INFO) << "Previewer2 released: " << Ptr(this);
}

void Previewer2::HandleEvent(const std::shared_ptr<Event>& event) {
    switch (event->GetType()) {
        case kPrepareEvent: PerformPrepareAsync(event); break;
        case kPlayEvent: PerformPlay(); break;
        case kReleaseEvent: PerformRelease(event); break;
        case kSeekEvent: PerformSeek(event); break;
        case kPullEvent: PerformPull(); break;
        default: LLOG(VERBOSE) << "unknown event: " << event->GetType();
    }
}

// Calls the notifier from the running handler with neither mutex_ nor audio_mutex_ held, so it may
// call back into Pause, Seek or SetPlayRate.
void Previewer2::Notify(PreviewerNotifyType type, int value, int extra, const std::string& domain,
                        const std::string& desc) {
    if (type != SEEK) {
        LLOG(INFO) << "previewer notify: " << PreviewerNotifyTypeToString(type) << ", value: " << value
                   << ", extra: " << extra << ", domian: " << domain << ", desc: " << desc;
    }
    notifier_(this, type, value, extra, domain, desc, any());
}

void Previewer2::NotifyError(PreviewerNotifyType type, const Error& error, int extra) {
    Notify(type, error.code, extra, error.domain ? error.domain : "", error.desc);
}

// A failure that returns early leaves state_ at IDLE, and later seeks then report -2. Success is
// notified only after the first picture has gone through the queue.
void Previewer2::PerformPrepareAsync(const std::shared_ptr<Event>& event) {
    const int64_t startMs = Read<int64_t>(event, "mediaTimeMs");
    const int32_t serial = Read<int32_t>(event, "serialId");
    if (state_ != IDLE) {
        LLOG(INFO) << "no need prepare";
        return;
    }
    {
        std::unique_lock<std::mutex> lock(g_prepare_hold_mutex);
        g_prepare_hold_cond.wait(lock, [this] { return !g_prepare_held || released_.load(); });
    }
    if (released_) return;
    source_manager_ = std::make_shared<SourceManager>();
    OutputSettings settings;
    std::string cacheRoot;
    {
        // paused_ and play_rate_ are read under the same lock that publishes the queue: a Pause or
        // SetPlayRate from another thread either comes before and is read here, or comes after and
        // reaches the queue itself.
        std::lock_guard<std::mutex> lock(mutex_);
        video_queue_ = std::make_shared<VideoQueue>(video_render_, startMs, play_rate_, kPaceByClock);
        video_queue_->DelayPicturesForTesting(g_picture_delay_ms.load());
        if (paused_) video_queue_->Pause();
        settings = output_settings_;
        cacheRoot = cutscenes_cache_root_;
    }

    std::vector<std::shared_ptr<RenderTrack>> videoTracks;
    std::vector<std::shared_ptr<RenderTrack>> audioTracks;
    bool valid = true;
    for (const auto& track : tracks_) {
        track->DumpDesc();
        track->BuildVideoRenderTrack();
        if (!track->IsValid()) valid = false;
        if (track->GetTrackType() == TrackType::VIDEO) {
            videoTracks.push_back(track);
        } else {
            audioTracks.push_back(track);
        }
    }
    if (videoTracks.size() != 1) {
        char text[96];
        std::snprintf(text, sizeof(text), "unsupported video render track count: %d",
                      static_cast<int>(videoTracks.size()));
        Notify(PREPARE, -2, 0, kPreviewErrorDomain, text);
        return;
    }
    if (!valid) {
        Notify(PREPARE, -2, 0, kPreviewErrorDomain, "some track is invalid");
        return;
    }
    LLOG(INFO) << "audo track count: " << audioTracks.size() << ", video track count: " << 1;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        duration_ms_ = videoTracks[0]->GetDuration();
    }
    video_reader_ = std::make_shared<CSVideoTrackReader>(source_manager_.get(), videoTracks[0], cacheRoot, settings);
    if (!audioTracks.empty()) {
        std::vector<std::shared_ptr<RenderTrack>> playable;
        for (const auto& track : audioTracks) {
            track->BuildAudoTrack(duration_ms_);
            if (!track->IsValid()) {
                // The bad track is left out and the others still play, so this PREPARE error can
                // be followed by a PREPARE success.
                Notify(PREPARE, -2, 0, kPreviewErrorDomain, "audio loop track is invalid");
                continue;
            }
            playable.push_back(track);
        }
        if (!playable.empty()) {
            audio_reader_ = std::make_shared<AudioTrackReader>(source_manager_.get(), playable, settings);
            std::lock_guard<std::mutex> lock(audio_mutex_);
            audio_player_ = std::make_shared<PreviewAudioPlayer>(video_queue_.get());
            audio_player_->StartPlay();
            if (volume_ != 1.0) audio_player_->SetVolume(volume_);
        }
    }

    if (auto error = video_reader_->Prepare([this] { return released_.load(); })) {
        NotifyError(PREPARE, *error, 0);
        return;
    }
    video_reader_->Seek(static_cast<double>(startMs));
    if (audio_reader_) audio_reader_->Seek(startMs);
    current_serial_id_ = serial;
    if (auto error = NextSampleGroup(true)) {
        NotifyError(PREPARE, *error, 0);
        return;
    }
    if (audio_reader_) {
        // Read ahead so that an audio error fails the preparation; the sample is parked and
        // becomes the first one the pull queues.
        if (auto error = audio_reader_->NextSample(parked_audio_sample_)) {
            NotifyError(PREPARE, *error, 0);
            return;
        }
    }
    if (!video_end_) Post(kPullEvent);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        state_ = PREPARED;
        if (!paused_ && video_queue_) video_queue_->Start(0);
    }
    Notify(PREPARE, 0, 0, "", "");
}

// Moves one group from the reader to the queue, then reads audio until it is 150 ms ahead: after a
// group at 1000, samples are queued until one starts at 1150 or later. The first group after a
// preparation or seek goes alone and is waited for, so success is reported once it has left the
// queue. A null group means the end of the video, and the audio is not read further.
std::shared_ptr<Error> Previewer2::NextSampleGroup(bool firstGroup) {
    if (!video_reader_) return nullptr;
    std::shared_ptr<VideoSampleGroup> group;
    if (auto error = video_reader_->NextSampleGroup(group)) return error;
    int64_t t = AV_NOPTS_VALUE;
    if (group) {
        t = TimeOf(*group);
        for (const auto& sample : group->GetAllSamples()) sample->GetMeta()->serialId = current_serial_id_;
        video_queue_->QueueSampleGroup(group, firstGroup);
        if (firstGroup) video_queue_->WaitEmpty();
    } else {
        LLOG(INFO) << "wait video render finish: " << Ptr(this);
        video_queue_->WaitEmpty();
        LLOG(INFO) << "video render finished: " << Ptr(this);
        video_end_ = true;
        // While paused, the COMPLETE is kept back for PerformPlay to send.
        if (video_queue_->IsRunning()) {
            Notify(COMPLETE, 0, 0, "", "");
        } else {
            complete_pending_ = true;
        }
    }
    if (firstGroup || !audio_reader_ || t == AV_NOPTS_VALUE) return nullptr;
    while (!audio_end_ && (audio_time_ms_ == AV_NOPTS_VALUE || audio_time_ms_ < t + kAudioAheadMs)) {
        std::shared_ptr<MixedAudioSample> sample;
        if (parked_audio_sample_) {
            sample = std::move(parked_audio_sample_);
            parked_audio_sample_.reset();
        } else if (auto error = audio_reader_->NextSample(sample)) {
            audio_end_ = true;
            return error;
        }
        if (sample) {
            audio_player_->EnqueueSample(sample);
            audio_time_ms_ = sample->sample->GetMeta()->mediaTimeMs;
        } else {
            audio_end_ = true;
            LLOG(INFO) << "audio tracks end";
        }
    }
    return nullptr;
}

void Previewer2::PerformPull() {
    if (video_end_) return;
    // Leaves the reader alone while a seek is pending and goes to the back of the line, letting
    // the seek event take its turn.
    if (seek_time_ms_.load() != -1) {
        Post(kPullEvent);
        return;
    }
    if (auto error = NextSampleGroup(false)) {
        video_end_ = true;
        NotifyError(FAIL, *error, 0);
        return;
    }
    if (!video_end_) Post(kPullEvent);
}

void Previewer2::PerformPlay() {
    if (complete_pending_) {
        complete_pending_ = false;
        Notify(COMPLETE, 0, 0, "", "");
    }
}

void Previewer2::PerformSeek(const std::shared_ptr<Event>& event) {
    const int32_t serial = Read<int32_t>(event, "serialId");
    // The newest target is taken, not one carried by the event. With Seek(1000) and Seek(5000)
    // posted together, the first event goes to 5000 and clears the target; the second finds -1 and
    // only confirms its serial.
    const int64_t target = seek_time_ms_.load();
    if (state_ != PREPARED) {
        // Nothing was made to seek: the preparation failed.
        if (target != -1) {
            std::lock_guard<std::mutex> lock(mutex_);
            int64_t expected = target;
            if (seek_time_ms_.compare_exchange_strong(expected, -1) && video_queue_) video_queue_->EndFlush();
        }
        Notify(SEEK, -2, serial, kPreviewErrorDomain, "seek without a prepared source");
        return;
    }
    if (target == -1) {
        Notify(SEEK, 0, serial, "", "");
        return;
    }
    audio_time_ms_ = AV_NOPTS_VALUE;
    audio_end_ = false;
    parked_audio_sample_.reset();
    complete_pending_ = false;
    if (audio_player_) {
        // The audio thread is detached from the clock while the queue is reset, so it neither
        // writes buffers against a half-changed time nor leads the clock with the old device
        // position.
        audio_player_->Flush();
        audio_player_->SetPlayClock(nullptr);
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        video_queue_->ResetQueue();
        video_queue_->Start(target);
        // Started before it is paused, as a clock that was never started reads 0 and not the
        // target.
        if (paused_) video_queue_->Pause();
    }
    if (audio_player_) audio_player_->SetPlayClock(video_queue_.get());
    // The end of the video stopped the pulls. Otherwise a pull event is already waiting, and
    // another would double them.
    if (video_end_) {
        video_end_ = false;
        Post(kPullEvent);
    }
    video_reader_->Seek(static_cast<double>(target));
    if (audio_reader_) audio_reader_->Seek(target);
    current_serial_id_ = serial;
    auto error = NextSampleGroup(true);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        int64_t expected = target;
        // A newer target stored in the meantime stays, and the flush goes on until that seek's
        // event is handled.
        if (seek_time_ms_.compare_exchange_strong(expected, -1)) video_queue_->EndFlush();
    }
    if (error) {
        NotifyError(SEEK, *error, serial);
        NotifyError(FAIL, *error, serial);
    } else {
        Notify(SEEK, 0, serial, "", "");
    }
}

void Previewer2::PerformRelease(const std::shared_ptr<Event>& event) {
    auto* reply = Read<std::promise<void>*>(event, "reply");
    {
        std::lock_guard<std::mutex> lock(audio_mutex_);
        // First, since its destructor detaches it from the queue it uses as clock and joins the
        // audio thread.
        audio_player_.reset();
    }
    std::shared_ptr<VideoQueue> queue;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue = std::move(video_queue_);
        video_queue_.reset();
    }
    queue.reset();
    video_reader_.reset();
    audio_reader_.reset();
    // The readers were given the manager as a raw pointer, so it goes after them.
    source_manager_.reset();
    dispatcher_->Stop();
    // Comes last: the promise lives on the stack of Release, which goes on as soon as the value is
    // set.
    reply->set_value();
}

}  // namespace vel
