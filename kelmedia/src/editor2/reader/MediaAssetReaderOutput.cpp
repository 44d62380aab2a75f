/*
 * Turns a track's packets into samples, either as they are or decoded into frames. Packets move
 * from the reader's sink into packets_, and the frame output passes them through its decoder into
 * frames_. A discontinuity marker surfaces as an error value that makes the frame output flush its
 * decoder. A null sample without an error means the end. mutex_ guards packets_ alone; the
 * decoder, frames_ and the end flags have no lock here, so pulls, flushes and positioning of a
 * frame output must not overlap.
 */
#include "editor2/reader/MediaAssetReaderOutput.h"

#include <iterator>

#include "editor2/codec/FFmpegDecoder.h"
#include "editor2/reader/MediaAssetReader.h"
#include "editor2/utils/Extradata.h"
#include "llog/llog.h"

namespace vel {

const char kMediaAssetReaderFrameOutputErrorDomain[] = VEL_MEDIA_ERROR_DOMAIN("MediaAssetReaderFrameOutput");

MediaAssetReaderOutput::MediaAssetReaderOutput(const std::shared_ptr<MediaAssetTrack>& track) : track_(track) {}

MediaAssetReaderOutput::~MediaAssetReaderOutput() = default;

bool MediaAssetReaderOutput::IsReaderEnd() {
    std::shared_ptr<MediaAssetReader> reader = reader_.lock();
    // An output must be attached to a living reader before it is pulled; otherwise this check is
    // fatal.
    LLOG_CHECK(reader != nullptr);
    return reader->IsTrackEnd(track_->trackId);
}

std::shared_ptr<Error> MediaAssetReaderOutput::FeedPacket(std::vector<std::shared_ptr<MediaSample>>& samples) {
    std::shared_ptr<MediaAssetReader> reader = reader_.lock();
    LLOG_CHECK(reader != nullptr);
    return reader->AppendOutputSample(track_->trackId, samples);
}

std::shared_ptr<Error> MediaAssetReaderOutput::NextSample(std::shared_ptr<MediaSample>& sample) {
    std::lock_guard<std::mutex> lock(mutex_);
    return NextSampleLocked(sample);
}

std::shared_ptr<Error> MediaAssetReaderOutput::NextSampleLocked(std::shared_ptr<MediaSample>& sample) {
    // Loops because a feed may succeed and bring nothing: at the end of the file the next pass
    // then sees IsReaderEnd and returns null.
    for (;;) {
        if (!packets_.empty()) {
            std::shared_ptr<MediaSample> first = packets_.front();
            packets_.pop_front();
            // The marker is removed before it is reported, so it shows up once and the next call
            // continues with the first packet of the new place.
            if (first == kDiscontinuitySample) return kDiscontinuousPacketError;
            sample = first;
            return nullptr;
        }
        if (IsReaderEnd()) {
            sample.reset();
            return nullptr;
        }
        std::vector<std::shared_ptr<MediaSample>> fed;
        if (auto error = FeedPacket(fed)) return error;
        packets_.insert(packets_.end(), fed.begin(), fed.end());
    }
}

bool MediaAssetReaderOutput::IsEnd() {
    std::lock_guard<std::mutex> lock(mutex_);
    return packets_.empty() && IsReaderEnd();
}

int MediaAssetReaderOutput::GetFormat() { return track_->format; }

void MediaAssetReaderOutput::Flush() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Empties the local queue; packets still parked in the reader's sink are not touched.
    packets_.clear();
}

std::shared_ptr<Error> MediaAssetReaderOutput::GetError() { return nullptr; }

