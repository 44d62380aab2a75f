/*
 * Supplies the building blocks for FFmpeg audio filter graphs. AbufferArgs describes the input,
 * CreateRestrictedSink fixes the output format, and NewInOut names the endpoints for linking. Once
 * the graph is configured, SinkOutputText reports what was negotiated and DrainSink collects the
 * finished frames.
 */
#include "editor2/codec/AudioGraphUtil.h"

#include <cstdio>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
}

#include "av_toolbox/frame_util.h"
#include "editor2/codec/ChannelLayoutUtil.h"

namespace vel {

std::string AbufferArgs(AVRational timeBase, int sampleRate, int sampleFormat, uint64_t channelLayout) {
    char args[512];
    const char* formatName = av_get_sample_fmt_name(static_cast<AVSampleFormat>(sampleFormat));
    std::snprintf(args, sizeof(args), "time_base=%d/%d:sample_rate=%d:sample_fmt=%s:channel_layout=0x%llx",
                  timeBase.num, timeBase.den, sampleRate, formatName ? formatName : "none",
                  static_cast<unsigned long long>(channelLayout));
    return args;
}

// The step is recorded before each attempt, so it is meaningful only with a negative result; after
// success it reads kSampleRate. Call this before the graph is configured, since negotiation uses
// these lists. A sink whose restriction failed still belongs to the graph and is freed with it.
int CreateRestrictedSink(AVFilterGraph* graph, const std::string& name, int sampleFormat, uint64_t channelLayout,
                         int sampleRate, AVFilterContext** sink, SinkStep* failed) {
    *failed = SinkStep::kCreate;
    int ret =
        avfilter_graph_create_filter(sink, avfilter_get_by_name("abuffersink"), name.c_str(), nullptr, nullptr, graph);
    if (ret < 0) return ret;
    // The -1 ends the list for av_opt_set_int_list.
    const int formats[] = {sampleFormat, -1};
    *failed = SinkStep::kSampleFormat;
    ret = av_opt_set_int_list(*sink, "sample_fmts", formats, -1, AV_OPT_SEARCH_CHILDREN);
    if (ret < 0) return ret;
    // FFmpeg 5 takes layouts by name; the mask is converted here.
    *failed = SinkStep::kChannelLayout;
    ret = av_opt_set(*sink, "ch_layouts", ChannelLayoutName(channelLayout).c_str(), AV_OPT_SEARCH_CHILDREN);
    if (ret < 0) return ret;
    const int rates[] = {sampleRate, -1};
    *failed = SinkStep::kSampleRate;
    return av_opt_set_int_list(*sink, "sample_rates", rates, -1, AV_OPT_SEARCH_CHILDREN);
}

AVFilterInOut* NewInOut(const std::string& name, AVFilterContext* context, AVFilterInOut* next) {
    AVFilterInOut* entry = avfilter_inout_alloc();
    // On this failure the caller still owns next; on success the new entry heads the chain, and
    // freeing it frees the rest.
    if (!entry) return nullptr;
    // Duplicated because avfilter_inout_free releases the name.
    entry->name = av_strdup(name.c_str());
    entry->filter_ctx = context;
    entry->pad_idx = 0;
    entry->next = next;
    return entry;
}

std::string SinkOutputText(AVFilterContext* sink) {
    const char* formatName = av_get_sample_fmt_name(static_cast<AVSampleFormat>(av_buffersink_get_format(sink)));
    AVChannelLayout layout{};
    av_buffersink_get_ch_layout(sink, &layout);
    char layoutName[128] = {0};
    if (av_channel_layout_describe(&layout, layoutName, sizeof(layoutName)) < 0) layoutName[0] = '\0';
    // A custom layout may own an allocated channel map, so the copy has to be released.
    av_channel_layout_uninit(&layout);
    return "srate:" + std::to_string(av_buffersink_get_sample_rate(sink)) +
           "Hz fmt: " + (formatName ? formatName : "?") + " chlayout:" + layoutName;
}

int DrainSink(AVFilterContext* sink, AVRational timeBase, std::vector<std::shared_ptr<AVFrame>>& frames) {
    for (;;) {
        // Each round needs a new frame, because the previous one now belongs to the output list.
        std::shared_ptr<AVFrame> frame = NewAVFrame();
        const int ret = av_buffersink_get_frame(sink, frame.get());
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return 0;
        if (ret < 0) return ret;
        // For example, pts 96000 in 1/48000 units becomes 2000 in milliseconds; a missing pts
        // stays missing instead of being scaled as a number.
        if (frame->pts != AV_NOPTS_VALUE)
            frame->pts = av_rescale_q(frame->pts, av_buffersink_get_time_base(sink), timeBase);
        frames.push_back(frame);
    }
}

}  // namespace vel
