/*
 * Pulls samples from the clips of several tracks, feeds them to one mixer and queues what the
 * mixer gives back. The constructor makes a reader for each clip, registers the tracks with the
 * source manager and ends with a seek, which chooses the clip each track enters next. Reading then
 * picks one track at a time and walks its clips; file audio is trimmed to the clip and filtered,
 * and all track samples pass the channel switch before they are mixed. A seek drops what was
 * queued for the old position and leaves the connecting of sources to the next read.
 */
#include "editor2/preview2/AudioTrackReader.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/samplefmt.h>
}

#include "av_toolbox/frame_util.h"
#include "editor2/codec/AFadeFilter.h"
#include "editor2/codec/AudioVolume.h"
#include "editor2/preview2/EmptyClip.h"
#include "editor2/preview2/FileClip.h"
#include "llog/llog.h"

namespace vel {

namespace {

constexpr AVRational kMsTimeBase{1, 1000};

// Null for a gap, which is how SeekTrack skips clips that have no filters or source time.
FileClip* FileOf(const AudioTrackReader::ClipState& state) { return state.clip->AsFileClip(); }

// End of the clip's own sound, without the transition at its end. A clip starting at 1000 with
// duration 5000 and an 800 ms end transition gives 5200, and the time 5200 itself is already
// outside.
double ExclusiveEnd(const Clip& clip) { return clip.GetMediaStart() + clip.GetDuration() - clip.GetEndCutscenes(); }

// Leaves the value untouched when the key is absent, so the member's default of false stands.
bool ReadFlag(const OutputSettings& settings, OutputSettingKey key, bool* value) {
    auto it = settings.find(key);
    if (it == settings.end()) return false;
    *value = any_cast<bool>(it->second);
    return true;
}

}  // namespace

AudioTrackReader::AudioTrackReader(SourceManager* sourceManager,
                                   const std::vector<std::shared_ptr<RenderTrack>>& tracks,
                                   const OutputSettings& settings)
    : sourceManager_(sourceManager), settings_(settings) {
    if (ReadFlag(settings_, kDisableLeftChannel, &disableLeft_)) {
        LLOG(INFO) << "disable left channel? " << (disableLeft_ ? "yes" : "no");
    }
    if (ReadFlag(settings_, kDisableRightChannel, &disableRight_)) {
        LLOG(INFO) << "disable right channel? " << (disableRight_ ? "yes" : "no");
    }
    LLOG_CHECK(!tracks.empty());
    for (size_t i = 0; i < tracks.size(); ++i) {
        const auto& track = tracks[i];
        auto state = std::make_shared<TrackState>();
        state->index = static_cast<int32_t>(i);
        state->name = track->GetName();
        state->track = track;
        std::vector<std::shared_ptr<SourceManager::ClipReaderInfo>> infos;
        const int32_t count = track->GetClipCount();
        for (int32_t j = 0; j < count; ++j) {
            auto clip = track->GetClip(j);
            auto clipState = std::make_shared<ClipState>();
            if (clip->GetClipType() == ClipType::FILE) {
                // SeekTrack writes seek times into the clip, so the reader and the state are given
                // one private copy; writing to the track's own clip would change it for its other
                // holders.
                auto copy = std::make_shared<FileClip>(*clip->AsFileClip());
                clipState->clip = copy;
                clipState->reader = std::make_shared<FileClipFrameReader>(copy, nullptr, OutputSettings{});
                auto info = std::make_shared<SourceManager::ClipReaderInfo>();
                // The index counts gaps too: for file, gap, file the registered indices are 0 and
                // 2. SeekTrack and NextSampleOfTrack use the same numbering when they talk to the
                // source manager.
                info->clipIndex = j;
                info->readers = {clipState->reader};
                infos.push_back(info);
            } else if (clip->GetClipType() == ClipType::EMPTY) {
                auto empty = std::static_pointer_cast<EmptyClip>(clip);
                clipState->clip = empty;
                clipState->emptyReader = std::make_shared<AudioEmptyClipReader>(empty, kSampleRate, kChannelLayout);
            } else {
                LLOG_CHECK(false) << "TODO";
            }
            state->clips.push_back(clipState);
        }
        tracks_.push_back(state);
        sourceManager_->AddTrack(state->name, infos);
    }
    // Must be sized before the Seek below, because SeekTrack stores into these slots by plain
    // index.
    clipFilters_.resize(tracks_.size());
    for (size_t i = 0; i < tracks_.size(); ++i) clipFilters_[i].resize(tracks_[i]->clips.size());
    positionMs_ = 0;
    ResetMixer();
    Seek(0);
}

AudioTrackReader::~AudioTrackReader() {
    for (const auto& track : tracks_) {
        // Readers let go of their sources before the track is removed. The source manager outlives
        // this object, so a track not removed here would stay registered with it.
        for (const auto& clip : track->clips) Unhook(*clip);
        sourceManager_->RemoveTrack(track->name);
    }
}

// Does nothing for a gap. Seek calls it for every clip, including those that were never connected.
void AudioTrackReader::Unhook(ClipState& clip) {
    if (!clip.reader) return;
    clip.reader->Disconnect();
    clip.reader->DetachSource();
}

void AudioTrackReader::ResetMixer() {
    mixer_.reset();
    mixer_ = std::make_shared<AudioMixer>(kSampleRate, AV_SAMPLE_FMT_S16, kChannelLayout);
    for (const auto& track : tracks_) {
        // A track without clips takes no part in the mix.
        if (track->clips.empty()) continue;
        // Inputs are keyed by track index, the same key NextSample feeds them with. SeekTrack
        // marks a track without clips as ended, so nothing is ever sent for an input that was not
        // added here.
        mixer_->AddInput(track->index, kMsTimeBase, kSampleRate, AV_SAMPLE_FMT_FLTP, kChannelLayout,
                         track->track->GetVolume());
    }
}

void AudioTrackReader::Seek(int64_t mediaTimeMs) {
    // A mixer that has been fed still holds frames and end marks from the old position, so it is
    // replaced. The constructor's own Seek(0) finds a fresh mixer and keeps it.
    if (mediaTimeMs != positionMs_ || dirty_) ResetMixer();
    for (const auto& track : tracks_) {
        for (const auto& clip : track->clips) {
            Unhook(*clip);
            if (clip->emptyReader) clip->emptyReader->Reset();
        }
    }
    mixedSamples_.clear();
    for (const auto& track : tracks_) {
        // AV_NOPTS_VALUE is the smallest 64-bit integer, so after a seek a track that has not
        // delivered yet counts as furthest behind.
        track->lastMediaTimeMs = AV_NOPTS_VALUE;
        track->eof = false;
    }
    for (size_t i = 0; i < tracks_.size(); ++i) SeekTrack(static_cast<int32_t>(i), mediaTimeMs);
}

// Gives every file clip a new filter chain, not just the target, since playback will run on into
// the later ones. It then looks up the clip holding the time and records it as the next to enter;
// no source is opened here.
void AudioTrackReader::SeekTrack(int32_t index, int64_t mediaTimeMs) {
    TrackState& track = *tracks_[index];
    const int32_t count = static_cast<int32_t>(track.clips.size());
    for (int32_t j = 0; j < count; ++j) {
        ClipState& state = *track.clips[j];
        FileClip* clip = FileOf(state);
        if (!clip) continue;
        // Only the target clip may start in its middle. A seek time left over from an earlier seek
        // would otherwise still be set when playback reaches this clip in order.
        clip->ClearSeekSrcTime();
        std::vector<std::shared_ptr<SisoFilter>> filters;
        filters.push_back(std::make_shared<AudioVolume>(clip->GetVolume(), kMsTimeBase));
        const int64_t fadeIn = RoundMs(clip->GetAudioFadeIn());
        const int64_t fadeOut = RoundMs(clip->GetAudioFadeOut());
        if (fadeIn > 0 || fadeOut > 0) {
            // The fade-out is placed against the end of the clip's own sound, so it is finished
            // before the end transition rather than at the end of the full duration.
            filters.push_back(std::make_shared<AFadeFilter>(fadeIn, fadeOut, RoundMs(clip->GetMediaStart()),
                                                            RoundMs(ExclusiveEnd(*clip)), kMsTimeBase));
        }
        state.filters = std::make_shared<SisoFilterChain>(filters);
        clipFilters_[index][j] = filters;
        state.pending.clear();
    }
    // The early return matters: the lookup below would index clip -1.
    if (count == 0) {
        // Nothing to play: the track ends at once.
        track.eof = true;
        track.curClip = 0;
        track.nextClip = 0;
        return;
    }

    const double ms = static_cast<double>(mediaTimeMs);
    // The last clip is the fallback when no clip holds the time. With clips covering 0 to 2000 and
    // 2000 to 5000, a seek to 2000 finds the second, while 5000 finds none and falls back to the
    // second with found still false.
    int32_t m = count - 1;
    bool found = false;
    for (int32_t j = 0; j < count; ++j) {
        const Clip& clip = *track.clips[j]->clip;
        if (clip.GetMediaStart() <= ms && ms < ExclusiveEnd(clip)) {
            m = j;
            found = true;
            break;
        }
    }
    ClipState& state = *track.clips[m];
    switch (state.clip->GetClipType()) {
        case ClipType::FILE: {
            FileClip* clip = FileOf(state);
            double src = 0;
            if (found) {
                if (!clip->AccurateMapMediaTimeToSrcTime(ms, &src)) src = 0;
            } else {
                // With no clip at this time, the last one is parked at the end of its own source
                // span, where TrimToClip's upper limit also lies.
                src = clip->GetAccurateEndTimeMsExcludeECSInSrc();
                const double end = ExclusiveEnd(*clip);
                // Not finding a clip does not prove the time is too late: it may equal the end or
                // lie before the clip. Only a time truly past the end is logged.
                if (ms > end) {
                    LLOG(WARNING) << "seek time: " << mediaTimeMs << " greater than track end time: " << end;
                }
            }
            clip->SetSeekSrcTime(src);
            sourceManager_->SetTrackClipIndex(track.name, m);
            break;
        }
        case ClipType::EMPTY: {
            state.emptyReader->SetPosition(mediaTimeMs);
            if (!found && ms > ExclusiveEnd(*state.clip)) {
                LLOG(WARNING) << "seek time: " << mediaTimeMs
                              << " greater than track end time: " << ExclusiveEnd(*state.clip);
            }
            // A gap has no source, so the source manager is pointed at the nearest file clip after
            // it. With a gap at 1, another at 2 and a file at 3, a seek into clip 1 gives 3; with
            // no file clip left it gives kNoClip.
            int32_t next = SourceManager::kNoClip;
            for (int32_t j = m + 1; j < count; ++j) {
                if (track.clips[j]->reader) {
                    next = j;
                    break;
                }
            }
            sourceManager_->SetTrackClipIndex(track.name, next);
            break;
        }
        default:
            LLOG_CHECK(false) << "Clip type: " << state.clip->GetClipType() << " in audio track not support currently";
    }
    // Making the two indices differ forces NextSampleOfTrack to enter the clip afresh, even if it
    // was the one playing before the seek, since Seek has unhooked its reader.
    track.nextClip = m;
    track.curClip = -1;
}

// Keeps feeding the mixer until it yields something or all tracks have ended, because one input
// frame need not complete a mixed sample. Marking the reader dirty first makes the next Seek build
// a new mixer.
std::shared_ptr<Error> AudioTrackReader::NextSample(std::shared_ptr<MixedAudioSample>& out) {
    dirty_ = true;
    for (;;) {
        // One input can release several mixed samples, so the queue is emptied before more is
        // read.
        if (!mixedSamples_.empty()) {
            out = mixedSamples_.front();
            mixedSamples_.pop_front();
            return nullptr;
        }
        if (tracks_.empty()) return nullptr;
        std::shared_ptr<TrackState> chosen;
        for (const auto& track : tracks_) {
            if (track->eof) continue;
            // The strict comparison gives ties to the lower index: with tracks at 40, 20 and 20 ms
            // the second one is read.
            if (!chosen || track->lastMediaTimeMs < chosen->lastMediaTimeMs) chosen = track;
        }
        if (!chosen) return nullptr;

        std::shared_ptr<MediaSample> sample;
        if (auto error = NextSampleOfTrack(chosen->index, sample)) return error;
        if (!sample) {
            chosen->eof = true;
            // The end mark is followed by a take in the same pass, so audio the mixer releases on
            // it is queued before the loop can find that no track is left.
            mixer_->SendEOF(chosen->index);
        } else {
            sample = PostFilter(sample);
            chosen->lastMediaTimeMs = sample->GetMeta()->mediaTimeMs;
            mixer_->AddFrame(chosen->index, sample);
        }
        std::vector<std::shared_ptr<MixedAudioSample>> mixed;
        if (auto error = mixer_->TakeMixedSamples(mixed)) return error;
        mixedSamples_.insert(mixedSamples_.end(), mixed.begin(), mixed.end());
    }
}

// Here curClip is the clip being read and nextClip the one to enter. They differ after a seek or
// once a clip has run dry, and only then are readers switched. When curClip reaches the clip count
// the track has ended, and later calls return no sample at once.
std::shared_ptr<Error> AudioTrackReader::NextSampleOfTrack(int32_t index, std::shared_ptr<MediaSample>& sample) {
    TrackState& track = *tracks_[index];
    const int32_t count = static_cast<int32_t>(track.clips.size());
    sample.reset();
    for (;;) {
        if (track.curClip >= count) return nullptr;
        if (track.curClip != track.nextClip) {
            // The index is -1 only after a seek, which has already unhooked every reader.
            if (track.curClip != -1) Unhook(*track.clips[track.curClip]);
            track.curClip = track.nextClip;
            if (track.curClip >= count) return nullptr;
            ClipState& next = *track.clips[track.curClip];
            if (next.reader) {
                // The source has to be bound and prepared before the reader connects to it.
                if (auto error = sourceManager_->BindAndPrepareSource(track.name, track.curClip)) return error;
                next.reader->Connect();
            }
        }
        // When the clip being played is still the one the source manager points at, the manager is
        // moved on to the next reader. During a gap entered by a seek it already points past the
        // gap, so the indices differ and it stays put.
        if (sourceManager_->GetTrackClipIndex(track.name) == track.curClip) {
            sourceManager_->GoOnNextClipReader(track.name);
        }
        ClipState& state = *track.clips[track.curClip];
        if (state.reader) {
            // A chain that gives nothing for an input sample makes us read the clip's next one.
            while (state.pending.empty()) {
                std::shared_ptr<MediaSample> read;
                if (auto error = state.reader->NextSample(read)) return error;
                if (!read) break;
                // Trimming comes before the filters so that volume and fades work on the corrected
                // start time. A frame wholly outside the clip yields nothing, and the loop reads
                // the next one.
                read = TrimToClip(*FileOf(state), read);
                if (!read) continue;
                std::vector<std::shared_ptr<MediaSample>> filtered;
                if (auto error = state.filters->Filter(read, filtered)) return error;
                state.pending.insert(state.pending.end(), filtered.begin(), filtered.end());
            }
            if (!state.pending.empty()) {
                sample = state.pending.front();
                state.pending.pop_front();
                return nullptr;
            }
        } else {
            if (auto error = state.emptyReader->NextSample(sample)) return error;
            if (sample) return nullptr;
        }
        // The clip has run dry. The loop moves on within the same call, passing over clips that
        // give nothing, until one delivers or the track ends.
        track.nextClip = track.curClip + 1;
    }
}

std::shared_ptr<MediaSample> AudioTrackReader::TrimToClip(const FileClip& clip,
                                                          const std::shared_ptr<MediaSample>& sample) {
    // Decoders hand out whole codec frames: the first one may start before the read position and
    // the last one run past the clip's end. Played as they are, every clip boundary would add that
    // much audio and leave the sound behind the picture.
    const std::shared_ptr<AVFrame> frame = sample->GetFrame();
    const auto meta = sample->GetMeta();
    const int rate = frame->sample_rate;
    // Without a rate, samples or a source time there is nothing to compute a cut from, so the
    // frame goes through whole.
    if (rate <= 0 || frame->nb_samples <= 0 || meta->sourceTimeMs == AV_NOPTS_VALUE) return sample;
    const double src = static_cast<double>(meta->sourceTimeMs);
    // The sums below take one source millisecond as one millisecond of samples, so a frame
    // starting in a scaled stretch is not cut.
    if (clip.IsScaledAt(meta->sourceTimeMs)) return sample;
    const double startMs = clip.GetAccurateReadStartTime();
    const double endMs = clip.GetAccurateEndTimeMsExcludeECSInSrc();
    // Both limits are sample offsets from the frame's start. At 48000 Hz, a 1024-sample frame at
    // source time 990 with a read start of 1000 skips 480 and keeps 544; a frame at 5000 with the
    // end at 5010 keeps only its first 480.
    const int64_t skip = std::max<int64_t>(0, std::llround((startMs - src) * rate / 1000));
    const int64_t keep = std::min<int64_t>(frame->nb_samples, std::llround((endMs - src) * rate / 1000));
    if (skip == 0 && keep == frame->nb_samples) return sample;
    // Covers both sides: a frame before the start skips all its samples, and one past the end has
    // a keep of zero or less.
    if (keep <= skip) return nullptr;

    std::shared_ptr<AVFrame> cut = NewAVFrame();
    av_channel_layout_copy(&cut->ch_layout, &frame->ch_layout);
    cut->format = frame->format;
    cut->sample_rate = rate;
    cut->nb_samples = static_cast<int>(keep - skip);
    // The buffer is sized from the layout, format and sample count, so those are set first. If
    // allocation fails, the uncut sample is used.
    if (av_frame_get_buffer(cut.get(), 0) < 0) return sample;
    av_frame_copy_props(cut.get(), frame.get());
    // Offsets are in samples, not bytes, and the call handles planar and interleaved formats
    // alike.
    av_samples_copy(cut->extended_data, frame->extended_data, 0, static_cast<int>(skip), cut->nb_samples,
                    frame->ch_layout.nb_channels, static_cast<AVSampleFormat>(frame->format));
    auto result = std::make_shared<MediaSample>(cut);
    *result->GetMeta() = *meta;
    // Only a cut at the front moves the start. In the example above the source time goes from 990
    // to 1000, and the timeline time is mapped again from that; a cut at the tail leaves both as
    // copied.
    if (skip > 0) {
        const double cutSrc = src + static_cast<double>(skip) * 1000 / rate;
        double media = 0;
        if (clip.AccurateMapSrcTimeToMediaTime(cutSrc, &media)) {
            cut->pts = std::llround(media);
            result->GetMeta()->mediaTimeMs = cut->pts;
        }
        result->GetMeta()->sourceTimeMs = std::llround(cutSrc);
    }
    return result;
}

std::shared_ptr<MediaSample> AudioTrackReader::PostFilter(const std::shared_ptr<MediaSample>& sample) {
    if (!disableLeft_ && !disableRight_) return sample;
    const std::shared_ptr<AVFrame> frame = sample->GetFrame();
    if (frame->ch_layout.nb_channels != 2) {
        LLOG(WARNING) << "source has only one channel, can't disalbe any channel";
        return sample;
    }
    const int format = frame->format;
    if (format != AV_SAMPLE_FMT_FLTP && format != AV_SAMPLE_FMT_S16) {
        LLOG(WARNING) << "sample format not support to select channel: " << format;
        return sample;
    }
    // Starts from silence and copies in what should be heard, so the input frame is not modified.
    auto silent = NewSilentAudioAVFrame(kChannelLayout, frame->sample_rate, frame->nb_samples, format);
    av_frame_copy_props(silent.get(), frame.get());
    const int n = frame->nb_samples;
    if (format == AV_SAMPLE_FMT_FLTP) {
        // Planar audio has one plane per channel. With just the right channel disabled, plane 0 is
        // copied and plane 1 stays silent.
        if (disableRight_) std::memcpy(silent->extended_data[0], frame->extended_data[0], n * sizeof(float));
        if (disableLeft_) std::memcpy(silent->extended_data[1], frame->extended_data[1], n * sizeof(float));
    } else {
        const auto* in = reinterpret_cast<const int16_t*>(frame->data[0]);
        auto* outData = reinterpret_cast<int16_t*>(silent->data[0]);
        // Interleaved audio keeps frame i's left value at 2i and its right value at 2i + 1, so the
        // channels are picked one by one.
        for (int i = 0; i < n; ++i) {
            if (disableRight_) outData[2 * i] = in[2 * i];
            if (disableLeft_) outData[2 * i + 1] = in[2 * i + 1];
        }
    }
    auto result = std::make_shared<MediaSample>(silent);
    *result->GetMeta() = *sample->GetMeta();
    return result;
}

// Gives an empty list for a gap, as SeekTrack stores filters for file clips only; an index out of
// range throws.
std::vector<std::shared_ptr<SisoFilter>> AudioTrackReader::GetClipFilters(int32_t track, int32_t clip) const {
    return clipFilters_.at(track).at(clip);
}

}  // namespace vel