// Moves the queue to the last key frame at or before target, so the packets ahead of it are never
// decoded. With key frames at 0, 30 and 60 and target 45, the packets 0 to 29 are dropped once 30
// arrives, and the search ends at 45 with 30 in front. dropped tells the caller that the decoder's
// state no longer fits the queue.
std::shared_ptr<Error> MediaAssetReaderOutput::FeedAndDropPacketsForSample(int64_t target, bool& found, bool& dropped) {
    std::lock_guard<std::mutex> lock(mutex_);
    bool droppedAny = false;
    bool keySeen = false;
    auto dropFront = [&](int count) {
        if (count <= 0) return;
        auto end = packets_.begin();
        std::advance(end, count);
        packets_.erase(packets_.begin(), end);
        droppedAny = true;
    };
    for (;;) {
        int keyIndex = -1;
        int markerIndex = -1;
        bool startFound = false;
        int n = 0;
        for (auto it = packets_.begin(); it != packets_.end(); ++it, ++n) {
            if (*it == kDiscontinuitySample) {
                LLOG(INFO) << "NextSampleToTime: met discontinous packet";
                markerIndex = n;
                // A key frame in front of the marker belongs to the old place and cannot start
                // decoding behind it.
                keyIndex = -1;
                continue;
            }
            const AVPacket* packet = (*it)->GetPacket().get();
            const int64_t t = packet->pts;
            if (t <= target && (packet->flags & AV_PKT_FLAG_KEY)) keyIndex = n;
            if (t >= target) {
                // Without a key frame the queue can still be used if nothing was dropped and no
                // marker was met: it continues where the decoder stands, so decoding simply goes
                // on without a flush.
                if (keyIndex != -1 || (markerIndex == -1 && !droppedAny)) {
                    startFound = true;
                    break;
                }
            }
        }
        if (keyIndex != -1) keySeen = true;
        if (startFound) {
            dropFront(keyIndex);
            found = true;
            dropped = droppedAny;
            return nullptr;
        }
        if (keyIndex == -1 && markerIndex != -1) {
            // Drops the marker along with the old packets. This sets droppedAny, so the caller
            // flushes the decoder and NextSample does not meet the marker again.
            dropFront(markerIndex + 1);
        } else if (keyIndex > 0) {
            // Dropping during the search keeps the queue from growing over the whole distance to
            // the target.
            dropFront(keyIndex);
        }
        if (IsReaderEnd()) {
            // After a drop without a usable key frame nothing can be decoded. Otherwise the end
            // counts as found even if no packet reached target, since an earlier frame may still
            // be wanted.
            found = !(droppedAny && !keySeen);
            dropped = droppedAny;
            return nullptr;
        }
        std::vector<std::shared_ptr<MediaSample>> fed;
        if (auto error = FeedPacket(fed)) return error;
        packets_.insert(packets_.end(), fed.begin(), fed.end());
    }
}

MediaAssetReaderFrameOutput::MediaAssetReaderFrameOutput(const std::shared_ptr<MediaAssetTrack>& track,
                                                         const OutputSettings& settings)
    : MediaAssetReaderOutput(track), settings_(settings) {
    // Codec, extradata and size from the track replace what the caller passed. The frame rate is
    // filled in only if the caller gave none.
    settings_[OutputSettingKey::kCodecID] = static_cast<AVCodecID>(track->codecId);
    if (!track->extradata.empty()) {
        settings_[OutputSettingKey::kExtradata] =
            Extradata(track->extradata.data(), static_cast<int32_t>(track->extradata.size()));
    }
    if (track->width != 0 && track->height != 0) {
        settings_[OutputSettingKey::kVideoWidth] = int(track->width);
        settings_[OutputSettingKey::kVideoHeight] = int(track->height);
    }
    if (track->frameRate.num != 0 && track->frameRate.den != 0 &&
        settings_.find(OutputSettingKey::kVideoFrameRate) == settings_.end()) {
        settings_[OutputSettingKey::kVideoFrameRate] = track->frameRate;
    }
    decoder_ = std::make_unique<FFmpegDecoder>();
    decoder_->SetStreamParameters(track->codecParameters, track->timeBase);
}

MediaAssetReaderFrameOutput::~MediaAssetReaderFrameOutput() { decoder_.reset(); }

std::shared_ptr<Error> MediaAssetReaderFrameOutput::GetError() {
    // opened_ means that opening was tried, not that it worked. A failed open is remembered and
    // not repeated.
    if (opened_) return openError_;
    openError_ = decoder_->Open(settings_);
    opened_ = true;
    return openError_;
}

void MediaAssetReaderFrameOutput::Flush() {
    // A decoder that was never opened, or failed to open, has nothing to flush.
    if (!opened_ || openError_) return;
    MediaAssetReaderOutput::Flush();
    decoder_->Flush();
    frames_.clear();
    // Clearing the end flag and the stored error lets reading go on after the end or after a
    // failed read.
    decoderEnded_ = false;
    readError_.reset();
}

int MediaAssetReaderFrameOutput::GetFormat() { return decoder_->GetPixelFormat(); }

