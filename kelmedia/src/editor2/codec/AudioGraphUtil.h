// Pieces shared by the audio filter graphs: buffer-source arguments, the restricted buffer sink
// and draining it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavutil/frame.h>
#include <libavutil/rational.h>
}

namespace vel {

// "time_base=%d/%d:sample_rate=%d:sample_fmt=%s:channel_layout=0x%llx"
std::string AbufferArgs(AVRational timeBase, int sampleRate, int sampleFormat, uint64_t channelLayout);

// The steps of making a sink, in order; callers name their errors by step.
enum class SinkStep { kCreate = 0, kSampleFormat, kChannelLayout, kSampleRate };
// Creates the abuffersink `name` in the graph, restricted to one format, layout and rate. On
// failure returns the FFmpeg code and the step that failed.
int CreateRestrictedSink(AVFilterGraph* graph, const std::string& name, int sampleFormat, uint64_t channelLayout,
                         int sampleRate, AVFilterContext** sink, SinkStep* failed);

// A link-list entry for pad 0 of the filter context.
AVFilterInOut* NewInOut(const std::string& name, AVFilterContext* context, AVFilterInOut* next);

// "srate:<rate>Hz fmt: <format> chlayout:<layout>" of the configured sink's input.
std::string SinkOutputText(AVFilterContext* sink);

// Takes every frame the sink can give now, pts rescaled to `timeBase`. 0 when the sink has no
// more for now or has ended, otherwise the failing code (frames taken before it stay appended).
int DrainSink(AVFilterContext* sink, AVRational timeBase, std::vector<std::shared_ptr<AVFrame>>& frames);

}  // namespace vel
