/*
 * Builds an amix filter graph from the registered inputs and pushes audio through it. Calls go in
 * the order AddInput and the setters, Init, then AddFrame and TakeFrames. A sample passes through
 * its input's resampler, gets a new timestamp in Feed and enters that input's abuffer; whatever
 * the sink then gives out is collected in mixed_ until TakeFrames. The graph owns the filter
 * contexts, while the endpoint lists used for parsing are freed separately.
 */
#include "exporter/audio/audioSampleMixer.h"

#include <sstream>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
}

#include "editor2/codec/AudioGraphUtil.h"
#include "editor2/codec/ChannelLayoutUtil.h"
#include "llog/llog.h"

namespace vel {

AudioSampleMixer::AudioSampleMixer(int sampleRate, int sampleFormat, uint64_t channelLayout, const AVRational* timeBase)
    : sampleRate_(sampleRate), sampleFormat_(sampleFormat), channelLayout_(channelLayout), timeBase_(*timeBase) {}

AudioSampleMixer::~AudioSampleMixer() {
    // Finds nothing to free after a successful Init; it matters when Init stopped halfway and the
    // lists were still held here.
    FreeEndpoints();
    avfilter_graph_free(&graph_);
    mixed_.clear();
    inputs_.clear();
}

void AudioSampleMixer::FreeEndpoints() {
    // The input endpoints form one list from the first input that still has one.
    for (const auto& input : inputs_) {
        if (input->endpoint) {
            // This frees the whole chain, so the other inputs' pointers into it are then only
            // cleared. If Init failed at input 0 of three, input 1 is the head and takes input 2
            // with it.
            avfilter_inout_free(&input->endpoint);
            break;
        }
    }
    for (const auto& input : inputs_) input->endpoint = nullptr;
    avfilter_inout_free(&sinkEndpoint_);
}

int AudioSampleMixer::AddInput(int sampleRate, int sampleFormat, uint64_t channelLayout, const AVRational* timeBase,
                               double weight) {
    auto input = std::make_shared<Input>();
    input->weight = weight;
    // The count before the push is the new index, so the first input is "input0". The same name
    // labels the source in the filter text.
    input->name = "input" + std::to_string(inputs_.size());
    input->sampleRate = sampleRate;
    input->sampleFormat = sampleFormat;
    input->channelLayout = channelLayout;
    input->timeBase = *timeBase;
    input->resampler = std::make_shared<AudioResampler>(0);
    // The resampler's output is exactly what the abuffer is declared with in Init, so samples of
    // another rate or layout can be passed to AddFrame.
    input->resampler->SetOutputSampleFormat(sampleFormat);
    input->resampler->SetOutputSampleRate(sampleRate);
    input->resampler->SetOutputChannels(ChannelCountOfMask(channelLayout), channelLayout);
    input->resampler->SetOutputFrameSize(kFrameSamples);
    inputs_.push_back(input);
    return static_cast<int>(inputs_.size()) - 1;
}

void AudioSampleMixer::SetFadeOut(int64_t start, int64_t length) {
    fadeOut_ = true;
    fadeOutStart_ = start;
    fadeOutLength_ = length;
}

void AudioSampleMixer::SetDropoutTransition(int seconds) { dropoutTransition_ = seconds; }

// Only the pointer is kept, so the string must live until Init has read it. A null pointer leaves
// the option out.
void AudioSampleMixer::SetDuration(const char* mode) { duration_ = mode; }

std::string AudioSampleMixer::FilterDescription() const {
    std::ostringstream desc;
    for (const auto& input : inputs_) desc << "[" << input->name << "]";
    desc << "amix=inputs=" << inputs_.size();
    if (dropoutTransition_ != -1) desc << ":dropout_transition=" << dropoutTransition_;
    if (duration_) desc << ":duration=" << duration_;
    desc << ":weights=";
    // amix matches weights to inputs by position and wants them separated by spaces, so this loop
    // must run in the same order as the labels above.
    for (size_t i = 0; i < inputs_.size(); ++i) desc << (i ? " " : "") << inputs_[i]->weight;
    if (fadeOut_) desc << ", afade=t=out:st=" << fadeOutStart_ << ":d=" << fadeOutLength_ << ":curve=tri";
    desc << "[" << outputName_ << "]";
    return desc.str();
}

std::shared_ptr<Error> AudioSampleMixer::Init() {
    graph_ = avfilter_graph_alloc();
    if (!graph_) return NewAVError(AVERROR(ENOMEM), "AudioMixer graph alloc");

    // Goes backwards because each endpoint needs the one after it as its next pointer. The
    // finished list runs from input 0 to the last input, with input 0 as its head.
    for (auto it = inputs_.rbegin(); it != inputs_.rend(); ++it) {
        Input& input = **it;
        input.source = avfilter_get_by_name("abuffer");
        const std::string args = AbufferArgs(input.timeBase, input.sampleRate, input.sampleFormat, input.channelLayout);
        const int ret = avfilter_graph_create_filter(&input.sourceContext, input.source, input.name.c_str(),
                                                     args.c_str(), nullptr, graph_);
        if (ret < 0) return NewAVError(ret, "AudioMixer create abuffer");
        // One step back in a reverse iterator is the input with the next higher index, handled in
        // the previous round.
        AVFilterInOut* next = it == inputs_.rbegin() ? nullptr : (*(it - 1))->endpoint;
        input.endpoint = NewInOut(input.name, input.sourceContext, next);
    }

    // Indexed by the SinkStep that failed, so the texts must stay in the order of that enum.
    static const char* const kSinkErrors[] = {"AudioMixer create abuffersink", "AudioMixer set sink sample format",
                                              "AudioMixer set sink channel layouts", "AudioMixer set sink sample rate"};
    SinkStep failed = SinkStep::kCreate;
    int ret =
        CreateRestrictedSink(graph_, outputName_, sampleFormat_, channelLayout_, sampleRate_, &sinkContext_, &failed);
    if (ret < 0) return NewAVError(ret, kSinkErrors[static_cast<int>(failed)]);
    sinkEndpoint_ = NewInOut(outputName_, sinkContext_, nullptr);

    const std::string desc = FilterDescription();
    LLOG(INFO) << "filter desc: " << desc;
    // The parser takes the lists over and hands back only what it left unconnected.
    AVFilterInOut* outputs = inputs_.empty() ? nullptr : inputs_.front()->endpoint;
    // The parser frees entries it has connected, so no input may keep a pointer into the list.
    for (const auto& input : inputs_) input->endpoint = nullptr;
    // The names are seen from the text's outer ends: the sink is the open input that "[out]" leads
    // to, and the sources are the open outputs that feed "[input0]" and the rest.
    ret = avfilter_graph_parse_ptr(graph_, desc.c_str(), &sinkEndpoint_, &outputs, nullptr);
    // Stored before the result is checked, so that leftovers are freed even when parsing failed.
    if (!inputs_.empty()) inputs_.front()->endpoint = outputs;
    if (ret < 0) return NewAVError(ret, "AudioMixer graph parse");
    ret = avfilter_graph_config(graph_, nullptr);
    if (ret < 0) return NewAVError(ret, "AudioMixer graph config");
    // The AAC encoder takes only whole frames; only the very last one may run short.
    av_buffersink_set_frame_size(sinkContext_, kFrameSamples);

    LLOG(INFO) << "AudioMixer Output: " << SinkOutputText(sinkContext_);
    // The dump is a string allocated by libavutil and may be null; av_free accepts null.
    char* dump = avfilter_graph_dump(graph_, nullptr);
    LLOG(INFO) << "AudioMixer graph dump: \n" << (dump ? dump : "");
    av_free(dump);
    FreeEndpoints();
    return nullptr;
}

std::shared_ptr<Error> AudioSampleMixer::Feed(Input& input, std::vector<std::shared_ptr<AVFrame>>& frames) {
    for (const auto& frame : frames) {
        // The resampler counts its times in ms; the source gets the input's own time base.
        frame->pts = input.firstPts + av_rescale_q(input.samplesFed, AVRational{1, input.sampleRate}, input.timeBase);
        input.samplesFed += frame->nb_samples;
        // With KEEP_REF the graph takes its own reference and the frame stays valid for its
        // shared_ptr; without it the call would empty the frame.
        const int ret = av_buffersrc_add_frame_flags(input.sourceContext, frame.get(), AV_BUFFERSRC_FLAG_KEEP_REF);
        if (ret < 0) return NewAVError(ret, "AudioMixer add frame");
    }
    return nullptr;
}

std::shared_ptr<Error> AudioSampleMixer::AddFrame(int index, const std::shared_ptr<MediaSample>& sample) {
    LLOG_CHECK(graph_ != nullptr) << "AudioSampleMixer: Init must run before AddFrame";
    // An index that AddInput never returned makes at() throw.
    Input& input = *inputs_.at(index);
    // An ended input takes nothing more.
    if (input.ended) return nullptr;
    std::vector<std::shared_ptr<AVFrame>> converted;
    if (sample) {
        const AVFrame* frame = sample->GetFrame().get();
        // Only the first sample's stamp is kept as the input's origin; a sample without one starts
        // the input at 0.
        if (input.firstPts == AV_NOPTS_VALUE) input.firstPts = frame->pts == AV_NOPTS_VALUE ? 0 : frame->pts;
        input.resampler->Convert(frame, converted);
        if (auto error = Feed(input, converted)) return error;
    } else {
        input.ended = true;
        // An input that never got a sample has nothing to drain and goes straight to its end.
        if (input.firstPts != AV_NOPTS_VALUE) {
            input.resampler->Drain(converted);
            if (auto error = Feed(input, converted)) return error;
        }
        // A null frame tells the source that its stream is over, so amix can finish. It must
        // follow the drained samples, since none are accepted after it.
        const int ret = av_buffersrc_add_frame_flags(input.sourceContext, nullptr, AV_BUFFERSRC_FLAG_KEEP_REF);
        if (ret < 0) return NewAVError(ret, "AudioMixer add frame");
    }

    std::vector<std::shared_ptr<AVFrame>> frames;
    const int ret = DrainSink(sinkContext_, timeBase_, frames);
    // Frames already taken from the sink are kept even if the drain then reports an error. Often
    // there are none, because amix waits until each running input has samples.
    for (const auto& frame : frames) mixed_.push_back(std::make_shared<MediaSample>(frame));
    if (ret < 0) return NewAVError(ret, "AudioMixer get frame");
    return nullptr;
}

void AudioSampleMixer::TakeFrames(std::vector<std::shared_ptr<MediaSample>>& frames) {
    frames.insert(frames.end(), mixed_.begin(), mixed_.end());
    mixed_.clear();
}

}  // namespace vel
