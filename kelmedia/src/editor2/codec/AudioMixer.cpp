/*
 * Builds a libavfilter graph of one buffer source per track, an amix filter and one sink, and
 * turns the frames fed per track into mixed samples. The graph is built on the first AddFrame, so
 * the inputs and settings must be in place by then. Each AddFrame call converts the frame, pushes
 * it into its track's source, then drains the sink and parks the results in mixed_ until
 * TakeMixedSamples collects them. The first failure is stored in error_ and stops further feeding.
 */
#include "editor2/codec/AudioMixer.h"

#include <algorithm>
#include <sstream>

extern "C" {
#include <libavfilter/buffersrc.h>
}

#include "editor2/codec/AudioGraphUtil.h"
#include "editor2/codec/ChannelLayoutUtil.h"
#include "llog/llog.h"

namespace vel {

AudioMixer::AudioMixer(int sampleRate, int sampleFormat, uint64_t channelLayout)
    : sampleRate_(sampleRate), sampleFormat_(sampleFormat), channelLayout_(channelLayout) {}

// The link entries are not owned by the graph, so they are released separately; freeing the graph
// then frees the source and sink contexts that srcCtx and sinkCtx_ point to.
AudioMixer::~AudioMixer() {
    FreeLinks();
    avfilter_graph_free(&graph_);
}

// Used both after a successful Init, for what the parser left over, and by the destructor after a
// failed one.
void AudioMixer::FreeLinks() {
    // The entries form one list from the first input that has one; a failed build may have
    // stopped before reaching the first input.
    for (const auto& input : inputs_) {
        // avfilter_inout_free walks the next pointers and frees the whole chain, so one call on
        // the head is enough. A second call on a later entry would free it twice, which is why the
        // loop stops and the other pointers are only cleared.
        if (input->output) {
            avfilter_inout_free(&input->output);
            break;
        }
    }
    for (const auto& input : inputs_) input->output = nullptr;
    avfilter_inout_free(&sinkInput_);
}

void AudioMixer::SetDropoutTransition(int seconds) { dropoutTransition_ = seconds; }

void AudioMixer::SetOutputTimeBase(AVRational timeBase) { outputTimeBase_ = timeBase; }

// Passed on to amix as its duration option. An empty string leaves the option out, so amix uses
// its own default.
void AudioMixer::SetDuration(const std::string& mode) { duration_ = mode; }

void AudioMixer::AddInput(int trackNumber, AVRational timeBase, int sampleRate, int sampleFormat,
                          uint64_t channelLayout, double weight) {
    auto input = std::make_shared<Input>();
    input->trackNumber = trackNumber;
    input->timeBase = timeBase;
    input->sampleRate = sampleRate;
    input->sampleFormat = sampleFormat;
    input->channelLayout = channelLayout;
    input->weight = static_cast<float>(weight);
    // The name is the pad label in the filter text and comes from the position, not the track
    // number: the first input is in0, the second in1.
    input->name = "in" + std::to_string(inputs_.size());
    // The 0 selects milliseconds for the resampler's timestamp arithmetic. The three setters below
    // use the same format, rate and layout that Init declares to abuffer, so converted frames
    // match what the source expects.
    input->resampler = std::make_shared<AudioResampler>(0);
    input->resampler->SetOutputSampleFormat(sampleFormat);
    input->resampler->SetOutputSampleRate(sampleRate);
    input->resampler->SetOutputChannels(ChannelCountOfMask(channelLayout), channelLayout);
    inputs_.push_back(input);
}

std::shared_ptr<AudioMixer::Input> AudioMixer::GetInputOfTrack(int trackNumber) {
    auto itr = std::find_if(inputs_.begin(), inputs_.end(), [trackNumber](const std::shared_ptr<Input>& input) {
        return input->trackNumber == trackNumber;
    });
    // An unknown track number is a caller error and trips the check. If a number was added twice,
    // the first input added is the one found.
    LLOG_CHECK(itr != inputs_.end()) << "no input for track " << trackNumber;
    return *itr;
}

// Two inputs with weights 1 and 0.5 and default settings give
// "[in0][in1]amix=inputs=2:duration=shortest:weights=1 0.5[out]". The weights are matched by
// position, so they must follow the order of the labels.
std::string AudioMixer::GenFilterDesc() {
    std::ostringstream desc;
    for (const auto& input : inputs_) desc << "[" << input->name << "]";
    desc << "amix=inputs=" << inputs_.size();
    // -1 means no transition was set, and amix keeps its default.
    if (dropoutTransition_ != -1) desc << ":dropout_transition=" << dropoutTransition_;
    if (!duration_.empty()) desc << ":duration=" << duration_;
    desc << ":weights=";
    for (size_t i = 0; i < inputs_.size(); ++i) desc << (i ? " " : "") << inputs_[i]->weight;
    desc << "[" << sinkName_ << "]";
    return desc.str();
}

void AudioMixer::Init() {
    LLOG_CHECK(!inputs_.empty());
    // Set before the build so that a failed build is not tried again; error_ then answers the
    // later calls.
    initialized_ = true;
    graph_ = avfilter_graph_alloc();

    // Goes from the last input to the first because each link entry needs its successor at
    // creation. With three inputs, in2 gets no successor, in1 points to in2 and in0 to in1, so the
    // first input ends up as the head of the list.
    for (auto it = inputs_.rbegin(); it != inputs_.rend(); ++it) {
        Input& input = **it;
        input.abuffer = avfilter_get_by_name("abuffer");
        const std::string args = AbufferArgs(input.timeBase, input.sampleRate, input.sampleFormat, input.channelLayout);
        const int ret = avfilter_graph_create_filter(&input.srcCtx, input.abuffer, input.name.c_str(), args.c_str(),
                                                     nullptr, graph_);
        if (ret < 0) {
            error_ = NewAVError(ret, "AudioMixer create abuffer");
            return;
        }
        input.output = NewInOut(input.name, input.srcCtx, it == inputs_.rbegin() ? nullptr : (*(it - 1))->output);
    }

    // Indexed by the SinkStep that failed, so the texts must stay in the order of that enum.
    static const char* const kSinkErrors[] = {"AudioMixer create abuffersink", "AudioMixer set sink sample format",
                                              "AudioMixer set sink channel layouts", "AudioMixer set sink sample rate"};
    SinkStep failed = SinkStep::kCreate;
    int ret = CreateRestrictedSink(graph_, sinkName_, sampleFormat_, channelLayout_, sampleRate_, &sinkCtx_, &failed);
    if (ret < 0) {
        error_ = NewAVError(ret, kSinkErrors[static_cast<int>(failed)]);
        return;
    }
    sinkInput_ = NewInOut(sinkName_, sinkCtx_, nullptr);

    const std::string desc = GenFilterDesc();
    LLOG(INFO) << "filter desc: " << desc;
    // The parser takes the lists over; only its leftovers come back through the heads.
    AVFilterInOut* outputs = inputs_.front()->output;
    // The parser frees or relinks entries, so the inputs must not keep pointers into the list. The
    // first input then gets back the head of what remains, where FreeLinks finds it even after a
    // parse error.
    for (const auto& input : inputs_) input->output = nullptr;
    ret = avfilter_graph_parse_ptr(graph_, desc.c_str(), &sinkInput_, &outputs, nullptr);
    inputs_.front()->output = outputs;
    if (ret < 0) {
        error_ = NewAVError(ret, "AudioMixer graph parse");
        return;
    }
    // Connects and checks the formats along the graph; only after this can frames be pushed and
    // pulled.
    ret = avfilter_graph_config(graph_, nullptr);
    if (ret < 0) {
        error_ = NewAVError(ret, "AudioMixer graph config");
        return;
    }
    LLOG(INFO) << "AudioMixer Output: " << SinkOutputText(sinkCtx_);
    FreeLinks();
}

void AudioMixer::AddFrame(int trackNumber, const std::shared_ptr<MediaSample>& sample) {
    if (!initialized_) Init();
    if (error_) return;
    std::shared_ptr<Input> input = GetInputOfTrack(trackNumber);

    if (sample) {
        std::vector<std::shared_ptr<AVFrame>> converted;
        const int converr = input->resampler->Convert(sample->GetFrame().get(), converted);
        if (converr < 0) {
            error_ = NewAVError(converr, "AudioMixer convert frame");
            return;
        }
        // A copy, so later changes to the caller's sample do not alter what is reported with mixed
        // frames.
        input->lastMeta = std::make_shared<MediaSampleMeta>(*sample->GetMeta());
        // One input frame can give no converted frame at all, for example while the converter is
        // still holding samples. KEEP_REF makes the source take its own reference, leaving the
        // shared frame valid.
        for (const auto& frame : converted) {
            const int ret = av_buffersrc_add_frame_flags(input->srcCtx, frame.get(), AV_BUFFERSRC_FLAG_KEEP_REF);
            if (ret < 0) {
                error_ = NewAVError(ret, "AudioMixer add frame");
                return;
            }
        }
    } else {
        // Marked before the sink is drained, so frames released by this end of stream no longer
        // carry this track's meta. The null frame below tells the buffer source that no more input
        // follows.
        input->ended = true;
        const int ret = av_buffersrc_add_frame_flags(input->srcCtx, nullptr, AV_BUFFERSRC_FLAG_KEEP_REF);
        if (ret < 0) {
            error_ = NewAVError(ret, "AudioMixer add frame");
            return;
        }
    }

    // Pulled after each push, since a push to one track may complete mixed frames that were
    // waiting for it.
    std::vector<std::shared_ptr<MediaSample>> pulled;
    error_ = PullMixedFrames(pulled);
    if (error_) return;
    for (const auto& mixed : pulled) {
        std::vector<std::shared_ptr<MediaSampleMeta>> metas;
        for (const auto& each : inputs_) {
            // An input that has not had a sample yet has no meta to report.
            if (each->ended || !each->lastMeta) continue;
            // Each mixed frame gets its own copies, because the time is overwritten and one
            // lastMeta may serve several mixed frames. The pts is copied without scaling, so it
            // has to be in milliseconds, as with the default output time base of 1/1000.
            auto meta = std::make_shared<MediaSampleMeta>(*each->lastMeta);
            meta->mediaTimeMs = mixed->GetFrame()->pts;
            metas.push_back(meta);
        }
        // All tracks have ended, or none still running has had a sample. The list must not stay
        // empty because front() is read below, so the current track's last meta stands in, or a
        // blank one if it never had a sample.
        if (metas.empty()) {
            metas.push_back(input->lastMeta ? std::make_shared<MediaSampleMeta>(*input->lastMeta)
                                            : std::make_shared<MediaSampleMeta>());
        }
        mixed->SetMeta(std::make_shared<MediaSampleMeta>(*metas.front()));
        mixed_.push_back(std::make_shared<MixedAudioSample>(MixedAudioSample{mixed, metas}));
    }
}

void AudioMixer::SendEOF(int trackNumber) {
    LLOG(INFO) << "send eof: " << trackNumber;
    AddFrame(trackNumber, nullptr);
}

// Appends what the sink has ready. Having nothing ready is no error and leaves the list as it was.
std::shared_ptr<Error> AudioMixer::PullMixedFrames(std::vector<std::shared_ptr<MediaSample>>& out) {
    if (!initialized_) Init();
    if (error_) return error_;
    std::vector<std::shared_ptr<AVFrame>> frames;
    const int ret = DrainSink(sinkCtx_, outputTimeBase_, frames);
    for (const auto& frame : frames) out.push_back(std::make_shared<MediaSample>(frame));
    if (ret < 0) {
        error_ = NewAVError(ret, "AudioMixer get frame");
        return error_;
    }
    return nullptr;
}

// Moves the parked samples to the caller, appending to what is already in the list. With a stored
// error nothing is handed over.
std::shared_ptr<Error> AudioMixer::TakeMixedSamples(std::vector<std::shared_ptr<MixedAudioSample>>& out) {
    if (error_) return error_;
    out.insert(out.end(), mixed_.begin(), mixed_.end());
    mixed_.clear();
    return nullptr;
}

}  // namespace vel
