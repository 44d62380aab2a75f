/*
 * Pushes decoded audio frames through a libavfilter graph and wraps what comes out in new samples.
 * Filter calls Init for every non-empty sample; Init builds the graph on the first one and, when
 * the format changes, flushes the old graph through Filter before building another. Both record
 * failures in error_, which stops later work. The chain hands one filter's output to the next and
 * keeps the end-of-stream marker behind the flushed samples.
 */
#include "editor2/codec/SisoFilter.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/samplefmt.h>
}

#include "editor2/codec/AudioGraphUtil.h"
#include "editor2/codec/ChannelLayoutUtil.h"
#include "llog/llog.h"

namespace vel {
namespace {

const char* SampleFormatName(int format) {
    const char* name = av_get_sample_fmt_name(static_cast<AVSampleFormat>(format));
    return name ? name : "";
}

}  // namespace

SisoFilter::SisoFilter(AVRational timeBase) : timeBase_(timeBase) {}

SisoFilter::~SisoFilter() {
    avfilter_inout_free(&outputs_);
    avfilter_inout_free(&inputs_);
    avfilter_graph_free(&graph_);
}

std::shared_ptr<Error> SisoFilter::Filter(const std::shared_ptr<MediaSample>& sample,
                                          std::vector<std::shared_ptr<MediaSample>>& out) {
    // End of stream before the first frame has no graph to flush.
    if (!sample && !initialized_) return nullptr;
    if (sample) {
        const AVFrame* frame = sample->GetFrame().get();
        // Must run before lastMeta_ is updated: a format change drains the old graph inside this
        // call, and those frames have to carry the old meta.
        Init(frame->sample_rate, FrameChannelLayoutMask(frame), frame->format, out);
    }
    if (error_) return error_;

    int ret;
    if (sample) {
        lastMeta_ = *sample->GetMeta();
        // KEEP_REF makes the graph take its own reference; without it the sample's frame would be
        // emptied.
        ret = av_buffersrc_add_frame_flags(srcCtx_, sample->GetFrame().get(), AV_BUFFERSRC_FLAG_KEEP_REF);
    } else {
        ret = av_buffersrc_add_frame_flags(srcCtx_, nullptr, AV_BUFFERSRC_FLAG_KEEP_REF);
    }
    if (ret < 0) {
        error_ = NewAVError(ret, "SisoFilter send frame");
        return error_;
    }

    std::vector<std::shared_ptr<AVFrame>> frames;
    ret = DrainSink(sinkCtx_, AVRational{1, 1000}, frames);
    // Frames received before a drain error still go out, as ret is checked only after the loop.
    for (const auto& frame : frames) {
        auto filtered = std::make_shared<MediaSample>(frame);
        *filtered->GetMeta() = lastMeta_;
        out.push_back(filtered);
    }
    if (ret < 0) {
        error_ = NewAVError(ret, "SisoFilter get frame");
        return error_;
    }
    return nullptr;
}

void SisoFilter::Init(int sampleRate, uint64_t channelLayout, int sampleFormat,
                      std::vector<std::shared_ptr<MediaSample>>& out) {
    if (error_) return;
    if (initialized_) {
        if (sampleRate == sampleRate_ && channelLayout == channelLayout_ && sampleFormat == sampleFormat_) return;
        // Whatever the old graph still holds goes out ahead of the new format's frames.
        error_ = Filter(nullptr, out);
        if (error_) return;
        // Freeing the graph frees its filter contexts too, so both pointers would dangle.
        avfilter_graph_free(&graph_);
        srcCtx_ = nullptr;
        sinkCtx_ = nullptr;
        LLOG(INFO) << "sample format changed, re-create filter"
                   << "samplerate: " << sampleRate_ << ", channel layout: " << ChannelLayoutName(channelLayout_)
                   << SampleFormatName(sampleFormat_) << " -> "
                   << "samplerate: " << sampleRate << ", channel layout: " << ChannelLayoutName(channelLayout)
                   << SampleFormatName(sampleFormat);
    }
    // Set before the graph exists; if a step below fails, error_ keeps Filter from using the
    // half-built graph.
    initialized_ = true;
    sampleRate_ = sampleRate;
    channelLayout_ = channelLayout;
    sampleFormat_ = sampleFormat;

    graph_ = avfilter_graph_alloc();
    abuffer_ = avfilter_get_by_name("abuffer");
    const std::string args = AbufferArgs(timeBase_, sampleRate, sampleFormat, channelLayout);
    int ret = avfilter_graph_create_filter(&srcCtx_, abuffer_, srcName_.c_str(), args.c_str(), nullptr, graph_);
    if (ret < 0) {
        error_ = NewAVError(ret, "SisoFilter create abuffer");
        return;
    }
    avfilter_inout_free(&outputs_);
    // Named from the existing graph's side: the source's open output feeds the description, and
    // the sink's open input takes its result.
    outputs_ = NewInOut(srcName_, srcCtx_, nullptr);

    // Indexed by SinkStep, so the order here must follow that enum.
    static const char* const kSinkErrors[] = {"SisoFilter create abuffersink", "SisoFilter set sink sample format",
                                              "SisoFilter set sink channel layouts", "SisoFilter set sink sample rate"};
    SinkStep failed = SinkStep::kCreate;
    ret = CreateRestrictedSink(graph_, sinkName_, sampleFormat, channelLayout, sampleRate, &sinkCtx_, &failed);
    if (ret < 0) {
        error_ = NewAVError(ret, kSinkErrors[static_cast<int>(failed)]);
        return;
    }
    avfilter_inout_free(&inputs_);
    inputs_ = NewInOut(sinkName_, sinkCtx_, nullptr);

    const std::string desc = GenFilterDesc();
    LLOG(INFO) << "filter desc: " << desc;
    ret = avfilter_graph_parse_ptr(graph_, desc.c_str(), &inputs_, &outputs_, nullptr);
    if (ret < 0) {
        error_ = NewAVError(ret, "SisoFilter graph parse");
        return;
    }
    ret = avfilter_graph_config(graph_, nullptr);
    if (ret < 0) {
        error_ = NewAVError(ret, "SisoFilter graph config");
        return;
    }
    LLOG(INFO) << "SisoFilter Output: " << SinkOutputText(sinkCtx_);
    avfilter_inout_free(&inputs_);
    avfilter_inout_free(&outputs_);
}

SisoFilterChain::SisoFilterChain(const std::vector<std::shared_ptr<SisoFilter>>& filters) : filters_(filters) {}

std::shared_ptr<Error> SisoFilterChain::Filter(const std::shared_ptr<MediaSample>& sample,
                                               std::vector<std::shared_ptr<MediaSample>>& out) {
    if (error_) return error_;
    std::vector<std::shared_ptr<MediaSample>> outSamples{sample};
    // One sample may become none or several at each stage. At end of stream with two filters, the
    // first still holding A and B, the first pass gives A, B, null, so the second filter gets both
    // before it is flushed itself.
    for (const auto& filter : filters_) {
        std::vector<std::shared_ptr<MediaSample>> next;
        for (const auto& element : outSamples) {
            error_ = filter->Filter(element, next);
            // Samples already produced by this call are not added to out on an error.
            if (error_) return error_;
            if (!element) next.push_back(nullptr);
        }
        outSamples = std::move(next);
    }
    if (!sample) {
        LLOG_CHECK(!outSamples.empty() && outSamples.back() == nullptr);
        // The marker is internal to the chain and is not passed to the caller.
        outSamples.pop_back();
    }
    out.insert(out.end(), outSamples.begin(), outSamples.end());
    return nullptr;
}

}  // namespace vel
