/*
 * Converts frames with one SwrContext, which is rebuilt when the input format, layout or rate
 * changes. Convert works out the timestamp of the first output sample, ConvertAndDeliver runs the
 * conversion, and Deliver either passes the frame on or queues it for CutFrame to slice into fixed
 * sizes. Drain must come after the last Convert to get the samples left in the converter and the
 * queue. nextPts_ and lastOutput_ carry the time and the frame properties from the last conversion
 * over to that tail.
 */
#include "editor2/codec/AudioResampler.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include "editor2/codec/ChannelLayoutUtil.h"
#include "knife/AVUtils.h"
#include "llog/llog.h"

namespace vel {

// unitsPerSecond_ is the number of pts units in a second and is used wherever a sample count is
// turned into time.
AudioResampler::AudioResampler(int timeUnit) : unitsPerSecond_(timeUnit == 1 ? 1000000 : 1000) {}

AudioResampler::~AudioResampler() { swr_free(&swr_); }

void AudioResampler::SetOutputSampleFormat(int format) { outFormat_ = format; }

void AudioResampler::SetOutputChannels(int channels, uint64_t channelLayout) {
    outChannels_ = channels;
    outLayout_ = channelLayout;
}

void AudioResampler::SetOutputSampleRate(int sampleRate) { outRate_ = sampleRate; }

void AudioResampler::SetOutputFrameSize(int samples) { frameSize_ = samples; }

// swr_get_delay answers in units of the given base, so 1000 yields milliseconds. Without a
// converter nothing is held back.
int64_t AudioResampler::GetDelayMs() const { return swr_ ? swr_get_delay(swr_, 1000) : 0; }

// Drops queued samples and the converter but keeps the output parameters, including those taken
// from an earlier first frame. The null swr_ is what makes the next Convert set up again; 0 alone
// would not, as it is also a valid sample format.
void AudioResampler::Reset() {
    out_frames_.clear();
    swr_free(&swr_);
    lastFormat_ = 0;
    lastRate_ = 0;
    lastLayout_ = 0;
    nextPts_ = AV_NOPTS_VALUE;
    lastOutput_.reset();
}

int AudioResampler::SetupConverter(const AVFrame* input) {
    swr_free(&swr_);
    // Forget the input format so that the next frame tries again after a failure.
    lastFormat_ = 0;
    lastRate_ = 0;
    lastLayout_ = 0;

    // The mask decides the output layout. When it names none, the default layout for the channel
    // count is used.
    AVChannelLayout outLayout = ChannelLayoutFromMask(outLayout_);
    if (outLayout.nb_channels == 0 && outChannels_ > 0) av_channel_layout_default(&outLayout, outChannels_);
    AVChannelLayout inLayout = ChannelLayoutFromMask(FrameChannelLayoutMask(input));
    int ret = swr_alloc_set_opts2(&swr_, &outLayout, static_cast<AVSampleFormat>(outFormat_), outRate_, &inLayout,
                                  static_cast<AVSampleFormat>(input->format), input->sample_rate, 0, nullptr);
    // The converter has its own copies of both layouts, so the local ones can go whatever the
    // result.
    av_channel_layout_uninit(&outLayout);
    av_channel_layout_uninit(&inLayout);
    // A missing context is turned into a negative code even when the call reported success, since
    // callers test only the sign.
    if (ret < 0 || !swr_) {
        if (ret >= 0) ret = AVERROR(ENOMEM);
        LLOG(ERROR) << "AudioResampler: swr_alloc_set_opts failed: " << AVErr2Str(ret);
        swr_free(&swr_);
        return ret;
    }
    if (!swr_is_initialized(swr_)) {
        ret = swr_init(swr_);
        if (ret < 0) {
            LLOG(ERROR) << "AudioResampler: swr_init failed: " << AVErr2Str(ret) << ", input rate "
                        << input->sample_rate << " format " << input->format << ", output rate " << outRate_
                        << " format " << outFormat_ << " layout 0x" << std::hex << outLayout_;
            swr_free(&swr_);
            return ret;
        }
    }
    return 0;
}

// Allocates a writable frame in the output format, or returns null. Callers set the pts
// themselves.
std::shared_ptr<AVFrame> AudioResampler::NewOutputFrame(const AVFrame* propsFrom, int samples) {
    std::shared_ptr<AVFrame> frame = knife::MakeSharedAVFrame();
    if (!frame) return nullptr;
    // Comes first because copying properties also overwrites the sample rate, which must end up as
    // the output rate. Format, sample count and layout must in turn be set before
    // av_frame_get_buffer, which sizes the planes from them.
    if (propsFrom) av_frame_copy_props(frame.get(), propsFrom);
    frame->format = outFormat_;
    frame->nb_samples = samples;
    SetFrameChannelLayout(frame.get(), outLayout_);
    if (frame->ch_layout.nb_channels == 0 && outChannels_ > 0)
        av_channel_layout_default(&frame->ch_layout, outChannels_);
    frame->sample_rate = outRate_;
    if (av_frame_get_buffer(frame.get(), 32) < 0) return nullptr;
    return frame;
}

int AudioResampler::Convert(const AVFrame* input, std::vector<std::shared_ptr<AVFrame>>& out) {
    // Values filled in here stay for later frames, so a stream that changes format midway is still
    // converted to the format of its first frame.
    if (outFormat_ == -1) outFormat_ = input->format;
    // Count and mask are taken together if either is missing, so that they describe the same
    // layout.
    if (outChannels_ == 0 || outLayout_ == 0) {
        outChannels_ = FrameChannelCount(input);
        outLayout_ = FrameChannelLayoutMask(input);
    }
    if (outRate_ == 0) outRate_ = input->sample_rate;

    const uint64_t inLayout = FrameChannelLayoutMask(input);
    if (!swr_ || input->format != lastFormat_ || inLayout != lastLayout_ || input->sample_rate != lastRate_) {
        const int ret = SetupConverter(input);
        if (ret < 0) return ret;
    }
    lastFormat_ = input->format;
    lastLayout_ = inLayout;
    lastRate_ = input->sample_rate;

    int64_t pts = input->pts;
    // Must be read before the conversion, which changes the delay. The samples still held come out
    // ahead of the new ones, so the output starts earlier than the input frame. With 480 samples
    // held at 48000 Hz and millisecond units, the shift is 480 * 1000 / 48000 = 10, and a pts of
    // 1000 becomes 990. An unset pts is left alone, as shifting it would make it look like a real
    // time.
    const int64_t delay = swr_get_delay(swr_, outRate_);
    if (delay > 0 && pts != AV_NOPTS_VALUE) pts -= delay * unitsPerSecond_ / outRate_;

    return ConvertAndDeliver(input, input, pts, out);
}

// Without a converter there is nothing to flush. Otherwise a null input makes libswresample
// release its tail, stamped to follow the last converted frame.
int AudioResampler::Drain(std::vector<std::shared_ptr<AVFrame>>& out) {
    if (!swr_) return 0;
    const int ret = ConvertAndDeliver(nullptr, lastOutput_.get(), nextPts_, out);
    if (ret < 0) return ret;
    if (frameSize_ > 0) {
        // Deliver keeps up to one full frame waiting; at the end everything goes out.
        while (PendingSamples() > 0) out.push_back(CutFrame());
    }
    return 0;
}

int AudioResampler::ConvertAndDeliver(const AVFrame* input, const AVFrame* propsFrom, int64_t pts,
                                      std::vector<std::shared_ptr<AVFrame>>& out) {
    const int inSamples = input ? input->nb_samples : 0;
    // An upper bound that includes the samples already held; the real count is known only after
    // the conversion, and nb_samples is then cut down to it.
    const int capacity = swr_get_out_samples(swr_, inSamples);
    if (capacity < 0) {
        LLOG(ERROR) << "AudioResampler: swr_get_out_samples failed: " << AVErr2Str(capacity);
        return capacity;
    }
    if (capacity == 0) return 0;
    std::shared_ptr<AVFrame> dst = NewOutputFrame(propsFrom, capacity);
    if (!dst) {
        LLOG(ERROR) << "AudioResampler: cannot allocate an output frame of " << capacity << " samples";
        return AVERROR(ENOMEM);
    }
    const int outSamples = swr_convert(swr_, dst->extended_data, capacity,
                                       input ? const_cast<const uint8_t**>(input->extended_data) : nullptr, inSamples);
    if (outSamples < 0) {
        LLOG(ERROR) << "AudioResampler: swr_convert failed: " << AVErr2Str(outSamples);
        return outSamples;
    }
    CHECK_OP(outSamples, dst->nb_samples, <=);
    dst->nb_samples = outSamples;
    dst->pts = pts;
    // For a pts of 990 and 1024 samples at 48000 Hz in milliseconds this gives 990 + 21 = 1011;
    // the division drops the fraction. An unset pts stays unset.
    nextPts_ = pts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : pts + outSamples * unitsPerSecond_ / outRate_;
    // Remembered even when no samples came out; Deliver drops such an empty frame.
    lastOutput_ = dst;
    Deliver(dst, out);
    return 0;
}

void AudioResampler::Deliver(const std::shared_ptr<AVFrame>& converted, std::vector<std::shared_ptr<AVFrame>>& out) {
    if (frameSize_ <= 0) {
        if (converted->nb_samples > 0) out.push_back(converted);
        return;
    }
    // The loop below cuts only while more than one full frame is waiting. With a size of 1024,
    // exactly 1024 pending samples stay queued, while 1025 give one frame and leave 1. So once
    // samples have been queued, at least one stays for Drain to turn into the closing frame.
    if (converted->nb_samples > 0) out_frames_.push_back(PendingFrame{converted, 0});
    while (PendingSamples() > frameSize_) out.push_back(CutFrame());
}

// The front entry may be partly used, so only the samples not yet consumed count.
int64_t AudioResampler::PendingSamples() const {
    int64_t total = 0;
    for (const PendingFrame& entry : out_frames_) total += entry.frame->nb_samples - entry.consumed;
    return total;
}

std::shared_ptr<AVFrame> AudioResampler::CutFrame() {
    CHECK_EQ(out_frames_.empty(), false);
    // This reference dies when the loop below pops the entry, so the new frame's properties and
    // pts are taken from it first. If 480 samples of an entry at pts 1000 are used at 48000 Hz in
    // milliseconds, the cut frame starts at 1010.
    const PendingFrame& first = out_frames_.front();
    std::shared_ptr<AVFrame> frame = NewOutputFrame(first.frame.get(), frameSize_);
    CHECK_MSG(frame != nullptr, "alloc frame nullptr");
    frame->pts = first.frame->pts == AV_NOPTS_VALUE
                     ? AV_NOPTS_VALUE
                     : first.frame->pts + static_cast<int64_t>(first.consumed) * unitsPerSecond_ / outRate_;

    const AVSampleFormat format = static_cast<AVSampleFormat>(outFormat_);
    const int channels = frame->ch_layout.nb_channels;
    // A planar format with one channel has the same memory layout as a packed one, so both take
    // the single-plane path.
    const bool planar = av_sample_fmt_is_planar(format) && channels > 1;
    // Bytes of one sample in one plane: one channel when planar, all channels when packed.
    const int sampleBytes = av_get_bytes_per_sample(format) * (planar ? 1 : channels);
    // Stereo signed 16-bit packed audio has one plane with 4 bytes per step; stereo planar float
    // has two planes with 4 bytes each.
    const int planes = planar ? channels : 1;

    int filled = 0;
    // Fills the frame across queue entries. For a size of 1024 with 400 samples left in the first
    // entry and 700 in the second, it copies 400, pops the first, then copies 624 and leaves 76
    // for the next cut.
    while (filled < frameSize_ && !out_frames_.empty()) {
        PendingFrame& front = out_frames_.front();
        const int n = std::min(front.frame->nb_samples - front.consumed, frameSize_ - filled);
        for (int p = 0; p < planes; ++p) {
            std::memcpy(frame->extended_data[p] + static_cast<size_t>(filled) * sampleBytes,
                        front.frame->extended_data[p] + static_cast<size_t>(front.consumed) * sampleBytes,
                        static_cast<size_t>(n) * sampleBytes);
        }
        front.consumed += n;
        filled += n;
        if (front.consumed >= front.frame->nb_samples) out_frames_.pop_front();
    }
    // Only the last frame of a drained stream runs short; its tail is silence.
    if (filled < frameSize_)
        av_samples_set_silence(frame->extended_data, filled, frameSize_ - filled, channels, format);
    return frame;
}

}  // namespace vel