std::shared_ptr<Error> MediaAssetReaderFrameOutput::NextSample(std::shared_ptr<MediaSample>& sample) {
    for (;;) {
        sample.reset();
        if (!opened_) {
            if (auto error = GetError()) return error;
        }
        if (!frames_.empty()) {
            sample = frames_.front();
            frames_.pop_front();
            return nullptr;
        }
        // Returns null at a normal end. After a read error it returns that error on each call
        // until a flush or a jump clears it.
        if (decoderEnded_) return readError_;

        std::shared_ptr<MediaSample> packet;
        bool needed = decoder_->NeedPacket();
        // After a read error nothing more is pulled: the decoder gives up what it holds, then
        // the error ends the read.
        if (needed && !readError_) {
            std::shared_ptr<Error> error = MediaAssetReaderOutput::NextSample(packet);
            if (error == kDiscontinuousPacketError) {
                LLOG(INFO) << "met discontinuity sample, flush decoder";
                // frames_ is empty at this point, so flushing the decoder removes the last frames
                // from before the jump.
                decoder_->Flush();
                continue;
            }
            if (error) {
                // Not the end of the track: drain what the decoder holds, then report it.
                readError_ = error;
                packet.reset();
            }
        }
        // When the decoder needs no packet, a null one is passed to fetch frames it already holds.
        // No packet although one was needed means the end or a read error, and the drain below
        // takes over.
        if (packet || !needed) {
            std::vector<std::shared_ptr<MediaSample>> decoded;
            std::shared_ptr<Error> error = decoder_->DecodePacket(packet ? packet->GetPacket() : nullptr, &decoded, 1);
            if (error && error->code == AVERROR(EAGAIN)) continue;
            if (error) return error;
            for (const auto& frame : decoded) {
                PostProcessOutSample(frame);
                frames_.push_back(frame);
            }
            continue;
        }
        std::shared_ptr<MediaSample> drained;
        // Gives one frame per pass, which the top of the loop hands out; later calls come back
        // here until nothing is left.
        if (auto error = decoder_->SendEOF(&drained)) return error;
        if (!drained) {
            decoderEnded_ = true;
        } else {
            PostProcessOutSample(drained);
            frames_.push_back(drained);
        }
    }
}

std::shared_ptr<Error> MediaAssetReaderFrameOutput::NextSampleToTime(std::shared_ptr<MediaSample>& sample,
                                                                     int64_t target, SampleSearchMode mode) {
    if (!opened_) {
        if (auto error = GetError()) return error;
    }
    bool found = false;
    bool dropped = false;
    if (auto error = FeedAndDropPacketsForSample(target, found, dropped)) return error;
    if (!found) {
        sample.reset();
        return nullptr;
    }
    // Without a drop the decoder is still in step with the queue, and a flush would lose the
    // reference frames it needs.
    if (dropped) {
        LLOG(INFO) << "NextSampleToTime, flush decoder";
        decoder_->Flush();
        frames_.clear();  // a frame kept from the last positioning belongs to the old place
        decoderEnded_ = false;
        readError_.reset();
    }
    std::shared_ptr<MediaSample> earlier;
    std::shared_ptr<MediaSample> later;
    // Decodes forward from the key frame and keeps just the last frame before target and the first
    // one at or after it.
    for (;;) {
        std::shared_ptr<MediaSample> next;
        if (auto error = NextSample(next)) return error;
        if (!next) break;
        if (next->GetFrame()->pts < target) {
            earlier = next;
            continue;
        }
        later = next;
        break;
    }
    if (!later && !earlier) {
        sample.reset();
        return nullptr;
    }
    std::shared_ptr<Error> error;
    if (later && later->GetFrame()->pts == target) {
        sample = later;
    } else {
        // With target 10 between frames at 8 and 12, kNextOrPrevious and kNextOnly give 12,
        // kPreviousOrNext and kPreviousOnly give 8. If one side is absent, the first and third
        // take the other, kNextOnly gives null without an error, and kPreviousOnly returns an
        // error.
        switch (mode) {
            case kNextOrPrevious: sample = later ? later : earlier; break;
            case kNextOnly: sample = later; break;
            case kPreviousOrNext: sample = earlier ? earlier : later; break;
            case kPreviousOnly:
                if (earlier) {
                    sample = earlier;
                } else {
                    sample.reset();
                    error = NewError(-1, kMediaAssetReaderFrameOutputErrorDomain,
                                     "no sample timestamp smaller than target");
                }
                break;
        }
    }
    // The later frame is already decoded: when it was not handed out, the next pull starts with
    // it, so positioning on an earlier frame loses nothing.
    if (later && sample != later) frames_.push_front(later);
    return error;
}

void MediaAssetReaderFrameOutput::PostProcessOutSample(const std::shared_ptr<MediaSample>& sample) {
    if (!sample) return;
    const std::shared_ptr<AVFrame> frame = sample->GetFrame();
    if (!frame) return;
    // A CUDA frame marked as limited range is changed to full range when the track's own format is
    // the full-range YUVJ420P. The frame is altered in place, and the log line appears once per
    // output.
    if (frame->format == AV_PIX_FMT_CUDA && track_->format == AV_PIX_FMT_YUVJ420P &&
        frame->color_range == AVCOL_RANGE_MPEG) {
        frame->color_range = AVCOL_RANGE_JPEG;
        if (!colorRangeFixLogged_) {
            colorRangeFixLogged_ = true;
            LLOG(INFO) << "fix cuda frame color range to AVCOL_RANGE_JPEG";
        }
    }
}

}  // namespace vel
