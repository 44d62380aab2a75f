/*
 * Runs two SingleVideoReaders side by side and joins their frames into pairs by equal millisecond
 * time. Init builds and opens both readers and has to come before NextUnit, which uses them
 * unchecked. In NextUnit one clock chooses between an audio step on the first reader and a pairing
 * step; a frame that is ahead waits in a held slot until the other file catches up. The first
 * reader's range end and frame limit bound the pairs as well as the audio.
 */
#include "exporter/video/CoupleVideoReader.h"

#include "llog/llog.h"

namespace vel {

CoupleVideoReader::CoupleVideoReader(const std::string& path1, const std::string& path2, bool withAudio)
    : withAudio_(withAudio), hasRange_(false), path1_(path1), path2_(path2) {}

CoupleVideoReader::CoupleVideoReader(const std::string& path1, const std::string& path2, int64_t startMs, int64_t endMs,
                                     bool withAudio)
    : withAudio_(withAudio), hasRange_(true), startMs_(startMs), endMs_(endMs), path1_(path1), path2_(path2) {}

std::shared_ptr<Error> CoupleVideoReader::Init(bool softwareDecoding) {
    if (hasRange_) {
        reader1_ = std::make_shared<SingleVideoReader>(path1_, startMs_, endMs_, withAudio_);
        // The second reader never opens audio, so its audio track stays empty whatever withAudio_
        // says.
        reader2_ = std::make_shared<SingleVideoReader>(path2_, startMs_, endMs_, false);
    } else {
        reader1_ = std::make_shared<SingleVideoReader>(path1_, withAudio_);
        reader2_ = std::make_shared<SingleVideoReader>(path2_, false);
    }
    // The callback is looked at here, so it has to be set before Init to have an effect.
    callbackSet_ = static_cast<bool>(outputSettingCallback_);
    if (callbackSet_) {
        // Both files decode with the same settings, and the caller is asked once per clip.
        reader1_->SetOutputSettingCallback([this](OutputSettings& settings) {
            outputSettingCallback_(settings);
            capturedSettings_ = settings;
        });
        reader2_->SetOutputSettingCallback([this](OutputSettings& settings) { settings = capturedSettings_; });
    }
    // The first reader must be initialised before the second: its Init runs the callback that
    // fills capturedSettings_, which the second reader's callback then copies.
    if (auto error = reader1_->Init(softwareDecoding)) {
        LLOG(ERROR) << "read 1 Init failed ~~~~";
        return error;
    }
    if (auto error = reader2_->Init(softwareDecoding)) {
        LLOG(ERROR) << "read 2 Init failed ~~~~";
        return error;
    }
    return nullptr;
}

std::shared_ptr<MediaAssetTrack> CoupleVideoReader::GetVideoTrack() {
    return reader1_ ? reader1_->GetVideoTrack() : nullptr;
}

std::shared_ptr<MediaAssetTrack> CoupleVideoReader::GetAudioTrack() {
    return reader1_ ? reader1_->GetAudioTrack() : nullptr;
}

std::shared_ptr<Error> CoupleVideoReader::ReadFrame(SingleVideoReader& reader, std::shared_ptr<MediaSample>& sample,
                                                    int64_t& timeMs) {
    if (auto error = reader.ReadVideoSample(sample)) return error;
    if (!sample) {
        clock_.EndVideo();
        // The pair holds as many frames as its shorter file promises.
        int64_t expected = reader1_->ExpectedFrames();
        const int64_t second = reader2_->ExpectedFrames();
        // A negative count means unknown and gives way to the other file's: 300 and 298 give 298,
        // -1 and 298 give 298, 300 and -1 give 300.
        if (expected < 0 || (second >= 0 && second < expected)) expected = second;
        return reader.CheckEnded(pairs_, expected);
    }
    // Each file in its own time base: lens files of other recorders need not share one.
    timeMs = FrameTimeMs(*sample, reader.GetVideoTrack()->timeBase);
    return nullptr;
}

std::shared_ptr<Error> CoupleVideoReader::NextUnit(std::shared_ptr<MediaUnit>& unit) {
    while (!clock_.Ended()) {
        if (clock_.AudioTurn()) {
            std::shared_ptr<MediaUnit> audio;
            // The audio runs on this reader's clock, not on the first reader's own, so that it
            // interleaves with the pairs. An empty result means the audio has ended, and the loop
            // goes on with what is left.
            if (auto error = reader1_->AudioStep(clock_, hasRange_, reader1_->RangeEndMs(), audio)) return error;
            if (audio) {
                unit = audio;
                return nullptr;
            }
            continue;
        }
        // At most one of the two slots is filled, since a mismatch holds back just the later
        // frame. Both are cleared here, so a waiting frame is used once or held again below.
        std::shared_ptr<MediaSample> sample1 = held1_;
        std::shared_ptr<MediaSample> sample2 = held2_;
        held1_.reset();
        held2_.reset();
        int64_t t1 = sample1 ? FrameTimeMs(*sample1, reader1_->GetVideoTrack()->timeBase) : 0;
        int64_t t2 = sample2 ? FrameTimeMs(*sample2, reader2_->GetVideoTrack()->timeBase) : 0;
        if (!sample1) {
            if (auto error = ReadFrame(*reader1_, sample1, t1)) return error;
            // The video has ended for the pair, so a frame held from the other file is dropped;
            // the loop goes on because audio may remain.
            if (!sample1) continue;
        }
        if (!sample2) {
            if (auto error = ReadFrame(*reader2_, sample2, t2)) return error;
            if (!sample2) continue;
        }
        // The count passed is that of finished pairs, not of frames read, so dropped frames don't
        // use up the frame limit. Without a range the end is 0 and this comes out true for times
        // from 0 on, which is why hasRange_ is tested with it.
        const bool beyond = reader1_->PastRange(pairs_, t1) || t2 >= reader1_->RangeEndMs();
        if (hasRange_ && beyond) {
            clock_.EndVideo();
            continue;
        }
        if (t1 == t2) {
            ++pairs_;
            clock_.lastVideoMs = t1;
            unit = std::make_shared<MediaUnit>(MediaUnit::kVideo, t1);
            unit->samples = {sample1, sample2};
            return nullptr;
        }
        // The file that is behind reads on; the other one's frame waits.
        if (t1 < t2) {
            held2_ = sample2;
            // The clock takes the later of the two times. With frames at 33 and 67 ms, the one at
            // 33 is dropped, the one at 67 waits and the clock stands at 67.
            clock_.lastVideoMs = t2;
        } else {
            held1_ = sample1;
            clock_.lastVideoMs = t1;
        }
    }
    // At the end `unit` is left as the caller passed it, so the caller has to empty it beforehand
    // to recognise the end.
    return nullptr;
}

}  // namespace vel
