// A one-input, one-output libavfilter graph around a stream of decoded audio samples: built
// lazily from the first frame's format, rebuilt when the format changes. An empty sample in the
// stream marks its end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavutil/rational.h>
}

#include "editor2/MediaSample.h"
#include "editor2/utils/Error.h"

namespace vel {

class SisoFilter {
public:
    explicit SisoFilter(AVRational timeBase);
    virtual ~SisoFilter();
    SisoFilter(const SisoFilter&) = delete;
    SisoFilter& operator=(const SisoFilter&) = delete;

    // Pushes the sample (empty = end of stream) and appends every frame the graph gives, as new
    // samples carrying the meta of the last pushed sample, with pts in milliseconds. The first
    // error is kept and returned by every later call.
    virtual std::shared_ptr<Error> Filter(const std::shared_ptr<MediaSample>& sample,
                                          std::vector<std::shared_ptr<MediaSample>>& out);

    // The description placed between the source "in" and the sink "out".
    virtual std::string GenFilterDesc() = 0;

    void Init(int sampleRate, uint64_t channelLayout, int sampleFormat, std::vector<std::shared_ptr<MediaSample>>& out);

protected:
    AVRational timeBase_;

private:
    std::string srcName_ = "in";
    const AVFilter* abuffer_ = nullptr;
    AVFilterContext* srcCtx_ = nullptr;
    AVFilterInOut* outputs_ = nullptr;
    std::string sinkName_ = "out";
    AVFilterContext* sinkCtx_ = nullptr;
    AVFilterInOut* inputs_ = nullptr;
    AVFilterGraph* graph_ = nullptr;
    std::shared_ptr<Error> error_;
    int sampleRate_ = 0;
    uint64_t channelLayout_ = 0;
    int sampleFormat_ = -1;
    bool initialized_ = false;
    MediaSampleMeta lastMeta_;
};

// Runs each sample through the filters in order.
class SisoFilterChain {
public:
    explicit SisoFilterChain(const std::vector<std::shared_ptr<SisoFilter>>& filters);

    std::shared_ptr<Error> Filter(const std::shared_ptr<MediaSample>& sample,
                                  std::vector<std::shared_ptr<MediaSample>>& out);

private:
    std::vector<std::shared_ptr<SisoFilter>> filters_;
    std::shared_ptr<Error> error_;
};

}  // namespace vel
